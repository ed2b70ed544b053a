// The flash bad-block table page that i.MX targets read in place of a mark
// scan: two bits per block (11 good, 00 bad), found by a pattern in the
// first spare bytes, in the raw page layout of the i.MX NAND flash
// controller (every 512 data bytes followed by 16 spare bytes on the
// device, m_page_sz_bytes in all).
//
// One writer and one reader serve every variant; a variant is a
// MtdBbtFormat:
//   - the pattern and version bytes and where they go;
//   - where table byte t lies: gapped (raw t + 16 x (t / 512), the
//     controller's sectors) or linear (raw t, within a table area);
//   - the code: the controller's Reed-Solomon parity (nine bytes at
//     528k + 519) of the sectors listed, through the i.MX35 or the i.MX25
//     codec, the i.MX51 controller's BCH code (eight bytes at 528k + 520
//     over the sector's first 520 bytes) of the sectors listed, or the
//     Hamming pair of the linear table (three bytes over raw 0 to 511 and
//     two over the pattern's first three bytes, after it);
//   - whether every 16-bit word is swapped once the table is in (16-bit
//     devices), and whether the codec is checked first against the
//     reference pages' known parity.
// A scheme with another code adds a TableCode and its branch in Build.
//
// Block b has its pair in table byte b / 4, bits 2 (b mod 4) and
// 2 (b mod 4) + 1. Blocks whose table byte lies outside the format's table
// are left out of the page and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bbm/BadBlockMgr.h"
#include "include/FlashProgAPI.h"

namespace bbm::imx {

inline constexpr std::uint32_t kSectorBytes = 528;  // 512 data + 16 spare bytes
inline constexpr std::uint32_t kSectorData = 512;
inline constexpr std::uint32_t kParityAt = 519;     // in each sector
inline constexpr std::uint32_t kParityBytes = 9;

// "Bbt0" and "1tbB", each with version 1 and two bytes 0xFF: raw 512 to 518
// of the reference page.
inline constexpr std::uint8_t kMainPattern[7] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
inline constexpr std::uint8_t kMirrorPattern[7] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF};
// The main pattern as a 16-bit bus holds it: every pair exchanged.
inline constexpr std::uint8_t kMainPatternSwapped[7] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF};
// What a reader accepts, at the format's pattern position.
inline constexpr std::uint8_t kAcceptedPattern[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

// The parity of sector 0 of a reference page without bad blocks 0 to 2047
// (raw byte 519 taken as 0xFF): the codec's self-check.
inline constexpr std::uint8_t kMainCheck[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
inline constexpr std::uint8_t kMirrorCheck[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

enum class TablePlacement {
  kGapped,  // table byte t at raw t + 16 x (t / 512)
  kLinear,  // table byte t at raw t, t below the table area
};

enum class TableCode {
  kReedSolomon35,  // per listed sector, ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35
  kReedSolomon25,  // per listed sector, ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25
  kHamming,        // ecc::make_ecc_512byte and ecc::make_ecc_3byte after the pattern
  kBch8,           // per listed sector, ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE
};

// The i.MX51 controller's code: eight bytes over a sector's first 520.
inline constexpr std::uint32_t kBchCovered = 520;
inline constexpr std::uint32_t kBchBytes = 8;

// "Bbt0" and "1tbB" as the i.MX51 table holds them: version 1 and three
// bytes 0xFF, raw 512 to 519.
inline constexpr std::uint8_t kMainPattern51[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
inline constexpr std::uint8_t kMirrorPattern51[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};

struct MtdBbtFormat {
  const std::uint8_t* pattern;  // written at pattern_at
  std::uint32_t pattern_bytes;
  std::uint32_t pattern_at;
  TablePlacement placement;
  std::uint32_t area_bytes;  // kLinear: the table area from raw 0 (set to 0xFF first)
  TableCode code;
  std::uint32_t sectors;  // Reed-Solomon and BCH: bit k set, sector k gets its code
  bool swap16;            // swap the bytes of every 16-bit word before the code
  bool self_check;        // the reference patterns only: check the codec first
};

class MtdBbtPage {
 public:
  // What a build can tell its scheme, for the scheme's own traces.
  class Trace {
   public:
    virtual ~Trace() = default;
    // The codec's nine bytes of the self-check.
    virtual void SelfChecked(const std::uint8_t* computed) { (void)computed; }
    // Block b went in at raw byte `raw`, which now holds `byte`.
    virtual void BlockAdded(std::uint32_t block, std::uint32_t raw, std::uint8_t byte) {
      (void)block, (void)raw, (void)byte;
    }
    // The parity of sector k, as stored.
    virtual void SectorCoded(std::uint32_t sector, const std::uint8_t* parity) {
      (void)sector, (void)parity;
    }
    // A line the codec writes for its trace (the i.MX25 codec's "ECC : ").
    virtual void CodecLine(std::string_view line) { (void)line; }
  };

  // The page a build writes and where it raises.
  struct Target {
    std::uint8_t* page;        // the socket's buffer
    std::uint32_t page_bytes;  // m_page_sz_bytes
    std::uint32_t dev_blocks;  // blocks of the device
    FlashProgAPI* host;        // raises go through it
    const char* file;          // the scheme's file name
  };

  // The sectors a table of `table_bytes` bytes fills in the gapped
  // placement: sector 0 always, one more for every further 512 bytes.
  static std::uint32_t SectorsHolding(std::uint32_t table_bytes);
  // Raw byte of table byte t.
  static std::uint32_t RawIndex(const MtdBbtFormat& f, std::uint32_t t);
  // The mask that clears block b's pair in its table byte b / 4: 0xFC,
  // 0xF3, 0xCF or 0x3F for b mod 4 = 0 to 3.
  static constexpr std::uint8_t PairMask(std::uint32_t b) {
    return static_cast<std::uint8_t>(~(0x3u << (2 * (b % 4))));
  }
  // Table bytes the format holds in a page of page_bytes for a device of
  // dev_blocks blocks (dev_blocks / 4 at most).
  static std::uint32_t TableBytes(const MtdBbtFormat& f, std::uint32_t page_bytes,
                                  std::uint32_t dev_blocks);

  // Builds one socket's table page in target.page, every byte of it
  // written: from `base` (the image's page, page_bytes bytes) or all 0xFF
  // when base is null, then the format's table area 0xFF, the pattern, the
  // listed blocks in list order, the swap and the code. Returns how many
  // listed blocks lie outside the table. Refuses, before writing anything,
  // a format that does not fit the page (552 "BB-TABLE layout does not fit
  // the page"); a failed codec self-check posts "BB-TABLE ECC Calculation
  // Error! %X %X %X " and raises 552 "Bbt0 Signature has wrong ECC value.";
  // a codec that refuses its sector raises 39. Each coded sector's code is
  // handed to the trace's SectorCoded.
  static std::uint32_t Build(const Target& target, const std::uint8_t* base, const MtdBbtFormat& f,
                             const BadBlockMgr::BadBlkTable* list, std::uint32_t listed,
                             Trace* trace = nullptr);

  // ---- Reading a table back ----

  // Copies `count` read bus words into page (page_bytes at most): the low 8
  // bits of each word on an 8-bit bus; on a 16-bit bus each word as it is,
  // high byte first. False, with nothing copied, for another bus width.
  static bool CopyRead(const std::uint16_t* words, std::uint32_t count, std::uint32_t bus_bits,
                       std::uint8_t* page, std::uint32_t page_bytes);
  // True when the page holds 42 62 74 30 01 FF at pattern_at.
  static bool IsMainTable(const std::uint8_t* page, std::uint32_t page_bytes,
                          std::uint32_t pattern_at);
  // Calls bad(block, t) for every 00 pair among the table bytes the format
  // reads: t below the format's table bytes and main_bytes, inside the page,
  // for blocks of the device.
  template <class Fn>
  static void ForEachBad(const std::uint8_t* page, std::uint32_t page_bytes, const MtdBbtFormat& f,
                         std::uint32_t dev_blocks, std::uint32_t main_bytes, Fn&& bad) {
    std::uint32_t n = TableBytes(f, page_bytes, dev_blocks);
    if (n > main_bytes) n = main_bytes;
    for (std::uint32_t t = 0; t < n; ++t) {
      const std::uint8_t byte = page[RawIndex(f, t)];
      if (byte == 0xFF) continue;
      for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t block = 4 * t + j;
        if (((byte >> (2 * j)) & 0x3u) == 0 && block < dev_blocks) bad(block, t);
      }
    }
  }
};

}  // namespace bbm::imx
