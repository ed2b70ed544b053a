// PalmOne skip: the classic layout with a bad-block table page in page 15
// of logical block 0.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_SkipLayout.h"

class BBMgr_Skip_PalmOne : public BBMgr_SkipLayout {
 public:
  BBMgr_Skip_PalmOne(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_PalmOne() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Listed blocks the table page holds.
  std::uint32_t TableCapacity() const;
  const std::uint8_t* TablePage(int d) const { return m_sockets[d].page; }

  // Each socket's table page and lists, then the default set-up.
  void Initialize() override;
  // The default check, then each socket's early bad blocks and table.
  bool BadBlocksReadNotify() override;
  // Page 15 of logical block 0 is the socket's table page.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;

 private:
  struct Socket {
    std::uint8_t* page = nullptr;  // the table page, m_page_sz_bytes
    std::uint8_t* list = nullptr;  // listed blocks, 32-bit little-endian
    std::uint8_t* low = nullptr;   // low bytes of the listed blocks
    std::uint8_t* high = nullptr;  // high bytes of the listed blocks
    std::uint32_t count = 0;
    bool table_ok = false;
  };
  void FreeAll();
  void BuildTable(int d);

  std::uint32_t m_magic_begin = 0;
  std::uint32_t m_magic_end = 0;
  std::uint32_t m_list_room = 0;
  Socket m_sockets[kSockets];
};
