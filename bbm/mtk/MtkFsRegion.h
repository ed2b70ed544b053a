// The file-system regions of FMD 5 images.
//
// A file-system disk is a run of logical image blocks divided into regions.
// A region occupies LeadBlkNum + 1 + DataBlknum image blocks: its lead
// blocks (the first of them holds the header), its mapping-table block, then
// its data blocks. The header (MtkFsRegionHeader, 48 bytes: eight
// little-endian words, then 16 bytes nobody reads) sits at the first byte of
// the region's first block, and the region's block table follows it
// directly: PhysicalBlkNum little-endian words, each a physical block
// shifted left by 8 with a group number in the low byte.
//
// Data block k of a region goes to the block of entry k. Entries from
// RvdBlkStartAddr on are reserved: a data block whose block is bad moves to
// the next reserved entry of its own group. The mapping-table block takes
// the highest good entry of group 0.
//
// The mapping table: mapping_table_size bytes over the main areas of the
// mapping-table block's pages, in page order, of 16-bit little-endian
// values. A data block k moved to reserved entry r has r / GroupNum at table
// bytes 2k and 2k + 1; the last 16 bytes (the trailer) hold, for group g at
// bytes mapping_table_size - 16 + 2g, r / GroupNum + 1 of that group's last
// move. Every other table byte is the image's.
//
// The header and the table are outside input. FsRegionReader checks, in 64
// bits, everything the layouts use them for before any of it is used.
#pragma once

#include <cstdint>

#include "bbm/mtk/MtkImageReader.h"

namespace bbm::mtk {

struct MtkFsRegionHeader {
  static constexpr std::uint32_t kBytes = 48;

  std::uint32_t LeadBlkNum;          // blocks in front of the mapping-table block
  std::uint32_t GroupNum;            // groups of reserved blocks
  std::uint32_t PhysicalBlkNum;      // entries in the block table
  std::uint32_t DataBlknum;          // data blocks behind the mapping-table block
  std::uint32_t Word4;               // not used
  std::uint32_t RvdBlkStartAddr;     // first reserved entry
  std::uint32_t RvdBlkStartLogAddr;  // not used
  std::uint32_t mapping_table_size;  // bytes of the mapping table

  // The eight little-endian words at the first byte of `bytes`.
  static MtkFsRegionHeader Parse(const std::uint8_t* bytes);
  // Image blocks the region occupies.
  std::uint64_t Blocks() const {
    return static_cast<std::uint64_t>(LeadBlkNum) + 1 + DataBlknum;
  }
};

inline constexpr std::uint32_t kMaxFsGroups = 8;
inline constexpr std::uint32_t kFsTrailerBytes = 16;

constexpr std::uint32_t EntryBlock(std::uint32_t entry) { return entry >> 8; }
constexpr std::uint32_t EntryGroup(std::uint32_t entry) { return entry & 0xFFu; }

// The texts of the image errors a scheme raises for a fault the reader
// finds (552): the region's number, counted over all regions of the
// layout, and for an entry its index.
inline constexpr const char* kFsRegionHeaderOverRange = "Image Error: FS region %u header over range";
inline constexpr const char* kFsRegionEntryOverRange = "Image Error: FS region %u table entry %u over range";

// Where a region may lie and what it may name.
struct FsRegionBounds {
  std::uint64_t disk_blocks;        // blocks of the disk the region is in
  std::uint32_t dev_blocks;         // blocks of the device
  std::uint64_t table_block_bytes;  // main bytes of one block: room for the mapping table
};

// Whether the header, `o` blocks into its disk, describes a region that
// fits: inside the disk, 1 to 8 groups, DataBlknum <= RvdBlkStartAddr <=
// PhysicalBlkNum <= the device's blocks, and a mapping table that holds
// every data block's value and the trailer inside one block's main bytes.
bool HeaderFits(const MtkFsRegionHeader& h, std::uint64_t o, const FsRegionBounds& bounds);

class FsRegionReader {
 public:
  enum class Fault {
    kNone,
    kHeader,  // the header does not fit, or the image does not hold it and its table
    kEntry,   // an entry names a block past the device or a group at or above GroupNum
  };

  FsRegionReader(const ImageReader& image, const FsRegionBounds& bounds) : m_image(image), m_bounds(bounds) {}

  // Reads and checks the header at image offset `at` of the region `o`
  // blocks into its disk, and every entry of its table.
  Fault Load(std::uint64_t at, std::uint64_t o);
  const MtkFsRegionHeader& Header() const { return m_header; }
  // The entry a kEntry fault names.
  std::uint32_t FaultEntry() const { return m_fault_entry; }
  // Entry i (below PhysicalBlkNum) of the region loaded last; false when
  // the image does not give it.
  bool Entry(std::uint32_t i, std::uint32_t* entry) const;

 private:
  const ImageReader& m_image;
  FsRegionBounds m_bounds;
  MtkFsRegionHeader m_header{};
  std::uint64_t m_at = 0;
  std::uint32_t m_fault_entry = 0;
};

// Writes `value` (16-bit little-endian) at table bytes `at` and at + 1 into
// the page that holds table bytes lo to lo + main_bytes - 1: each byte only
// when it lies in that page and inside the table's table_bytes.
void PutTableValue(std::uint8_t* page, std::uint64_t lo, std::uint32_t main_bytes, std::uint64_t table_bytes,
                   std::uint64_t at, std::uint16_t value);

}  // namespace bbm::mtk
