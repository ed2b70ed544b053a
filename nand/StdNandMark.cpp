// Bad-block marking: filling bad blocks with zeros, the scheme's special
// mark, new bad blocks and the check of the image's own mark positions.
#include <cstdio>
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

constexpr std::uint16_t kMarkEnd = 15;

}  // namespace

void StdNand::EraseBlockQuiet(std::uint32_t block) {
  const std::uint32_t row = block * PagesPerBlock;
  CmdWrite(kCmdErase);
  for (int cycle = 0; cycle < 3; ++cycle) AddrWrite(static_cast<std::uint8_t>((row >> (8 * cycle)) & 0xFFu));
  CmdWrite(kCmdEraseConfirm);
  const std::uint32_t budget = m_DevParms_p != nullptr ? m_DevParms_p->EraseTimeout : 0;
  // A bad block may well refuse the erase: only the end of busy matters.
  (void)StatusPoll(m_ReadyBitMask, static_cast<std::uint16_t>(~m_ReadyBitMask), budget);
}

int StdNand::FillBadBlock(bool zeroFill) {
  if (m_PrimaryBadBlockInfo_p == nullptr) return ALG_OK;
  const bool erase_first = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros();
  std::vector<std::uint8_t> zeros(m_PageBytes, 0x00);
  std::vector<std::uint8_t> main_zeros(m_PageBytes, 0xFF);
  std::memset(main_zeros.data(), 0x00, std::min<std::size_t>(m_PageBytes, PageMainWords * (m_DataWidth / 8u)));
  std::uint32_t mark_pages[8];
  const int marks = GetBBMarkPages(mark_pages, 8);
  for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
    const auto bad = static_cast<std::uint8_t>(m_PrimaryBadBlockInfo_p[b] & ActiveDuts());
    if (bad == 0) continue;
    const bool initial = m_ScanInfoCopy_p != nullptr && m_ScanInfoCopy_p[b] != 0;
    const std::uint32_t blocks[4] = {b, b, b, b};
    for (int d = 0; d < 4; ++d) {
      if ((bad & (1u << d)) == 0) continue;
      if (zeroFill && erase_first) {
        std::uint8_t saved[4];
        DisableAllDutsExcept(d, saved);
        EraseBlockQuiet(b);
        EnableDutsExcept(d, saved);
      }
      for (std::uint32_t p = 0; p < PagesPerBlock; ++p) {
        bool mark_page = false;
        for (int k = 0; k < marks && k < 8; ++k) mark_page = mark_page || GetRealBBMarkPage(b, mark_pages[k]) == p;
        const std::uint8_t* data = nullptr;
        if (m_bFill00InitialBB && initial && mark_page) {
          // The mark in the spare area stays as it is.
          data = main_zeros.data();
        } else if (zeroFill) {
          data = zeros.data();
        }
        if (data == nullptr) continue;
        const int r = PageProgramDut(d, b, blocks, p, data, m_PageWords);
        if (r == ALG_STOPPED) return r;
      }
    }
  }
  return ALG_OK;
}

int StdNand::MarkBadBlock() {
  std::uint32_t flag = 0x00;
  std::uint32_t type = 0;
  if (m_FlashAPI_p->SFValueGet("Bad Block Flag Type", &type) != 0 && type == 1) {
    if (m_FlashAPI_p->SFValueGet("Special BB flag", &flag) == 0) {
      LM_Phapi::ExceptionThrow(EXC_CONFIG, __LINE__, kFile, "Cannot find Special BB mark");
      return ALG_DEVICE_FAIL;
    }
  }
  const std::uint16_t* table = m_bb_mgr_p->GetSpecialBBmark();
  const std::uint32_t word_bytes = m_DataWidth / 8u;
  std::vector<std::uint8_t> page(m_PageBytes, 0xFF);
  std::uint8_t* spare = page.data() + static_cast<std::size_t>(PageMainWords) * word_bytes;
  auto put = [&](std::uint32_t word, std::uint16_t bits, std::uint16_t value) {
    if (word >= PageSpareWords) return;
    if (word_bytes == 1) {
      // Bits 8 to 15 of a word do not exist on an 8-bit bus.
      if ((bits & 0x00FFu) != 0) spare[word] = static_cast<std::uint8_t>(value & 0xFFu);
      return;
    }
    if ((bits & 0xFF00u) != 0) spare[2 * word] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
    if ((bits & 0x00FFu) != 0) spare[2 * word + 1] = static_cast<std::uint8_t>(value & 0xFFu);
  };
  const auto f8 = static_cast<std::uint16_t>(flag & 0xFFu);
  if (table != nullptr) {
    for (std::uint32_t i = 0; i < PageSpareWords && table[i] != kMarkEnd; ++i) {
      switch (table[i]) {
        case 2: put(i, 0xFFFF, static_cast<std::uint16_t>(flag & 0xFFFFu)); break;
        case 4: put(i, 0x00FF, f8); break;
        case 6: put(i, 0xFF00, static_cast<std::uint16_t>(f8 << 8)); break;
        default: break;
      }
    }
  } else {
    put(m_BadBlkmarkOffset, 0xFFFF, static_cast<std::uint16_t>(flag & 0xFFFFu));
  }
  std::uint32_t mark_pages[8];
  const int marks = GetBBMarkPages(mark_pages, 8);
  for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
    const auto bad = static_cast<std::uint8_t>(m_PrimaryBadBlockInfo_p[b] & ActiveDuts());
    if (bad == 0) continue;
    const std::uint32_t blocks[4] = {b, b, b, b};
    for (int d = 0; d < 4; ++d) {
      if ((bad & (1u << d)) == 0) continue;
      for (int k = 0; k < marks && k < 8; ++k) {
        const int r = PageProgramDut(d, b, blocks, GetRealBBMarkPage(b, mark_pages[k]), page.data(), m_PageWords);
        if (r == ALG_STOPPED) return r;
      }
    }
  }
  return ALG_OK;
}

int StdNand::WriteNewBadBlocks() {
  if (m_PrimaryBadBlockInfo_p == nullptr || m_SecondaryBadBlockInfo_p == nullptr) return ALG_OK;
  std::vector<std::uint8_t> page(m_PageBytes, 0xFF);
  const std::size_t mark = static_cast<std::size_t>(PageMainWords + m_BadBlkmarkOffset) * (m_DataWidth / 8u);
  if (mark < page.size()) page[mark] = 0x00;
  std::uint32_t mark_pages[8];
  const int marks = GetBBMarkPages(mark_pages, 8);
  bool added = false;
  for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
    const auto fresh = static_cast<std::uint8_t>(m_SecondaryBadBlockInfo_p[b] & ~m_PrimaryBadBlockInfo_p[b] &
                                                 ActiveDuts() & 0x0F);
    if (fresh == 0) continue;
    const std::uint32_t blocks[4] = {b, b, b, b};
    for (int d = 0; d < 4; ++d) {
      if ((fresh & (1u << d)) == 0) continue;
      std::uint8_t saved[4];
      DisableAllDutsExcept(d, saved);
      EraseBlockQuiet(b);
      EnableDutsExcept(d, saved);
      for (int k = 0; k < marks && k < 8; ++k) {
        PageProgramDut(d, b, blocks, GetRealBBMarkPage(b, mark_pages[k]), page.data(), m_PageWords);
      }
    }
    m_PrimaryBadBlockInfo_p[b] = static_cast<std::uint8_t>(m_PrimaryBadBlockInfo_p[b] | fresh);
    added = true;
  }
  if (added) m_bb_mgr_p->PostBadBlockInfo();
  return ALG_OK;
}

int StdNand::CheckImageBadBlkmark(std::uint32_t length, std::uint8_t* const* buffers, int mode, std::uint32_t block,
                                  std::uint32_t page, const std::uint16_t* table) {
  const std::uint32_t word_bytes = m_DataWidth / 8u;
  if (length <= PageMainWords || buffers == nullptr) return 0;
  const std::uint32_t spare_words = length - PageMainWords;
  auto marked = [&](const std::uint8_t* buf) {
    const std::uint8_t* spare = buf + static_cast<std::size_t>(PageMainWords) * word_bytes;
    auto word_at = [&](std::uint32_t i) -> std::uint16_t {
      if (word_bytes == 1) return static_cast<std::uint16_t>(0xFF00u | spare[i]);
      return static_cast<std::uint16_t>((spare[2 * i] << 8) | spare[2 * i + 1]);
    };
    if (table == nullptr) {
      return m_BadBlkmarkOffset < spare_words && (word_at(m_BadBlkmarkOffset) | m_BBMarkCompMask) != 0xFFFF;
    }
    for (std::uint32_t i = 0; i < spare_words && i < PageSpareWords && table[i] != kMarkEnd; ++i) {
      std::uint16_t bits = 0;
      switch (table[i]) {
        case 1: case 2: bits = 0xFFFF; break;
        case 3: case 4: bits = 0x00FF; break;
        case 5: case 6: bits = 0xFF00; break;
        default: break;
      }
      if (word_bytes == 1) bits &= 0x00FF;
      if ((word_at(i) & bits) != bits) return true;
    }
    return false;
  };
  bool found = false;
  for (int d = 0; d < 4; ++d) {
    const std::uint8_t* buf = buffers[mode == 0 ? 0 : d];
    if (buf != nullptr && marked(buf)) found = true;
    if (mode == 0) break;
  }
  if (!found) return 0;
  ++m_ImageMarkReports;
  if (m_ImageMarkReports <= kImageMarkLines) {
    char line[96];
    std::snprintf(line, sizeof line, "Image data carries a bad block mark: block %d page %d\n",
                  static_cast<int>(block), static_cast<int>(page));
    LM_Phapi::Post2EvtLog(line);
  }
  return 1;
}
