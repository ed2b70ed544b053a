/*
 * Lays a modem image out as header copies, boot code copies and file system partitions, and moves
 * data past bad blocks within each region. Initialize reads and checks the region limits and
 * allocates the buffers, so it has to run before the other steps. BadBlocksReadNotify then holds
 * each socket's bad blocks against those limits, and PageDataGet replaces pages 0 and 1 of the
 * header blocks with a header and a bad-block bitmap made per socket. A later table scan reads the
 * bitmaps back, checks their codes and merges them into m_BadBlockInfo_p. Programming and scan
 * share the m_EccBuf pages as working space.
 */
#include "bbm/xsr/BBMgr_IceraLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "ecc/IceraCodes.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kChunk = 528;        // bytes a page code covers
constexpr std::uint32_t kHeaderFields = 60;  // header bytes the scheme writes or checks
constexpr std::uint32_t kCheckFrom = 4;      // the check value covers bytes 4 to 59
constexpr std::uint32_t kCheckBytes = 56;

// Kept as constants because each key is used twice: to read the value and to name it in the
// over-range report.
constexpr const char* kHeaderCopiesKey = "ICERA: Header Copies";
constexpr const char* kBootBlocksKey = "ICERA: Boot Code Blocks";
constexpr const char* kMismatchLine = "BB_TableAnalyzeResult ECC mismatch!\n";

}  // namespace

// The buffers start as null so that the destructor can run after a partial Initialize, and
// m_dwTableIdx at -1 means that no header copy has been accepted yet.
BBMgr_IceraLayout::BBMgr_IceraLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwNumHeaderCpy(4),
      m_dwBootCodeBlocks(1),
      m_dwBootCodeCopies(4),
      m_dwImageFSStartBlock(16),
      m_dwMaxBBallowedWithinHeaderArea(0),
      m_dwFSPartStart{},
      m_dwFSPartBlocks{},
      m_dwFSPartBBMax{},
      m_dwBootSpareBlocks(0),
      m_dwTableIdx(-1),
      m_BadBlockInfo_p(nullptr),
      m_HeaderBuf{},
      m_BitmapBuf{},
      m_EccBuf{},
      m_policy(policy) {}

BBMgr_IceraLayout::~BBMgr_IceraLayout() {
  auto give_back = [this](std::uint8_t*& p) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (int d = 0; d < kSockets; ++d) {
    give_back(m_HeaderBuf[d]);
    give_back(m_BitmapBuf[d]);
    give_back(m_EccBuf[d]);
  }
  give_back(m_BadBlockInfo_p);
}

// Holds back m_blk_bad_max blocks as room for skipping. With 1024 device blocks and a maximum of
// 20 bad ones, an image of 1010 blocks is cut to 1004.
std::uint32_t BBMgr_IceraLayout::NumBlocksProgGet() {
  return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max);
}

std::uint32_t BBMgr_IceraLayout::NumBlocksReadGet() { return NumBlocksProgGet(); }

// ReadPartitions gives an absent partition the start n, the end of the programming range, so the
// comparison here is what marks it as unused.
bool BBMgr_IceraLayout::PartitionInUse(int i) const {
  if (i < 0 || i >= kPartitions) return false;
  const std::uint32_t n = std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max);
  return m_dwFSPartStart[i] < n && m_dwFSPartBlocks[i] != 0;
}

int BBMgr_IceraLayout::FindFSPartition(std::uint32_t block) const {
  for (int i = 0; i < kPartitions; ++i) {
    if (!PartitionInUse(i)) continue;
    // The start is compared first, so the subtraction cannot wrap. A partition of 100 blocks from
    // 16 takes in block 115 but not 116.
    if (block >= m_dwFSPartStart[i] && block - m_dwFSPartStart[i] < m_dwFSPartBlocks[i]) return i;
  }
  return -1;
}

// Guards the page writes of BuildHeader, BuildBitmap and SetPageCode, which do no size checks of
// their own. A 2112-byte page with 2048 main bytes has 4 chunks: the last code field starts at
// 2048 + 48 + 8 = 2104, so a 2-byte field ends at 2106 and an 8-byte field exactly at 2112.
// Testing for zero chunks first keeps chunks - 1 from wrapping.
void BBMgr_IceraLayout::CheckGeometry() const {
  // The header fields, one bitmap bit per block and every chunk's code field
  // must lie inside the page.
  const std::uint64_t main = m_mainarea_sz_bytes;
  const std::uint64_t chunks = m_page_sz_bytes / kChunk;
  const std::uint64_t field = m_policy.code == PageCode::kChunkCode ? 2 : 8;
  const bool fits = main >= kHeaderFields && chunks > 0 && 8 * main >= m_dev_blocks &&
                    main + 16 * (chunks - 1) + 8 + field <= m_page_sz_bytes &&
                    (m_dev_word_size == 1 || m_dev_word_size == 2);
  if (!fits) Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Not supported NAND GEOMETRY ");
}

// Partition 0 starts at the file system start; the others need a start key above the previous
// start and below n. After one rejected start the partition sits at n, and no later start can be
// both above and below n, so all the following ones are unused too.
void BBMgr_IceraLayout::ReadPartitions() {
  FlashProgAPI* host = m_flashapi_p;
  const std::uint32_t n = NumBlocksProgGet();
  for (int i = 0; i < kPartitions; ++i) {
    std::uint32_t start = m_dwImageFSStartBlock;
    std::uint32_t v = 0;
    if (i > 0) {
      start = n;
      if (host->SFValueGet((*m_policy.start_keys)[i], &v) && m_dwFSPartStart[i - 1] < v && v < n) {
        start = v;
      }
    }
    const std::uint32_t room = start < n ? n - start : 0;
    std::uint32_t blocks = room;
    v = 0;
    // A length that is missing, zero or not smaller than the room left means that the partition
    // runs to the end of the programming range.
    if (host->SFValueGet((*m_policy.block_keys)[i], &v) && v != 0 && room > v) blocks = v;
    m_dwFSPartStart[i] = start;
    m_dwFSPartBlocks[i] = blocks;
  }
  // Each partition's room for bad blocks runs up to the next partition.
  for (int i = 0; i < kPartitions; ++i) {
    // Stays in force for the last partition in use, which has no successor to limit it.
    m_dwFSPartBBMax[i] = m_blk_bad_max;
    if (!PartitionInUse(i)) continue;
    // Starts in use rise with the index, so the first higher one found belongs to the next
    // partition and the search can stop there.
    for (int j = 0; j < kPartitions; ++j) {
      if (!(m_dwFSPartStart[j] < n && m_dwFSPartStart[j] > m_dwFSPartStart[i])) continue;
      // Signed, so an overlap shows as a negative number. A start of 16 with 200 blocks and a next
      // start of 300 leaves room for 84 bad blocks; a next start of 200 gives -16 and is refused.
      const std::int64_t room = static_cast<std::int64_t>(m_dwFSPartStart[j]) -
                                (static_cast<std::int64_t>(m_dwFSPartStart[i]) + m_dwFSPartBlocks[i]);
      if (room < 0) {
        dbgprintf(
            "ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = "
            "#%d\n",
            i, static_cast<int>(m_dwFSPartStart[i]), static_cast<int>(m_dwFSPartBlocks[i]),
            static_cast<int>(room));
        dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", j,
                  static_cast<int>(m_dwFSPartStart[j]));
        Raise(EXC_RUNTIME, __LINE__, m_policy.file, "FS partition settings overlapped!");
      }
      m_dwFSPartBBMax[i] = static_cast<std::uint32_t>(room);
      break;
    }
  }
}

void BBMgr_IceraLayout::AllocatePages() {
  for (int d = 0; d < kSockets; ++d) {
    for (std::uint8_t** slot : {&m_HeaderBuf[d], &m_BitmapBuf[d], &m_EccBuf[d]}) {
      // Pages from an earlier run are kept, so a repeated Initialize does not leak them.
      if (*slot) continue;
      *slot = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
      if (!*slot) Raise(EXC_RUNTIME, __LINE__, m_policy.file, bbm::kNoTableMemory);
    }
  }
}

// The order matters: the options are checked before anything is computed from them, the partitions
// need the file system start, and the block selection needs the partitions.
void BBMgr_IceraLayout::Initialize() {
  dbgprintf("%s::Initialize ()\n", m_policy.cls);
  dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
            static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
            static_cast<int>(m_page_sz_bytes));
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;

  // Set again here and not just in the constructor, so a second run does not begin with the values
  // of the first.
  m_dwNumHeaderCpy = 4;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  host->SFValueGet(kHeaderCopiesKey, &m_dwNumHeaderCpy);
  host->SFValueGet(kBootBlocksKey, &m_dwBootCodeBlocks);
  host->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  host->SFValueGet("ICERA: Filesystem Start Block", &m_dwImageFSStartBlock);
  host->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);

  // No header copy at all would leave the table scan nothing to read and
  // report every block good; header blocks past the device cannot be read.
  if (m_dwNumHeaderCpy == 0 || m_dwNumHeaderCpy >= m_dev_blocks) {
    bbm::mpf::RaiseOverRange(host, kHeaderCopiesKey, __LINE__, m_policy.file);
  }
  // At least two header copies must stay usable: with 4 copies the limit may be 2 at most, and a
  // single copy is refused. The zero test above has to come first, or the subtraction would wrap.
  if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Too many BB allowed in header area!");
  }
  CheckGeometry();
  ReadPartitions();

  const std::uint64_t boot_end =
      static_cast<std::uint64_t>(m_dwNumHeaderCpy) +
      static_cast<std::uint64_t>(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
  // Computed in 64 bits, so large option values cannot wrap below the start block. The defaults
  // give 4 + 1 * 4 = 8 against a start of 16.
  if (m_dwImageFSStartBlock < boot_end) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Filesystem start block error");
  }
  // The blocks left for skipping in the boot region, 16 - 8 = 8 with the defaults.
  // BadBlocksReadNotify uses this as its limit.
  m_dwBootSpareBlocks = m_dwImageFSStartBlock - static_cast<std::uint32_t>(boot_end);
  // The boot positions the header records must be blocks of the device.
  std::uint64_t highest = m_dwNumHeaderCpy + 3ull * m_dwBootCodeBlocks;
  // The header records four boot positions whatever number of copies is set. With 2 blocks per
  // copy the last start is 4 + 6 = 10 and the last block 4 + 8 - 1 = 11. With zero blocks the
  // second formula would give less than the first, so it is passed over.
  if (m_policy.last_boot_block && m_dwBootCodeBlocks != 0) {
    highest = m_dwNumHeaderCpy + 4ull * m_dwBootCodeBlocks - 1;
  }
  if (highest >= m_dev_blocks) bbm::mpf::RaiseOverRange(host, kBootBlocksKey, __LINE__, m_policy.file);

  AllocatePages();

  // Nothing is programmed behind the boot copies, nor outside the partitions.
  const std::uint32_t n = std::min(NumBlocksProgGet(), m_dev_blocks);
  const std::uint32_t room_end = std::min(m_dwImageFSStartBlock, m_dev_blocks);
  for (std::uint64_t b = boot_end; b < room_end; ++b) {
    host->SectorSelectSet(1, static_cast<std::uint32_t>(b), 0);
  }
  for (std::uint32_t b = m_dwImageFSStartBlock; b < n; ++b) {
    if (FindFSPartition(b) < 0) host->SectorSelectSet(1, b, 0);
  }
  for (auto& listed : m_bad_blk_listed) listed = 0;

  if (m_img_blocks > m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Image blks exceed device blks");
  }
  host->SectorSelectUpdate();

  if (!m_BadBlockInfo_p) {
    m_BadBlockInfo_p = static_cast<std::uint8_t*>(host->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) {
      // Leaves the pointer null and returns; the scan methods test for null before they use the
      // map.
      ExcErrorMsg(EXC_ASSERT, __LINE__, m_policy.file, "assert failed: m_BadBlockInfo_p");
      return;
    }
  }
  // One byte per device block, in which bit d stands for socket d.
  std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);

  dbgprintf("%s:\n", m_policy.cls);
  dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n",
            static_cast<int>(m_dwNumHeaderCpy), static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
  dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
            static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
            static_cast<int>(m_dwImageFSStartBlock));
  for (int i = 0; i < kPartitions; ++i) {
    if (!PartitionInUse(i)) continue;
    dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
              static_cast<int>(m_dwFSPartStart[i]), static_cast<int>(m_dwFSPartBlocks[i]),
              static_cast<int>(m_dwFSPartBBMax[i]));
  }
}

// Header blocks keep their number on each socket; a bad one is not moved but gets no data in
// PageDataGet. The other blocks skip from the start of their own region, which matches the
// per-region counts in BadBlocksReadNotify. A block in no partition is counted from the file
// system start.
void BBMgr_IceraLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) out[d] = logical;
  if (logical < m_dwNumHeaderCpy) return;
  if (logical < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(logical, out, m_dwNumHeaderCpy);
    return;
  }
  const int p = FindFSPartition(logical);
  BlockNumTranslate_Skip(logical, out, p >= 0 ? m_dwFSPartStart[p] : m_dwImageFSStartBlock);
}

// Logs the reason and fails the socket through m_fail, whose answer ends the loop in
// BadBlocksReadNotify.
void BBMgr_IceraLayout::FailSocket(int d, const char* text) {
  // The line goes without its line feed: the event log ends every line, and
  // a long one is cut after a comma rather than past the line's length.
  char line[200] = {};
  std::snprintf(line, sizeof line, "%s", text);
  std::size_t len = std::strlen(line);
  while (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
  MgrLogMsg(line, static_cast<int>(len));
  m_fail.Fail(m_flashapi_p, d, nullptr);
}

// Holds each socket's list against the room Initialize worked out for every region. It returns
// true if the job is to stop, not merely because a socket failed.
bool BBMgr_IceraLayout::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // Drops the result of an earlier scan, which would otherwise end the loop before the first
  // socket.
  m_fail.Clear();
  for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
    // A socket the core check failed takes no further part.
    if (!m_flashapi_p->DutStateGet(d)) continue;
    const BadBlkTable* list = m_bad_blk_table[d];
    const std::uint32_t listed = ListedCount(d);
    const int socket = static_cast<int>(SocketNumChange(d + 1));
    std::uint32_t header = 0;
    std::uint32_t boot = 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
      const std::uint32_t b = list[k].blk;
      if (b < m_dwNumHeaderCpy) {
        ++header;
      } else if (b < m_dwImageFSStartBlock) {
        ++boot;
      }
    }
    // The first limit broken, in this order, is the socket's line.
    char text[200] = {};
    // The default limit is 0, so a single bad header block already fails the socket.
    if (header > m_dwMaxBBallowedWithinHeaderArea) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB "
                    "allowed\n",
                    static_cast<int>(header), socket, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    } else if (boot > m_dwBootSpareBlocks) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d "
                    "BB allowed\n",
                    static_cast<int>(boot), socket, static_cast<int>(m_dwBootSpareBlocks));
    }
    for (int i = 0; i < kPartitions && !text[0]; ++i) {
      if (!PartitionInUse(i)) continue;
      const std::uint64_t first = m_dwFSPartStart[i];
      // The window covers the partition and its room for skipping: 200 blocks from 16 with room
      // for 84 span blocks 16 to 299. Up to 84 bad ones there still leave 200 good blocks; the
      // 85th fails the socket.
      const std::uint64_t end = first + m_dwFSPartBlocks[i] + m_dwFSPartBBMax[i];  // exclusive
      std::uint32_t count = 0;
      for (std::uint32_t k = 0; k < listed; ++k) {
        if (list[k].blk >= first && list[k].blk < end) ++count;
      }
      if (count <= m_dwFSPartBBMax[i]) continue;
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB "
                    "allowed\n",
                    static_cast<int>(count), i, socket, static_cast<int>(m_dwFSPartBBMax[i]));
    }
    if (text[0]) FailSocket(d, text);
  }
  return m_fail.StopAnswered();
}

// The builders write fields between two calls of this, and rely on the second call undoing the
// first.
void BBMgr_IceraLayout::Exchange(std::uint8_t* page) {
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}

// Works on a copy, so the image page stays unchanged for the other sockets. The fields are written
// little-endian: device blocks at 16, the header's own block at 20, the four boot starts at 24,
// 28, 32 and 36. Without last_boot, bytes 56 to 59 keep the image's content but are still covered
// by the check value.
void BBMgr_IceraLayout::BuildHeader(int d, const std::uint8_t* image, std::uint32_t block,
                                    const std::uint32_t boot[4][kSockets],
                                    const std::uint32_t* last_boot) {
  std::uint8_t* h = m_HeaderBuf[d];
  std::memcpy(h, image, m_page_sz_bytes);
  Exchange(h);
  bo::StoreLE32(h + 16, m_dev_blocks);
  bo::StoreLE32(h + 20, block);
  for (int j = 0; j < 4; ++j) bo::StoreLE32(h + 24 + 4 * j, boot[j][d]);
  if (last_boot) bo::StoreLE32(h + 56, last_boot[d]);
  const std::span<const std::uint8_t> checked(h + kCheckFrom, kCheckBytes);
  // Has to be the last field written, because it covers the ones above; it lies in bytes 0 to 3,
  // outside its own range.
  bo::StoreLE32(h, m_policy.code == PageCode::kBch4
                       ? ecc::BBMgr_ICERA_4bitECC::CalculateChecksumI4(checked)
                       : ecc::BBMgr_ICERA::CalculateChecksumI4(checked));
  Exchange(h);
}

void BBMgr_IceraLayout::BuildBitmap(int d) {
  std::uint8_t* page = m_BitmapBuf[d];
  std::memset(page, 0x00, m_mainarea_sz_bytes);
  std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  const std::uint32_t listed = ListedCount(d);
  for (std::uint32_t k = 0; k < listed; ++k) {
    const std::uint32_t b = m_bad_blk_table[d][k].blk;
    // A set bit means a bad block: block 19 is bit 3 of byte 2. CheckGeometry has ensured one
    // main-area bit per device block.
    if (b < m_dev_blocks) page[b / 8] = static_cast<std::uint8_t>(page[b / 8] | (1u << (b % 8)));
  }
  Exchange(page);
}

// Takes and returns the page in bus order. The 4-bit code is told the word size instead, so only
// the chunk code needs the exchange around it.
void BBMgr_IceraLayout::SetPageCode(std::uint8_t* page) {
  if (m_policy.code == PageCode::kBch4) {
    const ecc::Status status = ecc::BBMgr_ICERA_4bitECC::Calculate4bitECC(
        std::span<std::uint8_t>(page, m_page_sz_bytes), m_mainarea_sz_bytes,
        static_cast<int>(m_dev_word_size));
    if (status != ecc::Status::ok) Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
    return;
  }
  Exchange(page);
  const std::uint32_t chunks = m_page_sz_bytes / kChunk;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    // The field of chunk c lies at main + 8 + 16 * c, not inside chunk c. On a 2112-byte page all
    // four fields, at 2056, 2072, 2088 and 2104, fall into the last chunk, bytes 1584 to 2111. The
    // last code therefore covers the three stored before it and its own field as zero, which makes
    // the ascending order part of the format.
    std::uint8_t* field = page + m_mainarea_sz_bytes + 8 + 16 * c;
    field[0] = field[1] = 0;
    const std::uint32_t code =
        ecc::BBMgr_ICERA::mphalnand_ECCCalculate(std::span<const std::uint8_t>(page + kChunk * c, kChunk));
    bo::StoreLE16(field, static_cast<std::uint16_t>(code & 0xFFFFu));
  }
  Exchange(page);
}

// Repeats the steps of SetPageCode on a page already in byte order and stops at the first
// mismatch.
bool BBMgr_IceraLayout::ChunkCodesMatch(int d, int i, std::uint8_t* page) {
  const std::uint32_t chunks = m_page_sz_bytes / kChunk;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    const std::uint32_t at = m_mainarea_sz_bytes + 8 + 16 * c;
    const std::uint16_t stored = bo::LoadLE16(page + at);
    page[at] = page[at + 1] = 0;
    const std::uint16_t code = static_cast<std::uint16_t>(
        ecc::BBMgr_ICERA::mphalnand_ECCCalculate(std::span<const std::uint8_t>(page + kChunk * c, kChunk)) &
        0xFFFFu);
    // Put back before the next chunk is computed: the last chunk covers the earlier fields, and
    // with zeros left there its code would not match.
    bo::StoreLE16(page + at, code);
    if (stored == code) continue;
    dbgprintf("%s::BB_TableAnalyzeResult pageindex = #%d\n", m_policy.cls, i);
    dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", d, c,
              static_cast<int>(at), static_cast<int>(kChunk * c));
    dbgprintf("ecc = 0x%X, realecc = 0x%X\n", stored, code);
    return false;
  }
  return true;
}

// Marks are only added, so a block that any accepted page lists as bad stays bad in the result.
void BBMgr_IceraLayout::MergeBitmap(int d, const std::uint8_t* page) {
  // Only blocks of the device are marked, whatever the page holds past them.
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
    if ((page[b / 8] >> (b % 8)) & 1u) {
      m_BadBlockInfo_p[b] = static_cast<std::uint8_t>(m_BadBlockInfo_p[b] | (1u << d));
    }
  }
}

// Begins a scan: without clearing the map and the index, marks and acceptance from an earlier scan
// would count for this one.
int BBMgr_IceraLayout::BB_InitialHandleBBMark() {
  m_dwTableIdx = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

// The scan reads page 1, the bitmap page, of each header block; false tells that i is past the
// last copy.
bool BBMgr_IceraLayout::BB_TableQueryPage(int i, int& block, int& page) {
  if (i < 0 || static_cast<std::uint32_t>(i) >= m_dwNumHeaderCpy) return false;
  block = i;
  page = 1;
  return true;
}

// Returns 1 if header copy i passed on all active sockets that delivered data, otherwise 0. One
// mismatch rejects the copy for all sockets and leaves m_dwTableIdx as it was, though marks merged
// from the sockets before it remain.
int BBMgr_IceraLayout::BB_TableAnalyzeResult(int i, std::uint16_t** data) {
  if (i < 0 || static_cast<std::uint32_t>(i) >= m_dwNumHeaderCpy || !data || !m_BadBlockInfo_p) return 0;
  // The saved spare area of the 4-bit code's test, given back on every path.
  struct Scratch {
    FlashProgAPI* host;
    std::uint8_t* p = nullptr;
    ~Scratch() {
      if (p) host->MemFree(p);
    }
  } scratch{m_flashapi_p};
  const bool bch = m_policy.code == PageCode::kBch4;
  if (bch) {
    scratch.p = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_spare_sz_bytes));
    if (!scratch.p) Raise(EXC_RUNTIME, __LINE__, m_policy.file, bbm::kNoTableMemory);
  }
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    if (!(active & (1u << d)) || !data[d]) continue;
    std::uint8_t* page = m_EccBuf[d];
    std::uint8_t* read = reinterpret_cast<std::uint8_t*>(data[d]);
    BBTable_Flexmemcpy(page, read, 0, 0);
    bool good;
    if (bch) {
      // The parity is recomputed in place, so the spare area as read has to be saved first; the
      // page passes only if the whole spare area comes out the same.
      std::memcpy(scratch.p, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
      SetPageCode(page);
      good = std::memcmp(scratch.p, page + m_mainarea_sz_bytes, m_spare_sz_bytes) == 0;
    } else {
      Exchange(page);
      good = ChunkCodesMatch(d, i, page);
    }
    if (!good) {
      LM_Phapi::Post2EvtLog(kMismatchLine);
      return 0;
    }
    // Copied afresh because the test has changed the working page; the exchange then gives the
    // byte order in which BuildBitmap set the bits.
    BBTable_Flexmemcpy(page, read, 0, 0);
    Exchange(page);
    MergeBitmap(d, page);
  }
  m_dwTableIdx = i;
  return 1;
}

// Copies m_dev_blocks bytes into info, which must have that room. With 4 header copies
// m_dwTableIdx has to be 3.
bool BBMgr_IceraLayout::BB_GetBadBlockInfo(std::uint8_t* info) {
  // Compared as signed values: only the last header copy's acceptance counts.
  if (!info || !m_BadBlockInfo_p || m_dwNumHeaderCpy == 0 ||
      static_cast<std::int64_t>(m_dwTableIdx) != static_cast<std::int64_t>(m_dwNumHeaderCpy) - 1) {
    return false;
  }
  std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}

// The base call supplies the image page first, since the header is built on top of it. Pages from
// 2 up in a header block go out as the base delivered them.
void BBMgr_IceraLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block >= m_dwNumHeaderCpy) return;
  if (page <= 1) {
    if (page == 0) {
      std::uint32_t boot[4][kSockets];
      for (std::uint32_t j = 0; j < 4; ++j) {
        // Each socket gets its own positions: with the default options, a socket whose block 5 is
        // bad records 4, 6, 7 and 8 instead of 4 to 7.
        BlockNumTranslate_Skip(m_dwNumHeaderCpy + j * m_dwBootCodeBlocks, boot[j], m_dwNumHeaderCpy);
      }
      std::uint32_t last[kSockets];
      if (m_policy.last_boot_block) {
        BlockNumTranslate_Skip(m_dwNumHeaderCpy + 4 * m_dwBootCodeBlocks - 1, last, m_dwNumHeaderCpy);
      }
      for (int d = 0; d < kSockets; ++d) {
        // All headers are built from data[0] before the loop below redirects the data pointers.
        BuildHeader(d, data[0], block, boot, m_policy.last_boot_block ? last : nullptr);
      }
    } else {
      for (int d = 0; d < kSockets; ++d) BuildBitmap(d);
    }
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      // The code goes onto a copy in m_EccBuf, and data points at that copy. The next header page
      // or table scan overwrites it.
      std::memcpy(m_EccBuf[d], page == 0 ? m_HeaderBuf[d] : m_BitmapBuf[d], m_page_sz_bytes);
      SetPageCode(m_EccBuf[d]);
      data[d] = m_EccBuf[d];
    }
  }
  // With a limit of 0, BadBlocksReadNotify has already failed any socket that has a bad header
  // block.
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  // A header block listed bad gets nothing on that socket.
  unsigned keep = 0xFu;
  for (int d = 0; d < kSockets; ++d) {
    // Applies to all pages of the block, not just 0 and 1. If the block is bad on socket 1 alone,
    // the mask goes from 0xF to 0xD.
    if (bbm::mpf::Listed(m_bad_blk_table[d], ListedCount(d), block)) keep &= ~(1u << d);
  }
  bbm::mpf::KeepPageData(keep, mode, data);
}
