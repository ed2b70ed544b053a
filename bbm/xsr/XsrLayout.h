// What every XSR layout of this family keeps and does the same way: the
// RBA, the UBA and the unlocked area, the six per-socket special blocks,
// the control page images, the composed and 0xFF pages, the partition
// records and the XSR control area bound to them; the page lengths, the
// control pages built at the end of the bad-block scan, and the buffers
// given back by the destructor. The family cores (GBBM v2.2 and GBBM2)
// derive from it and lay their blocks and pages out their own way.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/XsrControlArea.h"

class BBMgr_XsrLayout : public BadBlockMgr {
 public:
  // The EPIA values the control area writes, the scheme's own members
  // (null when it has no EPIA page).
  struct Epia {
    const std::uint32_t* id;
    const std::uint32_t* size;
    const std::uint8_t* info;
  };

  BBMgr_XsrLayout(BB_SCHEME_CTOR_PARAMS, const bbm::xsr::Format& format, const Epia& epia);

  // Every page of a control block (block >= N) goes with its spare.
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
  std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
  // The base's checks, then the control pages.
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_XsrLayout() override;
  // The partition records, the replacements, then the images. 0 = go on,
  // 1 = the host answered stop to a socket's failure report.
  virtual std::uint32_t PCBBufferGenerate() = 0;
  virtual std::uint32_t CalculateReplacementBlks() { return m_area.CalculateReplacementBlks(); }

  void SetSpareAreaValues(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) {
    m_area.SetSpareAreaValues(image, spare, index);
  }
  void SetSpareAreaValuesLargeDW(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) {
    m_area.SetSpareAreaValuesLargeDW(image, spare, index);
  }

  // ---- Members ----
  std::uint8_t m_bus_bits;
  std::uint32_t m_usRBAStartNo;
  std::uint32_t m_usRBABlkAmount;
  std::uint32_t m_usUBAStartNo;
  std::uint32_t m_usUBABlkAmount;  // N: the logical blocks before the control blocks
  std::uint32_t m_UnlockedAreaStartBlk;
  std::uint32_t m_first_blank_blk[kSockets];
  std::uint32_t m_second_blank_blk[kSockets];
  std::uint32_t m_first_LPCB_blk[kSockets];
  std::uint32_t m_second_LPCB_blk[kSockets];
  std::uint32_t m_first_UPCB_blk[kSockets];
  std::uint32_t m_second_UPCB_blk[kSockets];
  std::uint32_t m_pcb_page_bytes;  // P: one page with its spare, in bytes
  // The control page images by index and socket (null where the scheme has
  // none; an empty map is one page for all sockets).
  std::uint8_t* m_pcb_page[bbm::xsr::kMaxImages][kSockets];
  std::uint8_t* m_ff_page;
  std::uint8_t* m_out_page[kSockets];
  bbm::xsr::PartitionEntry* m_partition_table;
  std::uint32_t m_table_entries;  // records of m_partition_table the page lists

  bbm::xsr::XsrControlArea m_area;

 protected:
  // Allocates the images of the format's set still absent, filling each
  // with 0xFF; they are the scheme's own and the destructor frees them.
  void AllocateImages();
  // The composed pages and the 0xFF page, and with `partition_table` the
  // partition records, each allocated when absent and filled with 0xFF.
  void AllocatePages(bool partition_table);
  // The replacements, then the images (after the scheme's partition
  // records): PCBBufferGenerate's common part.
  std::uint32_t BuildControlPages();
  // Composes a page of a 2048-byte main area in m_out_page[d].
  std::uint8_t* ComposeParts(int d, const bbm::xsr::PageParts& parts);
  // Image of index i of socket d.
  std::uint8_t* Img(std::uint32_t i, int d) const { return m_area.Image(i, d); }
  const char* File() const { return m_area.Fmt().file; }

  bool m_own_images;
};
