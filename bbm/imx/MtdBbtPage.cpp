/*
 * Composes a bad-block table page in memory, two bits a block, and recognises one read back from a
 * device. Build checks the format against the page, lays down the fill and the pattern, clears the
 * pairs of the listed blocks, exchanges bytes if asked and computes the error-correcting code
 * last, because the code must cover the final bytes. TableBytes and RawIndex settle how much table
 * there is and where each byte lies, and callers use SectorsHolding to choose the sectors to code.
 * CopyRead turns bus words into page bytes, on which IsMainTable can then look for the pattern.
 */
#include "bbm/imx/MtdBbtPage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "ecc/Bch13.h"
#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/SmartMediaHamming256.h"
#include "frame/LM_Phapi.h"

namespace bbm::imx {
namespace {

[[noreturn]] void Raise(const MtdBbtPage::Target& t, std::uint32_t code, const char* text) {
  // The host gets the first chance to throw; the abort keeps the noreturn promise should both
  // calls return.
  if (t.host) t.host->ExceptionThrow(code, __LINE__, t.file, text);
  LM_Phapi::ExceptionThrow(code, __LINE__, t.file, text);
  std::abort();
}

bool IsReedSolomon(TableCode c) { return c == TableCode::kReedSolomon35 || c == TableCode::kReedSolomon25; }
bool IsPerSector(TableCode c) { return IsReedSolomon(c) || c == TableCode::kBch8; }

bool SectorFits(std::uint32_t k, std::uint32_t page_bytes) {
  return static_cast<std::uint64_t>(k + 1) * kSectorBytes <= page_bytes;
}

// The self-check's known parity for a reference pattern at raw 512, or null.
const std::uint8_t* CheckValues(const MtdBbtFormat& f) {
  // The known parities hold only for these patterns at this place. Fits refuses a self-check when
  // the result is null, so SelfCheck copies from it untested.
  if (f.pattern_at != kSectorData || f.pattern_bytes != sizeof kMainPattern || !f.pattern) return nullptr;
  if (std::memcmp(f.pattern, kMainPattern, sizeof kMainPattern) == 0) return kMainCheck;
  if (std::memcmp(f.pattern, kMirrorPattern, sizeof kMirrorPattern) == 0) return kMirrorCheck;
  return nullptr;
}

// Build writes without further bounds checks, so each offset it uses for the pattern, the table
// area and the codes has to be proved here.
bool Fits(const MtdBbtFormat& f, std::uint32_t page_bytes) {
  if (!f.pattern || static_cast<std::uint64_t>(f.pattern_at) + f.pattern_bytes > page_bytes) return false;
  if (f.placement == TablePlacement::kLinear && f.area_bytes > page_bytes) return false;
  if (IsPerSector(f.code)) {
    for (std::uint32_t k = 0; k < 32; ++k) {
      if ((f.sectors & (1u << k)) && !SectorFits(k, page_bytes)) return false;
    }
  } else if (f.code == TableCode::kHamming) {
    // The Hamming code reads three pattern bytes and stores five code bytes from pattern_at + 6,
    // so the last one written is at pattern_at + 10.
    if (page_bytes < kSectorData || f.pattern_bytes < 3 || static_cast<std::uint64_t>(f.pattern_at) + 11 > page_bytes) {
      return false;
    }
  }
  // An odd page would leave its last byte without a partner in the exchange.
  if (f.swap16 && page_bytes % 2 != 0) return false;
  if (f.self_check && (!IsReedSolomon(f.code) || !SectorFits(0, page_bytes) || !CheckValues(f))) return false;
  return true;
}

// The parity of the sector at `offset` through the format's codec.
void SectorParity(const MtdBbtPage::Target& t, const MtdBbtFormat& f, std::uint32_t offset, std::uint8_t* out,
                  MtdBbtPage::Trace* trace) {
  std::span<std::uint8_t, kParityBytes> ecc(out, kParityBytes);
  if (f.code == TableCode::kReedSolomon35) {
    const std::span<const std::uint8_t> page(t.page, t.page_bytes);
    if (ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, ecc, static_cast<int>(offset)) != ecc::Status::ok) {
      Raise(t, EXC_BAD_ARGUMENT, nullptr);
    }
    return;
  }
  // This codec takes a span of fixed length that knows nothing of the page's end, so the end is
  // tested before the span is made.
  if (offset + ecc::ImxNfcReedSolomon::kMessageBytes > t.page_bytes) Raise(t, EXC_BAD_ARGUMENT, nullptr);
  auto lines = [trace](std::string_view line) {
    if (trace) trace->CodecLine(line);
  };
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(
      std::span<const std::uint8_t, ecc::ImxNfcReedSolomon::kMessageBytes>(t.page + offset,
                                                                          ecc::ImxNfcReedSolomon::kMessageBytes),
      ecc, 0, lines);
}

// Proves the codec on this very page before its parity is relied on. It has to run while every
// table pair is still set, since a cleared pair would change the parity and no longer match the
// known values.
void SelfCheck(const MtdBbtPage::Target& t, const MtdBbtFormat& f, MtdBbtPage::Trace* trace) {
  const std::uint8_t* known = CheckValues(f);
  std::uint8_t* stored = t.page + kParityAt;
  std::memcpy(stored, known, kParityBytes);
  const std::uint8_t kept = stored[0];
  // The codec sees 0xFF here instead of the known first parity byte, which is put back for the
  // comparison.
  stored[0] = 0xFF;
  std::uint8_t computed[kParityBytes];
  SectorParity(t, f, 0, computed, trace);
  stored[0] = kept;
  if (trace) trace->SelfChecked(computed);
  for (std::uint32_t j = 0; j < kParityBytes; ++j) {
    if (computed[j] == stored[j]) continue;
    char line[64];
    std::snprintf(line, sizeof line, "BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(j),
                  static_cast<unsigned>(stored[j]), static_cast<unsigned>(computed[j]));
    LM_Phapi::Post2EvtLog(line);
    // Raise does not return, so just the first differing byte is logged.
    Raise(t, EXC_CONFIG, "Bbt0 Signature has wrong ECC value.");
  }
}

}  // namespace

std::uint32_t MtdBbtPage::SectorsHolding(std::uint32_t table_bytes) {
  // Sector 0 is always coded, and sector k joins once the table runs past k * 512 bytes. For 4096
  // blocks the table has 1024 bytes, which gives mask 3: exactly 1024 does not reach sector 2.
  std::uint32_t sectors = 1;
  for (std::uint32_t k = 1; k < 32 && table_bytes > k * kSectorData; ++k) sectors |= 1u << k;
  return sectors;
}

std::uint32_t MtdBbtPage::RawIndex(const MtdBbtFormat& f, std::uint32_t t) {
  if (f.placement == TablePlacement::kLinear) return t;
  // Steps over the bytes that follow the data part of each sector: table byte 511 stays at raw
  // 511, while 512 moves to the first byte of raw sector 1.
  return t + (kSectorBytes - kSectorData) * (t / kSectorData);
}

std::uint32_t MtdBbtPage::TableBytes(const MtdBbtFormat& f, std::uint32_t page_bytes, std::uint32_t dev_blocks) {
  // Rounds up without a sum that could wrap: 4098 blocks need 1025 bytes.
  const std::uint32_t wanted = dev_blocks / 4 + (dev_blocks % 4 != 0 ? 1 : 0);
  std::uint32_t room = 0;
  if (f.placement == TablePlacement::kLinear) {
    room = f.area_bytes < page_bytes ? f.area_bytes : page_bytes;
  } else {
    const std::uint32_t rest = page_bytes % kSectorBytes;
    // A partial sector at the page's end still offers its bytes, up to one data part.
    room = page_bytes / kSectorBytes * kSectorData + (rest < kSectorData ? rest : kSectorData);
  }
  return wanted < room ? wanted : room;
}

// Returns how many listed blocks found no place in the table, so a caller can tell an incomplete
// table from a full one.
std::uint32_t MtdBbtPage::Build(const Target& t, const std::uint8_t* base, const MtdBbtFormat& f,
                                const BadBlockMgr::BadBlkTable* list, std::uint32_t listed, Trace* trace) {
  if (!t.page || !Fits(f, t.page_bytes)) Raise(t, EXC_CONFIG, "BB-TABLE layout does not fit the page");
  if (base) {
    // memmove allows base to overlap the page, or to be the page itself.
    std::memmove(t.page, base, t.page_bytes);
  } else {
    std::memset(t.page, 0xFF, t.page_bytes);
  }
  const std::uint32_t table_bytes = TableBytes(f, t.page_bytes, t.dev_blocks);
  // Drops marks carried over from base. In the gapped placement the bytes between the data parts
  // keep what base had.
  for (std::uint32_t i = 0; i < table_bytes; ++i) t.page[RawIndex(f, i)] = 0xFF;
  std::memcpy(t.page + f.pattern_at, f.pattern, f.pattern_bytes);
  if (f.self_check) SelfCheck(t, f, trace);

  std::uint32_t left_out = 0;
  for (std::uint32_t i = 0; list && i < listed; ++i) {
    const std::uint32_t b = list[i].blk;
    // The table may be clipped to the page, so a block inside the device can still lie beyond its
    // last byte; it is counted, not written.
    if (b >= t.dev_blocks || b / 4 >= table_bytes) {
      ++left_out;
      continue;
    }
    const std::uint32_t raw = RawIndex(f, b / 4);
    // Only clears bits, so a block listed twice does no harm and the three neighbours in the byte
    // keep their state. Block 2049 uses table byte 512, the first byte of raw sector 1 when
    // gapped.
    t.page[raw] = static_cast<std::uint8_t>(t.page[raw] & PairMask(b));
    if (trace) trace->BlockAdded(b, raw, t.page[raw]);
  }

  // Comes before the codes, which therefore cover the exchanged bytes and are themselves stored
  // unexchanged.
  if (f.swap16) {
    for (std::uint32_t i = 0; i + 1 < t.page_bytes; i += 2) {
      const std::uint8_t a = t.page[i];
      t.page[i] = t.page[i + 1];
      t.page[i + 1] = a;
    }
  }

  if (f.code == TableCode::kHamming) {
    const std::uint32_t main = ecc::make_ecc_512byte(std::span<const std::uint8_t, 512>(t.page, 512));
    const std::uint32_t spare = ecc::make_ecc_3byte(std::span<const std::uint8_t, 3>(t.page + f.pattern_at, 3));
    std::uint8_t* at = t.page + f.pattern_at + 6;
    // Least significant byte first: a code of 0xAABBCC is stored as CC BB AA.
    for (std::uint32_t i = 0; i < 3; ++i) at[i] = static_cast<std::uint8_t>(main >> (8 * i));
    for (std::uint32_t i = 0; i < 2; ++i) at[3 + i] = static_cast<std::uint8_t>(spare >> (8 * i));
    return left_out;
  }
  if (f.code == TableCode::kBch8) {
    for (std::uint32_t k = 0; k < 32; ++k) {
      if (!(f.sectors & (1u << k))) continue;
      std::uint8_t* sector = t.page + k * kSectorBytes;
      const auto code = ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(
          std::span<const std::uint8_t, kBchCovered>(sector, kBchCovered));
      std::memcpy(sector + kBchCovered, code.data(), kBchBytes);
      if (trace) trace->SectorCoded(k, sector + kBchCovered);
    }
    return left_out;
  }
  for (std::uint32_t k = 0; k < 32; ++k) {
    if (!(f.sectors & (1u << k))) continue;
    // The parity goes to a local buffer first, so the codec never writes into the page it is
    // reading.
    std::uint8_t parity[kParityBytes];
    SectorParity(t, f, k * kSectorBytes, parity, trace);
    std::memcpy(t.page + k * kSectorBytes + kParityAt, parity, kParityBytes);
    if (trace) trace->SectorCoded(k, parity);
  }
  return left_out;
}

bool MtdBbtPage::CopyRead(const std::uint16_t* words, std::uint32_t count, std::uint32_t bus_bits, std::uint8_t* page,
                          std::uint32_t page_bytes) {
  if (!words || !page) return false;
  if (bus_bits == 8) {
    for (std::uint32_t i = 0; i < count && i < page_bytes; ++i) page[i] = static_cast<std::uint8_t>(words[i] & 0xFFu);
    return true;
  }
  if (bus_bits == 16) {
    // Stops before a pair that would cross the page's end; bytes past the last word copied stay
    // untouched. The high byte goes first, so 0x1234 gives 0x12, 0x34.
    for (std::uint32_t i = 0; i < count && 2 * static_cast<std::uint64_t>(i) + 1 < page_bytes; ++i) {
      page[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
      page[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFFu);
    }
    return true;
  }
  return false;
}

bool MtdBbtPage::IsMainTable(const std::uint8_t* page, std::uint32_t page_bytes, std::uint32_t pattern_at) {
  // A null page or one too short for the pattern is simply no table. The pattern alone decides;
  // neither the pairs nor the parity are looked at.
  if (!page || static_cast<std::uint64_t>(pattern_at) + sizeof kAcceptedPattern > page_bytes) return false;
  return std::memcmp(page + pattern_at, kAcceptedPattern, sizeof kAcceptedPattern) == 0;
}

}  // namespace bbm::imx
