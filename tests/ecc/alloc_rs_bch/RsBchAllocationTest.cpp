// No Reed-Solomon, BCH, ICERA or i.MX28 codec allocates: the global
// allocation functions of this program count every call made while a codec
// runs, refusals included.
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"

#include <array>
#include <string_view>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/BootRomBch.h"
#include "ecc/BrcmBch14.h"
#include "ecc/Crc.h"
#include "ecc/IceraCodes.h"
#include "ecc/Imx28Codes.h"
#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/ReedSolomon10.h"

namespace {

TEST(RsBchAllocation, TheCounterSeesAnAllocation) {
  g_allocations = 0;
  g_counting = true;
  auto* p = new std::vector<int>(3);
  g_counting = false;
  delete p;
  EXPECT_EQ(g_allocations.load(), 2);
}

TEST(RsBchAllocation, NoCodecAllocates) {
  std::vector<std::uint8_t> page(4224);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 167u + 3u);
  std::vector<std::uint32_t> words(132, 0x13579BDFu);
  const std::span<const std::uint8_t> all(page);
  std::array<std::uint8_t, 528> sector{};
  std::array<std::uint8_t, 64> spare{};
  std::array<std::uint8_t, 55> o55{};
  std::array<std::uint8_t, 16> o16{};
  std::array<std::uint8_t, 13> o13{};
  std::array<std::uint8_t, 9> o9{};
  std::array<std::uint8_t, 8> o8{};
  std::array<std::uint8_t, 7> o7{};
  std::array<std::uint8_t, 4> o4{};
  const std::array<std::uint32_t, 8> rem{1, 2, 3, 4, 5, 6, 7, 8};
  unsigned sink = 0;
  unsigned lines = 0;
  auto count = [&lines](std::string_view) { ++lines; };
  auto use = [&sink](const auto& a) {
    for (auto b : a) sink += static_cast<unsigned>(b);
  };
  auto st = [&sink](ecc::Status s) { sink += static_cast<unsigned>(s); };

  g_allocations = 0;
  g_counting = true;
  ecc::calc_ecc(std::span<const std::uint8_t, 519>(page.data(), 519), std::span<std::uint8_t, 16>(spare.data(), 16));
  st(ecc::calc_spare(0, 4, rem, sector));
  st(ecc::calc_spare(0, 3, rem, sector));
  st(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(all, o9, 528));
  st(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(all, o9, -1));
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519>(page.data(), 519), o9, 0,
                                                      count);
  ecc::BBMgrRBALGE14::Calculate_ECC(std::span<const std::uint8_t, 512>(page.data(), 512),
                                    std::span<std::uint8_t, 16>(spare.data(), 16));
  ecc::BBMgr_MixedStyleMPF::MixedStyleTablePageEcc(std::span<const std::uint8_t, 512>(page.data(), 512),
                                                   std::span<std::uint8_t, 16>(spare.data(), 16));
  st(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(std::span<const std::uint8_t, 520>(page.data(), 520), sector));
  use(ecc::CalBootRomEcc(std::span<const std::uint8_t, 2080>(page.data(), 2080)));
  st(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(all, o7, 14, 4224, 4168, 4, 521, 7));
  st(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(all, o7, 14, 4224, 4168, 4, 521, 8));
  ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM(std::span<const std::uint8_t, 521>(page.data(), 521), o7);
  st(ecc::BBMgr_HUMAXUBI::CalculateSpareData(all.first(2048), spare));
  st(ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(512, all, o7));
  use(ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(std::span<const std::uint8_t, 524>(page.data(), 524)));
  use(ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(std::span<const std::uint8_t, 520>(page.data(), 520)));
  st(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(all, o13, 516));
  st(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(all, o13, 515));
  use(ecc::BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(std::span<const std::uint8_t, 512>(page.data(), 512)));
  ecc::BBMgr_MPF_BTTS::CalcECC(std::span<const std::uint8_t, 2048>(page.data(), 2048), o55);
  sink += ecc::BBMgr_MPF_BTTS::CalcCRC(all.first(100));
  st(ecc::BCH_4bits_m13(all, o8, 512, 8));
  st(ecc::BBMgr_Skip_Avaya::bch_ecc(all, 512, o13, 13, 8));
  ecc::BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(sector);
  sink += ecc::BBMgr_ICERA::CalculateChecksumI4(all);
  sink += ecc::BBMgr_ICERA::mphalnand_ECCCalculate(all.first(528));
  use(ecc::BBMgr_ICERA_4bitECC::CalculateParity(words));
  st(ecc::BBMgr_ICERA_4bitECC::Calculate4bitECC(std::span<std::uint8_t>(page.data(), 2112), 2048, 2));
  st(ecc::BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(all, o4, 16, 508, 3, count));
  st(ecc::Imx28Parity(all.first(16), o16));
  use(o16);
  g_counting = false;

  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_NE(sink, 0u);
  EXPECT_GT(lines, 1u);
}

}  // namespace
