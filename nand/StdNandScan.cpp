// The initial bad-block scan, in the scheme's style, and the report of its
// result to the scheme.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/NandCommands.h"
#include "nand/StdNand.h"
#include "platform/ose/ose.h"

namespace {

using namespace nand_cmd;

constexpr std::uint16_t kErased = 0xFFFF;
// Special mark table codes.
constexpr std::uint16_t kMarkEnd = 15;

}  // namespace

// The factory marks sit on the first two pages of a block.
int StdNand::GetBBMarkPages(std::uint32_t* pages, std::uint32_t maxPages) {
  // The return value is 2 whatever maxPages is, so a caller can pass null and 0 to ask for the
  // count alone, as IsBlockBad does.
  for (std::uint32_t k = 0; k < 2 && pages != nullptr && k < maxPages; ++k) pages[k] = k;
  return 2;
}

std::uint32_t StdNand::GetRealBBMarkPage(std::uint32_t page) { return page; }

// IsBlockBad asks here for each mark page, and the answer comes from the one-argument overload, so
// a change to that mapping moves the scan too.
std::uint32_t StdNand::GetRealBBMarkPage(std::uint32_t block, std::uint32_t k) {
  (void)block;
  return GetRealBBMarkPage(k);
}

namespace {

// The compare mask of a special mark table code, on top of the bus mask.
bool CodeMask(std::uint16_t code, std::uint16_t bus_mask, std::uint16_t* mask) {
  // A set mask bit leaves that bit out of the compare. Codes 3 and 4 therefore look at the low
  // byte only, 5 and 6 at the high byte only. For other codes the result is false and *mask is
  // left as it was, which the callers rely on.
  switch (code) {
    case 1:
    case 2:
      *mask = bus_mask;
      return true;
    case 3:
    case 4:
      *mask = static_cast<std::uint16_t>(bus_mask | 0xFF00u);
      return true;
    case 5:
    case 6:
      *mask = static_cast<std::uint16_t>(bus_mask | 0x00FFu);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Expects the page output to stand at the first spare word, where IsBlockBad puts it. A first pass
// over the table finds the last word to examine, a second reads up to it and collects the sockets
// that differ from erased. For a table of 0, 3, 15, word 0 is read but ignored and the low byte of
// word 1 decides.
std::uint8_t StdNand::SpecialBBmarkCompare(const std::uint16_t* table) {
  std::uint8_t bad = 0;
  // The words up to the last examined one are read in order.
  std::uint32_t last = 0;
  bool any = false;
  for (std::uint32_t i = 0; i < PageSpareWords && table[i] != kMarkEnd; ++i) {
    std::uint16_t mask = 0;
    if (CodeMask(table[i], m_IDCompMask, &mask)) {
      last = i;
      any = true;
    }
  }
  // A table that examines nothing marks no socket bad and costs no read.
  if (!any) return 0;
  for (std::uint32_t i = 0; i <= last; ++i) {
    std::uint16_t mask = 0xFFFF;
    const bool examined = CodeMask(table[i], m_IDCompMask, &mask);
    // Words that are not examined still have to be read, since the device puts its words out in
    // order. The full mask keeps them from raising a flag.
    m_CompareMaskReg_p.Write(examined ? mask : 0xFFFF);
    m_NandAPI_p->m_GangCompare_p.Write(kErased);
    const auto flags = static_cast<std::uint8_t>(m_NandAPI_p->m_GangData_p.Read() & 0x0F);
    if (examined) bad = static_cast<std::uint8_t>(bad | flags);
  }
  return bad;
}

// Returns one bit per socket whose mark differs from erased on any of the mark pages. *stopped is
// only ever set here, so the caller has to start it at false and test it afterwards.
std::uint8_t StdNand::IsBlockBad(std::uint32_t block, bool* stopped) {
  const bool special = m_bb_mgr_p->HasSpecialBBmark();
  const std::uint16_t* table = special ? m_bb_mgr_p->GetSpecialBBmark() : nullptr;
  std::uint8_t bad = 0;
  const int pages = GetBBMarkPages(nullptr, 0);
  for (int k = 0; k < pages; ++k) {
    const std::uint8_t active = ActiveDuts();
    if (active == 0) break;
    const std::uint32_t page = GetRealBBMarkPage(block, static_cast<std::uint32_t>(k));
    // The scan looks at physical blocks, so all sockets get the same block number.
    const std::uint32_t blocks[4] = {block, block, block, block};
    // A special table is indexed from the first spare word, so reading starts there. Without one,
    // reading starts right at the mark: with 2048 main words and an offset of 5, at column 2053.
    const std::uint32_t column = PageMainWords + (table != nullptr ? 0 : m_BadBlkmarkOffset);
    if (BlkAddSet(kCmdRead, false, block, blocks, page, m_read_timeout, column) != ALG_OK) {
      *stopped = true;
      break;
    }
    CmdWrite(kCmdReadConfirm);
    if (BusyWait(m_read_timeout, READ, DeviceAddrCompute(block, page)) != ALG_OK) {
      *stopped = true;
      break;
    }
    // A NAND device that was asked for its status keeps putting out status. The read command
    // without an address turns the output back to the page data.
    CmdWrite(kCmdRead);
    if (table != nullptr) {
      bad = static_cast<std::uint8_t>(bad | SpecialBBmarkCompare(table));
    } else {
      m_CompareMaskReg_p.Write(m_BBMarkCompMask);
      m_NandAPI_p->m_GangCompare_p.Write(kErased);
      bad = static_cast<std::uint8_t>(bad | (m_NandAPI_p->m_GangData_p.Read() & 0x0F));
    }
  }
  // A socket that dropped out during the reads gets no bad bit.
  return static_cast<std::uint8_t>(bad & ActiveDuts());
}

// Fills m_PrimaryBadBlockInfo_p with one byte per block, in which bit d stands for socket d. The
// other two arrays are written only after a scan that ran to its end; a stopped scan raises the
// fail flag and leaves them alone.
int StdNand::BadBlockMemUpdate() {
  FlashProgAPI* api = m_FlashAPI_p;
  api->ScanFailSet(false);
  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  const BBMARK_STYLE_E style = m_BBDetection != 0 ? static_cast<BBMARK_STYLE_E>(m_BBMarkStyle) : BBMARK_DEFAULT;
  bool stopped = false;

  auto default_scan = [&]() {
    for (std::uint32_t b = 0; b < m_DevBlocks && !stopped; ++b) {
      // Asked once per block, so a host event ends a long scan at the next block.
      if (api->SysEvtChk() != 0) {
        stopped = true;
        break;
      }
      if (ActiveDuts() == 0) {
        stopped = true;
        break;
      }
      m_PrimaryBadBlockInfo_p[b] = static_cast<std::uint8_t>(m_PrimaryBadBlockInfo_p[b] | IsBlockBad(b, &stopped));
    }
  };
  // Reads one page into the data register of every socket taking part;
  // false when the scan must end.
  auto read_page = [&](std::uint32_t block, std::uint32_t page, std::uint32_t column = 0) {
    const std::uint32_t blocks[4] = {block, block, block, block};
    if (BlkAddSet(kCmdRead, false, block, blocks, page, m_read_timeout, column) != ALG_OK) return false;
    CmdWrite(kCmdReadConfirm);
    if (BusyWait(m_read_timeout, READ, DeviceAddrCompute(block, page)) != ALG_OK) return false;
    CmdWrite(kCmdRead);
    return ActiveDuts() != 0;
  };
  // The scheme's own bytes, for the sockets taking part.
  auto scheme_info = [&]() {
    // The scheme works on a copy. If it answers false, the marks found so far stay untouched.
    std::vector<std::uint8_t> info(m_PrimaryBadBlockInfo_p, m_PrimaryBadBlockInfo_p + m_DevBlocks);
    if (!m_bb_mgr_p->BB_GetBadBlockInfo(info.data())) return false;
    const std::uint8_t part = ActiveDuts();
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
      // The scheme's bytes replace the scanned ones here, they are not merged with them.
      m_PrimaryBadBlockInfo_p[b] = static_cast<std::uint8_t>(info[b] & part);
    }
    return true;
  };

  if (style == BBMARK_PAGECHECK) {
    std::vector<std::uint16_t> expected(m_PageWords), mask(m_PageWords), result(m_PageWords);
    for (std::uint32_t b = 0; b < m_DevBlocks && !stopped; ++b) {
      if (api->SysEvtChk() != 0 || ActiveDuts() == 0) {
        stopped = true;
        break;
      }
      // A block is bad on a socket only when every check read flags it.
      std::uint8_t flagged = 0x0F;
      // flagged starts with all four bits set and each check can only clear some: results 0x3 and
      // 0x1 leave 0x1. If no check was read it would still be 0x0F and condemn the block on every
      // socket, so it counts only when read_any is set.
      bool read_any = false;
      const int checks = m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(b));
      for (int i = 0; i < checks && !stopped; ++i) {
        int page = 0;
        // Each query starts from a page that compares nothing, so words set by the previous check
        // cannot leak into this one.
        for (std::uint32_t w = 0; w < m_PageWords; ++w) expected[w] = kErased, mask[w] = 0xFFFF;
        if (m_bb_mgr_p->BB_MarkQueryPage(i, static_cast<int>(b), page, expected.data(), mask.data()) == 0) continue;
        if (page < 0 || static_cast<std::uint32_t>(page) >= PagesPerBlock) {
          LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
          return ALG_DEVICE_FAIL;
        }
        // Only the words from the first to the last one a mask compares
        // are read; the others cannot differ.
        std::uint32_t first = 0;
        while (first < m_PageWords && mask[first] == 0xFFFF) ++first;
        // If the masks compare only words 2048 and 2049, first becomes 2048 and end 2050: the read
        // starts at column 2048 and takes two words.
        std::uint32_t end = m_PageWords;
        while (end > first && mask[end - 1] == 0xFFFF) --end;
        // A mask that compares nothing leaves first at the page size, which is no valid column.
        // The page is then read from column 0 and no word is compared.
        if (first == end) first = end = 0;
        if (!read_page(b, static_cast<std::uint32_t>(page), first)) {
          stopped = true;
          break;
        }
        // Words outside the window reach the scheme as 0, meaning no socket differed.
        std::fill(result.begin(), result.end(), 0);
        for (std::uint32_t w = first; w < end; ++w) {
          m_CompareMaskReg_p.Write(mask[w]);
          m_NandAPI_p->m_GangCompare_p.Write(expected[w]);
          result[w] = static_cast<std::uint16_t>(m_NandAPI_p->m_GangData_p.Read() & 0x0F);
        }
        const std::uint16_t r = m_bb_mgr_p->BB_MarkAnalyzePageResult(i, static_cast<int>(b), result.data());
        const std::uint8_t part = ActiveDuts();
        // The low byte of r holds the bad sockets, while a bit in the high byte for a socket
        // taking part ends the scan. An r of 0x0201 stops it if socket 1 is active.
        if (((r >> 8) & part) != 0) {
          stopped = true;
          break;
        }
        flagged = static_cast<std::uint8_t>(flagged & r & part);
        read_any = true;
      }
      if (read_any) m_PrimaryBadBlockInfo_p[b] = static_cast<std::uint8_t>(m_PrimaryBadBlockInfo_p[b] | flagged);
    }
    // If the scheme has no bytes of its own, the result of the page checks stands.
    if (!stopped) scheme_info();
  } else if (style == BBMARK_TABLE) {
    // An answer of 0 skips reading the table pages, and the scheme is asked for its bytes
    // directly.
    if (m_bb_mgr_p->BB_InitialHandleBBMark() != 0) {
      std::vector<std::uint16_t> words(4 * static_cast<std::size_t>(m_PageWords));
      std::uint16_t* bufs[4];
      // One allocation is cut into four page-sized buffers, one per socket.
      for (int d = 0; d < 4; ++d) bufs[d] = words.data() + static_cast<std::size_t>(d) * m_PageWords;
      const int pages = m_bb_mgr_p->BB_TableGetNumPages();
      for (int i = 0; i < pages && !stopped; ++i) {
        int block = 0;
        int page = 0;
        if (!m_bb_mgr_p->BB_TableQueryPage(i, block, page)) continue;
        if (api->SysEvtChk() != 0) {
          stopped = true;
          break;
        }
        if (block < 0 || static_cast<std::uint32_t>(block) >= m_DevBlocks || page < 0 ||
            static_cast<std::uint32_t>(page) >= PagesPerBlock) {
          LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
          return ALG_DEVICE_FAIL;
        }
        if (!read_page(static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(page))) {
          stopped = true;
          break;
        }
        for (std::uint16_t& w : words) w = kErased;
        // The data is wanted here, not a compare, so every bit is masked out.
        m_CompareMaskReg_p.Write(0xFFFF);
        for (std::uint32_t w = 0; w < m_PageWords; ++w) {
          (void)m_NandAPI_p->m_GangData_p.Read();
          // The gang read above clocks a word out of all sockets at once; each socket's own word
          // is then taken from its register.
          for (int d = 0; d < 4; ++d) bufs[d][w] = static_cast<std::uint16_t>(m_DutReadReg_p[d].Read() & 0xFFu);
        }
        // A 0 ends the table reading but not the scan, so scheme_info still follows.
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, bufs) == 0) break;
      }
    }
    // Without the scheme's bytes the factory marks decide.
    if (!stopped && !scheme_info()) default_scan();
  } else {
    default_scan();
  }

  if (stopped) {
    api->ScanFailSet(true);
    return ALG_DEVICE_FAIL;
  }
  std::memcpy(m_SecondaryBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
  std::memcpy(m_ScanInfoCopy_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
  return ALG_OK;
}

// Rebuilds the secondary array as the primary one plus the blocks the scheme wants marked bad.
// Starting from a new copy each time keeps earlier additions from piling up. A query result of 2
// leaves the secondary array as it is.
int StdNand::AddNewBadBlocksToTable() {
  int sockets = 0;
  m_MarkBadCount = 0;
  m_MarkBadBlocks_p = nullptr;
  m_MarkBadQuery = m_bb_mgr_p->GetBlocksToMarkBad(&m_MarkBadCount, &m_MarkBadBlocks_p, m_PrimaryBadBlockInfo_p,
                                                  &sockets);
  if (m_MarkBadQuery == 2) return 0;
  std::memcpy(m_SecondaryBadBlockInfo_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
  // Only sockets of this job get the bits: sockets 0x0B with job 0x03 gives 0x03.
  const auto mask = static_cast<std::uint8_t>(sockets & m_JobDuts & 0x0F);
  for (int i = 0; i < m_MarkBadCount && m_MarkBadBlocks_p != nullptr; ++i) {
    const std::uint32_t b = m_MarkBadBlocks_p[i];
    // A block number past the device would write outside the array and is skipped.
    if (b < m_DevBlocks) m_SecondaryBadBlockInfo_p[b] = static_cast<std::uint8_t>(m_SecondaryBadBlockInfo_p[b] | mask);
  }
  return m_MarkBadCount;
}

// Hands the scan result to the scheme, first block by block and then as a whole array. The primary
// array is reported, so the blocks added by the scheme itself do not come back to it as findings.
int StdNand::ReportBadBlocksToScheme() {
  AddNewBadBlocksToTable();
  m_bb_mgr_p->NewDevicesNotify();
  for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
    if (m_PrimaryBadBlockInfo_p[b] != 0) m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b);
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  // True means that the scheme rejects what it was told, and the job cannot go on with this
  // device.
  if (m_bb_mgr_p->BadBlocksReadNotify()) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "unexpected number or position of bad blocks see eventlog");
    return ALG_DEVICE_FAIL;
  }
  return ALG_OK;
}
