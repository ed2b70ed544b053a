// The GBBM2 layout for Samsung XSR targets: the device from block 0 up holds
// a locked area, an unlocked area and the reserved block area (RBA) that
// ends at the device's last block. The image's data blocks go one to one
// to the blocks from "UBA area: Start block" up to the RBA; a data block
// that is bad on a socket goes to its replacement block in that socket's
// RBA. Three control blocks per socket follow the data blocks as logical
// blocks N to N + 2: the first and the second UPCB block from the RBA's
// bottom and the LPCB block from the device's top. Their pages are composed
// from the control page images of the XSR control area (the UPCB and LPCB
// header pages, the two one-sector block maps and, for the schemes with a
// partition list, the partition page), built after the bad-block scan.
//
// The schemes differ by their policy: the OS settings they require, whether
// the control blocks are read back, which page geometries they compose,
// their partition list and page, the LBMP header and the spare forms. Their
// own page layouts are small subclasses that override LargePage; the
// boot-area scheme overrides the layout itself (a skipped boot area in
// blocks 0 to 7 and six control blocks from the RBA's start).
#pragma once

#include <array>
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/XsrControlArea.h"
#include "bbm/xsr/XsrLayout.h"
#include "bbm/xsr/XsrPartitionReader.h"

class BBMgr_Gbbm2Layout : public BBMgr_XsrLayout {
 public:
  static constexpr std::uint32_t kControlBlocks = 3;
  // Image indices: UPCB header page, partition page, LPCB header page,
  // UBMP, LBMP and the shared empty map.
  static constexpr std::uint32_t kUpcb = 0, kPart = 1, kLpcb = 2, kUbmp = 3, kLbmp = 4, kEmptyMap = 5;
  static constexpr std::uint32_t kImages = 6;

  // What a control block is on every socket.
  enum class Role : std::uint8_t {
    kFirstUpcb,   // the UPCB header page and the UBMP
    kSecondUpcb,  // 0xFF, or the header again where the scheme composes it
    kLpcb,        // the LPCB header page, the LBMP and the partition page
    kBlank,       // 0xFF throughout
  };

  struct Policy {
    const char* name;  // class name of the developer traces
    const char* file;  // source file name of the raises
    // Blocks 0 to 7 are a boot area, six control blocks per socket (with
    // the blank blocks and a second LPCB block) and the shared empty map.
    bool boot_area;
    bool os_keys;              // "OS: Start block" and "OS: Number of blocks" are required
    bool read_control_blocks;  // a read job reads the control blocks back
    bool wide_pages;           // 2048-word pages on an 8-bit bus are composed
    bool partitions;           // the partition list and page
    bbm::xsr::PartitionCountRule count_rule;
    bbm::xsr::PartitionPageFormat partition_page;
    std::array<std::uint8_t, 4> lbmp_header;
    bool compose_small16;  // 512 words on a 16-bit bus: composed pages, else the images as they are
    bool ff_all_duts;      // the composed path's 0xFF pages in DATA_MODE_ALL_DUTS
    bbm::xsr::LargeSpare large_spare;
    bbm::xsr::SmallWideSpare small_wide_spare;
  };

  BBMgr_Gbbm2Layout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_usUBABlkAmount + kControlBlocks; }
  std::uint32_t NumBlocksReadGet() override {
    return m_policy.read_control_blocks ? m_usUBABlkAmount + kControlBlocks : m_usUBABlkAmount;
  }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  ~BBMgr_Gbbm2Layout() override = default;
  std::uint32_t PCBBufferGenerate() override;

  // The partition list from "Partition %d ID" ... "Partition %d Length".
  void InitializePartInfo(const bbm::xsr::PartitionReadOptions& options = {});
  const Policy& GetPolicy() const { return m_policy; }

  // ---- Members ----
  std::uint32_t m_dwDevicePartitionID[bbm::xsr::kMaxPartitions];
  std::uint32_t m_dwDevicePartitionAttribute[bbm::xsr::kMaxPartitions];
  std::uint32_t m_dwDevicePartitionStart[bbm::xsr::kMaxPartitions];
  std::uint32_t m_dwDevicePartitionLength[bbm::xsr::kMaxPartitions];
  std::uint8_t m_partition_num;

 protected:
  // A required setting, raising with the scheme's file.
  void Read(const char* key, std::uint32_t* value);
  // "RBA area: Number of blocks": 553 over range below `control_blocks` or
  // above the device; the lists then have room for the RBA less its
  // control blocks, sized by the base's Initialize, which runs here.
  void ReadRbaSizeAndInitializeBase(std::uint32_t control_blocks);
  // The images of the policy's set, the composed pages, the 0xFF page and
  // the partition records, each filled with 0xFF.
  void AllocateBuffers() {
    AllocateImages();
    AllocatePages(m_policy.partitions);
  }
  // Settings of the scheme's own, read after the common ones (and after
  // the buffers are allocated), before the layout is checked.
  virtual void InitializeScheme() {}

  virtual Role ControlRole(std::uint32_t k) const;
  // The page of a control block on 512-word pages: the images as they are,
  // or, composed, sector 0 of the image twice with the image's spare.
  void SmallPage(Role role, std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                 ImagePageInfo& info);
  // The page of a control block of socket d on a 2048-byte main area
  // (m_ff_page for 0xFF).
  virtual std::uint8_t* LargePage(Role role, std::uint32_t block, std::uint32_t page, int d, ImagePageInfo& info);

  // Pieces of the composed pages, built in m_out_page[d]:
  // sectors 0 and 1 and chunks 0 and 1 from one image, over `base` (null: 0xFF);
  std::uint8_t* HeaderPage(int d, std::uint32_t index, const std::uint8_t* base);
  // a map image's sector twice, its header at sectors 2 and 3, its chunk four times;
  std::uint8_t* MapPage(int d, std::uint32_t index);
  // sectors and chunks 0 and 1 from one image, 2 and 3 from another.
  std::uint8_t* PairPage(int d, std::uint32_t first, std::uint32_t second);
  // The image's page of a logical block as the host's buffer holds it.
  std::uint8_t* ImageData(std::uint32_t block, std::uint32_t page, ImagePageInfo& info);

  bool LargeGeometry() const {
    return (m_page_size == 2048 && m_dev_word_size == 1) || (m_page_size == 1024 && m_dev_word_size == 2);
  }
  // Selects logical blocks first to first + count - 1 for data and for
  // erasing, then applies the selection.
  void SelectForProgramAndErase(std::uint32_t first, std::uint32_t count);

  Policy m_policy;
};

// Setting names of the family.
namespace bbm::xsr {
inline constexpr const char* kKeyUnlocked = "Unlocked area: Start block";
inline constexpr const char* kKeyRbaBlocks = "RBA area: Number of blocks";
inline constexpr const char* kKeyRbaStart = "RBA area: Start block";
inline constexpr const char* kKeyUbaStart = "UBA area: Start block";
}  // namespace bbm::xsr
