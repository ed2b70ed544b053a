/*
 * Computes check bytes with a codec chosen by name and prints them, or lists the codecs. Run
 * resolves the name in a static table, then reads the remaining arguments from left to right,
 * building the input bytes and the option values. It hands both to the table row's function
 * through a Ctx, whose helpers check lengths and ranges before the codec is called. Results and
 * log lines are held back until the codec returns, so a refused input prints no partial result.
 * Refusals are thrown as UsageError, which RunEcc turns into a message and an exit code.
 */
#include "tools/simprog/EccCommand.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/BootRomBch.h"
#include "ecc/BrcmBch14.h"
#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/IceraCodes.h"
#include "ecc/Imx28Codes.h"
#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/MtkHamming512.h"
#include "ecc/ReedSolomon10.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"
#include "tools/simprog/Command.h"

namespace simprog {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Input larger than this is refused rather than built.
constexpr std::size_t kMaxInput = 16u << 20;

// Options a codec may read.
enum Opt : unsigned {
  // Each value is a separate bit, so an Entry can name the options it reads and Options can record
  // those given in one unsigned.
  kComplement = 1u << 0,
  kMode = 1u << 1,
  kOffset = 1u << 2,
  kCount = 1u << 3,
  kMain = 1u << 4,
  kSeed = 1u << 5,
  kDebug = 1u << 6,
};

// takesValue tells Run whether the next argument belongs to the flag; --complement stands alone.
struct OptionDef {
  Opt bit;
  const char* flag;
  bool takesValue;
};
// The position in this table is also the index into Options::value, so Run and Get must use the
// same table. A flag added here needs its own bit and a free slot in value, which has eight.
constexpr OptionDef kOptions[] = {
    {kComplement, "--complement", false}, {kMode, "--mode", true},   {kOffset, "--offset", true},
    {kCount, "--count", true},            {kMain, "--main", true},   {kSeed, "--seed", true},
    {kDebug, "--debug", true},
};

// What was given on the command line. The given bits tell an explicit 0 from an absent option, so
// a codec's default applies only when the flag was not used.
struct Options {
  unsigned given = 0;
  std::uint64_t value[8] = {};
  bool Has(Opt o) const { return (given & o) != 0; }
  // Finds the option's table position, as the value is stored by position and not by bit: --offset
  // is bit 4 but slot 2.
  std::uint64_t Get(Opt o, std::uint64_t fallback) const {
    for (std::size_t i = 0; i < std::size(kOptions); ++i)
      if (kOptions[i].bit == o) return Has(o) ? value[i] : fallback;
    return fallback;
  }
};

[[noreturn]] void Fail(const std::string& message) { throw UsageError(message); }

// What a codec row gets to work with. It refers to the caller's data and options and must not
// outlive them. Rows add result lines to lines and never write to the streams themselves.
struct Ctx {
  std::string name;
  const Bytes& data;
  const Options& opt;
  std::vector<std::string> lines;  // stdout
  std::function<void(std::string_view)> log;

  std::span<const std::uint8_t> all() const { return data; }

  void Need(std::size_t n) const {
    if (data.size() != n) Fail(name + " needs " + std::to_string(n) + " bytes, got " + std::to_string(data.size()));
  }
  // Zero is a multiple of anything, so empty input passes unless nonEmpty is set.
  void NeedMultiple(std::size_t n, bool nonEmpty = false) const {
    if (data.size() % n != 0 || (nonEmpty && data.empty()))
      Fail(name + " needs " + (nonEmpty ? "a non-zero " : "a ") + "multiple of " + std::to_string(n) +
           " bytes, got " + std::to_string(data.size()));
  }
  void NeedAtLeast(std::size_t n) const {
    if (data.size() < n)
      Fail(name + " needs at least " + std::to_string(n) + " bytes, got " + std::to_string(data.size()));
  }
  void NeedAtMost(std::size_t n) const {
    if (data.size() > n)
      Fail(name + " needs at most " + std::to_string(n) + " bytes, got " + std::to_string(data.size()));
  }
  // Checks the length first, because making a fixed-size span over a buffer of another size is
  // undefined. A row that calls this needs no length check of its own.
  template <std::size_t N>
  std::span<const std::uint8_t, N> Fixed() const {
    Need(N);
    return std::span<const std::uint8_t, N>(data.data(), N);
  }
  // Turns a codec's status into the usual refusal. The reason is text from the row, as the status
  // alone does not say which argument was wrong.
  void Check(ecc::Status s, const std::string& reason) const {
    if (s != ecc::Status::ok) Fail(name + " refused the input: " + reason);
  }
  // The limit is tested on the full 64-bit value, before the rows cast it down: --mode 256 is
  // refused here, where a cast to one byte would have turned it into 0. The default is held to the
  // same limit.
  std::uint64_t Num(Opt o, std::uint64_t fallback, std::uint64_t max, const char* flag) const {
    const std::uint64_t v = opt.Get(o, fallback);
    if (v > max) Fail(std::string(flag) + " " + std::to_string(v) + " is out of range for " + name + " (at most " +
                      std::to_string(max) + ")");
    return v;
  }
};

// Upper-case pairs with single spaces: 0x0A, 0xFF becomes "0A FF", and no bytes give an empty
// string. The buffer holds two digits and the terminator, with a byte over.
std::string HexBytes(std::span<const std::uint8_t> b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}
template <std::size_t N>
std::string HexBytes(const std::array<std::uint8_t, N>& a) {
  return HexBytes(std::span<const std::uint8_t>(a));
}
// digits is the least width, padded with zeros: Value(0x1F, 6) gives "0x00001F". A larger number
// is printed whole; 16 digits, the prefix and the terminator still fit the buffer.
std::string Value(std::uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}
// For codecs whose results lie at several places in a spare area or page: the offset in decimal,
// then the bytes, as in "@8 0A FF".
std::string Field(std::size_t offset, std::span<const std::uint8_t> b) {
  return "@" + std::to_string(offset) + " " + HexBytes(b);
}

// One codec as the command line sees it. The aliases run the same function as the name. Run
// refuses a flag whose bit is missing from options, so a row that starts to read an option must
// list it there. run is a plain function pointer, so its lambda can capture nothing and gets what
// it needs through Ctx.
struct Entry {
  const char* name;
  std::vector<std::string> aliases;
  const char* input;  // for the list
  unsigned options;
  const char* output;  // for the list
  void (*run)(Ctx&);
};

// One row per codec entry point. A new codec is one more row.
const std::vector<Entry>& Entries() {
  using namespace ecc;
  // Built once, on first use, and kept until the program ends, so the references and pointers that
  // Resolve takes into it stay valid.
  static const std::vector<Entry> entries = {
      // --- Hamming codes over 512 bytes ---
      {"EccGen3", {}, "512", kComplement, "3 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(EccGen3(c.Fixed<512>(), c.opt.Has(kComplement)))); }},
      {"EccGen_S", {}, "512", 0, "3 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(EccGen_S(c.Fixed<512>()))); }},
      {"make_ecc_512", {}, "512", 0, "3 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(make_ecc_512(c.Fixed<512>()))); }},
      {"BBMgr_Skip_DPS::make_ecc_256word", {}, "512 bytes (256 little-endian 16-bit words)", 0, "32-bit value",
       [](Ctx& c) {
         const auto d = c.Fixed<512>();
         std::array<std::uint16_t, 256> w{};
         // Low byte first, whatever the host's byte order: the bytes 34 12 become 0x1234.
         for (std::size_t i = 0; i < 256; ++i) w[i] = static_cast<std::uint16_t>(d[2 * i] | (d[2 * i + 1] << 8));
         c.lines.push_back(Value(BBMgr_Skip_DPS::make_ecc_256word(w), 8));
       }},
      {"EccGen_IMI6B", {}, "512", 0, "16 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(EccGen_IMI6B(c.Fixed<512>()))); }},
      // --- 256-byte Hamming codes ---
      {"SmartMediaEcc21", {}, "256", 0, "3 bytes (hi, lo, cp)",
       [](Ctx& c) { c.lines.push_back(HexBytes(SmartMediaEcc21(c.Fixed<256>()))); }},
      {"Compute256", {}, "256", 0, "3 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(Compute256(c.Fixed<256>()))); }},
      {"ECC_Monahans_2_3BByte", {}, "512", 0, "6 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(ECC_Monahans_2_3BByte(c.Fixed<512>()))); }},
      {"BBMgr_MTK_FDM45::make_ecc_256_ECC2", {"BBMgr_MTK_WCT::make_ecc_256_ECC2", "BBMgr_MTK_WCT_V306::make_ecc_256_ECC2"},
       "256", 0, "3 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(make_ecc_256_ECC2(c.Fixed<256>()))); }},
      {"BBMgr_MTK_FDM45::make_ecc_8_ECC2", {"BBMgr_MTK_WCT::make_ecc_8_ECC2", "BBMgr_MTK_WCT_V306::make_ecc_8_ECC2"},
       "8", 0, "2 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(make_ecc_8_ECC2(c.Fixed<8>()))); }},
      {"BBMgrDatalight_v3::DclEccGenerate", {}, "0 to 8192 bytes", 0, "32-bit value",
       [](Ctx& c) {
         // Refusing a long input here gives a message with the actual length; the status check
         // below covers the codec's own refusal.
         c.NeedAtMost(BBMgrDatalight_v3::kDclMaxCount);
         std::uint32_t v = 0;
         c.Check(BBMgrDatalight_v3::DclEccGenerate(c.all(), v), "more than 8192 bytes");
         c.lines.push_back(Value(v, 8));
       }},
      {"BBMgr_Voicemate2::tools_calculate_ecc", {"BBMgr_Voicemate2_1::tools_calculate_ecc"}, "0 to 128 bytes", 0,
       "32-bit value",
       [](Ctx& c) {
         c.NeedAtMost(BBMgr_Voicemate2::kVoicemateMaxLen);
         std::uint32_t v = 0;
         c.Check(BBMgr_Voicemate2::tools_calculate_ecc(c.all(), v), "more than 128 bytes");
         c.lines.push_back(Value(v, 8));
       }},
      {"make_ecc_512byte", {"BBMgr_Skip_MX31::make_ecc_512byte"}, "512", 0, "24-bit value",
       [](Ctx& c) { c.lines.push_back(Value(make_ecc_512byte(c.Fixed<512>()), 6)); }},
      {"make_ecc_3byte", {"BBMgr_Skip_MX31::make_ecc_3byte"}, "3", 0, "10-bit value",
       [](Ctx& c) { c.lines.push_back(Value(make_ecc_3byte(c.Fixed<3>()), 3)); }},
      // --- MediaTek ---
      {"BBMgr_MTK::GetECCVal",
       {"BBMgr_MTK_FDM45::GetECCVal", "BBMgr_MTK_WCT::GetECCVal", "BBMgr_MTK_WCT_V306::GetECCVal"}, "512", 0,
       "4 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_MTK::GetECCVal(c.Fixed<512>()))); }},
      {"BBMgr_GBBM2_PIA_RFS121::GetECC", {}, "512", 0, "4 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_GBBM2_PIA_RFS121::GetECC(c.Fixed<512>()))); }},
      // --- word-wise Hamming codes ---
      {"ECC_Monahans_6BYTE",
       {"BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE", "BBMgrDatalight_v3MVECC::ECC_Monahans_6BYTE"}, "512",
       kMode, "6 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 6> o{};
         // Without --mode the codec is told 1 byte per bus word. Num only keeps the value within a
         // byte; whether the mode is a supported one is left to the codec's status.
         const auto mode = static_cast<std::uint8_t>(c.Num(kMode, 1, 255, "--mode"));
         c.Check(ECC_Monahans_6BYTE(c.Fixed<512>(), o, mode), "--mode must be 1 or 2 bytes per bus word");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_Motorola_NAND::ECC_Hamming_3BYTE", {}, "512", kMode, "3 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 3> o{};
         const auto mode = static_cast<std::uint8_t>(c.Num(kMode, 1, 255, "--mode"));
         c.Check(BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(c.Fixed<512>(), o, mode),
                 "--mode must be 1 or 2 bytes per bus word");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_EMP_SDKR2A::LLCalculateECC512", {}, "512", 0, "3 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_EMP_SDKR2A::LLCalculateECC512(c.Fixed<512>()))); }},
      {"NANDCalcSwEcc", {}, "512", 0, "24-bit value",
       [](Ctx& c) { c.lines.push_back(Value(NANDCalcSwEcc(c.Fixed<512>()), 6)); }},
      {"BBMgr_SG_BBT::NAND_m_Ecc1Calculate", {"BBMgr_SG_BBT_MPF::NAND_m_Ecc1Calculate"},
       "a non-zero multiple of 256 bytes", 0, "one 16-bit value per 256 bytes",
       [](Ctx& c) {
         c.NeedMultiple(256, true);
         // The codec writes one value per 256-byte block, so the output is sized from the input:
         // 512 bytes give two values, printed on one line.
         std::vector<std::uint16_t> v(c.data.size() / 256);
         c.Check(BBMgr_SG_BBT::NAND_m_Ecc1Calculate(c.all(), v), "not a whole number of 256-byte blocks");
         std::string s;
         for (std::size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + Value(v[i], 4);
         c.lines.push_back(s);
       }},
      {"BBMgr_MTK_WSP::UpdateECCLargeBlk", {}, "2048", 0, "fields of the 64-byte spare",
       [](Ctx& c) {
         std::array<std::uint8_t, 64> spare;
         // Starts as an erased spare area of 0xFF bytes. The codec fills in fields, and the list
         // below picks out two 4-byte fields in each 16-byte part: 8 and 12, then 24 and 28, and
         // so on to 60.
         spare.fill(0xFF);
         BBMgr_MTK_WSP::UpdateECCLargeBlk(c.Fixed<2048>(), spare);
         for (std::size_t off : {8u, 12u, 24u, 28u, 40u, 44u, 56u, 60u})
           c.lines.push_back(Field(off, std::span<const std::uint8_t>(spare).subspan(off, 4)));
       }},
      {"GenerateECCandCRC_512", {}, "512", 0, "32-bit code and check byte",
       [](Ctx& c) {
         const EccAndCrc v = GenerateECCandCRC_512(c.Fixed<512>());
         c.lines.push_back(Value(v.ecc, 8) + " " + Value(v.crc, 2));
       }},
      {"BBMgr_MPF_MECC::ComputeECC_V1", {}, "at least offset + 512 bytes", kOffset, "4 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 4> o{};
         // The limit keeps the offset small enough for the cast below; whether 512 bytes follow it
         // is checked by the codec against the real length.
         const auto off = c.Num(kOffset, 0, kMaxInput, "--offset");
         c.Check(BBMgr_MPF_MECC::ComputeECC_V1(c.all(), o, static_cast<std::ptrdiff_t>(off)),
                 "the 512 bytes at offset " + std::to_string(off) + " do not lie inside the " +
                     std::to_string(c.data.size()) + "-byte buffer");
         c.lines.push_back(HexBytes(o));
       }},
      // --- XSR ---
      {"BBMgr_ADI_XSR::GetECC", {"BBMgr_ADI_HiFFS::MakeECC"}, "512", kMode, "3 bytes",
       [](Ctx& c) {
         const auto ws = static_cast<unsigned>(c.Num(kMode, 1, 255, "--mode"));
         c.lines.push_back(HexBytes(BBMgr_ADI_XSR::GetECC(c.Fixed<512>(), ws)));
       }},
      {"ECC_GenM", {}, "512 bytes (128 big-endian 32-bit words)", kMode, "3 bytes",
       [](Ctx& c) {
         const auto d = c.Fixed<512>();
         std::array<std::uint32_t, 128> w{};
         for (std::size_t i = 0; i < 128; ++i)
           w[i] = (std::uint32_t{d[4 * i]} << 24) | (std::uint32_t{d[4 * i + 1]} << 16) |
                  (std::uint32_t{d[4 * i + 2]} << 8) | d[4 * i + 3];
         const auto bw = static_cast<std::uint8_t>(c.Num(kMode, BW_X08, 255, "--mode"));
         c.lines.push_back(HexBytes(ECC_GenM(w, bw)));
       }},
      {"BBMgrHYUNDAI::Calculate_ECC", {}, "512", 0, "3 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgrHYUNDAI::Calculate_ECC(c.Fixed<512>()))); }},
      {"ECC_GenS", {}, "3", kMode, "2 bytes",
       [](Ctx& c) {
         const auto bw = static_cast<std::uint8_t>(c.Num(kMode, BW_X08, 255, "--mode"));
         c.lines.push_back(HexBytes(ECC_GenS(c.Fixed<3>(), bw)));
       }},
      {"BBMgr_ADI_HiFFS::ECC_SpareGen", {}, "6", 0, "3 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_ADI_HiFFS::ECC_SpareGen(c.Fixed<6>()))); }},
      // --- CRCs and checksums ---
      {"BBMgr_Skip_PalmOne::calc_crc", {}, "at least 4 bytes", 0, "32-bit value",
       [](Ctx& c) {
         c.NeedAtLeast(4);
         std::uint32_t v = 0;
         c.Check(BBMgr_Skip_PalmOne::calc_crc(c.all(), v), "fewer than 4 bytes");
         c.lines.push_back(Value(v, 8));
       }},
      {"BBMgr_HUMAXUBI::crc32", {}, "any length", kSeed, "32-bit value",
       [](Ctx& c) {
         // Without --seed the CRC starts from 0xFFFFFFFF. The limit is the same number, so the
         // cast to 32 bits loses nothing.
         const auto seed = static_cast<std::uint32_t>(c.Num(kSeed, 0xFFFFFFFFu, 0xFFFFFFFFu, "--seed"));
         c.lines.push_back(Value(BBMgr_HUMAXUBI::crc32(seed, c.all()), 8));
       }},
      {"BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32", {}, "any length", 0, "32-bit value",
       [](Ctx& c) {
         std::array<std::uint8_t, 4> o{};
         c.lines.push_back(Value(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o, c.all()), 8));
       }},
      {"BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea", {}, "any length", 0, "4 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(c.all()))); }},
      {"BBMgr_ADI_HiFFS::calc_checksum", {}, "a multiple of 4 bytes", 0, "32-bit value",
       [](Ctx& c) {
         // Empty input passes this test and reaches the codec as zero words.
         c.NeedMultiple(4);
         std::uint32_t v = 0;
         c.Check(BBMgr_ADI_HiFFS::calc_checksum(c.all(), v), "not a whole number of 32-bit words");
         c.lines.push_back(Value(v, 8));
       }},
      // --- Reed-Solomon ---
      {"calc_ecc", {}, "519", 0, "9 bytes (spare 7 to 15)",
       [](Ctx& c) {
         // The codec addresses its result by spare position, so it gets a whole 16-byte spare, of
         // which bytes 7 to 15 are printed.
         std::array<std::uint8_t, 16> spare{};
         ecc::calc_ecc(c.Fixed<519>(), spare);
         c.lines.push_back(HexBytes(std::span<const std::uint8_t>(spare).subspan(7)));
       }},
      {"BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35", {}, "at least offset + 528 bytes", kOffset, "9 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 9> o{};
         // The codec takes the offset as an int, so larger values are refused before the cast.
         const auto off = c.Num(kOffset, 0, 0x7FFFFFFF, "--offset");
         c.Check(BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(c.all(), o, static_cast<int>(off)),
                 "the 528-byte sector at offset " + std::to_string(off) + " does not lie inside the " +
                     std::to_string(c.data.size()) + "-byte page");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25", {}, "519 or 528 bytes", 0, "9 bytes; the ECC line on stderr",
       [](Ctx& c) {
         // Takes either the 519 bytes the code covers or a full 528-byte sector. Of the latter
         // just the first 519 are passed on, so the last 9 bytes do not affect the result.
         if (c.data.size() != 528) c.Need(519);
         std::array<std::uint8_t, 9> o{};
         auto log = [&c](std::string_view l) { c.log(l); };
         BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519>(c.data.data(), 519), o, 0,
                                                        log);
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgrRBALGE14::Calculate_ECC", {}, "518 or 528 bytes (data and spare 0 to 5)", 0, "10 bytes (spare 6 to 15)",
       [](Ctx& c) {
         if (c.data.size() != 528) c.Need(518);
         std::array<std::uint8_t, 16> spare{};
         // Input bytes 512 to 517 are covered by the code, so they go into spare bytes 0 to 5
         // before the call. The codec leaves its result in bytes 6 to 15 of the same buffer. A
         // 528-byte input has its last 10 bytes ignored.
         std::copy_n(c.data.begin() + 512, 6, spare.begin());
         BBMgrRBALGE14::Calculate_ECC(std::span<const std::uint8_t, 512>(c.data.data(), 512), spare);
         c.lines.push_back(HexBytes(std::span<const std::uint8_t>(spare).subspan(6)));
       }},
      {"BBMgr_MixedStyleMPF::MixedStyleTablePageEcc", {}, "512", 0, "10 bytes (spare 6 to 15)",
       [](Ctx& c) {
         std::array<std::uint8_t, 16> spare{};
         BBMgr_MixedStyleMPF::MixedStyleTablePageEcc(c.Fixed<512>(), spare);
         c.lines.push_back(HexBytes(std::span<const std::uint8_t>(spare).subspan(6)));
       }},
      {"BBMgr_PantechH9_Skip::shm_gen_ecc520", {}, "520", 0, "out[520..527]",
       [](Ctx& c) {
         // Laid out like the sector, with room for the 520 message bytes, so the 8 check bytes sit
         // at their sector offset and are cut out for printing.
         std::array<std::uint8_t, 528> out{};
         c.Check(BBMgr_PantechH9_Skip::shm_gen_ecc520(c.Fixed<520>(), out), "output overlaps the message");
         c.lines.push_back(HexBytes(std::span<const std::uint8_t>(out).subspan(520)));
       }},
      // --- BCH ---
      {"CalBootRomEcc", {}, "2080", 0, "30 bytes", [](Ctx& c) { c.lines.push_back(HexBytes(CalBootRomEcc(c.Fixed<2080>()))); }},
      {"BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch", {"BBMgr_HUMAXUBI::CalculateECC"}, "521", 0, "7 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 7> o{};
         c.Check(BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(c.Fixed<521>(), o, 14, 4224, 4168, 4, 521, 7),
                 "parameters other than 14, 4224, 4168, 4, 521, 7");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgrRBALGE25::nand_calculate_ecc_BRCM", {}, "521", 0, "7 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 7> o{};
         BBMgrRBALGE25::nand_calculate_ecc_BRCM(c.Fixed<521>(), o);
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_HUMAXUBI::CalculateSpareData", {}, "a non-zero multiple of 512 bytes (page data)", 0,
       "fields of the spare area",
       [](Ctx& c) {
         c.NeedMultiple(512, true);
         // Sixteen spare bytes per 512 of data: a 2048-byte page gets 64, and the 7-byte fields
         // printed start at 9, 25, 41 and 57.
         Bytes spare(c.data.size() / 512 * 16, 0xFF);
         c.Check(BBMgr_HUMAXUBI::CalculateSpareData(c.all(), spare), "not a whole number of sectors");
         for (std::size_t i = 0; i < c.data.size() / 512; ++i)
           c.lines.push_back(Field(16 * i + 9, std::span<const std::uint8_t>(spare).subspan(16 * i + 9, 7)));
       }},
      {"BBMgr_SAMSUNG_Pocketmory::enc_reg", {}, "any length (len = input length)", 0, "7 bytes",
       [](Ctx& c) {
         if (c.data.size() > 0x7FFFFFFF) Fail(c.name + " needs at most 2147483647 bytes");
         std::array<std::uint8_t, 7> o{};
         c.Check(BBMgr_SAMSUNG_Pocketmory::enc_reg(static_cast<int>(c.data.size()), c.all(), o), "bad length");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE", {}, "524", 0, "16 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(c.Fixed<524>()))); }},
      {"BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE", {}, "520", 0, "8 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(c.Fixed<520>()))); }},
      {"BBMgr_Skip_Partition_Table::Ecc_13B_BCH", {}, "an even number of bytes (len = input length)", 0, "13 bytes",
       [](Ctx& c) {
         // The second test keeps the length within an int for the cast below; 0x7FFFFFFE is the
         // largest even value that fits.
         if (c.data.size() % 2 != 0 || c.data.size() > 0x7FFFFFFE)
           Fail(c.name + " needs an even number of bytes, got " + std::to_string(c.data.size()));
         std::array<std::uint8_t, 13> o{};
         c.Check(BBMgr_Skip_Partition_Table::Ecc_13B_BCH(c.all(), o, static_cast<int>(c.data.size())),
                 "odd length");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18", {}, "512", 0, "13 bytes",
       [](Ctx& c) { c.lines.push_back(HexBytes(BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(c.Fixed<512>()))); }},
      {"BBMgr_MPF_BTTS::CalcECC", {}, "2048 bytes (four sectors)", 0, "fields of the 55-byte output",
       [](Ctx& c) {
         // Four 13-byte fields set 14 apart, at 0, 14, 28 and 42; the last ends at byte 55, hence
         // the size.
         std::array<std::uint8_t, 55> out{};
         BBMgr_MPF_BTTS::CalcECC(c.Fixed<2048>(), out);
         for (std::size_t s = 0; s < 4; ++s)
           c.lines.push_back(Field(14 * s, std::span<const std::uint8_t>(out).subspan(14 * s, 13)));
       }},
      {"BBMgr_MPF_BTTS::CalcCRC", {}, "any length", 0, "16-bit value",
       [](Ctx& c) { c.lines.push_back(Value(BBMgr_MPF_BTTS::CalcCRC(c.all()), 4)); }},
      {"BCH_4bits_m13", {}, "512", 0, "8 bytes",
       [](Ctx& c) {
         std::array<std::uint8_t, 8> o{};
         c.Check(BCH_4bits_m13(c.Fixed<512>(), o, 512, 8), "length other than 512");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_Skip_Avaya::bch_ecc", {}, "any length (len = input length)", 0, "13 bytes",
       [](Ctx& c) {
         if (c.data.size() > 0x7FFFFFFF) Fail(c.name + " needs at most 2147483647 bytes");
         std::array<std::uint8_t, 13> o{};
         c.Check(BBMgr_Skip_Avaya::bch_ecc(c.all(), static_cast<int>(c.data.size()), o, 13, 8), "bad length");
         c.lines.push_back(HexBytes(o));
       }},
      {"BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31", {}, "528 bytes (one sector)", 0, "the field at bytes 520 to 526",
       [](Ctx& c) {
         c.Need(528);
         // The codec writes its field into the sector it reads, while the input is const here, so
         // it works on a copy.
         Bytes s = c.data;
         BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(std::span<std::uint8_t, 528>(s.data(), 528));
         c.lines.push_back(Field(520, std::span<const std::uint8_t>(s).subspan(520, 7)));
       }},
      // --- ICERA ---
      {"BBMgr_ICERA::CalculateChecksumI4", {"BBMgr_ICERA_4bitECC::CalculateChecksumI4"}, "any length", 0, "32-bit value",
       [](Ctx& c) { c.lines.push_back(Value(BBMgr_ICERA::CalculateChecksumI4(c.all()), 8)); }},
      {"BBMgr_ICERA::mphalnand_ECCCalculate", {}, "any length", 0, "32-bit value",
       [](Ctx& c) { c.lines.push_back(Value(BBMgr_ICERA::mphalnand_ECCCalculate(c.all()), 8)); }},
      {"BBMgr_ICERA_4bitECC::CalculateParity", {}, "a multiple of 4 bytes (little-endian 32-bit words)", 0,
       "R0 and R1 (32-bit values)",
       [](Ctx& c) {
         c.NeedMultiple(4);
         std::vector<std::uint32_t> w(c.data.size() / 4);
         // Low byte first: 78 56 34 12 becomes 0x12345678. NeedMultiple has already ruled out a
         // partial last word.
         for (std::size_t i = 0; i < w.size(); ++i)
           w[i] = std::uint32_t{c.data[4 * i]} | (std::uint32_t{c.data[4 * i + 1]} << 8) |
                  (std::uint32_t{c.data[4 * i + 2]} << 16) | (std::uint32_t{c.data[4 * i + 3]} << 24);
         const auto r = BBMgr_ICERA_4bitECC::CalculateParity(w);
         c.lines.push_back(Value(r[0], 8) + " " + Value(r[1], 8));
       }},
      {"BBMgr_ICERA_4bitECC::Calculate4bitECC", {}, "at least 528 bytes (a raw page)", kMode | kMain,
       "the parity fields of the page",
       [](Ctx& c) {
         c.NeedAtLeast(528);
         // Counts whole 528-byte parts, each 512 of main area and 16 of spare. A 2112-byte page
         // has 4, so --main defaults to 2048.
         const std::size_t chunks = c.data.size() / 528;
         const auto mode = static_cast<int>(c.Num(kMode, 1, 255, "--mode"));
         const auto mainBytes = static_cast<std::size_t>(c.Num(kMain, 512 * chunks, kMaxInput, "--main"));
         Bytes page = c.data;
         // A status of ok is also what keeps the field reads below inside the page when --main is
         // given by hand, so this check must stay ahead of them.
         c.Check(BBMgr_ICERA_4bitECC::Calculate4bitECC(page, mainBytes, mode),
                 mode != 1 && mode != 2 ? std::string("--mode must be 1 or 2 bytes per bus word")
                                        : "a parity field past main-area bytes " + std::to_string(mainBytes) +
                                              " does not lie inside the " + std::to_string(page.size()) +
                                              "-byte page");
         for (std::size_t ch = 0; ch < chunks; ++ch) {
           // The main area comes first and the spares follow it, with the field in the second half
           // of each: 2056, 2072, 2088 and 2104 for a 2112-byte page.
           const std::size_t at = mainBytes + 16 * ch + 8;
           c.lines.push_back(Field(at, std::span<const std::uint8_t>(page).subspan(at, 8)));
         }
       }},
      // --- i.MX28 ---
      {"BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28", {}, "any length (the block)", kOffset | kCount | kDebug,
       "4 bytes; log lines on stderr",
       [](Ctx& c) {
         const auto pos = c.Num(kOffset, 0, 0x7FFFFFFF, "--offset");
         // Without --count the sum runs to the end of the block: 100 bytes and --offset 30 give
         // 70. An offset past the end gives 0, as the unsigned subtraction would wrap to a huge
         // count.
         const std::uint64_t rest = pos <= c.data.size() ? c.data.size() - pos : 0;
         const auto count = c.Num(kCount, rest, 0x7FFFFFFF, "--count");
         const auto debug = c.Num(kDebug, 0, 0x7FFFFFFF, "--debug");
         std::array<std::uint8_t, 4> cs{};
         auto log = [&c](std::string_view l) { c.log(l); };
         c.Check(BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(c.all(), cs, static_cast<int>(pos),
                                                                  static_cast<int>(count), static_cast<int>(debug), log),
                 "bytes " + std::to_string(pos) + " to " + std::to_string(pos + count) + " - 1 do not lie inside the " +
                     std::to_string(c.data.size()) + "-byte block");
         c.lines.push_back(HexBytes(cs));
       }},
      {"Imx28Parity", {}, "any length", 0, "one 5-bit value per byte",
       [](Ctx& c) {
         std::string s;
         // Each input byte is coded by itself, so the output has as many values as the input has
         // bytes.
         for (std::size_t i = 0; i < c.data.size(); ++i) s += (i ? " " : "") + Value(Imx28Parity(c.data[i]), 2);
         c.lines.push_back(s);
       }},
  };
  return entries;
}

// The part after the last "::", or the whole name when there is none. The result is a view into
// name and lasts no longer than its text.
std::string_view Member(std::string_view name) {
  const auto at = name.rfind("::");
  return at == std::string_view::npos ? name : name.substr(at + 2);
}

// Looks for the exact name or alias first, then accepts a bare member name if one table row
// carries it. GetECCVal works because the classes that share it are aliases of a single row;
// GetECC is refused, since two rows have it and may compute different codes.
const Entry& Resolve(const std::string& name) {
  for (const Entry& e : Entries()) {
    if (name == e.name) return e;
    for (const std::string& a : e.aliases)
      if (name == a) return e;
  }
  // A name given with its class must match exactly; it does not fall back to its last part.
  if (name.find("::") == std::string::npos) {
    std::vector<const Entry*> carriers;
    for (const Entry& e : Entries()) {
      // Collected in one flag per row, so a row whose name and aliases share the member counts
      // once.
      bool carries = Member(e.name) == name;
      for (const std::string& a : e.aliases) carries = carries || Member(a) == name;
      if (carries) carriers.push_back(&e);
    }
    if (carriers.size() == 1) return *carriers.front();
    if (carriers.size() > 1) {
      std::string which;
      for (const Entry* e : carriers) which += (which.empty() ? "" : ", ") + std::string(e->name);
      Fail("'" + name + "' is carried by several codecs (" + which + "); give the class");
    }
  }
  Fail("unknown codec '" + name + "' (see simprog ecc list)");
}

// Reads unsigned decimal or 0x hexadecimal and accepts the text as a whole or not at all: signs,
// spaces and trailing letters are refused. what names the argument in the message.
std::uint64_t ParseNum(std::string_view text, const std::string& what) {
  std::uint64_t v = 0;
  std::string_view digits = text;
  int base = 10;
  // The length test leaves a bare "0x" as decimal, where the x is then refused as a digit.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) Fail(what + ": '" + std::string(text) + "' is not a number");
  for (const char ch : digits) {
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    if (d < 0) Fail(what + ": '" + std::string(text) + "' is not a number");
    // Tests v * base + d > UINT64_MAX in a form that cannot itself overflow.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      Fail(what + ": '" + std::string(text) + "' is too large");
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return v;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Keeps empty parts, so "1::2" has three and an empty text has one; callers can then check the
// count of parts and let ParseNum refuse the empty ones. The parts are views into s.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Called before bytes are added, so a huge COUNT is refused before memory is taken for it. Testing
// more alone first keeps the sum from wrapping round for counts near the 64-bit limit.
void Grow(Bytes& data, std::uint64_t more, const std::string& what) {
  if (more > kMaxInput || data.size() + more > kMaxInput)
    Fail(what + ": the input would exceed " + std::to_string(kMaxInput) + " bytes");
}

// Spaces are dropped wherever they stand, so "0a 1b" and "0a1b" both add 0x0A and 0x1B. Other
// separators are refused as not being hex digits.
void AddHex(Bytes& data, std::string_view text) {
  std::string digits;
  for (const char ch : text)
    if (ch != ' ') digits += ch;
  if (digits.size() % 2 != 0) Fail("--hex: '" + std::string(text) + "' has an odd number of hex digits");
  Grow(data, digits.size() / 2, "--hex");
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) Fail("--hex: '" + std::string(text) + "' holds a character that is not a hex digit");
    data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
}

void AddFill(Bytes& data, std::string_view text) {
  const auto parts = Split(text, ':');
  // Two digits at most keep the value within a byte. BYTE is hex without a prefix while COUNT
  // follows ParseNum, so "10:16" adds sixteen bytes of 0x10.
  if (parts.size() != 2 || parts[0].empty() || parts[0].size() > 2)
    Fail("--fill: '" + std::string(text) + "' is not BYTE:COUNT");
  int v = 0;
  for (const char ch : parts[0]) {
    const int d = HexDigit(ch);
    if (d < 0) Fail("--fill: '" + std::string(parts[0]) + "' is not a hex byte");
    v = v * 16 + d;
  }
  const std::uint64_t count = ParseNum(parts[1], "--fill count");
  Grow(data, count, "--fill");
  data.insert(data.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(v));
}

void AddRamp(Bytes& data, std::string_view text) {
  const auto parts = Split(text, ':');
  if (parts.size() != 3) Fail("--ramp: '" + std::string(text) + "' is not MUL:ADD:COUNT");
  const std::uint64_t mul = ParseNum(parts[0], "--ramp MUL");
  const std::uint64_t add = ParseNum(parts[1], "--ramp ADD");
  const std::uint64_t count = ParseNum(parts[2], "--ramp COUNT");
  Grow(data, count, "--ramp");
  // Both factors are reduced first, so their product stays below 65536. Adding a huge ADD may wrap
  // at 2^64, which is a multiple of 256 and so leaves the byte unchanged. 3:5:4 gives 5, 8, 11,
  // 14; at i = 100 the sum 305 gives 49.
  for (std::uint64_t i = 0; i < count; ++i) data.push_back(static_cast<std::uint8_t>(((mul % 256) * (i % 256) + add) % 256));
}

void AddFile(Bytes& data, const std::string& path) {
  std::error_code ec;
  // Tested apart because opening a directory as a stream can succeed on some systems and fail only
  // later.
  if (std::filesystem::is_directory(path, ec)) Fail("--file: cannot read '" + path + "': it is a directory");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) Fail("--file: cannot read '" + path + "'");
  // The stream was opened at its end, so this is the file's size. It lets Grow refuse a large file
  // before it is read; a negative value means the position could not be told.
  const std::streamoff size = in.tellg();
  if (size < 0) Fail("--file: cannot read '" + path + "'");
  Grow(data, static_cast<std::uint64_t>(size), "--file");
  in.seekg(0);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail("--file: cannot read '" + path + "'");
  // Checked again with the bytes actually read, since the file may have grown after its size was
  // taken.
  Grow(data, bytes.size(), "--file");
  data.insert(data.end(), bytes.begin(), bytes.end());
}

// Goes through the table twice: once for the longest name, then to print one line per codec with
// the second column two spaces past that name.
int List(std::ostream& out) {
  std::size_t width = 0;
  for (const Entry& e : Entries()) width = std::max(width, std::string_view(e.name).size());
  for (const Entry& e : Entries()) {
    std::string opts;
    for (const OptionDef& o : kOptions)
      if (e.options & o.bit) opts += (opts.empty() ? "" : " ") + std::string(o.flag) + (o.takesValue ? " N" : "");
    std::string line = e.name;
    line.append(width + 2 - line.size(), ' ');
    const std::string_view in = e.input;
    // An input description of digits alone, such as "512", gets the word bytes added; the longer
    // descriptions already say what they count.
    const bool plain = std::all_of(in.begin(), in.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    line += "input: " + std::string(in) + (plain ? " bytes" : "") + "; options: " + (opts.empty() ? "none" : opts) +
            "; output: " + e.output;
    if (!e.aliases.empty()) {
      line += "; also as";
      for (const std::string& a : e.aliases) line += " " + a;
    }
    out << line << "\n";
  }
  return kExitPass;
}

// Takes the arguments after "ecc". The codec name comes first, because the options that follow are
// checked against its row as they are read.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) Fail("ecc needs a codec name or 'list' (see simprog ecc list)");
  if (args[0] == "list") {
    if (args.size() > 1) Fail("ecc list takes no arguments");
    return List(out);
  }
  if (args[0].rfind("--", 0) == 0) Fail("ecc needs a codec name before '" + args[0] + "' (see simprog ecc list)");
  const Entry& entry = Resolve(args[0]);

  Bytes data;
  Options opt;
  bool sliced = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i past the value, so the loop does not take it for an argument of its own. The value
    // is not looked at: "--ascii --hex" adds the five characters "--hex".
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) Fail(a + " needs a value");
      return args[++i];
    };
    const bool isData = a == "--hex" || a == "--ascii" || a == "--fill" || a == "--ramp" || a == "--file";
    // A slice cuts what has been gathered so far, so data added after it would escape the cut.
    // Codec options such as --mode may still follow.
    if (isData && sliced) Fail(a + " after --slice: --slice comes after the data");
    if (a == "--hex") {
      AddHex(data, value());
    } else if (a == "--ascii") {
      const std::string& t = value();
      Grow(data, t.size(), "--ascii");
      data.insert(data.end(), t.begin(), t.end());
    } else if (a == "--fill") {
      AddFill(data, value());
    } else if (a == "--ramp") {
      AddRamp(data, value());
    } else if (a == "--file") {
      AddFile(data, value());
    } else if (a == "--slice") {
      if (sliced) Fail("--slice given twice");
      const std::string& t = value();
      const auto parts = Split(t, ':');
      if (parts.size() != 2) Fail("--slice: '" + t + "' is not OFFSET:COUNT");
      const std::uint64_t off = ParseNum(parts[0], "--slice OFFSET");
      const std::uint64_t count = ParseNum(parts[1], "--slice COUNT");
      // The offset is tested first, so the subtraction cannot wrap, and off + count below stays
      // within the data. With 10 bytes, 4:6 passes and 4:7 is refused.
      if (off > data.size() || count > data.size() - off)
        Fail("--slice " + t + " lies outside the " + std::to_string(data.size()) + " bytes of input");
      data = Bytes(data.begin() + static_cast<std::ptrdiff_t>(off),
                   data.begin() + static_cast<std::ptrdiff_t>(off + count));
      sliced = true;
    } else {
      const OptionDef* def = nullptr;
      std::size_t index = 0;
      // Keeps the table position along with the entry, as that is the slot in which Get looks for
      // the value.
      for (std::size_t k = 0; k < std::size(kOptions); ++k)
        if (a == kOptions[k].flag) {
          def = &kOptions[k];
          index = k;
        }
      if (def == nullptr) Fail("unknown argument '" + a + "'");
      // Refused instead of ignored, so nobody takes a result for one computed with an option the
      // codec never saw.
      if ((entry.options & def->bit) == 0) Fail(std::string(entry.name) + " does not read " + a);
      if (opt.Has(def->bit)) Fail(a + " given twice");
      opt.given |= def->bit;
      if (def->takesValue) opt.value[index] = ParseNum(value(), a);
    }
  }

  std::vector<std::string> logLines;
  // The context refers to data and opt, which are complete by now and must stay unchanged during
  // the run. Log lines are gathered so that they too come out after the codec is done.
  Ctx ctx{entry.name, data, opt, {}, [&logLines](std::string_view l) { logLines.emplace_back(l); }};
  entry.run(ctx);
  // Adds a line end only where the codec's log text lacks one. The empty test comes first because
  // back() needs at least one character.
  for (const std::string& l : logLines) err << l << (l.empty() || l.back() != '\n' ? "\n" : "");
  for (const std::string& l : ctx.lines) out << l << "\n";
  return kExitPass;
}

}  // namespace

// Turns a refusal into one line on err and kExitUsage; other exceptions pass through to the
// caller. The streams are parameters, so the command can run without the process's own output.
int RunEcc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out, err);
  } catch (const UsageError& e) {
    err << "simprog ecc: " << e.what() << "\n";
    return kExitUsage;
  }
}

namespace {
// The option names and the rules for order written here are carried out by Run, so a change there
// needs one here.
constexpr const char* kEccHelp =
    "Usage: simprog ecc list\n"
    "       simprog ecc NAME [OPTION...] DATA... [--slice OFFSET:COUNT]\n"
    "\n"
    "simprog ecc list shows every codec with the options it reads.\n"
    "DATA, in order, each adding bytes to the input:\n"
    "  --hex HEX               bytes in hexadecimal (\"0a1b2c\")\n"
    "  --ascii TEXT            the bytes of TEXT\n"
    "  --fill BYTE:COUNT       COUNT copies of BYTE (one or two hex digits)\n"
    "  --ramp MUL:ADD:COUNT    COUNT bytes, byte i being (MUL * i + ADD) modulo 256\n"
    "  --file PATH             the bytes of a file\n"
    "then, at most once and after the data:\n"
    "  --slice OFFSET:COUNT    only COUNT bytes of the input from OFFSET on\n"
    "COUNT, OFFSET, MUL and ADD are decimal or 0x hexadecimal.";
SIMPROG_COMMAND(Command{"ecc", "compute one codec's check bytes (simprog ecc list shows the codecs)",
                        [](CLI::App& sub) -> std::function<int()> {
                          // With these two settings the parser leaves the arguments to remaining()
                          // in the order given. Run needs that order, as data options may repeat
                          // and add their bytes one after another.
                          sub.prefix_command();
                          sub.allow_extras();
                          sub.footer(kEccHelp);
                          // The job holds sub by reference and reads its arguments when called, so
                          // sub has to live until then.
                          return [&sub] { return RunEcc(sub.remaining(), std::cout, std::cerr); };
                        }});
}  // namespace

}  // namespace simprog
