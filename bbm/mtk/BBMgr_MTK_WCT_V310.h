// MediaTek WCT V310: IM images. The image's first block carries a 48-byte IM
// header that locates the boot-image table, the code and file-system image
// table and the control information (a list of physical blocks that later
// boot images and the code images take in order). The scheme finds bad
// blocks itself from the indicator word at byte 512 of each block's page 0
// (0xFFFF good, GOOD_BI[1] re-marked, anything else bad), keeps each
// socket's highest good block as the dummy block (logical block 0) with the
// re-mark page in it, places the boot, code and file-system blocks per
// socket, rebuilds the pages that carry positions with the controller's BCH
// parity, and hands every page out in the controller's sector format: four
// 528-byte sectors, each 512 main bytes then 16 spare bytes.
//
// The IM structures are outside input: every count, offset and block they
// give is checked in Initialize before anything is selected or sized from
// it, and every search stops at the end of its table.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/mtk/MtkFsRegion.h"

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
 public:
  // One entry of the boot table or of the code and file-system table.
  struct tImage {
    std::uint32_t first;     // first logical block
    std::uint32_t count;     // blocks
    std::uint32_t flags;     // kImage... bits
    std::uint32_t reserved;  // blocks of room, 0: none
  };
  struct MtkImHeader {
    std::uint16_t page_size;   // main bytes
    std::uint16_t block_kib;   // block main bytes / 1024
    std::uint8_t io_width;     // bits
    std::uint32_t feature;     // 24 bits
    std::uint16_t fdm_version;
    std::uint16_t ecc_version;
    std::uint32_t ext_version;
    std::uint32_t boot_table;  // raw image offsets
    std::uint32_t image_table;
    std::uint32_t ctrl_info;
    std::uint16_t boot_count;
    std::uint16_t image_count;
  };
  // One boot or code image's pages: where it starts, the end of its room
  // and the last page it used.
  struct Record {
    std::uint32_t start;
    std::uint32_t end_room;
    std::uint32_t last_used;
  };
  // One file-system region, counted over all file-system images in order.
  struct Region {
    bbm::mtk::MtkFsRegionHeader header;
    std::uint32_t start;        // first logical block
    std::uint32_t table_start;  // logical block of the first mapping-table block
    std::uint32_t table_blocks;
    std::uint32_t table_pages;
    std::uint32_t* table;  // PhysicalBlkNum entries
  };

  static constexpr std::uint32_t kImageMapTable = 0x01;
  static constexpr std::uint32_t kImageFileSystem = 0x04;
  static constexpr std::uint32_t kImageU = 0x10;
  static constexpr std::uint32_t kImageTableAtPage1 = 0x20;
  static constexpr std::uint32_t kImageRotated = 0x40;
  static constexpr std::uint32_t kImageB = 0x80;

  static constexpr std::uint32_t BI_OFFSET[2] = {512, 512};
  static constexpr std::uint16_t GOOD_BI[2] = {0xFFFF, 0x1234};
  static constexpr const char REMARK_PATTERN[] = "REMARKED BLOCK";
  static constexpr std::uint32_t kSector = 528;
  static constexpr std::uint32_t kRemarkMax = 512;

  BBMgr_MTK_WCT_V310(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // ---- Operations, in slot order ----
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_MarkQueryPage(int i, int block, int& page, std::uint16_t* expected, std::uint16_t* mask) override;
  std::uint16_t BB_MarkAnalyzePageResult(int i, int block, std::uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override {
    (void)block;
    return 2;
  }
  bool BB_GetBadBlockInfo(std::uint8_t* info) override;
  ~BBMgr_MTK_WCT_V310() override;

  // The controller's BCH parity of one 528-byte sector, in place.
  static void make_ecc_512_4bit_v31(std::uint8_t* sector);

  // ---- Data model ----
  std::uint8_t* m_bi_result[2];
  char* m_remark_pattern;
  std::uint32_t m_remark_len;
  std::uint16_t m_good_bi[2];
  std::uint8_t* m_blank_page;
  std::uint8_t* m_remark_page;
  MtkImHeader m_im_header;
  tImage* m_boot_images;
  std::uint32_t m_bootImageCnt;
  tImage* m_images;
  std::uint32_t m_imageCnt;
  const tImage* m_first_fs_image;
  std::uint32_t m_codeImageCnt;
  std::uint32_t m_fsImageCnt;
  std::int32_t m_u_image_index;
  struct {
    std::uint32_t size;
    std::uint32_t* phyBlkIdx;
  } m_ctrlInfo;
  Region* m_regions;
  std::uint32_t m_regionCnt;

  std::uint32_t* m_dwBlockMap[kSockets];
  std::uint32_t* m_dwMapTableIndex[kSockets];
  std::uint8_t* m_bad_flag[kSockets];
  std::uint8_t* m_page_buf[kSockets];
  Record* m_boot_records[kSockets];
  Record* m_code_records[kSockets];
  std::uint32_t m_boot1_start_page[kSockets];
  std::uint32_t m_boot_end_page[kSockets];
  std::uint32_t m_boot_last_index[kSockets];
  std::uint32_t m_code_start_index[kSockets];
  std::uint32_t m_code0_end_index[kSockets];
  std::uint8_t** m_fs_table_buf[kSockets];  // per region
  std::uint32_t* m_fs_table_bytes[kSockets];

 private:
  enum class Step { kGoOn, kFailed, kStop };

  // n bytes from raw image offset `at` into `into`: with `main_only` only
  // the main areas' bytes, skipping every spare area; on a 16-bit bus with
  // `swap` the bytes of each word exchanged into byte order.
  void GetImageData(std::uint64_t at, std::uint8_t* into, std::uint32_t n, bool main_only, bool swap);
  void* Alloc(std::uint64_t bytes, int fill);
  [[noreturn]] void ImFileError(const char* what, std::uint64_t value, std::uint16_t line);
  [[noreturn]] void Fail553(const char* text, std::uint16_t line);
  void ReadHeader();
  void ReadTables();
  void CheckImages();
  void InitCodeData();
  void InitFSData();
  void ReadRemarkSettings();
  void DisableBlocks(std::uint32_t from, std::uint32_t to);
  void EnableBlocks(std::uint32_t from, std::uint32_t to);
  bool Good(int d, std::uint32_t block) const { return block < m_dev_blocks && m_bad_flag[d][block] == 0; }
  const tImage& CodeImage(std::uint32_t c) const { return m_images[c]; }
  bool LastCodeIsB() const;

  Step Report(int d);
  Step MakeLastGoodBlockTable(int d);
  bool BadBlockOverNum(const tImage& image, int d);
  Step MakeBootRemapTable(int d);
  Step MakeCodeRemapTable(int d);
  Step MakeFSRemapTable(int d);
  Step CheckPlacements(int d);
  void PutTableWord(std::uint8_t* raw, std::uint64_t table_byte, std::uint16_t value) const;

  // Page data.
  void PutField(std::uint8_t* page, std::uint32_t at, std::uint32_t value) const;
  std::uint32_t GetField(const std::uint8_t* page, std::uint32_t at) const;
  void MakeBRLYTPage(std::uint8_t* page, int d) const;
  void MakeCBRPage(std::uint8_t* page, int d) const;
  void MakeListPage(std::uint8_t* page, int d) const;
  void MakeSpacePage(std::uint8_t* page, int d) const;
  bool MakeMappingTablePage(std::uint8_t* page, int d, std::uint32_t c, std::uint32_t page_no) const;
  const std::uint8_t* FsTablePage(int d, std::uint32_t block, std::uint32_t page);
  void ConvertFormat(const std::uint8_t* from, std::uint8_t* to) const;
  void SwapPairs(std::uint8_t* bytes) const;
  void BuildRemarkPage(std::uint32_t page);
  void FreeAll();

  bbm::SocketFailReport m_fail;
  bool m_failed[kSockets];
};
