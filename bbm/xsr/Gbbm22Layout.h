// The GBBM v2.2 layout for Samsung XSR targets: the image's blocks in a data
// area from "UBA area: Start block" up to the reserved block area (RBA) at
// the end of the device; a data block that is bad on a socket goes to its
// replacement block in that socket's RBA. Six control blocks follow the
// data blocks as logical blocks N to N + 5 (two blank blocks, two UPCB
// blocks, two LPCB blocks, per socket in its RBA), so that they are
// programmed in the same pass. Their pages are composed from the control
// page images of the XSR control area, built after the bad-block scan.
//
// The schemes that use it differ by their policy: their name and file, the
// rebuild of the control pages whenever logical block 0, page 0 is asked
// for, the image set (seven images with the EPIA page, in the host's work
// space; or five of the scheme's own), and whether the control blocks are
// read back. The PIA-file variant is a small subclass that also reads its
// partition list and composes its large pages its own way.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/XsrControlArea.h"

class BBMgr_Gbbm22Layout : public BadBlockMgr {
 public:
  static constexpr std::uint32_t kControlBlocks = 6;
  static constexpr std::uint32_t kWorkSpacePages = 28;  // seven images of four sockets
  // Image indices of the GBBM v2.2 set (bbm::xsr::kGbbm22Images).
  static constexpr std::uint32_t kUpcb1 = 0, kPart = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4, kUpcb2 = 5, kEpia = 6;

  struct Policy {
    const char* name;  // class name of the developer traces
    const char* file;  // source file name of the raises
    bool rebuild_at_first_page;
    // 7: the GBBM v2.2 set with UPCB header page 2 and the EPIA page, from
    // "NumOfPartEntry" and the EPIA settings; 5: without them.
    std::uint32_t images;
    bool work_space;  // images in the host's work space, else allocated
    bool read_control_blocks;
    bbm::xsr::LpcbCompanion lpcb_names;
    bbm::xsr::LargeSpare large_spare;
    std::uint32_t map_sectors;        // most sectors a map keeps
    std::uint32_t large_socket_limit;  // on 1024- and 2048-word pages
  };

  BBMgr_Gbbm22Layout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_usUBABlkAmount + kControlBlocks; }
  std::uint32_t NumBlocksReadGet() override {
    return m_policy.read_control_blocks ? m_usUBABlkAmount + kControlBlocks : m_usUBABlkAmount;
  }
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
  std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_Gbbm22Layout() override;
  // The partition records, the replacements, then the images. 0 = go on,
  // 1 = the host answered stop to a socket's failure report.
  virtual std::uint32_t PCBBufferGenerate();
  virtual std::uint32_t CalculateReplacementBlks() { return m_area.CalculateReplacementBlks(); }

  virtual void InitializePartInfo();
  void SetSpareAreaValues(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) {
    m_area.SetSpareAreaValues(image, spare, index);
  }
  void SetSpareAreaValuesLargeDW(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) {
    m_area.SetSpareAreaValuesLargeDW(image, spare, index);
  }

  // The layout checks of Initialize on the members as they are, in 64-bit
  // arithmetic, each raising 553 with its text.
  void CheckLayout() const;
  const Policy& GetPolicy() const { return m_policy; }

  // ---- Members ----
  std::uint8_t m_bus_bits;
  std::uint32_t m_usRBAStartNo;
  std::uint32_t m_usRBABlkAmount;
  std::uint32_t m_usUBAStartNo;
  std::uint32_t m_usUBABlkAmount;
  std::uint32_t m_UnlockedAreaStartBlk;
  std::uint32_t m_first_blank_blk[kSockets];
  std::uint32_t m_second_blank_blk[kSockets];
  std::uint32_t m_first_LPCB_blk[kSockets];
  std::uint32_t m_second_LPCB_blk[kSockets];
  std::uint32_t m_first_UPCB_blk[kSockets];
  std::uint32_t m_second_UPCB_blk[kSockets];
  std::uint32_t m_EPIAID;
  std::uint32_t m_EPIASize;
  std::uint8_t m_EPIAInfo[bbm::xsr::kEpiaInfoBytes];
  std::uint32_t m_pcb_page_bytes;  // P: one page with its spare, in bytes
  // The control page images by index (bbm::xsr::kGbbm22Images) and socket.
  std::uint8_t* m_pcb_page[bbm::xsr::kMaxImages][kSockets];
  std::uint8_t* m_ff_page;
  std::uint8_t* m_out_page[kSockets];
  std::uint32_t m_PartID[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartAttribute[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartStart[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartLength[bbm::xsr::kMaxPartitions];
  std::uint32_t m_NumOfPartEntry;
  bbm::xsr::PartitionEntry* m_partition_table;
  std::uint32_t m_table_entries;  // records of m_partition_table the page lists

  bbm::xsr::XsrControlArea m_area;

 protected:
  // Where a composed page's sector i comes from: `bytes` bytes of `from`
  // (null: none), the rest of the 512 0xFF.
  struct SectorSource {
    const std::uint8_t* from;
    std::uint32_t bytes;
  };
  struct ComposedPage {
    SectorSource sector[4];
    const std::uint8_t* chunk[4];  // image whose first spare chunk chunk i copies (null: 0xFF)
    const std::uint8_t* code[4];   // sector whose code goes into chunk i (null: none)
  };
  // Builds a page of a 2048-byte main area in m_out_page[d].
  std::uint8_t* Compose(int d, const ComposedPage& page);
  // The page of control block k, page p, on socket d for a 2048-byte main
  // area (2048 words on an 8-bit bus, 1024 on a 16-bit bus).
  virtual std::uint8_t* LargePage(std::uint32_t k, std::uint32_t p, int d);
  // Image of index i of socket d.
  std::uint8_t* Img(std::uint32_t i, int d) const { return m_area.Image(i, d); }

  void CheckGeometry() const;
  void PlaceImages();
  void AllocateBuffers();
  void ReadEpia();
  void ReadEpiaText(const char* key, std::uint8_t* field);
  std::uint8_t* Allocate(std::uint32_t bytes);
  // 0xFF pages of the control block k on every socket.
  bool FfOnly(std::uint32_t k) const { return k != 2 && k != 3 && k != 4; }

  Policy m_policy;
  bool m_own_images;
};
