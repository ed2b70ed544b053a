#include "bbm/mtk/MtkFsRegion.h"

#include "include/ByteOrder.h"

namespace bbm::mtk {

MtkFsRegionHeader MtkFsRegionHeader::Parse(const std::uint8_t* bytes) {
  MtkFsRegionHeader h;
  std::uint32_t* const words[] = {&h.LeadBlkNum,      &h.GroupNum,        &h.PhysicalBlkNum,
                                  &h.DataBlknum,      &h.Word4,           &h.RvdBlkStartAddr,
                                  &h.RvdBlkStartLogAddr, &h.mapping_table_size};
  for (std::uint32_t i = 0; i < 8; ++i) *words[i] = bo::LoadLE32(bytes + 4 * i);
  return h;
}

bool HeaderFits(const MtkFsRegionHeader& h, std::uint64_t o, const FsRegionBounds& bounds) {
  const std::uint64_t data = h.DataBlknum;
  const std::uint64_t table_room = 2 * data + kFsTrailerBytes;
  return o + h.Blocks() <= bounds.disk_blocks && h.GroupNum >= 1 && h.GroupNum <= kMaxFsGroups &&
         h.DataBlknum <= h.RvdBlkStartAddr && h.RvdBlkStartAddr <= h.PhysicalBlkNum &&
         h.PhysicalBlkNum <= bounds.dev_blocks && table_room <= h.mapping_table_size &&
         h.mapping_table_size <= bounds.table_block_bytes;
}

FsRegionReader::Fault FsRegionReader::Load(std::uint64_t at, std::uint64_t o) {
  std::uint8_t bytes[MtkFsRegionHeader::kBytes];
  if (!m_image.Read(at, bytes, sizeof bytes)) return Fault::kHeader;
  m_header = MtkFsRegionHeader::Parse(bytes);
  m_at = at;
  if (!HeaderFits(m_header, o, m_bounds)) return Fault::kHeader;
  // The table in pieces of a few entries; a short read is a header fault:
  // the image does not hold the region it describes.
  constexpr std::uint32_t kPiece = 64;
  std::uint8_t piece[4 * kPiece];
  for (std::uint32_t first = 0; first < m_header.PhysicalBlkNum; first += kPiece) {
    const std::uint32_t n = m_header.PhysicalBlkNum - first < kPiece ? m_header.PhysicalBlkNum - first : kPiece;
    if (!m_image.Read(at + MtkFsRegionHeader::kBytes + 4ull * first, piece, 4 * n)) return Fault::kHeader;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t e = bo::LoadLE32(piece + 4 * i);
      if (EntryBlock(e) >= m_bounds.dev_blocks || EntryGroup(e) >= m_header.GroupNum) {
        m_fault_entry = first + i;
        return Fault::kEntry;
      }
    }
  }
  return Fault::kNone;
}

bool FsRegionReader::Entry(std::uint32_t i, std::uint32_t* entry) const {
  if (i >= m_header.PhysicalBlkNum) return false;
  return m_image.Word(m_at + MtkFsRegionHeader::kBytes + 4ull * i, entry);
}

void PutTableValue(std::uint8_t* page, std::uint64_t lo, std::uint32_t main_bytes, std::uint64_t table_bytes,
                   std::uint64_t at, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  for (std::uint64_t i = 0; i < 2; ++i) {
    const std::uint64_t x = at + i;
    if (x >= lo && x - lo < main_bytes && x < table_bytes) page[x - lo] = bytes[i];
  }
}

}  // namespace bbm::mtk
