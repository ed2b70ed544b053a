// Known answers of the Reed-Solomon, BCH, ICERA and i.MX28 codes: every
// vector their descriptions print, the controller schemes' two check
// constants, and the printed field, table and generator values, in one
// table. Each row computes its text; the expected text is as printed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/BootRomBch.h"
#include "ecc/BrcmBch14.h"
#include "ecc/IceraCodes.h"
#include "ecc/Imx28Codes.h"
#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/ReedSolomon10.h"
#include "ecc_ref/BchRef.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Bytes kSignature{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
const Bytes kMirror{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF};

std::string Hex(std::span<const std::uint8_t> b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    s += (i ? " " : "") + std::string(buf);
  }
  return s;
}
template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& a) {
  return Hex(std::span<const std::uint8_t>(a));
}
template <class T>
std::string Dec(const T& values) {
  std::string s;
  for (auto v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}
std::string Val(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}
template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const Bytes& b) {
  return std::span<const std::uint8_t, N>(b.data(), N);
}

std::string CalcEcc(const Bytes& m) {
  std::array<std::uint8_t, 16> spare{};
  ecc::calc_ecc(Fixed<519>(m), spare);
  return Hex(std::span<const std::uint8_t>(spare).subspan(7));
}
// Sector 0 of a page, byte 519 set to 0xFF as the scheme's callers do.
std::string Imx35(const Bytes& m) {
  Bytes page = Cat(Cat(m, Fill(9, 0xFF)), Fill(1584, 0x00));
  std::array<std::uint8_t, 9> out{};
  if (ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, 0) != ecc::Status::ok) return "refused";
  return Hex(out);
}
std::string Imx25(const Bytes& m) {
  std::array<std::uint8_t, 9> out{};
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(Fixed<519>(m), out, 0);
  return Hex(out);
}
std::string Rbalge14(const Bytes& m518) {
  std::array<std::uint8_t, 16> spare{};
  std::copy_n(m518.begin() + 512, 6, spare.begin());
  ecc::BBMgrRBALGE14::Calculate_ECC(Fixed<512>(m518), spare);
  return Hex(std::span<const std::uint8_t>(spare).subspan(6));
}
std::string Mixed(const Bytes& d) {
  std::array<std::uint8_t, 16> spare{};
  ecc::BBMgr_MixedStyleMPF::MixedStyleTablePageEcc(Fixed<512>(d), spare);
  return Hex(std::span<const std::uint8_t>(spare).subspan(6));
}
std::array<std::uint8_t, 528> Pantech(const Bytes& m) {
  std::array<std::uint8_t, 528> out{};
  EXPECT_EQ(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(Fixed<520>(m), out), ecc::Status::ok);
  return out;
}
std::string Ecc13B(const Bytes& m) {
  std::array<std::uint8_t, 13> out{};
  if (ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(m, out, static_cast<int>(m.size())) != ecc::Status::ok)
    return "refused";
  return Hex(out);
}
std::string EncReg(const Bytes& m) {
  std::array<std::uint8_t, 7> out{};
  if (ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(static_cast<int>(m.size()), m, out) != ecc::Status::ok) return "refused";
  return Hex(out);
}
std::string BchEcc(const Bytes& m) {
  std::array<std::uint8_t, 13> out{};
  if (ecc::BBMgr_Skip_Avaya::bch_ecc(m, static_cast<int>(m.size()), out, 13, 8) != ecc::Status::ok) return "refused";
  return Hex(out);
}
std::string Bch4(const Bytes& m) {
  std::array<std::uint8_t, 8> out{};
  if (ecc::BCH_4bits_m13(m, out, 512, 8) != ecc::Status::ok) return "refused";
  return Hex(out);
}
std::string Brcm(const Bytes& m) {
  std::array<std::uint8_t, 7> out{};
  if (ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(m, out, 14, 4224, 4168, 4, 521, 7) != ecc::Status::ok)
    return "refused";
  return Hex(out);
}
std::string Imx28(const Bytes& block, int pos, int count) {
  std::array<std::uint8_t, 4> cs{};
  if (ecc::BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(block, cs, pos, count) != ecc::Status::ok) return "refused";
  return Hex(cs);
}

// The set coefficients of the generator whose low bits the last-stream-bit
// message leaves in a big-endian remainder of r bits, plus x^r.
std::string SetCoefficients(const std::string& beHex, unsigned r) {
  std::vector<unsigned> set;
  std::vector<int> bits;
  for (std::size_t i = 0; i < beHex.size(); i += 3) {
    const int v = std::stoi(beHex.substr(i, 2), nullptr, 16);
    for (int k = 7; k >= 0; --k) bits.push_back((v >> k) & 1);
  }
  for (unsigned k = 0; k < r; ++k)
    if (bits[r - 1 - k]) set.push_back(k);
  set.push_back(r);
  return Dec(set);
}

struct Kat {
  const char* what;
  std::function<std::string()> got;
  const char* want;
};

TEST(RsBchKnownAnswers, Table) {
  Bytes ramp(2080);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>((7 * i + 3) % 256);
  const ecc::BinaryGaloisField field(1033, 2, 1024);
  const ecc_ref::BCH bch;

  const Kat cases[] = {
      // i.MX NFC Reed-Solomon
      {"calc_ecc 519 x FF", [] { return CalcEcc(Fill(519, 0xFF)); }, "FF FF FF FF FF FF FF FF FF"},
      {"calc_ecc 519 x 00", [] { return CalcEcc(Fill(519, 0x00)); }, "0F BD B0 78 C0 40 41 B5 28"},
      {"calc_ecc signature", [] { return CalcEcc(Cat(Fill(512, 0xFF), kSignature)); }, "C8 7C A1 AC F5 D9 62 B7 EB"},
      {"calc_ecc mirror", [] { return CalcEcc(Cat(Fill(512, 0xFF), kMirror)); }, "C8 2B 8B C6 30 9A EB 9B 35"},
      {"IMX35 signature check constant", [] { return Imx35(Cat(Fill(512, 0xFF), kSignature)); },
       "C8 7C A1 AC F5 D9 62 B7 EB"},
      {"IMX35 mirror check constant", [] { return Imx35(Cat(Fill(512, 0xFF), kMirror)); },
       "C8 2B 8B C6 30 9A EB 9B 35"},
      {"IMX25 signature", [] { return Imx25(Cat(Fill(512, 0xFF), kSignature)); }, "C8 7C A1 AC F5 D9 62 B7 EB"},
      {"IMX25 mirror", [] { return Imx25(Cat(Fill(512, 0xFF), kMirror)); }, "C8 2B 8B C6 30 9A EB 9B 35"},
      {"dec2gf first entries",
       [] { return Dec(std::span(ecc::ImxNfcReedSolomon::dec2gf).first(12)); }, "1 2 4 8 16 32 64 128 256 17 34 68"},
      {"dec2gf[510], dec2gf[511]",
       [] { return Dec(std::array{ecc::ImxNfcReedSolomon::dec2gf[510], ecc::ImxNfcReedSolomon::dec2gf[511]}); },
       "264 1"},
      {"gf2dec[0..3], gf2dec[511]",
       [] {
         const auto& t = ecc::ImxNfcReedSolomon::gf2dec;
         return Dec(std::array{t[0], t[1], t[2], t[3], t[511]});
       },
       "0 511 1 130 385"},
      {"GF(2^9) generator, log form",
       [] {
         std::vector<std::uint32_t> l;
         for (int k = 0; k < 8; ++k) l.push_back(ecc::ImxNfcReedSolomon::gf2dec[ecc::ImxNfcReedSolomon::kGenerator[k]]);
         return Dec(l);
       },
       "36 427 227 130 112 121 209 400"},
      {"GF(2^9) generator, values",
       [] {
         std::string s;
         char buf[8];
         for (int k = 0; k < 8; ++k) {
           std::snprintf(buf, sizeof buf, "0x%03X", ecc::ImxNfcReedSolomon::kGenerator[k]);
           s += (k ? " " : "") + std::string(buf);
         }
         return s;
       },
       "0x0C5 0x0A2 0x17D 0x003 0x09E 0x13A 0x1AD 0x1FE"},
      // GF(2^10) codes
      {"alpha^10, alpha^11, alpha^1022, alpha^1023",
       [&] {
         return Dec(std::array{field.AlphaFromIndex(10), field.AlphaFromIndex(11), field.AlphaFromIndex(1022),
                               field.AlphaFromIndex(1023)});
       },
       "9 18 516 1"},
      {"gf_table[0], [1], [11], [1023]",
       [] {
         const auto& t = ecc::BBMgrRBALGE14::gf_table;
         return Dec(std::array{t[0], t[1], t[11], t[1023]});
       },
       "0 1 9 516"},
      {"G8 (gx)", [] { return Dec(ecc::BBMgrRBALGE14::gx); }, "836 587 58 928 663 323 51 510 1"},
      {"G8 as the mixed-style scheme builds it", [] { return Dec(ecc::BBMgr_MixedStyleMPF::kGenerator); },
       "836 587 58 928 663 323 51 510 1"},
      {"G6, log form",
       [&] {
         std::vector<int> l;
         for (int k = 0; k < 6; ++k) l.push_back(field.Log(ecc::gf10::kG6[static_cast<std::size_t>(k)]));
         return Dec(l);
       },
       "15 976 308 603 303 966"},
      {"BinaryGaloisField log[1]", [&] { return std::to_string(field.Log(1)); }, "1023"},
      {"Calculate_ECC 518 x FF", [] { return Rbalge14(Fill(518, 0xFF)); }, "56 05 C9 71 3F 71 03 6B 1D 14"},
      {"Calculate_ECC 518 x 00", [] { return Rbalge14(Fill(518, 0x00)); }, "00 00 00 00 00 00 00 00 00 00"},
      {"mixed-style 512 x FF", [] { return Mixed(Fill(512, 0xFF)); }, "3F 27 56 F5 29 D8 61 D9 9D 14"},
      {"shm_gen_ecc520 520 x FF, out[520..527]",
       [] { return Hex(std::span<const std::uint8_t>(Pantech(Fill(520, 0xFF))).subspan(520)); },
       "0A DD C5 F4 61 41 F2 CB"},
      {"shm_gen_ecc520 520 x FF, out[0..519]",
       [] { return Hex(std::span<const std::uint8_t>(Pantech(Fill(520, 0xFF))).first(520)) == Hex(Fill(520, 0xFF)) ? "all FF" : "differs"; },
       "all FF"},
      // Boot-ROM BCH
      {"CalBootRomEcc 2080 x 00", [] { return Hex(ecc::CalBootRomEcc(Fixed<2080>(Fill(2080, 0)))); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"CalBootRomEcc (7i + 3) mod 256", [&] { return Hex(ecc::CalBootRomEcc(Fixed<2080>(ramp))); },
       "26 0A 69 F8 F5 08 E3 1C 1F A0 F1 D6 34 B3 E9 A3 0E 20 59 B7 45 CA 44 F6 38 CB 2C D7 1A 1A"},
      {"root, first 20", [] { return Dec(std::span(ecc::boot_rom_bch::root).first(20)); },
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"},
      {"root, last 10", [] { return Dec(std::span(ecc::boot_rom_bch::root).last(10)); },
       "26625 27648 28672 28673 28674 28675 29696 30720 30721 31744"},
      {"exp2IntConversionTable, first 18",
       [] { return Dec(std::span(ecc_ref::BCH::exp2IntConversionTable()).first(18)); },
       "1 2 4 8 16 32 64 128 256 512 1024 2048 4096 8192 16384 3 6 12"},
      {"exp2IntConversionTable, last 5", [] { return Dec(std::span(ecc_ref::BCH::exp2IntConversionTable()).last(5)); },
       "30721 28673 24577 16385 0"},
      {"boot-ROM generator, low 64 bits",
       [&] {
         std::uint64_t v = 0;
         for (int k = 0; k < 64; ++k) v |= std::uint64_t(bch.generator()[static_cast<std::size_t>(k)]) << k;
         return Val(v);
       },
       "0x2A13B6F3E9EE7741"},
      {"boot-ROM generator, bits 200 to 240",
       [&] {
         std::uint64_t v = 0;
         for (int k = 200; k <= 240; ++k) v |= std::uint64_t(bch.generator()[static_cast<std::size_t>(k)]) << (k - 200);
         return Val(v);
       },
       "0x1464A5F8843"},
      {"boot-ROM construction errors", [&] { return std::to_string(bch.constructionErrors()); }, "0"},
      // Bit-serial BCH over GF(2^14)
      {"BRCM 521 x FF", [] { return Brcm(Fill(521, 0xFF)); }, "5A 5C A9 0D 3F 49 C0"},
      {"BRCM 521 x 00", [] { return Brcm(Fill(521, 0x00)); }, "00 00 00 00 00 00 00"},
      {"BRCM generator's set coefficients",
       [] {
         Bytes m = Fill(521, 0);
         m[520] = 0x01;  // the last message bit
         return SetCoefficients(Brcm(m), 56);
       },
       "0 2 4 5 6 8 9 11 12 14 16 17 18 20 21 25 26 33 35 36 37 40 41 43 47 48 51 52 53 55 56"},
      // GF(2^13) family
      {"MX51 524 x 00", [] { return Hex(ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(Fixed<524>(Fill(524, 0)))); },
       "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D 00 00"},
      {"MX51 524 x FF", [] { return Hex(ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(Fixed<524>(Fill(524, 0xFF)))); },
       "FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00 00"},
      {"iMX51 520 x FF",
       [] { return Hex(ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(Fixed<520>(Fill(520, 0xFF)))); },
       "FF FF FF FF FF FF FF FF"},
      {"enc_reg 512 x FF", [] { return EncReg(Fill(512, 0xFF)); }, "D7 EC 33 C6 69 53 80"},
      {"enc_reg 512 x 00", [] { return EncReg(Fill(512, 0)); }, "00 00 00 00 00 00 00"},
      {"Compute512_ECC_TYPE_18 512 x FF",
       [] { return Hex(ecc::BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(Fixed<512>(Fill(512, 0xFF)))); },
       "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
      {"bch_ecc 512 x FF", [] { return BchEcc(Fill(512, 0xFF)); }, "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
      {"Ecc_13B_BCH 512 x FF", [] { return Ecc13B(Fill(512, 0xFF)); }, "4A DB 1A 86 68 3D 65 6C 12 F6 D1 AE 10"},
      {"Ecc_13B_BCH 512 x 00", [] { return Ecc13B(Fill(512, 0)); }, "00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"BCH_4bits_m13 512 x FF", [] { return Bch4(Fill(512, 0xFF)); }, "E6 AB A8 AE 6F 98 90 00"},
      {"BCH_4bits_m13 512 x 00", [] { return Bch4(Fill(512, 0)); }, "00 00 00 00 00 00 00 00"},
      {"byte table entry 0", [] { return Hex(ecc::BBMgr_MPF_BTTS::bch_table[0]); },
       "00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"byte table entry 1 (the generator's low 104 bits)", [] { return Hex(ecc::BBMgr_MPF_BTTS::bch_table[1]); },
       "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"},
      // ICERA
      {"CalculateChecksumI4 of fewer than 4 bytes", [] { return Val(ecc::BBMgr_ICERA::CalculateChecksumI4(Fill(3, 0x5A))); },
       "0xFFFFFFFF"},
      {"CalculateChecksumI4 11 00 00 00",
       [] { return Val(ecc::BBMgr_ICERA::CalculateChecksumI4(Bytes{0x11, 0, 0, 0})); }, "0xFFFFEEFF"},
      {"CalculateChecksumI4 00 01 01 00",
       [] { return Val(ecc::BBMgr_ICERA::CalculateChecksumI4(Bytes{0, 1, 1, 0})); }, "0xFFFFFFFE"},
      {"CalculateParity of zero words",
       [] {
         const auto r = ecc::BBMgr_ICERA_4bitECC::CalculateParity(std::vector<std::uint32_t>(132, 0));
         return Val(r[0]) + " " + Val(r[1]);
       },
       "0x0 0x0"},
      {"CalculateParity, last bit only: the reflected mask",
       [] {
         std::vector<std::uint32_t> w(130, 0);
         w.back() = 0x80000000u;
         const auto r = ecc::BBMgr_ICERA_4bitECC::CalculateParity(w);
         return Val(r[1]) + " " + Val(r[0]);
       },
       "0x97479 0x8D860000"},
      // i.MX28
      {"ComputeCheckSum_IMX28 count 0", [] { return Imx28(Fill(524, 0xFF), 16, 0); }, "FF FF FF FF"},
      {"ComputeCheckSum_IMX28 508 x FF", [] { return Imx28(Fill(524, 0xFF), 16, 508); }, "FB 05 FE FF"},
      {"Imx28Parity 0x00, 0xFF",
       [] { return Dec(std::array{int{ecc::Imx28Parity(std::uint8_t{0})}, int{ecc::Imx28Parity(std::uint8_t{0xFF})}}); },
       "0 6"},
  };
  for (const Kat& k : cases) EXPECT_EQ(k.got(), k.want) << k.what;
}

}  // namespace
