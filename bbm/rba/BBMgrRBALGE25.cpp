#include "bbm/rba/BBMgrRBALGE25.h"

#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "ecc/BrcmBch14.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_RBA_LGE25";
// The table blocks are searched for by this file's code for both schemes.
constexpr std::uint16_t kNoTableBlocksLine = 615;

const BBMgr_RbaLgeLayout::Policy kPolicy{
    .signature = 0x8192A5A7u,
    .header_bytes = 12,
    .slot_bytes = 8,
    .page_fill = 0x00,
    .filler = true,
    .set_first = false,
    .set_trace = "%d devices set enabled for BBT program\n",
    .dup_set_trace = "%d devices set enabled for BBT duplicate program\n",
    .reports_block0 = true,
    .walk_above_start = false,
    .counts_replacements = false,
    .redirect = true,
    .alloc_trace = "Skt#%d: Reserved alloc Blk#%d to Blk#%d\n",
    .filler_alloc_line = 0,
};

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kSlice = 16;
constexpr std::uint32_t kMessage = 521;  // a sector and nine spare bytes
constexpr std::uint32_t kParity = 7;

}  // namespace

BBMgrRBALGE25::BBMgrRBALGE25(BB_SCHEME_CTOR_PARAMS) : BBMgr_RbaLgeLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgrRBALGE25::~BBMgrRBALGE25() { dbgprintf("BBMgrRBALGE25: dtor\n"); }

void BBMgrRBALGE25::Initialize() { InitializeLayout(LayoutFor(kFile, {306, 309, 312, 315}, 1976, 1984)); }

BBMgr_RbaLgeLayout::Constants BBMgrRBALGE25::LayoutFor(const char* file, const CheckLines& lines,
                                                       std::uint32_t user_blocks, std::uint32_t rba_start) const {
  const std::uint32_t n = m_dev_blocks;
  return {.file = file,
          .check_lines = {lines[0], lines[1], lines[2], lines[3]},
          .uba_start = 0,
          .uba_size = user_blocks,
          .bbt_block = user_blocks,
          .bbt_dup_block = user_blocks + 1,
          .rba_start = rba_start,
          .rba_size = n > rba_start ? n - rba_start : 0,
          .clear_from = user_blocks,
          .clear_to = n,
          .walk_from = n - 1,
          .count_below = user_blocks};
}

void BBMgrRBALGE25::SetSpareAreaValues(std::uint8_t* main, std::uint8_t* spare) {
  const std::uint32_t main_bytes = m_page_size * m_dev_word_size;
  const std::uint32_t sectors = (main_bytes + kSector - 1) / kSector;
  for (std::uint32_t i = 0; i < sectors && kSlice * (i + 1) <= m_spare_sz_bytes; ++i) {
    // The page buffer runs on from the main area into the spare area; a
    // partial last sector takes its message from there.
    std::uint8_t message[kMessage];
    std::memset(message, 0xFF, sizeof message);
    const std::uint32_t from = kSector * i;
    const std::uint32_t take = main_bytes - from < kSector ? main_bytes - from : kSector;
    std::memcpy(message, main + from, take);
    if (take < kSector) {
      const std::uint32_t rest = kSector - take < m_spare_sz_bytes ? kSector - take : m_spare_sz_bytes;
      std::memcpy(message + take, spare, rest);
    }
    std::memcpy(message + kSector, spare + kSlice * i, kMessage - kSector);
    std::uint8_t parity[kParity];
    if (ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(message, parity, 14, 4224, 4168, 4, kMessage, kParity) !=
        ecc::Status::ok) {
      Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
    }
    std::memcpy(spare + kSlice * i + (kMessage - kSector), parity, kParity);
  }
}

void BBMgrRBALGE25::BuildFiller() {
  std::memset(m_PBankpage, 0x00, m_mainarea_sz_bytes);
  std::memset(m_PBankpage + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  SetSpareAreaValues(m_PBankpage, m_PBankpage + m_mainarea_sz_bytes);
}

void BBMgrRBALGE25::PutHeader(int d, std::uint8_t* at) const {
  bo::StoreBE32(at, m_stBadBlkInfo[d].dwSignature);
  bo::StoreBE32(at + 4, m_stBadBlkInfo[d].dwBadBlkCnt);
  bo::StoreBE32(at + 8, m_stBadBlkInfo[d].dwReDirectBlkIdx);
}

void BBMgrRBALGE25::PutEntry(std::uint8_t* at, std::uint32_t bad, std::uint32_t replacement) const {
  bo::StoreBE32(at, bad);
  bo::StoreBE32(at + 4, replacement);
}

void BBMgrRBALGE25::BuildTablePage(int d) {
  std::uint8_t* page = m_pBBTPage[d];
  std::memset(page, 0x00, m_mainarea_sz_bytes);
  TableContent(d, page, m_mainarea_sz_bytes, m_usRBAStart);
  std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  SetSpareAreaValues(page, page + m_mainarea_sz_bytes);
}

void BBMgrRBALGE25::PlaceTableBlocks(int d) {
  // The first copy on the lowest good block from the table block up to two
  // below the reserved area, the second on the highest good block above it.
  std::uint32_t first = kNoDup, second = kNoDup;
  for (std::uint32_t b = m_usBBTBlock; b + 2 <= m_usRBAStart; ++b) {
    if (!IsListed(d, b)) {
      first = b;
      break;
    }
  }
  if (first != kNoDup) {
    for (std::uint32_t b = m_usRBAStart - 1; b > first; --b) {
      if (!IsListed(d, b)) {
        second = b;
        break;
      }
    }
  }
  if (second == kNoDup) Raise(EXC_RUNTIME, kNoTableBlocksLine, kFile, ".");
  dwBlockMap[d][m_usBBTBlock] = first;
  dwBlockMap[d][m_usBBTDupBlock] = second;
  m_table_block[d] = first;
  m_table_dup_block[d] = second;
  dbgprintf("%d ==> %d\n", static_cast<int>(m_usBBTBlock), static_cast<int>(first));
  dbgprintf("%d ==> %d\n", static_cast<int>(m_usBBTDupBlock), static_cast<int>(second));
  dbgprintf("fill a dwBlockMap End\n");
}

BB_SCHEME_RECORD(0x113, "RBALGE25", kFile, &BBMgrRBALGE25::Construct);
