// The WCT layout's placement: after each bad-block scan, every socket's
// logical blocks on its good blocks, by feature set and FMD version, and
// the translation the device algorithm asks for.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/common/Partitions.h"
#include "bbm/mtk/BBMgr_MtkWctLayout.h"
#include "bbm/mtk/MtkRegionSpread.h"
#include "bbm/mtk/MtkWctAttributes.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

// Both texts here hold exactly one %d, because FailSocket passes a single argument, the socket
// number.
constexpr const char* kNoRemapBlock = "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n";
constexpr const char* kTableShort = "Not enough blocks in image block table on DUT%d \n";

}  // namespace

bool BBMgr_MtkWctLayout::Listed(int d, std::uint32_t block) const {
  return bbm::mpf::Listed(m_bad_blk_table[d], ListedCount(d), block);
}

// The number shown starts from the one-based d + 1 and goes through SocketNumChange, while m_fail
// gets the plain index d. A text over 99 characters is cut, not overrun.
void BBMgr_MtkWctLayout::FailSocket(int d, const char* format) {
  char text[100];
  std::snprintf(text, sizeof text, format, static_cast<int>(SocketNumChange(d + 1)));
  m_fail.Fail(m_flashapi_p, d, text);
}

// The logical number is 64 bits wide so that callers can add a partition's start and size without
// wrapping. A socket without a map and a block past the device both give kUnmapped.
std::uint32_t BBMgr_MtkWctLayout::Physical(int d, std::uint64_t logical) const {
  if (!m_dwBlockMap[d] || logical >= m_dev_blocks) return kUnmapped;
  return m_dwBlockMap[d][logical];
}

std::uint32_t BBMgr_MtkWctLayout::BlockValue(int d, std::uint64_t logical) const {
  if (!Fmd5()) return Physical(d, logical);
  if (!m_dwMapTableIndex[d] || logical >= m_dev_blocks) return kUnmapped;
  return m_dwMapTableIndex[d][logical];
}

void BBMgr_MtkWctLayout::Store(int d, std::uint64_t logical, std::uint64_t physical) {
  // A placement past the device stays as it is (below the unmapped value):
  // it is never programmed, and the last nets report a socket that would.
  if (logical < m_dev_blocks) {
    m_dwBlockMap[d][logical] = physical < kUnmapped ? static_cast<std::uint32_t>(physical) : kUnmapped - 1;
  }
}

// The logical number must not be below m_header_blocks, or the unsigned subtraction wraps. With
// hdr 2 and block 1 listed as bad, logical 5 is index 3 among the good blocks 0, 2, 3, 4 and so
// lands on 4.
std::uint64_t BBMgr_MtkWctLayout::LinearSkip(int d, std::uint32_t logical, std::uint32_t extra) const {
  return SkipWalk(d, logical - m_header_blocks + extra, 0);
}

std::uint64_t BBMgr_MtkWctLayout::AfterBase(int d, std::uint64_t base, std::uint32_t k) const {
  // No listed block lies that far up.
  if (base + k > 0xFFFFFFFFu) return base + k;
  // Only listed blocks from the base upwards shift the result. With base 100, k 2 and block 101
  // listed, the good blocks are 100, 102, 103, so the result is 103. Both casts are lossless after
  // the check above.
  return SkipWalk(d, static_cast<std::uint32_t>(base + k), static_cast<std::uint32_t>(base));
}

// ---------------------------------------------------------------- scan

void BBMgr_MtkWctLayout::CountFsBadBlocks() {
  if (!m_fs_present || FeatureSet() == 1) return;
  // FMD 4: the regions' blocks. FMD 5 keeps the physical start and the
  // block count as the bounds, and has no allowance when the regions hold
  // more than their room.
  const std::uint64_t regions = m_region_num;
  const std::uint64_t lo = m_FS_Start_P;
  const std::uint64_t hi = Fmd5() ? std::uint64_t{m_FS_Phys_Num} + 1 : lo + kRegionBlocks * regions;
  // Under FMD 4, two regions from physical block 1000 give bounds of 1000 and 1512 and room for
  // 488 data blocks; an image of 480 then leaves an allowance of 8 bad blocks.
  const std::uint64_t room = kRegionCapacity * regions;
  // Without this return the unsigned subtraction below would wrap to a huge allowance.
  if (room < m_logical_blk_num) return;
  const std::uint64_t allowed = room - m_logical_blk_num;
  for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
    if (TakingPart(d)) {
      bbm::mtk::CheckAreaBadBlocks(m_fail, m_flashapi_p, d, SocketNumChange(d + 1), ListedIn(d, lo, hi), allowed);
    }
  }
}

// True means stop. The failure state of the previous scan is cleared first, since every later
// stage tests it. A socket that fails without the host answering stop does not end the sequence:
// the others are still mapped and the result is false. MappingDone comes last because the extended
// headers carry block numbers from the finished maps.
bool BBMgr_MtkWctLayout::BadBlocksReadNotify() {
  m_fail.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  CountFsBadBlocks();
  if (m_fail.StopAnswered()) return true;
  if (Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks()) return true;
  MappingDone();
  return false;
}

void BBMgr_MtkWctLayout::MappingDone() {
  if (FeatureSet() == 1) MakeExHeaderPage();
}

void BBMgr_MtkWctLayout::MakeExHeaderPage() {
  for (int d = 0; d < kSockets; ++d) {
    if (!m_ex_header_buf[d]) continue;
    // Each scan starts again from the image's bytes, so no entry written for an earlier set of bad
    // blocks survives in the buffer.
    GetExtBlkData(m_ex_header_buf[d]);
    WriteExHeaderEntries(m_ex_header_buf[d], d);
  }
}

// Builds the reverse map, physical block to logical owner, while walking the logical blocks. The
// callers ignore the result; what counts is the report left in m_fail.
bool BBMgr_MtkWctLayout::EachBlockOnce(int d) {
  const std::uint32_t* map = m_dwBlockMap[d];
  const std::uint32_t prog = NumBlocksProgGet();
  const std::uint32_t blocks = prog < m_dev_blocks ? prog : m_dev_blocks;
  std::vector<std::uint32_t> owner(m_dev_blocks, kUnmapped);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t p = map[b];
    // Unmapped and unselected blocks are passed over, so two logical blocks may share a physical
    // one as long as at most one of them is selected.
    if (p == kUnmapped || !m_flashapi_p->SectorSelectGet(1, b)) continue;
    // This has to come before owner is indexed, which has only m_dev_blocks entries. The capped
    // value that Store writes for a placement far past the device is caught here too.
    if (p >= m_dev_blocks) {
      FailSocket(d, "Code area passes the device end on DUT%d \n");
      return false;
    }
    if (owner[p] == kUnmapped) {
      owner[p] = b;
      continue;
    }
    // If blocks 10 and 300 both map to 57, owner[57] is already 10 when 300 is reached, and the
    // text names both.
    char text[100];
    std::snprintf(text, sizeof text, "Blocks %d and %d both map to block %d on DUT%d \n", static_cast<int>(owner[p]),
                  static_cast<int>(b), static_cast<int>(p), static_cast<int>(SocketNumChange(d + 1)));
    m_fail.Fail(m_flashapi_p, d, text);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- FMD 4

bool BBMgr_MtkWctLayout::MapCode4(int d, std::uint64_t* compared) {
  const std::uint32_t fs = FeatureSet();
  const std::uint32_t hdr = m_header_blocks;
  const std::uint32_t n = m_num_code_partitions;
  const std::uint32_t* start = m_dwPartitionStartBlock;
  const std::uint32_t* size = m_dwPartitionSize;
  const std::uint32_t* max = m_dwPartitionMaxblocks;
  // The reserved partitions: from the first index (2, or 4 under feature
  // set 1) with Max Blks. Feature set 3 has none.
  std::uint32_t q = n;
  // When no partition qualifies, q stays n, and that value means "no reserved partition" in the
  // rest of the method.
  for (std::uint32_t i = fs == 1 ? 4 : 2; fs != 3 && i < n; ++i) {
    if (max[i] != 0) {
      q = i;
      break;
    }
  }
  // Linear skip covers the blocks in front of the first reserved partition, or up to the file
  // system's logical start when there is none.
  const std::uint32_t end = q < n ? start[q] : m_FS_Start_L;
  for (std::uint32_t b = hdr; b < end; ++b) {
    // Five good blocks stay free in front of partition 3.
    const std::uint32_t extra = fs == 1 && b >= start[3] ? 5 : 0;
    // With hdr 1, start[3] 11 and no bad blocks, logical 10 goes to 9 and logical 11 to 11 - 1 + 5
    // = 15, leaving 10 to 14 free.
    Store(d, b, LinearSkip(d, b, extra));
  }
  *compared = Physical(d, end - 1);
  std::uint64_t prev_high = q < n ? Physical(d, std::uint64_t{start[q - 1]} + size[q - 1] - 1) : 0;
  for (std::uint32_t p = q; p < n; ++p) {
    const std::uint32_t prev = p - 1;
    // A previous partition with Max Blks gives a base that does not depend on the bad blocks
    // inside it: first block 200 and Max Blks 40 give 240. Without Max Blks the base follows its
    // real last block, so 219 gives 220.
    const std::uint64_t base =
        max[prev] != 0 ? std::uint64_t{Physical(d, start[prev])} + max[prev]
                       : std::uint64_t{Physical(d, std::uint64_t{start[prev]} + size[prev] - 1)} + 1;
    for (std::uint32_t k = 0; k < size[p]; ++k) Store(d, std::uint64_t{start[p]} + k, AfterBase(d, base, k));
    // Bad blocks can push the previous partition beyond its Max Blks. If its base gave 240 here
    // but its last block is 241, the two overlap, and the text names the previous partition as the
    // one that ran out of room.
    if (Physical(d, start[p]) <= prev_high) {
      char text[100];
      std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(prev),
                    static_cast<int>(SocketNumChange(d + 1)));
      m_fail.Fail(m_flashapi_p, d, text);
      return false;
    }
    prev_high = Physical(d, std::uint64_t{start[p]} + size[p] - 1);
  }
  if (q < n) *compared = Physical(d, start[q]);
  return true;
}

// The result goes straight into the map without Store's range check, so the whole file-system area
// must lie below m_dev_blocks. Data blocks come first and the regions' pattern blocks behind them:
// with logical start 500 and 480 data blocks, the data takes 500 to 979 and the pattern blocks
// start at 980.
bool BBMgr_MtkWctLayout::MapFs4(int d) {
  std::uint32_t* map = m_dwBlockMap[d];
  const std::uint32_t listed = ListedCount(d);
  const bbm::mtk::RegionSocket socket{
      [&](std::uint32_t first, std::uint32_t last) {
        return bbm::mpf::CountListed(m_bad_blk_table[d], listed, first, last);
      },
      [&](std::uint32_t first, std::uint32_t k) { return AfterBase(d, first, k); }};
  auto value = [&](std::uint32_t j) {
    std::uint32_t v = 0;
    // The map-table values begin one 4-byte word behind the table offset.
    if (!GetPhyBlkForFS(std::uint64_t{m_map_table_offset} + 4, j, &v)) {
      char text[80];
      std::snprintf(text, sizeof text, "Image Error: map table count %u over range",
                    static_cast<unsigned>(m_logical_blk_num));
      Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
    }
    return v;
  };
  const bbm::mtk::RegionFault fault =
      bbm::mtk::SpreadRegions({m_FS_Start_P, m_region_num, m_logical_blk_num}, socket, value, m_BadBlksInRegion[d],
                              map + m_FS_Start_L + m_logical_blk_num, map + m_FS_Start_L);
  if (fault.kind == bbm::mtk::RegionFault::Kind::kNone) return true;
  char text[100];
  bbm::mtk::FaultText(fault, SocketNumChange(d + 1), "map table", text, sizeof text);
  // Table values that go back are a fault of the image, not of one device, so they end the job;
  // the other faults are reported for this socket alone.
  if (fault.kind == bbm::mtk::RegionFault::Kind::kGoesBack) Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
  m_fail.Fail(m_flashapi_p, d, text);
  return false;
}

bool BBMgr_MtkWctLayout::FMD4MapBlocks() {
  for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
    std::uint32_t* map = m_dwBlockMap[d];
    if (!map) continue;  // not initialized
    // The clearing comes before the test for taking part, so a socket that has dropped out keeps
    // nothing from an earlier scan.
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
    // A socket out of the job gets no block.
    if (!TakingPart(d)) continue;
    std::uint64_t compared = 0;
    if (!MapCode4(d, &compared)) continue;
    if (m_fs_present) {
      if (m_FS_Start_P < compared) {
        // This socket's file-system blocks stay unmapped.
        char text[100];
        std::snprintf(text, sizeof text, "FS Image start after %d, on DUT%d, currently %d \n",
                      static_cast<int>(m_FS_Start_P), static_cast<int>(SocketNumChange(d + 1)),
                      static_cast<int>(compared));
        m_fail.Fail(m_flashapi_p, d, text);
        continue;
      }
      if (!MapFs4(d)) continue;
    }
    EachBlockOnce(d);
  }
  return m_fail.StopAnswered();
}

// ---------------------------------------------------------------- FMD 5

bool BBMgr_MtkWctLayout::NextTableEntry(int d, std::uint64_t* j, std::uint32_t* value) {
  // At most one entry per device block, and never past the image.
  for (; *j < m_dev_blocks; ++*j) {
    std::uint32_t v = 0;
    if (!GetBlkDataInFile(static_cast<std::uint32_t>(*j), &v)) break;
    // An entry past the device is an image fault and raises, whereas running out of entries
    // depends on the socket's bad blocks and only fails that socket.
    if (v >= m_dev_blocks) {
      char text[80];
      std::snprintf(text, sizeof text, "Image Error: block table entry %u over range", static_cast<unsigned>(*j));
      Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
    }
    // On success *j stays at the accepted entry, and the caller must advance it. If *j is 11,
    // entry 11 holds a listed block and entry 12 a good one, the call returns with *j at 12.
    if (Listed(d, v)) continue;
    *value = v;
    return true;
  }
  FailSocket(d, kTableShort);
  return false;
}

// Physical blocks go into the block map and, for partitions 1 and up, their block-table positions
// into the index map. Partition 0 is placed without the table and gets no index here.
bool BBMgr_MtkWctLayout::MapCode5(int d) {
  const std::uint32_t hdr = m_header_blocks;
  const std::uint32_t* start = m_dwPartitionStartBlock;
  const std::uint32_t* size = m_dwPartitionSize;
  const std::uint32_t* max = m_dwPartitionMaxblocks;
  std::uint32_t* index = m_dwMapTableIndex[d];
  for (std::uint32_t b = hdr; b < hdr + size[0]; ++b) Store(d, b, LinearSkip(d, b, 0));
  // The other code partitions take the table's entries behind the one
  // that holds partition 0's last block.
  const std::uint32_t last0 = Physical(d, std::uint64_t{hdr} + size[0] - 1);
  std::uint64_t j = 0;
  for (;; ++j) {
    std::uint32_t v = 0;
    if (j >= m_dev_blocks || !GetBlkDataInFile(static_cast<std::uint32_t>(j), &v)) {
      FailSocket(d, kTableShort);
      return false;
    }
    if (v >= m_dev_blocks) {
      char text[80];
      std::snprintf(text, sizeof text, "Image Error: block table entry %u over range", static_cast<unsigned>(j));
      Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
    }
    // The match is by value, not by position, so the table must contain partition 0's last block;
    // if it doesn't, the search ends in the short-table report.
    if (v == last0) break;
  }
  j += 1;
  std::uint64_t prev_high = 0;
  for (std::uint32_t p = 1; p < m_num_code_partitions; ++p) {
    // The restart counts from the previous partition's first entry: first entry 100 with Max Blks
    // 40 gives 140, even if that partition ended at 142. Such a step back is caught below, where
    // 140 <= 142. Partition 1 is left out because partition 0 has no index to count from.
    if (p >= 2 && max[p - 1] != 0) j = std::uint64_t{index[start[p - 1]]} + max[p - 1];
    // The five are table entries, so a listed block among them uses up part of the gap, unlike the
    // five good blocks under FMD 4. The gap applies only when partition 3 directly follows
    // partition 2 logically.
    if (p == 3 && start[3] == std::uint64_t{start[2]} + size[2]) j += 5;
    std::uint64_t first = 0;
    for (std::uint32_t k = 0; k < size[p]; ++k) {
      std::uint32_t v = 0;
      if (!NextTableEntry(d, &j, &v)) return false;
      if (k == 0) first = j;
      Store(d, std::uint64_t{start[p]} + k, v);
      index[start[p] + k] = static_cast<std::uint32_t>(j);
      j += 1;
    }
    // A partition with Max Blks keeps its room: the next one starts behind
    // its last entry.
    if (p >= 2 && first <= prev_high) {
      char text[100];
      std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(p - 1),
                    static_cast<int>(SocketNumChange(d + 1)));
      m_fail.Fail(m_flashapi_p, d, text);
      return false;
    }
    // The cursor already stands one past the last accepted entry.
    prev_high = j - 1;
    CodePartitionPlaced(d, p);
  }
  return true;
}

// On entry *block is the data block's own table entry; a good one passes through with no record.
// The cursors belong to the caller and last for the whole region, so no reserved entry is handed
// out twice.
bool BBMgr_MtkWctLayout::FsRemap(int d, const bbm::mtk::FsRegionReader& reader, std::uint32_t n, std::uint32_t k,
                                 std::uint32_t* cur, std::uint32_t* block) {
  const bbm::mtk::MtkFsRegionHeader& h = reader.Header();
  const std::uint32_t g = bbm::mtk::EntryGroup(RegionEntry(reader, k, n));
  // A replacement may be listed as well, so one data block can leave several records, one for each
  // reserved entry tried, and the last one names the block in use.
  while (Listed(d, *block)) {
    // The next reserved entry of the block's group, up to the table's end.
    std::uint32_t e = 0;
    while (cur[g] < h.PhysicalBlkNum) {
      e = RegionEntry(reader, cur[g], n);
      if (bbm::mtk::EntryGroup(e) == g) break;
      ++cur[g];
    }
    // The record count runs over all regions of the socket, so this limit guards the record array
    // as well as the region's own reserve.
    if (cur[g] >= h.PhysicalBlkNum || m_remap_used[d] >= (m_blk_bad_max > 0 ? m_blk_bad_max : 1)) {
      FailSocket(d, kNoRemapBlock);
      return false;
    }
    *block = bbm::mtk::EntryBlock(e);
    // Reserved entry 203 in a region with 4 groups gives q = 50 and next = 51.
    const std::uint32_t q = cur[g] / h.GroupNum;
    m_remap_records[d][m_remap_used[d]++] = {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(k),
                                             static_cast<std::uint8_t>(g), static_cast<std::uint16_t>(q + 1),
                                             static_cast<std::uint16_t>(q)};
    cur[g] += 1;
  }
  return true;
}

bool BBMgr_MtkWctLayout::PlaceTableBlock(int d, const bbm::mtk::FsRegionReader& reader, std::uint32_t n,
                                         std::uint32_t cur0, std::uint32_t* block) {
  // Downwards from the table's top, above the group-0 cursor.
  for (std::uint32_t i = reader.Header().PhysicalBlkNum; i-- > 0 && i > cur0;) {
    const std::uint32_t e = RegionEntry(reader, i, n);
    if (bbm::mtk::EntryGroup(e) != 0 || Listed(d, bbm::mtk::EntryBlock(e))) continue;
    *block = bbm::mtk::EntryBlock(e);
    return true;
  }
  FailSocket(d, kNoRemapBlock);
  return false;
}

bool BBMgr_MtkWctLayout::MapFs5(int d) {
  RemapRecordsForMapping(d);
  bool start_reported = false;
  const bool placed = ForEachRegion([&](const bbm::mtk::FsRegionReader& reader, std::uint32_t disk,
                                        std::uint32_t first, std::uint32_t n) {
    const bbm::mtk::MtkFsRegionHeader& h = reader.Header();
    std::uint32_t cur[bbm::mtk::kMaxFsGroups];
    // Every group starts at the same reserved address and moves past the entries of other groups
    // by itself. The cursors start afresh for each region.
    for (std::uint32_t g = 0; g < h.GroupNum; ++g) cur[g] = h.RvdBlkStartAddr;
    // A region's logical order is lead blocks, mapping-table block, data blocks. With first 1000
    // and one lead block, the table is 1001 and data block k is 1002 + k.
    const std::uint32_t table = first + h.LeadBlkNum;
    for (std::uint32_t k = 0; k < h.DataBlknum; ++k) {
      std::uint32_t block = bbm::mtk::EntryBlock(RegionEntry(reader, k, n));
      if (!FsRemap(d, reader, n, k, cur, &block)) return false;
      Store(d, std::uint64_t{table} + 1 + k, block);
      // The placement goes on for a socket reported here.
      if (disk == 0 && k == 0 && block < m_FS_Start_P && !start_reported) {
        start_reported = true;
        char text[100];
        std::snprintf(text, sizeof text, "FS Image start after %d, on DUT%d, currently %d \n",
                      static_cast<int>(m_FS_Start_P), static_cast<int>(SocketNumChange(d + 1)),
                      static_cast<int>(block));
        m_fail.Fail(m_flashapi_p, d, text);
      }
    }
    std::uint32_t block = 0;
    // This must follow the data loop, because only then is the group-0 cursor final and the
    // entries above it known to be unused.
    if (!PlaceTableBlock(d, reader, n, cur[0], &block)) return false;
    Store(d, table, block);
    return true;
  });
  // A socket reported for its start block is fully placed but still answers false, so the caller
  // skips the duplicate check for it.
  return placed && !start_reported;
}

bool BBMgr_MtkWctLayout::FMD5MapBlocks() {
  for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
    if (!m_dwBlockMap[d] || !m_dwMapTableIndex[d]) continue;  // not initialized
    // Both maps are cleared together, since an index left from an earlier scan would no longer
    // match its physical block.
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[d][b] = m_dwMapTableIndex[d][b] = kUnmapped;
    if (!TakingPart(d)) continue;
    if (!MapCode5(d)) continue;
    if (m_fs_present && !MapFs5(d)) continue;
    EachBlockOnce(d);
  }
  return m_fail.StopAnswered();
}

// Writes one entry for every socket, including those without a map, so out must have room for
// kSockets values.
void BBMgr_MtkWctLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t p = Physical(d, logical);
    out[d] = p != kUnmapped ? p : m_dev_blocks - 1;
  }
}
