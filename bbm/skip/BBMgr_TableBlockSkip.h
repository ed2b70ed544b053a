// The Techsonic table-block skip (Mode4, Mode5): the image one block higher
// than the classic skip, and, without a block offset, a per-socket bad-block
// table page in every page of the first good block. The schemes differ only
// in the table's name text, the width of its count and its first list byte,
// which their policy gives.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_TableBlockSkip : public BBMgr_Skip {
 public:
  struct Policy {
    const char* file;         // source file name of the raises
    const char* name;         // 13 characters at bytes 0-12
    bool wide_count;          // a 16-bit count at 16-17, else one byte at 16
    std::uint32_t list_at;    // first byte of the list
  };

  // Key of the block offset setting (optional, blocks, preset 0).
  static constexpr const char* m_spec_func_offset = "device blocks offset";

  BBMgr_TableBlockSkip(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_TableBlockSkip() override;

  // Listed blocks the table page of this format holds.
  std::uint32_t TableCapacity() const;

  void Initialize() override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  using BBMgr_Skip::BlockNumTranslate;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // The table page of socket d (m_page_sz_bytes bytes).
  const std::uint8_t* TablePage(int d) const { return m_pages[d]; }
  bool SocketFailed(int d) const { return m_failed[d]; }

 private:
  void FreePages();
  void BuildTable(int d, std::uint32_t listed);

  Policy m_policy;
  std::uint32_t m_offset = 0;
  std::uint8_t* m_pages[kSockets] = {};
  bool m_table_ok[kSockets] = {};
  bool m_failed[kSockets] = {};
};
