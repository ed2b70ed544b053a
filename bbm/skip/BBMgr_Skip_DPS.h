// Skip with DPS descriptor patching: the classic skip layout except the
// image's last four blocks, which go to each socket's four highest good
// blocks; page 0 of each of them holds a descriptor whose block numbers are
// patched per socket, with its four sector codes recomputed.
#pragma once

#include <cstdint>

#include "bbm/common/SocketFailReport.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

class BBMgr_Skip_DPS : public BBMgr_SkipLayout {
 public:
  BBMgr_Skip_DPS(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_DPS() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  using BBMgr_SkipLayout::BlockNumTranslate;
  // The classic skip, but the image's last four blocks in the socket's four
  // highest good blocks; nothing for a failed socket.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) override;
  void BlockNumTranslate_Skip(std::uint32_t logical, std::uint32_t* out,
                              std::uint32_t from) override {
    BlockNumTranslate(logical, out, from);
  }
  // The image less its four top blocks.
  std::uint32_t NumBlocksReadGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return m_mark_table; }

  // Patches a copy of a descriptor page (2112 bytes) with socket d's list.
  // Fields that are no block of the device stay as they are; false when a
  // block would be carried past either end of the device (the page is then
  // not to be programmed).
  bool PatchDescriptor(int d, std::uint8_t* page) const;

  static constexpr std::uint32_t kMarkEntries = 56;

 private:
  void FreePages();
  // After the scan: each socket's descriptors of the top blocks the host
  // selects, patched from the image; a socket whose descriptor does not
  // fit fails.
  void CheckDescriptors();
  void FailDescriptor(int d, std::uint32_t logical);

  std::uint8_t* m_pages[kSockets] = {};
  bool m_failed[kSockets] = {};
  // The failures reported since the last scan and the host's answer.
  bbm::SocketFailReport m_fails;
  std::uint16_t m_mark_table[kMarkEntries] = {};
};
