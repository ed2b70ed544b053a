#include "HammingCrcCodecs.h"

#include <stdexcept>

#include "ecc/ByteGroupSwap.h"
#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"
#include "ecc_ref/CrcModel.h"
#include "ecc_ref/HammingRef.h"
#include "ecc_ref/SumsRef.h"

namespace ecc_test {

namespace {

template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const Bytes& b) {
  if (b.size() != N) throw std::logic_error("wrong input size");
  return std::span<const std::uint8_t, N>(b.data(), N);
}

std::vector<std::uint16_t> Words16Le(const Bytes& b) {
  std::vector<std::uint16_t> w;
  for (std::size_t i = 0; i < b.size(); i += 2) w.push_back(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)));
  return w;
}

// Words as the GBBM2 XSR scheme forms them from bytes A B C D.
std::vector<std::uint32_t> WordsCdab(const Bytes& b) {
  std::vector<std::uint32_t> w;
  for (std::size_t i = 0; i < b.size(); i += 4)
    w.push_back((std::uint32_t{b[i + 2]} << 24) | (std::uint32_t{b[i + 3]} << 16) | (std::uint32_t{b[i]} << 8) |
                b[i + 1]);
  return w;
}

Bytes Ok(ecc::Status s, Bytes out) {
  if (s != ecc::Status::ok) throw std::logic_error("codec refused");
  return out;
}

std::vector<Codec> Build() {
  using namespace ecc;
  namespace r = ecc_ref;
  std::vector<Codec> c;
  auto add = [&c](std::string name, std::size_t size, std::function<Bytes(const Bytes&)> p,
                  std::function<Bytes(const Bytes&)> ref, bool affine = true, std::size_t step = 1) {
    c.push_back(Codec{std::move(name), size, std::move(p), std::move(ref), affine, step});
  };

  // 512-byte codes
  for (bool cpl : {false, true}) {
    add(cpl ? "EccGen3/true" : "EccGen3/false", 512,
        [cpl](const Bytes& d) { return ToBytes(EccGen3(Fixed<512>(d), cpl)); },
        [cpl](const Bytes& d) { return ToBytes(r::EccGen3(d, cpl)); });
  }
  add("EccGen_S", 512, [](const Bytes& d) { return ToBytes(EccGen_S(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::EccGen3(d, true)); });
  add("make_ecc_512", 512, [](const Bytes& d) { return ToBytes(make_ecc_512(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::make_ecc_512(d)); });
  add("make_ecc_256word", 512,
      [](const Bytes& d) {
        const auto w = Words16Le(d);
        return Be32(BBMgr_Skip_DPS::make_ecc_256word(std::span<const std::uint16_t, 256>(w.data(), 256)));
      },
      [](const Bytes& d) { return Be32(r::make_ecc_256word(Words16Le(d))); });
  add("EccGen_IMI6B", 512, [](const Bytes& d) { return ToBytes(EccGen_IMI6B(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::EccGen_IMI6B(d)); });

  // 256-byte codes
  add("SmartMediaEcc21", 256, [](const Bytes& d) { return ToBytes(SmartMediaEcc21(Fixed<256>(d))); },
      [](const Bytes& d) { return ToBytes(r::SmartMediaEcc21(d)); });
  add("Compute256", 256, [](const Bytes& d) { return ToBytes(Compute256(Fixed<256>(d))); },
      [](const Bytes& d) { return ToBytes(r::Compute256(d)); });
  add("ECC_Monahans_2_3BByte", 512,
      [](const Bytes& d) { return ToBytes(ECC_Monahans_2_3BByte(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::ECC_Monahans_2_3BByte(d)); });
  add("make_ecc_256_ECC2", 256, [](const Bytes& d) { return ToBytes(make_ecc_256_ECC2(Fixed<256>(d))); },
      [](const Bytes& d) { return ToBytes(r::make_ecc_256_ECC2(d)); });
  add("make_ecc_8_ECC2", 8, [](const Bytes& d) { return ToBytes(make_ecc_8_ECC2(Fixed<8>(d))); },
      [](const Bytes& d) { return ToBytes(r::make_ecc_8_ECC2(d)); });
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{512}, std::size_t{8192}}) {
    add("DclEccGenerate/" + std::to_string(n), n,
        [](const Bytes& d) {
          std::uint32_t v = 0;
          const ecc::Status st = BBMgrDatalight_v3::DclEccGenerate(d, v);
        return Ok(st, Be32(v));
        },
        [](const Bytes& d) { return Be32(r::DclEccGenerate(d)); }, true, n > 512 ? 61 : 1);
  }
  for (std::size_t n : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{128}}) {
    add("tools_calculate_ecc/" + std::to_string(n), n,
        [](const Bytes& d) {
          std::uint32_t v = 0;
          const ecc::Status st = BBMgr_Voicemate2::tools_calculate_ecc(d, v);
        return Ok(st, Be32(v));
        },
        [](const Bytes& d) { return Be32(r::tools_calculate_ecc(d)); });
  }
  add("make_ecc_512byte", 512, [](const Bytes& d) { return Be32(make_ecc_512byte(Fixed<512>(d))); },
      [](const Bytes& d) { return Be32(r::make_ecc_512byte(d)); });
  add("make_ecc_3byte", 3, [](const Bytes& d) { return Be32(make_ecc_3byte(Fixed<3>(d))); },
      [](const Bytes& d) { return Be32(r::make_ecc_3byte(d)); });

  // MediaTek
  add("GetECCVal", 512, [](const Bytes& d) { return ToBytes(BBMgr_MTK::GetECCVal(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::GetECCVal(d)); });
  add("GBBM2_PIA_RFS121::GetECC", 512,
      [](const Bytes& d) { return ToBytes(BBMgr_GBBM2_PIA_RFS121::GetECC(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::Gbbm2GetECC(d)); });

  // Word-wise and even/odd codes
  for (std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
    add("ECC_Monahans_6BYTE/" + std::to_string(mode), 512,
        [mode](const Bytes& d) {
          std::array<std::uint8_t, 6> o{};
          const ecc::Status st = ECC_Monahans_6BYTE(Fixed<512>(d), o, mode);
        return Ok(st, ToBytes(o));
        },
        [mode](const Bytes& d) { return ToBytes(r::ECC_Monahans_6BYTE(d, mode)); });
    add("ECC_Hamming_3BYTE/" + std::to_string(mode), 512,
        [mode](const Bytes& d) {
          std::array<std::uint8_t, 3> o{};
          const ecc::Status st = BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(Fixed<512>(d), o, mode);
        return Ok(st, ToBytes(o));
        },
        [mode](const Bytes& d) { return ToBytes(r::ECC_Hamming_3BYTE(d, mode)); });
  }
  add("LLCalculateECC512", 512,
      [](const Bytes& d) { return ToBytes(BBMgr_EMP_SDKR2A::LLCalculateECC512(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::EccGen3(d, true)); });
  add("NANDCalcSwEcc", 512, [](const Bytes& d) { return Be32(NANDCalcSwEcc(Fixed<512>(d))); },
      [](const Bytes& d) { return Be32(r::NANDCalcSwEcc(d)); });
  add("NAND_m_Ecc1Calculate", 512,
      [](const Bytes& d) {
        std::array<std::uint16_t, 2> v{};
        Bytes out = Ok(BBMgr_SG_BBT::NAND_m_Ecc1Calculate(d, v), {});
        for (auto x : v) {
          out.push_back(static_cast<std::uint8_t>(x >> 8));
          out.push_back(static_cast<std::uint8_t>(x));
        }
        return out;
      },
      [](const Bytes& d) {
        Bytes out;
        for (auto x : r::NAND_m_Ecc1Calculate(d)) {
          out.push_back(static_cast<std::uint8_t>(x >> 8));
          out.push_back(static_cast<std::uint8_t>(x));
        }
        return out;
      });
  add("UpdateECCLargeBlk", 2048,
      [](const Bytes& d) {
        std::array<std::uint8_t, 64> spare{};
        BBMgr_MTK_WSP::UpdateECCLargeBlk(Fixed<2048>(d), spare);
        return ToBytes(spare);
      },
      [](const Bytes& d) {
        std::array<std::uint8_t, 64> spare{};
        r::UpdateECCLargeBlk(d, spare);
        return ToBytes(spare);
      },
      true, 97);
  add("GenerateECCandCRC_512", 512,
      [](const Bytes& d) {
        const EccAndCrc v = GenerateECCandCRC_512(Fixed<512>(d));
        Bytes out = Be32(v.ecc);
        out.push_back(v.crc);
        return out;
      },
      [](const Bytes& d) {
        Bytes out = Be32(r::GenerateEcc512(d));
        out.push_back(static_cast<std::uint8_t>(r::CrcModel(r::kCrc16Mcrf4xx, d)));
        return out;
      });
  for (std::size_t off : {std::size_t{0}, std::size_t{528}}) {
    add("ComputeECC_V1/" + std::to_string(off), off + 512,
        [off](const Bytes& d) {
          std::array<std::uint8_t, 4> o{};
          const ecc::Status st = BBMgr_MPF_MECC::ComputeECC_V1(d, o, static_cast<std::ptrdiff_t>(off));
        return Ok(st, ToBytes(o));
        },
        [off](const Bytes& d) { return ToBytes(r::ComputeECC_V1(d, off)); });
  }

  // XSR
  for (unsigned ws : {0u, 1u, 2u}) {
    add("XSR::GetECC/" + std::to_string(ws), 512,
        [ws](const Bytes& d) { return ToBytes(BBMgr_ADI_XSR::GetECC(Fixed<512>(d), ws)); },
        [ws](const Bytes& d) { return ToBytes(r::XsrGetECC(d, ws)); });
  }
  add("HiFFS::MakeECC/1", 512, [](const Bytes& d) { return ToBytes(BBMgr_ADI_HiFFS::MakeECC(Fixed<512>(d), 1)); },
      [](const Bytes& d) { return ToBytes(r::XsrGetECC(d, 1)); });
  for (std::uint8_t bw : {std::uint8_t{8}, std::uint8_t{0}, std::uint8_t{16}}) {
    add("ECC_GenM/" + std::to_string(bw), 512,
        [bw](const Bytes& d) {
          const auto w = WordsCdab(d);
          return ToBytes(ECC_GenM(std::span<const std::uint32_t, 128>(w.data(), 128), bw));
        },
        [bw](const Bytes& d) { return ToBytes(r::ECC_GenM(WordsCdab(d), bw)); });
    add("ECC_GenS/" + std::to_string(bw), 3, [bw](const Bytes& d) { return ToBytes(ECC_GenS(Fixed<3>(d), bw)); },
        [bw](const Bytes& d) { return ToBytes(r::ECC_GenS(d, bw)); });
  }
  add("HYUNDAI::Calculate_ECC", 512,
      [](const Bytes& d) { return ToBytes(BBMgrHYUNDAI::Calculate_ECC(Fixed<512>(d))); },
      [](const Bytes& d) { return ToBytes(r::Calculate_ECC(d)); });
  add("ECC_SpareGen", 6, [](const Bytes& d) { return ToBytes(BBMgr_ADI_HiFFS::ECC_SpareGen(Fixed<6>(d))); },
      [](const Bytes& d) { return ToBytes(r::ECC_SpareGen(d)); }, false);

  // CRCs and sums over one page
  add("calc_crc", 2048,
      [](const Bytes& d) {
        std::uint32_t v = 0;
        const ecc::Status st = BBMgr_Skip_PalmOne::calc_crc(d, v);
        return Ok(st, Be32(v));
      },
      [](const Bytes& d) { return Be32(r::PalmOneRegisterForm(d)); }, true, 37);
  add("HUMAXUBI::crc32", 60, [](const Bytes& d) { return Be32(BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d)); },
      [](const Bytes& d) { return Be32(r::CrcModel(r::kCrc32Jamcrc, d)); });
  add("CalculateECC_Page63_CRC32", 2048,
      [](const Bytes& d) {
        std::array<std::uint8_t, 4> o{};
        const std::uint32_t v = BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o, d);
        Bytes out = Be32(v);
        out.insert(out.end(), o.begin(), o.end());
        return out;
      },
      [](const Bytes& d) {
        const std::uint32_t v = r::CrcModel(r::kCrcHcc, d);
        Bytes out = Be32(v);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return out;
      },
      true, 37);
  add("CalculateECC_SpareArea", 2048,
      [](const Bytes& d) { return ToBytes(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d)); },
      [](const Bytes& d) { return ToBytes(r::HccSpareCode(d)); });
  add("calc_checksum", 2048,
      [](const Bytes& d) {
        std::uint32_t v = 0;
        const ecc::Status st = BBMgr_ADI_HiFFS::calc_checksum(d, v);
        return Ok(st, Be32(v));
      },
      [](const Bytes& d) { return Be32(r::WordSum(d)); }, false);
  return c;
}

}  // namespace

const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = Build();
  return codecs;
}

const Codec& CodecNamed(const std::string& name) {
  for (const Codec& c : Codecs())
    if (c.name == name) return c;
  throw std::logic_error("no codec " + name);
}

}  // namespace ecc_test
