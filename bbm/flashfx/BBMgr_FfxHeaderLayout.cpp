/*
 * Keeps a FlashFX 3.3 image usable on a device with bad blocks by moving each bad block into a
 * reserve at the top and describing the moves in a header. Initialize sizes the reserve and
 * buffers and deselects the image's blocks that fall in the reserve. After the bad blocks are
 * read, BadBlocksReadNotify picks two header blocks per socket, then the replacements, then builds
 * the header from both. BlockNumTranslate and PageDataGet serve programming from those results, so
 * they depend on that order. A socket that runs out of room is reported through m_failed, and its
 * unplaced blocks stay at kNoBlock.
 */
#include "bbm/flashfx/BBMgr_FfxHeaderLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/ListedBlocks.h"
#include "bbm/common/Partitions.h"
#include "bbm/flashfx/DatalightBbmHeader.h"
#include "ecc/WordHamming.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

using bbm::flashfx::DatalightBbmHeader;

namespace {

constexpr const char* kNoMemory = "NO enough memory gotten\n";

}  // namespace

BBMgr_FfxHeaderLayout::BBMgr_FfxHeaderLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_header_bytes(0),
      m_header_buf{},
      m_page_buf{},
      m_ReservedAreaBlocks(0),
      m_serial_number(0),
      m_HeaderPhyBlock{},
      m_HeaderPhyBlockNext{},
      m_policy(policy),
      m_header_alloc(0),
      m_failed() {
  // Until bad blocks are read, the header pair is simply the top two blocks, so with 1024 blocks
  // it is 1023 and 1022, in the order the policy asks for.
  const std::uint32_t highest = dev_blocks - 1, second = dev_blocks - 2;
  for (int s = 0; s < kSockets; ++s) {
    m_HeaderPhyBlock[s] = policy.header_highest ? highest : second;
    m_HeaderPhyBlockNext[s] = policy.header_highest ? second : highest;
  }
}

BBMgr_FfxHeaderLayout::~BBMgr_FfxHeaderLayout() {
  for (int s = 0; s < kSockets; ++s) {
    // The buffers come from the host's MemAlloc, so they go back through the same host. A socket
    // whose buffers were never allocated holds null and is skipped.
    if (m_header_buf[s]) m_flashapi_p->MemFree(m_header_buf[s]);
    if (m_page_buf[s]) m_flashapi_p->MemFree(m_page_buf[s]);
    m_header_buf[s] = m_page_buf[s] = nullptr;
  }
}

void BBMgr_FfxHeaderLayout::Refuse(std::uint16_t line, const char* text) const {
  // The log entry has to come first because Raise does not return.
  LM_Phapi::Post2EvtLog(text);
  Raise(EXC_RUNTIME, line, m_policy.file, text);
}

// ---------------------------------------------------------------- set-up

void BBMgr_FfxHeaderLayout::ReadBeforeBase() { dbgprintf("Serial Number = 0x%X\n", m_serial_number); }

void BBMgr_FfxHeaderLayout::Initialize() {
  // The reserve and the header's two blocks stay inside the device, or the
  // header's data-block count would wrap.
  std::uint32_t q = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_dev_blocks) *
                                               m_policy.reserve_per_1024 / 1024);
  std::uint32_t value = 0;
  // The job's limit replaces the default only when two more blocks still fit below the device
  // size. With 1024 blocks, 1021 is taken, while 1022 leaves the default in place without a
  // message.
  if (m_flashapi_p->SFValueGet("BB: max allowed", &value) &&
      static_cast<std::uint64_t>(value) + 2 < m_dev_blocks) {
    q = value;
  }
  m_blk_bad_max = q;
  // The header describes two blocks more than the replacement reserve: a q of 20 gives 22 here,
  // while ReserveFirst still counts back only 20 blocks.
  m_ReservedAreaBlocks = q + 2;
  dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", m_blk_bad_max, m_ReservedAreaBlocks);
  m_serial_number = 0;
  m_flashapi_p->SFValueGet("Serial Number", &m_serial_number);
  ReadBeforeBase();
  BadBlockMgr::Initialize();

  char text[300];
  // HeaderBlock subtracts header_back from m_img_blocks without a sign, so a smaller image would
  // wrap to a huge block number. This test has to stay ahead of the first HeaderBlock call.
  if (m_img_blocks < m_policy.header_back) {
    std::snprintf(text, sizeof text, "Image blks %u too few for the header block", m_img_blocks);
    Refuse(__LINE__, text);
  }
  m_header_bytes = static_cast<std::uint32_t>(DatalightBbmHeader::Bytes(m_ReservedAreaBlocks));
  // The extra page is needed because the last header page is copied as a full main area, which can
  // start as late as m_header_bytes. The 0xFF fill below supplies the bytes past the header's end.
  const std::uint32_t size = m_header_bytes + m_page_bytes;
  for (int s = 0; s < kSockets; ++s) {
    // A repeated Initialize may change the reserve and with it the header size, so a buffer of
    // another size is replaced and one of the same size is reused.
    if (m_header_buf[s] && m_header_alloc != size) {
      m_flashapi_p->MemFree(m_header_buf[s]);
      m_header_buf[s] = nullptr;
    }
    if (!m_header_buf[s]) m_header_buf[s] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(size));
    if (!m_page_buf[s]) m_page_buf[s] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_bytes));
    if (!m_header_buf[s] || !m_page_buf[s]) Raise(EXC_RUNTIME, __LINE__, m_policy.file, kNoMemory);
    std::memset(m_header_buf[s], 0xFF, size);
    std::memset(m_page_buf[s], 0xFF, m_page_bytes);
  }
  m_header_alloc = size;

  const std::uint32_t first = ReserveFirst();
  if (m_img_blocks < m_dev_blocks) {
    std::snprintf(text, sizeof text,
                  "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d "
                  "blocks, Please note the block#%dth within your data file have to be empty, otherwise "
                  "this BBM CANNOT work properly!\n",
                  static_cast<int>(m_img_blocks), static_cast<int>(m_dev_blocks), static_cast<int>(HeaderBlock()));
    LM_Phapi::Post2EvtLog(text);
  }
  std::snprintf(text, sizeof text,
                "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block "
                "reserved area!\n",
                static_cast<int>(first), static_cast<int>(m_dev_blocks - 1));
  LM_Phapi::Post2EvtLog(text);
  // Runs from the top block down to the first reserved one, for example 1023 to 1004 with 1024
  // blocks and a reserve of 20. Blocks past the image are skipped, and the header's logical block
  // is left alone because it must be programmed even when it lies in this range.
  for (std::uint32_t b = m_dev_blocks; b-- > first;) {
    if (b < m_img_blocks && b != HeaderBlock()) m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  m_flashapi_p->SectorSelectSet(1, HeaderBlock(), 1);
  m_flashapi_p->SectorSelectUpdate();
  LM_Phapi::Post2EvtLog("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

// ---------------------------------------------------------------- header blocks and replacements

bool BBMgr_FfxHeaderLayout::BadBlocksReadNotify() {
  // Failures of the previous devices are dropped before the base runs its checks. The job state is
  // taken after them, so sockets the base put out are known here too.
  m_failed.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_failed.TakeJobState(m_flashapi_p);
  for (int s = 0; s < kSockets && !m_failed.StopAnswered(); ++s) {
    // The header pair must be settled first, since ReplacementWords steps around both blocks. A
    // stop answer ends the loop before any header is built.
    FindHeaderBlocks(s);
    if (!m_failed.StopAnswered()) ReplacementWords(s);
  }
  if (m_failed.StopAnswered()) return true;
  BMPBufferGenerate();
  return false;
}

// The list need not be sorted: passes repeat until one finds no match. From 1023 with 1022 and
// 1023 listed in that order, the first pass gives 1022, the second 1021, and the third changes
// nothing. On failure `block` keeps its old value, so the caller must set it.
bool BBMgr_FfxHeaderLayout::LowerPastBad(int s, std::uint32_t& block, bool at_first_fails) const {
  const BadBlkTable* list = m_bad_blk_table[s];
  const std::uint32_t n = ListedCount(s);
  const std::int64_t first = ReserveFirst();
  std::int64_t b = block;
  for (;;) {
    bool lowered = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (list[i].blk == b) {
        --b;
        lowered = true;
      }
    }
    if (!lowered) break;
    // The limit is tested only after a pass that lowered the block. It is signed 64-bit, so
    // stepping below block 0 compares as negative instead of wrapping.
    if (b < first || (at_first_fails && b == first)) return false;
  }
  block = static_cast<std::uint32_t>(b);
  return true;
}

void BBMgr_FfxHeaderLayout::FindHeaderBlocks(int s) {
  // The block searched first starts at the top; the other starts just
  // below it.
  std::uint32_t& upper = m_policy.header_highest ? m_HeaderPhyBlock[s] : m_HeaderPhyBlockNext[s];
  std::uint32_t& lower = m_policy.header_highest ? m_HeaderPhyBlockNext[s] : m_HeaderPhyBlock[s];
  const char* upper_name = m_policy.header_highest ? "m_HeaderPhyBlock" : "m_HeaderPhyBlockNext";
  const char* lower_name = m_policy.header_highest ? "m_HeaderPhyBlockNext" : "m_HeaderPhyBlock";
  char text[80];
  upper = m_dev_blocks - 1;
  // Ending on the reserve's first block counts as failure here, because the lower header block
  // would then have no room left inside the reserve.
  if (!LowerPastBad(s, upper, true)) {
    std::snprintf(text, sizeof text, "FAILED to found %s at dut%d", upper_name, s);
    m_failed.Fail(m_flashapi_p, s, text);
    upper = lower = kNoBlock;
    return;
  }
  lower = upper - 1;
  if (!LowerPastBad(s, lower, false)) {
    std::snprintf(text, sizeof text, "FAILED to found %s at dut%d", lower_name, s);
    m_failed.Fail(m_flashapi_p, s, text);
    // The upper block keeps its place, but one missing header block is enough for ReplacementWords
    // to place nothing on this socket.
    lower = kNoBlock;
  }
}

void BBMgr_FfxHeaderLayout::ReplacementWords(int s) {
  BadBlkTable* list = m_bad_blk_table[s];
  const std::uint32_t n = ListedCount(s);
  const std::int64_t first = ReserveFirst();
  const std::int64_t header = m_HeaderPhyBlock[s], next = m_HeaderPhyBlockNext[s];
  // A socket without its header blocks takes no further part.
  const bool placing = header != kNoBlock && next != kNoBlock;
  // The candidate is shared by all entries and only moves down, so no two bad blocks get the same
  // replacement. With 1024 blocks, headers in 1023 and 1022, and 5, 9 and 1020 listed, block 5
  // gets 1021 and block 9 gets 1019.
  std::int64_t c = m_dev_blocks;
  bool ran_out = !placing;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t bad = list[i].blk;
    // The reserve's own bad blocks carry themselves.
    if (bad >= first) {
      list[i].repl_blk = bad;
      continue;
    }
    list[i].repl_blk = kNoBlock;
    if (ran_out) continue;
    --c;
    // Each step down may land on another block that is taken, so the three tests repeat until none
    // of them moves the candidate. The sign test keeps a negative candidate from being cast to a
    // large block number.
    for (bool moved = true; moved;) {
      moved = false;
      if (c == next) --c, moved = true;
      if (c == header) --c, moved = true;
      if (c >= 0 && bbm::mpf::Listed(list, n, static_cast<std::uint32_t>(c))) --c, moved = true;
    }
    // Candidates stay in the reserve, which nothing else programs.
    if (c < first) {
      char text[80];
      std::snprintf(text, sizeof text, "FAILED to found a replacement for block %u at dut%d", bad, s);
      m_failed.Fail(m_flashapi_p, s, text);
      // The loop goes on after the failure so that the remaining entries still get a defined word:
      // themselves inside the reserve, kNoBlock below it.
      ran_out = true;
      continue;
    }
    list[i].repl_blk = static_cast<std::uint32_t>(c);
  }
}

bool BBMgr_FfxHeaderLayout::BMPBufferGenerate() {
  for (int s = 0; s < kSockets; ++s) {
    if (!m_header_buf[s]) Raise(EXC_RUNTIME, __LINE__, m_policy.file, kNoMemory);
    const std::span<std::uint8_t> header(m_header_buf[s], m_header_bytes);
    const DatalightBbmHeader::Fields fields{m_serial_number,      m_blk_pages,  m_mainarea_sz_bytes,
                                            m_ReservedAreaBlocks, m_dev_blocks, m_HeaderPhyBlockNext[s]};
    DatalightBbmHeader::Begin(header, fields);
    const std::uint32_t n = ListedCount(s);
    for (std::uint32_t i = 0; i < n; ++i) {
      const BadBlkTable& e = m_bad_blk_table[s][i];
      if (e.repl_blk == kNoBlock) continue;
      // The entry belongs to the replacement block and holds the number of the block it stands
      // for: when 1021 replaces 5, the entry of 1021 carries 5. A bad reserve block carries its
      // own number.
      DatalightBbmHeader::SetEntry(header, fields, e.repl_blk,
                                   (e.blk & bbm::flashfx::kHeaderBlockBits) | bbm::flashfx::kHeaderTypeData);
    }
    for (const std::uint32_t b : {m_HeaderPhyBlock[s], m_HeaderPhyBlockNext[s]}) {
      if (b == kNoBlock) continue;
      DatalightBbmHeader::SetEntry(header, fields, b,
                                   (b & bbm::flashfx::kHeaderBlockBits) | bbm::flashfx::kHeaderTypeHeader);
    }
    // Sealing comes after the last entry, and the 16-bit swap after sealing, so the header is
    // composed in plain byte order and PageDataGet can copy it out as it is.
    DatalightBbmHeader::Seal(header, fields);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(header.data(), m_header_bytes, nullptr, 16);
  }
  return false;
}

// ---------------------------------------------------------------- translation and pages

void BBMgr_FfxHeaderLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  // The header's logical block takes this path even if its own number is listed as bad; its place
  // comes from FindHeaderBlocks, not from the replacement words.
  if (logical == HeaderBlock()) {
    for (int s = 0; s < kSockets; ++s) out[s] = m_HeaderPhyBlock[s];
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
              static_cast<int>(out[0]), static_cast<int>(out[1]), static_cast<int>(out[2]),
              static_cast<int>(out[3]));
    return;
  }
  for (int s = 0; s < kSockets; ++s) out[s] = bbm::ReplacementOf(*this, s, logical, logical);
}

bool BBMgr_FfxHeaderLayout::IsHeaderPage(std::uint32_t block, std::uint32_t page) const {
  // The comparison includes the quotient so that a partly filled last page counts: 5000 bytes on
  // 2048-byte pages cover pages 0 to 2. An exact multiple adds one page of 0xFF.
  return block == HeaderBlock() && m_mainarea_sz_bytes != 0 && page <= m_header_bytes / m_mainarea_sz_bytes;
}

void BBMgr_FfxHeaderLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                        std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (!IsHeaderPage(block, page)) return;
  // The image pointer is saved because the loop overwrites data[0] with the first socket's buffer.
  const std::uint8_t* image = data[0];
  mode = DATA_MODE_PER_DUT;
  for (int s = 0; s < kSockets; ++s) {
    // The image's page with its main area replaced by the header's bytes.
    std::memcpy(m_page_buf[s], image, m_page_bytes);
    std::memcpy(m_page_buf[s], m_header_buf[s] + static_cast<std::size_t>(page) * m_mainarea_sz_bytes,
                m_mainarea_sz_bytes);
    data[s] = m_page_buf[s];
  }
}

// ---------------------------------------------------------------- header-page spare

std::uint64_t BBMgr_FfxHeaderLayout::SpareNeeded(const HeaderSpare& form, std::uint32_t offset) const {
  const std::uint64_t sectors = m_mainarea_sz_bytes / 512;
  std::uint64_t need = std::uint64_t{form.tag_at} + form.tag_len;
  if (form.c2_at >= 0) need = std::max<std::uint64_t>(need, static_cast<std::uint64_t>(form.c2_at) + 2);
  // Three bytes per sector, so a 2048-byte page with the ECC at 32 needs 44 spare bytes, or 46
  // with the spare code. The sum is 64-bit, so a large offset cannot wrap and pass the check.
  return std::max<std::uint64_t>(need, offset + 3 * sectors + (form.code_from ? 2 : 0));
}

void BBMgr_FfxHeaderLayout::CheckSpare(const HeaderSpare& form, std::uint32_t offset) const {
  if (SpareNeeded(form, offset) <= m_spare_sz_bytes && form.code_from <= m_spare_sz_bytes) return;
  char text[80];
  std::snprintf(text, sizeof text, "Spare area of %u bytes too small for the header ECC", m_spare_sz_bytes);
  Refuse(__LINE__, text);
}

void BBMgr_FfxHeaderLayout::AddHeaderSpare(std::uint32_t block, std::uint32_t page, std::uint8_t* data[4],
                                           const HeaderSpare& form, std::uint32_t offset) {
  if (!IsHeaderPage(block, page)) return;
  // Relies on PageDataGet having given each socket its own buffer; the pages are changed in place.
  for (int s = 0; s < kSockets; ++s) ApplySpare(data[s], form, offset);
}

void BBMgr_FfxHeaderLayout::ApplySpare(std::uint8_t* page, const HeaderSpare& form, std::uint32_t offset) {
  if (SpareNeeded(form, offset) > m_spare_sz_bytes) return;  // refused in Initialize
  const bool wide = m_dev_word_size == 2;
  // On a 16-bit bus the page arrives already swapped. It is turned back so that the tag and the
  // ECC work on plain byte order, and swapped again at the end.
  if (wide) BBMgr_SwapEndian(page, m_page_bytes, nullptr, 16);
  std::uint8_t* spare = page + m_mainarea_sz_bytes;
  std::memcpy(spare + form.tag_at, form.tag, form.tag_len);
  if (form.c2_at >= 0) spare[form.c2_at] = spare[form.c2_at + 1] = 0xC2;
  const std::uint32_t sectors = m_mainarea_sz_bytes / 512;
  for (std::uint32_t k = 0; k < sectors; ++k) {
    const std::uint32_t e = ecc::NANDCalcSwEcc(std::span<const std::uint8_t, 512>(page + 512 * k, 512));
    // The complemented code is stored low byte first: a result of 0x123456 becomes A9 CB ED.
    spare[offset + 3 * k] = static_cast<std::uint8_t>(~e);
    spare[offset + 3 * k + 1] = static_cast<std::uint8_t>(~(e >> 8));
    spare[offset + 3 * k + 2] = static_cast<std::uint8_t>(~(e >> 16));
  }
  // This runs after the sector codes are written, so those lying within the first code_from bytes
  // are covered as well.
  if (form.code_from) {
    // The code of the spare area's first bytes, in a sector of 0xFF.
    std::uint8_t work[512];
    std::memset(work, 0xFF, sizeof work);
    std::memcpy(work, spare, form.code_from);
    const std::uint32_t f = ~ecc::NANDCalcSwEcc(std::span<const std::uint8_t, 512>(work, 512));
    spare[offset + 3 * sectors] = static_cast<std::uint8_t>(f);
    // The second byte takes bits 12 to 19, leaving out bits 8 to 11: 0xABCDEF is stored as EF BC.
    spare[offset + 3 * sectors + 1] = static_cast<std::uint8_t>(f >> 12);
  }
  if (wide) BBMgr_SwapEndian(page, m_page_bytes, nullptr, 16);
}
