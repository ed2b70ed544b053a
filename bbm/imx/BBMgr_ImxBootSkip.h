// The i.MX skip layout with the target's boot area in the four top blocks:
// the first pages of the image's block m_dev_blocks - 4 (its boot
// descriptor, bbm/common/DpsRecords.h, in page 0) copied per socket,
// patched with that socket's physical blocks and bad-block count, given the
// target's codes and programmed into the same pages of each of the four top
// logical blocks. The reserve of m_blk_bad_max blocks below them is not
// programmed: the top blocks move down into it past bad blocks.
//
// The host's work space holds the image's boot area at offset 0 and socket
// s's copy after it, at (s + 1) areas. A scheme gives its boot pages and its
// descriptor's sector gap in the Policy, and its codes in CodeCopy.
#pragma once

#include <cstdint>

#include "bbm/imx/BBMgr_ImxSkipLayout.h"

class BBMgr_ImxBootSkip : public BBMgr_ImxSkipLayout {
 public:
  static constexpr std::uint32_t kTopBlocks = 4;

  struct Policy {
    const char* file;         // source file name of the raises
    std::uint32_t boot_pages;  // raw pages of the boot area
    std::uint32_t gap;         // raw bytes between the first sector's data and the second's
    bool select_data;          // select every block below the reserve, else keep the job's
  };

  struct BootRecord {
    std::uint32_t kind;
    std::uint32_t block;
  };

  BBMgr_ImxBootSkip(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  // The base clears the lists; then each socket copy starts again from the
  // image's boot area.
  void NewDevicesNotify() override;
  // The image's pages, but pages below boot_pages of the four top blocks
  // from the socket's copy, one buffer per socket.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;

  const BootRecord& Record(std::uint32_t i) const { return m_BootRecord[i]; }
  // Socket d's copy of the boot area (d = -1: the image's).
  const std::uint8_t* Copy(int d) const { return m_Work ? m_Work + AreaBytes() * static_cast<std::uint32_t>(d + 1) : nullptr; }
  std::uint32_t AreaBytes() const { return m_boot.boot_pages * m_RawPageBytes; }

 protected:
  // The reserve check, the work space and the image's boot area, its
  // signature (else SignatureMissing, then 40 without text), the records
  // and their blocks checked against the maps.
  void ReadBootArea();
  // Maps, then the data selection: the reserve cleared, the top blocks
  // selected, the blocks below the reserve as the policy says.
  void SelectBlocks();
  virtual void SignatureMissing() {}
  // The patched fields of socket d's copy are in; the scheme's fields and
  // codes follow.
  virtual void CodeCopy(int d, std::uint8_t* copy) = 0;
  // Patches every socket's copy.
  void AfterMaps() override;
  std::uint8_t* CopyOf(int d) { return m_Work + AreaBytes() * static_cast<std::uint32_t>(d + 1); }

  const Policy m_boot;
  BootRecord m_BootRecord[16];
  std::uint8_t* m_Work;
};
