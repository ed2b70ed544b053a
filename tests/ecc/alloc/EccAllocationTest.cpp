// No codec allocates: the global allocation functions of this program count
// every call made while a codec runs.
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"

#include <vector>

#include "ecc/ByteGroupSwap.h"
#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"

namespace {

TEST(EccAllocation, TheCounterSeesAnAllocation) {
  g_allocations = 0;
  g_counting = true;
  auto* p = new std::vector<int>(3);
  g_counting = false;
  delete p;
  EXPECT_EQ(g_allocations.load(), 2);
}

TEST(EccAllocation, NoCodecAllocates) {
  std::vector<std::uint8_t> page(20000);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 131u + 7u);
  std::vector<std::uint16_t> words(256, 0x1234);
  std::vector<std::uint32_t> words32(128, 0x89ABCDEFu);
  const std::span<const std::uint8_t> all(page);
  const std::span<const std::uint8_t, 512> s512(page.data(), 512);
  const std::span<const std::uint8_t, 256> s256(page.data(), 256);
  std::array<std::uint8_t, 64> spare{};
  std::array<std::uint8_t, 6> o6{};
  std::array<std::uint8_t, 4> o4{};
  std::array<std::uint8_t, 3> o3{};
  std::array<std::uint16_t, 8> cells{};
  std::uint32_t v = 0;
  unsigned sink = 0;
  auto use = [&sink](const auto& a) {
    for (auto b : a) sink += static_cast<unsigned>(b);
  };

  g_allocations = 0;
  g_counting = true;
  use(ecc::EccGen3(s512, true));
  use(ecc::EccGen_S(s512));
  use(ecc::make_ecc_512(s512));
  sink += ecc::BBMgr_Skip_DPS::make_ecc_256word(std::span<const std::uint16_t, 256>(words.data(), 256));
  use(ecc::EccGen_IMI6B(s512));
  use(ecc::SmartMediaEcc21(s256));
  use(ecc::Compute256(s256));
  use(ecc::trans_result(1, 2));
  use(ecc::ECC_Monahans_2_3BByte(s512));
  use(ecc::make_ecc_256_ECC2(s256));
  use(ecc::make_ecc_8_ECC2(std::span<const std::uint8_t, 8>(page.data(), 8)));
  sink += static_cast<unsigned>(ecc::BBMgrDatalight_v3::DclEccGenerate(all.first(512), v)) + v;
  sink += static_cast<unsigned>(ecc::BBMgr_Voicemate2::tools_calculate_ecc(all.first(128), v)) + v;
  sink += ecc::make_ecc_512byte(s512) + ecc::make_ecc_3byte(std::span<const std::uint8_t, 3>(page.data(), 3));
  use(ecc::parity_code(0x5A));
  use(ecc::BBMgr_MTK::GetECCVal(s512));
  use(ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(s512));
  sink += static_cast<unsigned>(ecc::ECC_Monahans_6BYTE(s512, o6, 1));
  sink += static_cast<unsigned>(ecc::BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(s512, o3, 2));
  use(ecc::BBMgr_EMP_SDKR2A::LLCalculateECC512(s512));
  sink += ecc::NANDCalcSwEcc(s512);
  sink += static_cast<unsigned>(ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(all.first(2048), cells));
  ecc::BBMgr_MTK_WSP::UpdateECCLargeBlk(std::span<const std::uint8_t, 2048>(page.data(), 2048), spare);
  sink += ecc::GenerateECCandCRC_512(s512).ecc;
  sink += static_cast<unsigned>(ecc::BBMgr_MPF_MECC::ComputeECC_V1(all.first(1040), o4, 528));
  use(ecc::BBMgr_ADI_XSR::GetECC(s512, 1));
  use(ecc::BBMgr_ADI_HiFFS::MakeECC(s512, 2));
  use(ecc::ECC_GenM(std::span<const std::uint32_t, 128>(words32.data(), 128), 0));
  use(ecc::BBMgrHYUNDAI::Calculate_ECC(s512));
  use(ecc::ECC_GenS(std::span<const std::uint8_t, 3>(page.data(), 3), 8));
  use(ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(std::span<const std::uint8_t, 6>(page.data(), 6)));
  sink += static_cast<unsigned>(ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span(page).first(512), 4));
  sink += ecc::BBMgrHYUNDAI::SwapEndian1(0x11223344u);
  ecc::BBMgr_Skip_PalmOne::crc32_init();
  sink += static_cast<unsigned>(ecc::BBMgr_Skip_PalmOne::calc_crc(all.first(2048), v)) + v;
  sink += ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, all.first(60));
  sink += ecc::BBMgr_Skip_HCC_EFFS::CRC32Helper(1, 0x61);
  sink += ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o4, all.first(2048));
  use(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(all));
  sink += static_cast<unsigned>(ecc::BBMgr_ADI_HiFFS::calc_checksum(all.first(2048), v)) + v;
  g_counting = false;

  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_NE(sink, 0u);
}

}  // namespace
