// The reserved block area (RBA) that XSR targets with GBBM keep at the end of
// the flash, as the schemes of this family lay it out per socket: the
// special blocks (blank, UPCB and LPCB blocks), a replacement block for
// every listed bad block, and the control page images written to the
// special blocks: the UPCB and LPCB header pages, the partition page, the
// two block maps (UBMP for the unlocked area, LBMP for the locked area) and
// the EPIA page, each with its spare values.
//
// A scheme keeps its own members (RBA start, unlocked-area start, the six
// per-socket block arrays, its image pointers, its partition table and EPIA
// fields) and binds them to one XsrControlArea in its constructor; the
// component reads and fills them through that binding and never owns
// memory. The scheme's Format says how its family differs:
//
//   - which special blocks a socket keeps: six (two blank, two UPCB and two
//     LPCB blocks) or three (two UPCB blocks and one LPCB block),
//   - whether the first eight blocks are a boot area kept out of the maps,
//   - which image each index holds, and how many images a socket has,
//   - the block-map headers, the sectors a map keeps and the socket limit,
//   - the partition page's signature, version and fill,
//   - which block the LPCB header page names,
//   - the large-page spare form (the mark, the mark and a 4-byte code, or
//     the mark and the 3-byte XSR code) and the 512-word 16-bit one,
//   - optionally a spare writer of its own in place of the standard choice
//     by page size and bus.
//
// Every multi-byte number is stored byte by byte, little-endian. On a 16-bit
// bus each finished image is byte-swapped in 16-bit units unless the host
// reports that the image data already comes swapped (SysInfoGet(8)).
#pragma once

#include <array>
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

namespace bbm::xsr {

inline constexpr int kSockets = 4;
inline constexpr std::uint32_t kMaxPartitions = 31;
inline constexpr std::uint32_t kSectorBytes = 512;
inline constexpr std::uint32_t kChunkBytes = 16;
inline constexpr std::uint32_t kMapEntriesPerSector = 127;
inline constexpr std::uint32_t kMaxMapSectors = 4;
inline constexpr std::uint32_t kEpiaInfoBytes = 512;
inline constexpr std::uint32_t kEpiaFieldBytes = 252;

// One record of the partition page: ID, attribute, first block, blocks.
struct PartitionEntry {
  std::uint32_t id;
  std::uint32_t attribute;
  std::uint32_t first_block;
  std::uint32_t blocks;
};

// What an image index holds.
enum class ImageKind : std::uint8_t {
  kUpcbHeader1,  // "ULOCKPCH" naming the second UPCB block
  kPartition,    // the partition page
  kLpcbHeader,   // "LOCKPCHD"
  kUbmp,         // map of the unlocked area's bad blocks
  kLbmp,         // map of the locked area's bad blocks
  kUpcbHeader2,  // "ULOCKPCH" naming the first UPCB block
  kEpia,         // EPIA identity, size and texts
  kEmptyMap,     // a block map without entries: the sector headers only
  kNone,         // no image at this index
};
inline constexpr std::uint32_t kMaxImages = 7;
// The GBBM v2.2 image set, by index: the seven images in their order.
inline constexpr std::array<ImageKind, kMaxImages> kGbbm22Images = {
    ImageKind::kUpcbHeader1, ImageKind::kPartition, ImageKind::kLpcbHeader, ImageKind::kUbmp,
    ImageKind::kLbmp,        ImageKind::kUpcbHeader2, ImageKind::kEpia};

// The block the LPCB header page names.
enum class LpcbCompanion : std::uint8_t {
  kSecondLpcb,  // the other LPCB block
  kOwnBlock,    // the block that holds the page (the first LPCB block)
};

// The spare form of 1024- and 2048-word pages.
enum class LargeSpare : std::uint8_t {
  kMark,          // bytes 0 to 7: FF FF FF FF FF FE FF FF
  kMarkAndCode4,  // the mark, then the 4-byte GBBM2 code of main bytes 0 to 511 at 8 to 11
  kMarkAndXsrCode,  // the mark, then the 3-byte XSR code of main bytes 0 to 511 at 8 to 10
};

// The spare form of 512-word pages on a 16-bit bus.
enum class SmallWideSpare : std::uint8_t {
  kPattern,  // bytes 5 and 21 FE, the rest 0xFF
  kAllFf,    // the whole spare 0xFF
  kAsNarrow,  // the values of an 8-bit bus
};

// The partition page's head and what follows the entries.
struct PartitionPageFormat {
  const char* signature;  // 8 bytes, stored without terminator
  std::uint32_t version;
  std::uint8_t fill;  // behind the entries, to the end of the main area
};
inline constexpr PartitionPageFormat kXsrParti{"XSRPARTI", 0x00011000u, 0xFF};
// "PARTI" and three zero bytes, the entries followed by 0x00.
inline constexpr PartitionPageFormat kParti{"PARTI\0\0\0", 0x00011000u, 0x00};
// The boot-area schemes' page: an older version, 0xFF behind the entries.
inline constexpr PartitionPageFormat kXsrPartiV1{"XSRPARTI", 0x00010000u, 0xFF};

class XsrControlArea;
// A spare writer: fills the spare area of `image` (main area first, spare
// right behind it) for image index `index`.
using SpareWriter = void (*)(const XsrControlArea& area, std::uint8_t* image, std::uint32_t index);

struct Format {
  const char* file;  // source file name of the raises
  // Special blocks a socket keeps: 6 = two blank and two UPCB blocks from
  // the RBA's bottom, two LPCB blocks from the device's top; 3 = two UPCB
  // blocks from the bottom and one LPCB block from the top.
  std::uint32_t special_blocks;
  // Blocks below this one are a boot area: a listed block there gets no
  // replacement (its word 0) and is in neither map; the locked area starts
  // here. 0: no boot area.
  std::uint32_t boot_blocks;
  const ImageKind* kinds;  // what each index holds
  std::uint32_t images;    // images per socket
  std::array<std::uint8_t, 4> ubmp_header;
  std::array<std::uint8_t, 4> lbmp_header;
  std::uint32_t map_sectors;   // block-map sectors kept per map (1 to 4)
  std::uint32_t socket_limit;  // most listed blocks for which pages are built
  PartitionPageFormat partition_page;
  LpcbCompanion lpcb_names;
  LargeSpare large_spare;
  SmallWideSpare small_wide_spare;
  std::uint32_t large_max_index;  // highest index the large-page writer takes
  SpareWriter spare_writer;       // null: the standard choice (WriteSpare)
};

// The scheme's per-socket special blocks, each an array of four (the
// blank blocks and the second LPCB block only in the six-block set).
struct SpecialBlocks {
  std::uint32_t* first_blank;
  std::uint32_t* second_blank;
  std::uint32_t* first_lpcb;
  std::uint32_t* second_lpcb;
  std::uint32_t* first_upcb;
  std::uint32_t* second_upcb;
};

// The scheme's own members the component reads and fills.
struct Members {
  const std::uint32_t* rba_start;       // first block of the RBA, which ends at the device's end
  const std::uint32_t* unlocked_start;  // first block of the unlocked area
  SpecialBlocks blocks;
  std::uint8_t* (*images)[kSockets];  // images[index][socket], Format::images of them (kNone: null)
  PartitionEntry* const* partitions;  // the scheme's table of the records the partition page lists
  const std::uint32_t* partition_count;
  const std::uint32_t* epia_id;     // null when the scheme has no EPIA page
  const std::uint32_t* epia_size;
  const std::uint8_t* epia_info;    // kEpiaInfoBytes
};

// Where one sector of a composed page comes from: `bytes` bytes of `from`,
// the rest of the sector 0xFF; `from` null: the base page's sector.
struct SectorSource {
  const std::uint8_t* from;
  std::uint32_t bytes;
};
// A page of a 2048-byte main area (four 512-byte sectors) and four 16-byte
// spare chunks behind it, composed over a base page.
struct PageParts {
  const std::uint8_t* base;  // a whole page to start from (null: 0xFF)
  SectorSource sector[4];
  const std::uint8_t* chunk[4];  // chunk i = this image's first spare chunk (null: the base's)
};

class XsrControlArea {
 public:
  XsrControlArea(BadBlockMgr& scheme, const Format& format, const Members& members);

  // For a scheme's own spare writer.
  const Format& Fmt() const { return m_format; }
  BadBlockMgr& Scheme() const { return m_scheme; }

  // Special blocks and replacements of all four sockets. 0 = go on, 1 = the
  // host answered stop to a socket's failure report.
  std::uint32_t CalculateReplacementBlks();
  // The images of all four sockets from the current lists, special blocks
  // and records (the second half of PCBBufferGenerate, after the
  // replacements). 0 = go on, 1 = stop.
  std::uint32_t BuildImages();

  // The image writers, one image of socket d each: the main area, then the
  // spare values for `index`, then the 16-bit swap.
  void BuildImage(std::uint32_t index, int d);
  void WriteHeader(std::uint8_t* image, const char* signature, std::uint32_t companion) const;
  void WritePartitionPage(std::uint8_t* image) const;
  // Block map of socket d: the listed blocks b with lower <= b < upper.
  void WriteMap(std::uint8_t* image, int d, const std::array<std::uint8_t, 4>& header,
                std::uint32_t lower, std::uint32_t upper) const;
  void WriteEpia(std::uint8_t* image) const;

  // The spare values of an image (spare = its first spare byte).
  // 512 words on an 8-bit bus.
  void SetSpareAreaValues(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) const;
  // 512 words on a 16-bit bus.
  void SetSpareAreaValues16(std::uint8_t* spare, std::uint32_t index) const;
  // 1024 and 2048 words.
  void SetSpareAreaValuesLargeDW(std::uint8_t* image, std::uint8_t* spare,
                                 std::uint32_t index) const;
  // The standard choice by main-area size and bus; 552 for sizes without one.
  static void WriteSpare(const XsrControlArea& area, std::uint8_t* image, std::uint32_t index);
  // Exchanges the bytes of every 16-bit unit of an image on a 16-bit bus,
  // unless the host's image data comes swapped.
  void SwapImage(std::uint8_t* image) const;

  // Map sectors a map image of main_bytes keeps.
  static std::uint32_t MapSectorsFor(std::uint32_t main_bytes) {
    const std::uint32_t fit = main_bytes / kSectorBytes;
    return fit < kMaxMapSectors ? fit : kMaxMapSectors;
  }
  // The replacement of `block` on socket d: the scheme word of its first
  // entry in the socket's list, or the block itself when it is not listed.
  std::uint32_t ReplacementOf(int d, std::uint32_t block) const;

  // Set-up checks, each raising with the format's file:
  // - the page geometries the family builds: 512 words on either bus,
  //   1024 words on a 16-bit bus and, with `wide_pages`, 2048 words on an
  //   8-bit bus, each with the spare its writers fill; 552 "Under
  //   development." for 256 words (and 2048 words without `wide_pages`),
  //   "Not defined spare area." for the others;
  void CheckGeometry(bool wide_pages) const;
  // - a data area from `uba` up to the RBA of `rba_blocks` at the device's
  //   end, in 64-bit arithmetic: 553 with the text of the first check that
  //   fails, the last one that the programming range holds the UBA start
  //   and the RBA.
  void CheckDataArea(std::uint64_t uba, std::uint64_t rba_blocks) const;
  // One page from the host, filled with 0xFF; 553 when the host has none.
  std::uint8_t* AllocatePage(std::uint32_t bytes) const;
  // Composes `parts` into `out`, a page of `page_bytes` with a 2048-byte
  // main area.
  static void ComposePage(std::uint8_t* out, std::uint32_t page_bytes, const PageParts& parts);

  // The image of socket d at index i (null when the scheme has none).
  std::uint8_t* Image(std::uint32_t index, int d) const {
    return index < m_format.images ? m_members.images[index][d] : nullptr;
  }
  [[noreturn]] void Raise(std::uint32_t code, std::uint16_t line, const char* text) const;

 private:
  // The lowest block >= from (up to the device's last block) that is not
  // listed on socket d, or the highest <= from (down to the RBA start);
  // 552 "RBA table overflow" when there is none.
  std::uint32_t LowestGood(int d, std::uint64_t from) const;
  std::uint32_t HighestGood(int d, std::int64_t from) const;
  bool Listed(int d, std::uint32_t block) const;
  bool RefuseSocket(int d, std::uint32_t limit, const char* format);
  std::uint32_t MainBytes() const { return m_scheme.m_page_size * m_scheme.m_dev_word_size; }
  std::uint32_t PageBytes() const { return m_scheme.m_page_sz_bytes; }

  BadBlockMgr& m_scheme;
  Format m_format;
  Members m_members;
  SocketFailReport m_fail;
};

// Texts of the component.
inline constexpr const char* kRbaOverflow = "RBA table overflow";
inline constexpr const char* kNotSpecialBlock = "Not a special block.";
inline constexpr const char* kUnderDevelopment = "Under development.";
inline constexpr const char* kNotDefinedSpare = "Not defined spare area.";

}  // namespace bbm::xsr
