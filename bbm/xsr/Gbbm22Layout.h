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
#include "bbm/xsr/XsrLayout.h"

class BBMgr_Gbbm22Layout : public BBMgr_XsrLayout {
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
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  ~BBMgr_Gbbm22Layout() override = default;
  std::uint32_t PCBBufferGenerate() override;

  virtual void InitializePartInfo();

  // The layout checks of Initialize on the members as they are, in 64-bit
  // arithmetic, each raising 553 with its text.
  void CheckLayout() const;
  const Policy& GetPolicy() const { return m_policy; }

  // ---- Members ----
  std::uint32_t m_EPIAID;
  std::uint32_t m_EPIASize;
  std::uint8_t m_EPIAInfo[bbm::xsr::kEpiaInfoBytes];
  std::uint32_t m_PartID[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartAttribute[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartStart[bbm::xsr::kMaxPartitions];
  std::uint32_t m_PartLength[bbm::xsr::kMaxPartitions];
  std::uint32_t m_NumOfPartEntry;

 protected:
  // Where a composed page's sector i comes from: `bytes` bytes of `from`
  // (null: none), the rest of the 512 0xFF.
  using SectorSource = bbm::xsr::SectorSource;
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
  void CheckGeometry() const;
  void PlaceImages();
  void ReadEpia();
  void ReadEpiaText(const char* key, std::uint8_t* field);
  // 0xFF pages of the control block k on every socket.
  bool FfOnly(std::uint32_t k) const { return k != 2 && k != 3 && k != 4; }

  Policy m_policy;
};
