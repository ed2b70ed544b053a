/*
 * Places a MediaTek image on several sockets at once and rewrites the pages that tell where its
 * blocks went. Initialize reads and checks the image's header, tables, block list and file-system
 * regions, and has to finish before any mapping. BadBlocksReadNotify then runs the placement
 * stages socket by socket in a fixed order, filling the block map, the table indexes and the page
 * records. PageDataGet uses these to build each socket's control pages with fresh ECC, and gives
 * out other pages in the device's sector format. Logical block 0 belongs to no image: it carries
 * the remark page.
 */
#include "bbm/mtk/BBMgr_MTK_WCT_V310.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/mtk/MtkImageReader.h"
#include "ecc/Bch13.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xE8, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310", &BBMgr_MTK_WCT_V310::Construct);

namespace {

constexpr const char* kFile = "..\\BBMgr_MTK_WCT_V310";
constexpr const char* kRemarkKey = "MTK: Rmark pattern";
constexpr const char* kRemarkBiKey = "MTK: Rmark pattern BI";
constexpr const char* kNoMemory = "No Enough memory allocated\n";
constexpr const char* kImFileError = "IM File Error.\n";
constexpr const char* kNotEnoughBlocks = "Not enough blocks on SKT %d \n";
constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr std::uint32_t kHeaderBytes = 48;
constexpr std::uint32_t kImageEntryBytes = 16;
// The control-page fields the image counts place: the layout page's two
// words per boot image from 1, the list page's two words per code image
// from 1.
constexpr std::uint64_t kBootFieldsEnd(std::uint64_t boot_images) { return 0x24 + 20 * (boot_images - 2); }
// The end of the last field MakeListPage could write. For 3 code images the last slot is at 0x28 +
// 32 = 0x48 and four bytes long, so the result is 0x4C. ReadTables holds it against the main area,
// which lets the page builder write without a check.
constexpr std::uint64_t kListFieldsEnd(std::uint64_t code_images) { return 0x2C + 16 * (code_images - 1); }

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

BadBlockMgr* BBMgr_MTK_WCT_V310::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK_WCT_V310>(params); }

BBMgr_MTK_WCT_V310::BBMgr_MTK_WCT_V310(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_bi_result{},
      m_remark_pattern(nullptr),
      m_remark_len(0),
      m_good_bi{GOOD_BI[0], GOOD_BI[1]},
      m_blank_page(nullptr),
      m_remark_page(nullptr),
      m_im_header{},
      m_boot_images(nullptr),
      m_bootImageCnt(0),
      m_images(nullptr),
      m_imageCnt(0),
      m_first_fs_image(nullptr),
      m_codeImageCnt(0),
      m_fsImageCnt(0),
      m_u_image_index(-1),
      m_ctrlInfo{0, nullptr},
      m_regions(nullptr),
      m_regionCnt(0),
      m_dwBlockMap{},
      m_dwMapTableIndex{},
      m_bad_flag{},
      m_page_buf{},
      m_boot_records{},
      m_code_records{},
      m_boot1_start_page{},
      m_boot_end_page{},
      m_boot_last_index{},
      m_code_start_index{},
      m_code0_end_index{},
      m_fs_table_buf{},
      m_fs_table_bytes{},
      m_fail(),
      m_failed{} {}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() {
  FreeAll();
  dbgprintf("BBMgr_MTK_WCT_V310: dtor\n");
}

// Runs from the destructor and at each Initialize, so every pointer is set to null after its
// release and a second run does nothing. Inner tables go before the arrays that hold them, and
// m_regionCnt is cleared only after both region loops have used it.
void BBMgr_MTK_WCT_V310::FreeAll() {
  auto free = [this](auto*& p) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (int d = 0; d < kSockets; ++d) {
    if (m_fs_table_buf[d]) {
      for (std::uint32_t r = 0; r < m_regionCnt; ++r) free(m_fs_table_buf[d][r]);
    }
    free(m_fs_table_buf[d]);
    free(m_fs_table_bytes[d]);
    free(m_dwBlockMap[d]);
    free(m_dwMapTableIndex[d]);
    free(m_bad_flag[d]);
    free(m_page_buf[d]);
    free(m_boot_records[d]);
    free(m_code_records[d]);
  }
  if (m_regions) {
    for (std::uint32_t r = 0; r < m_regionCnt; ++r) free(m_regions[r].table);
  }
  free(m_regions);
  m_regionCnt = 0;
  free(m_ctrlInfo.phyBlkIdx);
  free(m_boot_images);
  free(m_images);
  free(m_bi_result[0]);
  free(m_bi_result[1]);
  free(m_blank_page);
  free(m_remark_page);
  free(m_remark_pattern);
}

// ---------------------------------------------------------------------------
// Helpers

void* BBMgr_MTK_WCT_V310::Alloc(std::uint64_t bytes, int fill) {
  // Sizes arrive as 64-bit products and are checked before they are narrowed, so a large count
  // raises instead of wrapping to a small allocation. Callers need no null check, since a failed
  // allocation raises too.
  if (bytes > 0xFFFFFFFFull) Fail553(kNoMemory, __LINE__);
  void* p = m_flashapi_p->MemAlloc(static_cast<std::uint32_t>(bytes));
  if (!p) Fail553(kNoMemory, __LINE__);
  std::memset(p, fill, static_cast<std::size_t>(bytes));
  return p;
}

void BBMgr_MTK_WCT_V310::Fail553(const char* text, std::uint16_t line) {
  bbm::mpf::RaiseRuntime(m_flashapi_p, text, line, kFile);
}

void BBMgr_MTK_WCT_V310::ImFileError(const char* what, std::uint64_t value, std::uint16_t line) {
  char text[120];
  std::snprintf(text, sizeof text, "IM File Error: %s %" PRIu64, what, value);
  LM_Phapi::Post2EvtLog(text);
  Fail553(kImFileError, line);
}

void BBMgr_MTK_WCT_V310::GetImageData(std::uint64_t at, std::uint8_t* into, std::uint32_t n, bool main_only,
                                      bool swap) {
  // The offset counts raw image bytes, spare areas included, and has to lie inside the device.
  // With main_only, n counts main bytes only.
  const std::uint64_t block_bytes = std::uint64_t{m_blk_pages} * m_page_sz_bytes;
  if (at >= std::uint64_t{m_dev_blocks} * block_bytes || !into || n == 0) {
    Fail553("Invalid parameter for GetImageData.\n", __LINE__);
  }
  const bbm::mtk::ImageReader image(m_flashapi_p, false);
  if (!main_only) {
    if (!image.Read(at, into, n)) Fail553("Size unmatch.\n", __LINE__);
  } else {
    std::uint32_t got = 0;
    std::uint64_t pos = at;
    while (got < n) {
      // Spare bytes are stepped over. With 2048 main bytes in a 2112-byte page, 100 bytes from
      // offset 2000 are 48 bytes up to 2048, a jump of 64 to offset 2112, and the other 52 from
      // there.
      const std::uint64_t column = pos % m_page_sz_bytes;
      if (column >= m_mainarea_sz_bytes) {
        pos += m_page_sz_bytes - column;
        continue;
      }
      const std::uint32_t take =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(m_mainarea_sz_bytes - column, n - got));
      if (!image.Read(pos, into + got, take)) Fail553("Size unmatch.\n", __LINE__);
      got += take;
      pos += take;
    }
  }
  if (swap && m_dev_word_size == 2) bbm::mtk::SwapWordBytes(into, n);
}

void BBMgr_MTK_WCT_V310::DisableBlocks(std::uint32_t from, std::uint32_t to) {
  // The range is half open: block `to` keeps its state, so an image is passed as first and first +
  // count.
  for (std::uint32_t b = from; b < to; ++b) m_flashapi_p->SectorSelectSet(1, b, 0);
}

void BBMgr_MTK_WCT_V310::EnableBlocks(std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t b = from; b < to; ++b) m_flashapi_p->SectorSelectSet(1, b, 1);
}

bool BBMgr_MTK_WCT_V310::LastCodeIsB() const {
  return m_codeImageCnt > 0 && (CodeImage(m_codeImageCnt - 1).flags & kImageB) != 0;
}

void BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(std::uint8_t* sector) {
  ecc::BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(std::span<std::uint8_t, kSector>(sector, kSector));
}

// ---------------------------------------------------------------------------
// Set-up

void BBMgr_MTK_WCT_V310::Initialize() {
  BadBlockMgr::Initialize();
  // The release has to come before the tables are read again, as it needs the old region count to
  // find the old region tables.
  FreeAll();
  m_u_image_index = -1;
  m_first_fs_image = nullptr;
  for (auto& r : m_bi_result) r = static_cast<std::uint8_t*>(Alloc(m_dev_blocks, 0));
  // All programmable blocks start deselected, and only those belonging to an image or to a
  // region's table and data are selected again. InitFSData already selects its blocks, so this has
  // to come first.
  DisableBlocks(0, NumBlocksProgGet());
  ReadHeader();
  ReadTables();
  CheckImages();
  InitCodeData();
  InitFSData();
  for (int d = 0; d < kSockets; ++d) {
    m_dwBlockMap[d] = static_cast<std::uint32_t*>(Alloc(4ull * m_dev_blocks, 0xFF));
    m_dwMapTableIndex[d] = static_cast<std::uint32_t*>(Alloc(4ull * m_dev_blocks, 0xFF));
    m_bad_flag[d] = static_cast<std::uint8_t*>(Alloc(m_dev_blocks, 0));
    m_page_buf[d] = static_cast<std::uint8_t*>(Alloc(m_page_sz_bytes, 0xFF));
    // At least one record is allocated, zero-filled, because MakeBootRemapTable reads record 0 for
    // the boot end even when there is no boot image. The result is then page 0.
    m_boot_records[d] = static_cast<Record*>(Alloc(sizeof(Record) * std::max<std::uint64_t>(1, m_bootImageCnt), 0));
    m_code_records[d] = static_cast<Record*>(Alloc(sizeof(Record) * std::max<std::uint64_t>(1, m_codeImageCnt), 0));
    m_fs_table_bytes[d] = static_cast<std::uint32_t*>(Alloc(4ull * m_dev_blocks, 0));
    // These buffers are sized by the regions' page counts, which is why they are allocated after
    // InitFSData. Each socket has its own set, since its moved blocks give it different table
    // contents.
    if (m_regionCnt != 0) {
      m_fs_table_buf[d] = static_cast<std::uint8_t**>(Alloc(sizeof(std::uint8_t*) * std::uint64_t{m_regionCnt}, 0));
      for (std::uint32_t r = 0; r < m_regionCnt; ++r) {
        m_fs_table_buf[d][r] =
            static_cast<std::uint8_t*>(Alloc(std::uint64_t{m_regions[r].table_pages} * m_page_sz_bytes, 0xFF));
      }
    }
  }
  for (std::uint32_t i = 0; i < m_bootImageCnt; ++i) {
    EnableBlocks(m_boot_images[i].first, m_boot_images[i].first + m_boot_images[i].count);
  }
  for (std::uint32_t c = 0; c < m_codeImageCnt; ++c) EnableBlocks(CodeImage(c).first, CodeImage(c).first + CodeImage(c).count);
  // Block 0 is kept for the remark page. If it is selected by now, an image or region claims it
  // and PageDataGet would replace that data, so the job ends here. Only after this test is the
  // block selected.
  if (m_flashapi_p->SectorSelectGet(1, 0) != 0) Fail553("DummyBlk shouldn't be programmed!", __LINE__);
  EnableBlocks(0, 1);
  m_flashapi_p->SectorSelectUpdate();
  m_blank_page = static_cast<std::uint8_t*>(Alloc(m_page_sz_bytes, 0xFF));
  m_remark_page = static_cast<std::uint8_t*>(Alloc(m_page_sz_bytes, 0xFF));
  ReadRemarkSettings();
  dbgprintf("BBMgr_MTK_WCT_V310::Initialize: %u boot, %u code, %u file-system images, %u regions\n",
            m_bootImageCnt, m_codeImageCnt, m_fsImageCnt, m_regionCnt);
}

void BBMgr_MTK_WCT_V310::ReadHeader() {
  std::uint8_t h[kHeaderBytes];
  GetImageData(0, h, sizeof h, true, true);
  MtkImHeader& m = m_im_header;
  m.page_size = bo::LoadLE16(h + 0);
  m.block_kib = bo::LoadLE16(h + 2);
  m.io_width = h[8];
  m.feature = h[9] | std::uint32_t{h[10]} << 8 | std::uint32_t{h[11]} << 16;
  m.fdm_version = bo::LoadLE16(h + 12);
  m.ecc_version = bo::LoadLE16(h + 14);
  m.ext_version = bo::LoadLE32(h + 16);
  m.boot_table = bo::LoadLE32(h + 32);
  m.image_table = bo::LoadLE32(h + 36);
  m.ctrl_info = bo::LoadLE32(h + 40);
  m.boot_count = bo::LoadLE16(h + 44);
  m.image_count = bo::LoadLE16(h + 46);
  if (m.feature != 0 || m.fdm_version != 0x500 || m.ecc_version != 3 || m.ext_version != 1) {
    Fail553("IM File is not supported", __LINE__);
  }
  const std::uint64_t block_main = std::uint64_t{m_blk_pages} * m_mainarea_sz_bytes;
  // The header gives the block size in KiB of main bytes: 64 pages of 2048 bytes are 131072 bytes,
  // so the field has to read 128.
  if (m.block_kib != (block_main >> 10) || m.page_size != m_mainarea_sz_bytes || m.io_width != m_dev_bus_width) {
    Fail553("IM File is unmatch with device", __LINE__);
  }
  // The sector format needs whole sectors of main bytes with their 16
  // spare bytes, and the indicator inside page 0.
  const std::uint32_t sectors = m_mainarea_sz_bytes / 512;
  // ConvertFormat relies on this: a page of 2048 main bytes has 4 sectors and needs at least 64
  // spare bytes. The last condition keeps the two indicator bytes within the main area.
  if (m_mainarea_sz_bytes % 512 != 0 || sectors == 0 || m_spare_sz_bytes < 16 * sectors ||
      m_mainarea_sz_bytes < BI_OFFSET[0] + 2) {
    Fail553("IM File is unmatch with device", __LINE__);
  }
}

void BBMgr_MTK_WCT_V310::ReadTables() {
  const MtkImHeader& h = m_im_header;
  m_bootImageCnt = h.boot_count;
  m_imageCnt = h.image_count;
  // The formula subtracts 2 from the count, so it is used only from two images up. With fewer, the
  // layout page gets no per-image fields.
  if (m_bootImageCnt >= 2 && kBootFieldsEnd(m_bootImageCnt) > m_mainarea_sz_bytes) {
    ImFileError("IM header boot images", m_bootImageCnt, __LINE__);
  }
  // The table is kept before it is read: a read that raises leaves it to
  // the destructor.
  auto read_table = [this](tImage*& t, std::uint32_t at, std::uint32_t n) {
    t = static_cast<tImage*>(Alloc(sizeof(tImage) * std::max<std::uint64_t>(1, n), 0));
    if (n == 0) return;
    std::vector<std::uint8_t> raw(std::size_t{n} * kImageEntryBytes);
    GetImageData(at, raw.data(), static_cast<std::uint32_t>(raw.size()), true, true);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint8_t* e = raw.data() + std::size_t{i} * kImageEntryBytes;
      t[i] = {bo::LoadLE32(e), bo::LoadLE32(e + 4), bo::LoadLE32(e + 8), bo::LoadLE32(e + 12)};
    }
  };
  read_table(m_boot_images, h.boot_table, m_bootImageCnt);
  read_table(m_images, h.image_table, m_imageCnt);
  m_codeImageCnt = m_imageCnt;
  // The first file-system image divides the table: everything from there on counts as file system,
  // whatever its own flags say. With the flag first set on entry 2 of 5, there are 2 code images
  // and 3 file-system images.
  for (std::uint32_t i = 0; i < m_imageCnt; ++i) {
    if (m_images[i].flags & kImageFileSystem) {
      m_codeImageCnt = i;
      m_first_fs_image = &m_images[i];
      break;
    }
  }
  m_fsImageCnt = m_imageCnt - m_codeImageCnt;
  if (m_codeImageCnt >= 2 && kListFieldsEnd(m_codeImageCnt) > m_mainarea_sz_bytes) {
    ImFileError("IM header code images", m_codeImageCnt, __LINE__);
  }
  std::uint8_t word[4];
  GetImageData(h.ctrl_info, word, 4, true, true);
  m_ctrlInfo.size = bo::LoadLE32(word);
  // The count is read alone and bounded before it sizes the list, so a damaged word cannot cause a
  // huge read.
  if (m_ctrlInfo.size > m_dev_blocks) ImFileError("ctrlInfo size", m_ctrlInfo.size, __LINE__);
  m_ctrlInfo.phyBlkIdx = static_cast<std::uint32_t*>(Alloc(4ull * std::max<std::uint32_t>(1, m_ctrlInfo.size), 0));
  if (m_ctrlInfo.size != 0) {
    // The count word is the first of the information's words.
    std::vector<std::uint8_t> raw(4 * (std::size_t{m_ctrlInfo.size} + 1));
    GetImageData(h.ctrl_info, raw.data(), static_cast<std::uint32_t>(raw.size()), true, true);
    for (std::uint32_t i = 0; i < m_ctrlInfo.size; ++i) {
      m_ctrlInfo.phyBlkIdx[i] = bo::LoadLE32(raw.data() + 4 * (std::size_t{i} + 1));
      // With each entry known to be inside the device, the placement stages can use list entries
      // as block numbers without checking them again.
      if (m_ctrlInfo.phyBlkIdx[i] >= m_dev_blocks) ImFileError("ctrlInfo phyBlkIdx", m_ctrlInfo.phyBlkIdx[i], __LINE__);
    }
  }
}

void BBMgr_MTK_WCT_V310::CheckImages() {
  // Every image inside the blocks a job programs, and no two sharing one.
  const std::uint64_t limit = NumBlocksProgGet();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  auto check = [&](const tImage& t, const char* what) {
    // The sum is taken in 64 bits, so a large first block and count cannot wrap round to a small
    // end that would pass.
    const std::uint64_t end = std::uint64_t{t.first} + t.count;
    if (end > limit) ImFileError(what, end, __LINE__);
    // An empty image occupies no block, so it is left out of the overlap test, though its position
    // is still checked.
    if (t.count != 0) spans.emplace_back(t.first, end);
  };
  for (std::uint32_t i = 0; i < m_bootImageCnt; ++i) check(m_boot_images[i], "boot image end");
  for (std::uint32_t i = 0; i < m_imageCnt; ++i) check(m_images[i], "tImage end");
  std::sort(spans.begin(), spans.end());
  // Once the spans are sorted, comparing neighbours finds any overlap. Spans 1 to 5 and 5 to 8
  // pass because the end is exclusive; 1 to 5 and 4 to 8 raise with block 4.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) ImFileError("tImage overlap at block", spans[i].first, __LINE__);
  }
}

void BBMgr_MTK_WCT_V310::InitCodeData() {
  m_u_image_index = -1;
  for (std::uint32_t c = 0; c < m_codeImageCnt; ++c) {
    const bool last = c + 1 == m_codeImageCnt;
    if (!last && (CodeImage(c).flags & kImageB)) Fail553("B-Image is not the last code image", __LINE__);
    if (!(CodeImage(c).flags & kImageU)) continue;
    // A U-Image is accepted only in front of a closing B-Image. MakeListPage leaves its slot
    // alone, and MakeSpacePage uses the index kept here to write its separate record.
    if (!LastCodeIsB() || last) Fail553("U-Image is not the last code image", __LINE__);
    m_u_image_index = static_cast<std::int32_t>(c);
  }
}

void BBMgr_MTK_WCT_V310::InitFSData() {
  const std::uint64_t block_bytes = std::uint64_t{m_blk_pages} * m_page_sz_bytes;
  const std::uint64_t block_main = std::uint64_t{m_blk_pages} * m_mainarea_sz_bytes;
  // Two passes: the first checks every header and table and counts the
  // regions, the second keeps them with their tables and selects their
  // blocks.
  for (int pass = 0; pass < 2; ++pass) {
    std::uint32_t n = 0;
    for (std::uint32_t f = 0; f < m_fsImageCnt; ++f) {
      const tImage& image = m_images[m_codeImageCnt + f];
      for (std::uint64_t o = 0; o < image.count;) {
        const std::uint64_t start = std::uint64_t{image.first} + o;
        std::uint8_t bytes[bbm::mtk::MtkFsRegionHeader::kBytes];
        GetImageData(start * block_bytes, bytes, sizeof bytes, true, true);
        const auto h = bbm::mtk::MtkFsRegionHeader::Parse(bytes);
        // The count sizes the used part of the fixed array `cur` in MakeFSRemapTable and is a
        // divisor there, so zero and anything above kMaxFsGroups are refused.
        if (h.GroupNum < 1 || h.GroupNum > bbm::mtk::kMaxFsGroups) ImFileError("region GroupNum", h.GroupNum, __LINE__);
        // Together with the next two checks this orders the region table: data entries first, the
        // reserve from RvdBlkStartAddr on, and the end at PhysicalBlkNum. MakeFSRemapTable indexes
        // the table on the strength of that order.
        if (h.DataBlknum > h.RvdBlkStartAddr) ImFileError("region DataBlknum", h.DataBlknum, __LINE__);
        if (h.RvdBlkStartAddr > h.PhysicalBlkNum) ImFileError("region RvdBlkStartAddr", h.RvdBlkStartAddr, __LINE__);
        if (h.PhysicalBlkNum > m_dev_blocks) ImFileError("region PhysicalBlkNum", h.PhysicalBlkNum, __LINE__);
        // The mapping table needs two bytes for each data block and its trailer at the end, so
        // words written for moved blocks cannot run into the trailer.
        if (bbm::mtk::kFsTrailerBytes + 2ull * h.DataBlknum > h.mapping_table_size) {
          ImFileError("region mapping_table_size", h.mapping_table_size, __LINE__);
        }
        const std::uint64_t table_blocks = CeilDiv(h.mapping_table_size, block_main);
        // A region is its lead blocks, the blocks of its mapping table and its data blocks, in
        // that order. The next region's header is expected right behind, so this sum also moves
        // the loop on.
        const std::uint64_t blocks = std::uint64_t{h.LeadBlkNum} + table_blocks + h.DataBlknum;
        if (o + blocks > image.count) ImFileError("region end", start + blocks, __LINE__);
        if (pass == 0) {
          // Every entry checked before any block is selected.
          std::vector<std::uint8_t> raw(4 * std::size_t{h.PhysicalBlkNum});
          if (!raw.empty()) {
            GetImageData(start * block_bytes + kHeaderBytes, raw.data(), static_cast<std::uint32_t>(raw.size()), true,
                         true);
          }
          for (std::uint32_t i = 0; i < h.PhysicalBlkNum; ++i) {
            const std::uint32_t e = bo::LoadLE32(raw.data() + 4 * std::size_t{i});
            // An entry packs a block number and a group. Both are checked here because the mapping
            // later uses them as indexes into the bad-block flags and the group cursors.
            if (bbm::mtk::EntryBlock(e) >= m_dev_blocks) ImFileError("region table block", bbm::mtk::EntryBlock(e), __LINE__);
            if (bbm::mtk::EntryGroup(e) >= h.GroupNum) ImFileError("region table group", bbm::mtk::EntryGroup(e), __LINE__);
          }
        } else {
          Region& r = m_regions[n];
          r.header = h;
          r.start = static_cast<std::uint32_t>(start);
          r.table_start = static_cast<std::uint32_t>(start + h.LeadBlkNum);
          r.table_blocks = static_cast<std::uint32_t>(table_blocks);
          r.table_pages = static_cast<std::uint32_t>(CeilDiv(h.mapping_table_size, m_mainarea_sz_bytes));
          r.table = static_cast<std::uint32_t*>(Alloc(4ull * std::max<std::uint32_t>(1, h.PhysicalBlkNum), 0));
          if (h.PhysicalBlkNum != 0) {
            GetImageData(start * block_bytes + kHeaderBytes, reinterpret_cast<std::uint8_t*>(r.table),
                         4 * h.PhysicalBlkNum, true, true);
          }
          for (std::uint32_t i = 0; i < h.PhysicalBlkNum; ++i) {
            // The table was read as raw bytes into its final place. Each word is loaded in full
            // before it is overwritten, so converting in place works on any host byte order.
            r.table[i] = bo::LoadLE32(reinterpret_cast<const std::uint8_t*>(r.table + i));
          }
          // The lead blocks stay deselected; programming starts with the mapping table.
          EnableBlocks(r.table_start, static_cast<std::uint32_t>(start + blocks));
        }
        ++n;
        o += blocks;
      }
    }
    if (pass == 0) {
      // Without regions there is nothing to keep, and m_regions stays null with a count of 0.
      if (n == 0) return;
      m_regions = static_cast<Region*>(Alloc(sizeof(Region) * std::uint64_t{n}, 0));
      // The count is set only once the zero-filled array exists. If the second pass raises
      // halfway, FreeAll finds null for the tables not yet allocated and skips them.
      m_regionCnt = n;
    }
  }
}

void BBMgr_MTK_WCT_V310::ReadRemarkSettings() {
  char* text = nullptr;
  const char* from = REMARK_PATTERN;
  // A setting replaces the built-in pattern only when the lookup succeeds and returns a string.
  if (m_flashapi_p->SFStringGet(kRemarkKey, &text) != 0 && text != nullptr) from = text;
  const std::size_t len = std::strlen(from);
  if (len > kRemarkMax) bbm::mpf::RaiseOverRange(m_flashapi_p, kRemarkKey, __LINE__, kFile);
  m_remark_len = static_cast<std::uint32_t>(len);
  m_remark_pattern = static_cast<char*>(Alloc(len + 1, 0));
  std::memcpy(m_remark_pattern, from, len);
  m_good_bi[0] = GOOD_BI[0];
  m_good_bi[1] = GOOD_BI[1];
  std::uint32_t bi = 0;
  // The setting changes the second indicator alone and keeps its low 16 bits. Both the query and
  // the remark page read m_good_bi, so what is programmed is also what a later scan looks for.
  if (m_flashapi_p->SFValueGet(kRemarkBiKey, &bi) != 0) m_good_bi[1] = static_cast<std::uint16_t>(bi);
}

// ---------------------------------------------------------------------------
// Translation

void BBMgr_MTK_WCT_V310::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t m = m_dwBlockMap[d] && logical < m_dev_blocks ? m_dwBlockMap[d][logical] : kUnmapped;
    // A block without a placement is given as the last device block, so the caller gets a number
    // inside the device and not the unmapped mark.
    out[d] = m == kUnmapped ? m_dev_blocks - 1 : m;
  }
}

// The image may use only what is left after the largest allowed number of bad blocks: 1024 blocks
// with 20 allowed bad leave 1004.
std::uint32_t BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// ---------------------------------------------------------------------------
// Bad-block detection

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int i, int block, int& page, std::uint16_t* expected,
                                         std::uint16_t* mask) {
  (void)block;
  // Even queries test the first indicator and odd ones the second. Queries 0 and 1 therefore read
  // page 0, and 2 and 3 would read page 1.
  const int q = i % 2;
  page = i / 2;
  const std::uint32_t w = BI_OFFSET[q] / m_dev_word_size;
  const std::uint16_t good = m_good_bi[q];
  if (m_dev_word_size == 1) {
    // An 8-bit bus delivers the indicator as two words, low byte first: 0x1234 is expected as
    // 0x34, then 0x12. The mask takes the unused upper byte out of the comparison.
    expected[w] = static_cast<std::uint16_t>(good & 0xFF);
    expected[w + 1] = static_cast<std::uint16_t>(good >> 8);
    mask[w] = mask[w + 1] = 0xFF00;
  } else if (m_dev_word_size == 2) {
    expected[w] = good;
    mask[w] = 0;
  } else {
    Fail553("Unsupported data width", __LINE__);
  }
  return 1;
}

std::uint16_t BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int i, int block, std::uint16_t* result) {
  if (block < 0 || static_cast<std::uint32_t>(block) >= m_dev_blocks) Fail553("Parament Error", __LINE__);
  const int q = i % 2;
  const std::uint32_t w = BI_OFFSET[q] / m_dev_word_size;
  std::uint16_t v = 0;
  // A socket whose indicator differs in either byte differs.
  if (m_dev_word_size == 1) {
    v = static_cast<std::uint16_t>(result[w] | result[w + 1]);
  } else if (m_dev_word_size == 2) {
    v = result[w];
  } else {
    Fail553("Unsupported data width", __LINE__);
  }
  // The result has one bit per socket, set where the indicator differs. Both answers are kept for
  // each block, since BB_GetBadBlockInfo can judge a block only from the pair.
  if (m_bi_result[q]) m_bi_result[q][block] = static_cast<std::uint8_t>(v);
  return v;
}

bool BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(std::uint8_t* info) {
  if (!m_bi_result[0] || !m_bi_result[1]) return false;
  for (int d = 0; d < kSockets; ++d) {
    if (m_flashapi_p->DutStateGet(d) != 1) continue;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << d);
    bool found = false;
    // The walk goes down from the top because MakeLastGoodBlockTable puts the remark page on the
    // highest good block. If block 1023 matches neither indicator and 1022 the second one, 1023
    // stays bad and 1022 loses its bad bit for this socket.
    for (std::uint32_t b = m_dev_blocks; b-- > 0;) {
      if (!(m_bi_result[0][b] & bit)) return false;  // a good indicator: not this scheme's device
      if (m_bi_result[1][b] & bit) continue;          // a plain bad block
      m_bi_result[0][b] = static_cast<std::uint8_t>(m_bi_result[0][b] & ~bit);
      found = true;
      break;
    }
    if (!found) {
      char text[100];
      std::snprintf(text, sizeof text,
                    "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n", 4 - d);
      LM_Phapi::Post2EvtLog(text);
      return false;
    }
  }
  // The caller's array is written only after every active socket has shown its remark block.
  std::memcpy(info, m_bi_result[0], m_dev_blocks);
  return true;
}

// ---------------------------------------------------------------------------
// Mapping

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int d = 0; d < kSockets; ++d) {
    m_failed[d] = false;
    // PageDataGet takes any entry other than the unmapped mark as a placement, so the maps of the
    // previous devices must not survive into the new set.
    if (m_dwBlockMap[d]) std::memset(m_dwBlockMap[d], 0xFF, 4ull * m_dev_blocks);
    if (m_dwMapTableIndex[d]) std::memset(m_dwMapTableIndex[d], 0xFF, 4ull * m_dev_blocks);
    if (m_page_buf[d]) std::memset(m_page_buf[d], 0xFF, m_page_sz_bytes);
    if (m_bad_flag[d]) std::memset(m_bad_flag[d], 0, m_dev_blocks);
    // A new device set starts with the image's mapping-table pages.
    if (m_fs_table_bytes[d]) std::memset(m_fs_table_bytes[d], 0, 4ull * m_dev_blocks);
  }
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::Report(int d) {
  char text[64];
  std::snprintf(text, sizeof text, kNotEnoughBlocks, static_cast<int>(SocketNumChange(d + 1)));
  m_fail.Fail(m_flashapi_p, d, text);
  m_failed[d] = true;
  // kFailed ends the work on this socket only, while kStop makes BadBlocksReadNotify give up the
  // sockets still to come.
  return m_fail.StopAnswered() ? Step::kStop : Step::kFailed;
}

bool BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_fail.Clear();
  for (int d = 0; d < kSockets; ++d) {
    if (!m_bad_flag[d] || m_flashapi_p->DutStateGet(d) != 1) continue;
    std::memset(m_bad_flag[d], 0, m_dev_blocks);
    std::memset(m_dwBlockMap[d], 0xFF, 4ull * m_dev_blocks);
    std::memset(m_dwMapTableIndex[d], 0xFF, 4ull * m_dev_blocks);
    std::memset(m_fs_table_bytes[d], 0, 4ull * m_dev_blocks);
    for (std::uint32_t i = 0; i < m_bad_blk_listed[d]; ++i) {
      const std::uint32_t b = m_bad_blk_table[d][i].blk;
      // Listed blocks beyond the device are ignored, which keeps the write inside the flag array.
      if (b < m_dev_blocks) m_bad_flag[d][b] = 1;
    }
    // The order matters. The remark block is taken out first so that no image can get it, the code
    // stage starts at the page where the boot stage ended, and the check for double use needs the
    // complete map.
    Step s = MakeLastGoodBlockTable(d);
    if (s == Step::kGoOn) s = MakeBootRemapTable(d);
    if (s == Step::kGoOn) s = MakeCodeRemapTable(d);
    if (s == Step::kGoOn) s = MakeFSRemapTable(d);
    if (s == Step::kGoOn) s = CheckPlacements(d);
    if (s == Step::kStop) return true;
  }
  return false;
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::CheckPlacements(int d) {
  // The image's tables may name one physical block twice (a list entry
  // repeated, a region entry on a code block): a socket whose layout would
  // program a block twice is failed instead.
  std::vector<bool> taken(m_dev_blocks, false);
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
    const std::uint32_t m = m_dwBlockMap[d][b];
    if (m == kUnmapped) continue;
    if (m < m_dev_blocks && !taken[m]) {
      taken[m] = true;
      continue;
    }
    char text[100];
    std::snprintf(text, sizeof text, "IM File Error: block %u placed twice on SKT %d", m,
                  static_cast<int>(SocketNumChange(d + 1)));
    m_fail.Fail(m_flashapi_p, d, text);
    m_failed[d] = true;
    return m_fail.StopAnswered() ? Step::kStop : Step::kFailed;
  }
  return Step::kGoOn;
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(int d) {
  // The highest good block becomes the place of logical block 0. Its flag is then set as if it
  // were bad, which keeps the later stages from putting image data on it.
  for (std::uint32_t b = m_dev_blocks; b-- > 0;) {
    if (m_bad_flag[d][b] != 0) continue;
    m_bad_flag[d][b] = 1;
    m_dwBlockMap[d][0] = b;
    return Step::kGoOn;
  }
  return Report(d);
}

bool BBMgr_MTK_WCT_V310::BadBlockOverNum(const tImage& image, int d) {
  // True means the image may be placed. A reserve of zero sets no limit; with a reserve of 4, four
  // flagged blocks in the image's own range pass and five do not.
  if (image.reserved == 0) return true;
  std::uint32_t bad = 0;
  for (std::uint64_t b = image.first; b < std::uint64_t{image.first} + image.count && b < m_dev_blocks; ++b) {
    bad += m_bad_flag[d][b] != 0;
  }
  return bad <= image.reserved;
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::MakeBootRemapTable(int d) {
  const std::uint32_t P = m_blk_pages;
  std::uint64_t c = 0;
  Record* rec = m_boot_records[d];
  for (std::uint32_t i = 0; i < m_bootImageCnt; ++i) {
    const tImage& img = m_boot_images[i];
    if (!BadBlockOverNum(img, d)) return Report(d);
    std::uint64_t first_position = c;
    for (std::uint32_t k = 0; k < img.count; ++k) {
      const std::uint32_t logical = img.first + k;
      std::uint32_t block;
      std::uint64_t position;
      // The counter has two meanings. For image 0 it is a physical block number, and bad blocks
      // are simply passed over; for later images it is a position in the control list, whose entry
      // names the block.
      if (i == 0) {
        while (c < m_dev_blocks && !Good(d, static_cast<std::uint32_t>(c))) ++c;
        if (c >= m_dev_blocks) return Report(d);
        block = static_cast<std::uint32_t>(c);
        position = c;
      } else {
        while (c < m_ctrlInfo.size && !Good(d, m_ctrlInfo.phyBlkIdx[c])) ++c;
        if (c >= m_ctrlInfo.size) return Report(d);
        block = m_ctrlInfo.phyBlkIdx[c];
        position = c;
      }
      if (k == 0) first_position = position;
      m_dwBlockMap[d][logical] = block;
      m_dwMapTableIndex[d][logical] = static_cast<std::uint32_t>(position);
      ++c;
    }
    if (i == 0 && img.count != 0) {
      // The later images go on behind image 0's last block in the list.
      const std::uint32_t last = m_dwBlockMap[d][img.first + img.count - 1];
      // Here the counter turns from a block number into a list position. If image 0 ended on block
      // 9 and entry 6 of the list is 9, image 1 starts looking at entry 7.
      for (std::uint32_t j = 0; j < m_ctrlInfo.size; ++j) {
        if (m_ctrlInfo.phyBlkIdx[j] == last) {
          c = j + 1;
          break;
        }
      }
    }
    Record& r = rec[i];
    r.start = static_cast<std::uint32_t>((i == 0 ? std::uint64_t{img.first} : first_position) * P);
    r.last_used = static_cast<std::uint32_t>(c * P - 1);
    // Boot records count pages by list position, and end_room is the first page behind the room.
    // With 64 pages a block, blocks at positions 5 and 7 and a reserve of 4, start is 320,
    // last_used 511 and end_room 576, so the next image begins at position 9.
    r.end_room = static_cast<std::uint32_t>(img.reserved == 0 ? c * P : std::uint64_t{r.start} + std::uint64_t{img.reserved} * P);
    // An image past its room would share blocks with the next one.
    if (img.reserved != 0 && c * P > r.end_room) return Report(d);
    c = r.end_room / P;
  }
  m_boot1_start_page[d] = m_bootImageCnt >= 2 ? rec[1].start : 0;
  m_boot_end_page[d] = rec[m_bootImageCnt == 0 ? 0 : m_bootImageCnt - 1].end_room;
  return Step::kGoOn;
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::MakeCodeRemapTable(int d) {
  const std::uint32_t P = m_blk_pages;
  std::uint64_t c = m_boot_end_page[d] / P;
  m_boot_last_index[d] = static_cast<std::uint32_t>(c - 1);
  m_code_start_index[d] = static_cast<std::uint32_t>(c);
  Record* rec = m_code_records[d];
  for (std::uint32_t i = 0; i < m_codeImageCnt; ++i) {
    const tImage& img = CodeImage(i);
    if (!BadBlockOverNum(img, d)) return Report(d);
    // Only image 0 uses this second position, which starts behind the image's regular range and
    // supplies replacements for bad blocks.
    std::uint64_t r = std::uint64_t{m_code_start_index[d]} + img.count;
    for (std::uint32_t k = 0; k < img.count; ++k) {
      const std::uint32_t logical = img.first + k;
      std::uint32_t block;
      std::uint64_t position;
      if (i == 0) {
        position = c;
        if (c < m_ctrlInfo.size && Good(d, m_ctrlInfo.phyBlkIdx[c])) {
          block = m_ctrlInfo.phyBlkIdx[c];
        } else {
          // Block k keeps its position; its data goes behind the image.
          while (r < m_ctrlInfo.size && !Good(d, m_ctrlInfo.phyBlkIdx[r])) ++r;
          if (r >= m_ctrlInfo.size) return Report(d);
          block = m_ctrlInfo.phyBlkIdx[r];
          ++r;
        }
      } else {
        while (c < m_ctrlInfo.size && !Good(d, m_ctrlInfo.phyBlkIdx[c])) ++c;
        if (c >= m_ctrlInfo.size) return Report(d);
        block = m_ctrlInfo.phyBlkIdx[c];
        position = c;
      }
      m_dwBlockMap[d][logical] = block;
      m_dwMapTableIndex[d][logical] = static_cast<std::uint32_t>(position);
      ++c;
      // Swapping after each block leaves the first logical block on the last placement and moves
      // the others back by one: placements A, B, C, D end up as D, A, B, C. Block and index are
      // swapped alike to stay a pair.
      if ((img.flags & kImageRotated) && k > 0) {
        std::swap(m_dwBlockMap[d][img.first], m_dwBlockMap[d][logical]);
        std::swap(m_dwMapTableIndex[d][img.first], m_dwMapTableIndex[d][logical]);
      }
    }
    Record& rc = rec[i];
    if (i == 0) {
      rc.start = m_code_start_index[d] * P;
      c = r;
    } else {
      // In code records end_room is the last page of the room, not the page behind it as in boot
      // records, so the next start is one more. Bad blocks skipped ahead of the first placed block
      // therefore count against this image's reserve.
      rc.start = rec[i - 1].end_room + 1;
    }
    rc.last_used = static_cast<std::uint32_t>(c * P - 1);
    // With 64 pages a block, a start of 960, a reserve of 6 and the search ended at position 18,
    // last_used is 1151 and the room ends at page 1343. The next image then begins at position 21.
    const std::uint64_t room_end =
        (img.reserved == 0 ? c * P : std::uint64_t{rc.start} + std::uint64_t{img.reserved} * P) - 1;
    if (img.reserved != 0 && c * P > room_end + 1) return Report(d);
    rc.end_room = static_cast<std::uint32_t>(room_end);
    c = (room_end + 1) / P;
  }
  if (m_codeImageCnt != 0) {
    // Both forms give the list position of the last block in image 0's room. Dividing works
    // without a correction because end_room is inclusive: page 959 with 64 pages a block gives 14.
    m_code0_end_index[d] = CodeImage(0).reserved == 0 ? rec[0].end_room / P
                                                      : m_code_start_index[d] + CodeImage(0).reserved - 1;
  }
  return Step::kGoOn;
}

void BBMgr_MTK_WCT_V310::PutTableWord(std::uint8_t* raw, std::uint64_t table_byte, std::uint16_t value) const {
  const std::uint64_t at = table_byte & ~std::uint64_t{1};
  // Table offsets count main bytes, but the buffer holds whole pages with their spare areas. With
  // 2048 main bytes in a 2112-byte page, table byte 2050 is found at 2112 + 2 = 2114.
  std::uint8_t* p = raw + (at / m_mainarea_sz_bytes) * m_page_sz_bytes + at % m_mainarea_sz_bytes;
  if (m_dev_word_size == 1) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
  } else if (m_dev_word_size == 2) {
    // The buffer was read without swapping, so on a 16-bit device the high byte comes first, as it
    // does in the image.
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
  } else {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Unsupported data width.\n");
  }
}

BBMgr_MTK_WCT_V310::Step BBMgr_MTK_WCT_V310::MakeFSRemapTable(int d) {
  const std::uint64_t block_bytes = std::uint64_t{m_blk_pages} * m_page_sz_bytes;
  const std::uint64_t block_main = std::uint64_t{m_blk_pages} * m_mainarea_sz_bytes;
  for (std::uint32_t n = 0; n < m_regionCnt; ++n) {
    const Region& reg = m_regions[n];
    const auto& h = reg.header;
    const std::uint32_t T = reg.table_start;
    std::uint8_t* buf = m_fs_table_buf[d][n];
    // The pages are read again for every mapping, so words patched for an earlier device do not
    // carry over.
    GetImageData(T * block_bytes, buf, reg.table_pages * m_page_sz_bytes, false, false);
    std::uint32_t cur[bbm::mtk::kMaxFsGroups];
    // Each group has its own cursor into the reserve, and it only moves forward, so no reserve
    // entry is handed out twice for data.
    for (std::uint32_t g = 0; g < h.GroupNum; ++g) cur[g] = h.RvdBlkStartAddr;
    bool moved = false;
    for (std::uint32_t k = 0; k < h.DataBlknum; ++k) {
      const std::uint32_t logical = T + reg.table_blocks + k;
      const std::uint32_t e = reg.table[k];
      if (Good(d, bbm::mtk::EntryBlock(e))) {
        m_dwBlockMap[d][logical] = bbm::mtk::EntryBlock(e);
        continue;
      }
      const std::uint32_t g = bbm::mtk::EntryGroup(e);
      // A bad data block may be replaced only by a good reserve entry of its own group. Running
      // out in that group fails the socket even if other groups have entries left.
      while (cur[g] < h.PhysicalBlkNum &&
             (bbm::mtk::EntryGroup(reg.table[cur[g]]) != g || !Good(d, bbm::mtk::EntryBlock(reg.table[cur[g]])))) {
        ++cur[g];
      }
      if (cur[g] >= h.PhysicalBlkNum) return Report(d);
      m_dwBlockMap[d][logical] = bbm::mtk::EntryBlock(reg.table[cur[g]]);
      // With 2 groups and the cursor at 1001, the table word of data block k becomes 500, and the
      // trailer word of this group becomes 501, one past the value just used.
      const std::uint16_t q = static_cast<std::uint16_t>(cur[g] / h.GroupNum);
      PutTableWord(buf, 2ull * k, q);
      PutTableWord(buf, std::uint64_t{h.mapping_table_size} - bbm::mtk::kFsTrailerBytes + 2ull * g,
                   static_cast<std::uint16_t>(q + 1));
      ++cur[g];
      moved = true;
    }
    if (moved) {
      for (std::uint32_t j = 0; j < reg.table_blocks; ++j) {
        const std::uint64_t lo = j * block_main;
        // A nonzero byte count marks the block's pages as changed, and regions where nothing moved
        // stay at zero and keep the image's pages. A table of 200000 bytes in blocks of 131072
        // main bytes gives 131072 and 68928.
        m_fs_table_bytes[d][T + j] = static_cast<std::uint32_t>(std::min<std::uint64_t>(block_main, h.mapping_table_size - lo));
      }
    }
    // Mapping-table blocks are taken from the top of the region downwards, from group 0 only. This
    // runs after the data loop because cur[0] must be final: entries below it may be in use. The
    // index is signed so that it can pass below zero and end the search.
    std::int64_t idx = static_cast<std::int64_t>(h.PhysicalBlkNum) - 1;
    for (std::uint32_t j = 0; j < reg.table_blocks; ++j) {
      while (idx >= cur[0] &&
             (bbm::mtk::EntryGroup(reg.table[idx]) != 0 || !Good(d, bbm::mtk::EntryBlock(reg.table[idx])))) {
        --idx;
      }
      if (idx < static_cast<std::int64_t>(cur[0])) return Report(d);
      m_dwBlockMap[d][T + j] = bbm::mtk::EntryBlock(reg.table[idx]);
      --idx;
    }
  }
  return Step::kGoOn;
}

// ---------------------------------------------------------------------------
// Page data

void BBMgr_MTK_WCT_V310::PutField(std::uint8_t* page, std::uint32_t at, std::uint32_t value) const {
  if (m_dev_word_size == 2) {
    // Low half first, each half one bus word.
    page[at] = static_cast<std::uint8_t>(value >> 8);
    page[at + 1] = static_cast<std::uint8_t>(value);
    page[at + 2] = static_cast<std::uint8_t>(value >> 24);
    page[at + 3] = static_cast<std::uint8_t>(value >> 16);
  } else {
    bo::StoreLE32(page + at, value);
  }
}

std::uint32_t BBMgr_MTK_WCT_V310::GetField(const std::uint8_t* page, std::uint32_t at) const {
  // The exact reverse of PutField, so the checksum in MakeSpacePage adds up the field values and
  // not the bytes as they happen to lie.
  if (m_dev_word_size == 2) {
    return std::uint32_t{page[at + 1]} | std::uint32_t{page[at]} << 8 | std::uint32_t{page[at + 3]} << 16 |
           std::uint32_t{page[at + 2]} << 24;
  }
  return bo::LoadLE32(page + at);
}

void BBMgr_MTK_WCT_V310::MakeBRLYTPage(std::uint8_t* page, int d) const {
  // With a single boot image byte 0x0C stays as the image holds it.
  if (m_bootImageCnt >= 2) PutField(page, 0x0C, m_boot1_start_page[d]);
  // The boot fields hold page numbers counted along the control list, and this one is the first
  // page behind the boot area. Image i has its two words from 0x1C + 20 * (i - 1): 0x1C for image
  // 1, 0x30 for image 2.
  PutField(page, 0x10, m_boot_end_page[d]);
  for (std::uint32_t i = 1; i < m_bootImageCnt; ++i) {
    PutField(page, 0x1C + 20 * (i - 1), m_boot_records[d][i].start);
    PutField(page, 0x20 + 20 * (i - 1), m_boot_records[d][i].end_room);
  }
}

void BBMgr_MTK_WCT_V310::MakeCBRPage(std::uint8_t* page, int d) const { PutField(page, 0x40, m_code_start_index[d]); }

void BBMgr_MTK_WCT_V310::MakeListPage(std::uint8_t* page, int d) const {
  PutField(page, 0x14, m_boot_last_index[d]);
  PutField(page, 0x18, m_code_start_index[d]);
  PutField(page, 0x1C, m_code0_end_index[d]);
  // A closing B-Image has no slot in the list, so it is cut off by the limit.
  const std::uint32_t n = LastCodeIsB() ? m_codeImageCnt - 1 : m_codeImageCnt;
  for (std::uint32_t c = 1; c < n; ++c) {
    // The slot follows from the image's index, so skipping the U-Image leaves its slot as it was
    // and does not move later ones. Image 1 is written at 0x34 and 0x38, image 2 at 0x44 and 0x48.
    if (CodeImage(c).flags & kImageU) continue;
    PutField(page, 0x24 + 16 * c, m_code_records[d][c].start);
    PutField(page, 0x28 + 16 * c, m_code_records[d][c].end_room);
  }
}

void BBMgr_MTK_WCT_V310::MakeSpacePage(std::uint8_t* page, int d) const {
  const std::uint32_t P = m_blk_pages;
  const Record* rec = m_code_records[d];
  // The fields of the U-Image and B-Image are filled with ones first, so an image that does not
  // exist leaves 0xFFFFFFFF in its pair.
  std::memset(page + 0x80, 0xFF, 0x10);
  if (m_u_image_index >= 0 && static_cast<std::uint32_t>(m_u_image_index) < m_codeImageCnt) {
    PutField(page, 0x80, rec[m_u_image_index].start / P);
    PutField(page, 0x84, rec[m_u_image_index].last_used / P);
  }
  if (LastCodeIsB()) {
    PutField(page, 0x88, rec[m_codeImageCnt - 1].start / P);
    PutField(page, 0x8C, rec[m_codeImageCnt - 1].last_used / P);
  }
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint32_t c = i + 1;
    if (c >= m_codeImageCnt || (CodeImage(c).flags & (kImageU | kImageB))) continue;
    // The twelve-byte records go round the sixteen bytes at 0x80. Record 9 starts at 116 and ends
    // just before 128; record 10 starts at 24 + 120 = 144, right behind the gap.
    const std::uint32_t at = i < 10 ? 8 + 12 * i : 24 + 12 * i;
    const std::uint32_t last = rec[c].last_used / P;
    PutField(page, at, rec[c].start / P);
    PutField(page, at + 4, last);
    // The third word is the last block of the room: a start at position 15 with a reserve of 6
    // gives 20. Without a reserve it equals the last used block.
    PutField(page, at + 8, CodeImage(c).reserved != 0 ? rec[c].start / P + CodeImage(c).reserved - 1 : last);
  }
  std::uint32_t sum = 0;
  // The sum covers words 0 to 66 and goes into word 67 at byte 268, wrapping at 32 bits. It has to
  // come after every other field of the page, or it would not match them.
  for (std::uint32_t w = 0; w < 67; ++w) sum += GetField(page, 4 * w);
  PutField(page, 268, sum);
}

bool BBMgr_MTK_WCT_V310::MakeMappingTablePage(std::uint8_t* page, int d, std::uint32_t c, std::uint32_t page_no) const {
  const tImage& img = CodeImage(c);
  std::uint32_t t = page_no;
  // With this flag the table begins one page later, and page 0 stays the image's. A true result
  // tells PageDataGet that this builder left the page untouched.
  if (img.flags & kImageTableAtPage1) {
    if (page_no == 0) return true;
    t = page_no - 1;
  }
  // Each entry takes four bytes, so a page of 2048 main bytes holds 512 of them, and table page 1
  // starts with entry 512.
  const std::uint64_t e = m_mainarea_sz_bytes / 4;
  const std::uint64_t first = e * t;
  if (first >= img.count) return true;
  const std::uint64_t end = std::min<std::uint64_t>(e * (t + 1), img.count);
  for (std::uint64_t i = first; i < end; ++i) {
    // Entry 0 describes the image's second block, as the first one carries the table itself.
    // Numbers past the device are written as unmapped.
    const std::uint64_t logical = std::uint64_t{img.first} + 1 + i;
    const std::uint32_t v = logical < m_dev_blocks ? m_dwMapTableIndex[d][logical] : kUnmapped;
    PutField(page, static_cast<std::uint32_t>(4 * (i - first)), v);
  }
  return false;
}

const std::uint8_t* BBMgr_MTK_WCT_V310::FsTablePage(int d, std::uint32_t block, std::uint32_t page) {
  const std::uint32_t bytes = m_fs_table_bytes[d][block];
  // Null means the image's own page is used, either because no block of this region moved or
  // because the page lies behind the table's end.
  if (bytes == 0 || page >= CeilDiv(bytes, m_mainarea_sz_bytes)) return nullptr;
  // The region is looked up from the block on every call.
  for (std::uint32_t n = 0; n < m_regionCnt; ++n) {
    const Region& r = m_regions[n];
    if (block < r.table_start || block - r.table_start >= r.table_blocks) continue;
    if (!m_fs_table_buf[d] || !m_fs_table_buf[d][n]) break;
    // The region's buffer runs on across its blocks, so page 3 of the second table block with 64
    // pages a block is buffer page 67.
    const std::uint64_t at = std::uint64_t{block - r.table_start} * m_blk_pages + page;
    if (at >= r.table_pages) break;
    return m_fs_table_buf[d][n] + at * m_page_sz_bytes;
  }
  // A block marked with table bytes has to belong to a region with a buffer, so getting here means
  // the mapping's own records disagree.
  Fail553("Algo logic error!.\n", __LINE__);
}

void BBMgr_MTK_WCT_V310::ConvertFormat(const std::uint8_t* from, std::uint8_t* to) const {
  const std::uint32_t sectors = m_mainarea_sz_bytes / 512;
  // The whole page is copied first so that spare bytes beyond 16 per sector keep their place at
  // the end; the sectors then overwrite the front.
  std::memcpy(to, from, m_page_sz_bytes);
  for (std::uint32_t k = 0; k < sectors; ++k) {
    // The image keeps all main bytes ahead of the spare area, while the device wants each 512 main
    // bytes followed by their 16 spare bytes. For sector 1 of a page with 2048 main bytes, these
    // come from 512 and 2064.
    std::memcpy(to + kSector * k, from + 512 * k, 512);
    std::memcpy(to + kSector * k + 512, from + m_mainarea_sz_bytes + 16 * k, 16);
  }
}

void BBMgr_MTK_WCT_V310::SwapPairs(std::uint8_t* bytes) const {
  if (m_dev_word_size == 2) bbm::mtk::SwapWordBytes(bytes, m_page_sz_bytes);
}

void BBMgr_MTK_WCT_V310::BuildRemarkPage(std::uint32_t page) {
  std::memset(m_remark_page, 0xFF, m_page_sz_bytes);
  // Only page 0 carries the pattern and the indicator; the block's other pages are left at 0xFF.
  if (page != 0) return;
  std::memcpy(m_remark_page, m_remark_pattern, m_remark_len);
  // The indicator is written after the pattern, so a long pattern cannot cover it. This is the
  // value BB_GetBadBlockInfo later uses to tell the remark block from a plain bad one.
  m_remark_page[BI_OFFSET[1]] = static_cast<std::uint8_t>(m_good_bi[1]);
  m_remark_page[BI_OFFSET[1] + 1] = static_cast<std::uint8_t>(m_good_bi[1] >> 8);
  SwapPairs(m_remark_page);
}

void BBMgr_MTK_WCT_V310::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  // Until Initialize has built the buffers and maps, the base class's data is passed on unchanged.
  if (!m_blank_page || !m_dwBlockMap[0]) return;
  unsigned placed = 0;
  for (int d = 0; d < kSockets; ++d) {
    if (block < m_dev_blocks && m_dwBlockMap[d][block] != kUnmapped) placed |= 1u << d;
  }
  if (block == 0) {
    BuildRemarkPage(page);
    mode = DATA_MODE_ALL_DUTS;
    for (int d = 0; d < kSockets; ++d) data[d] = m_remark_page;
    bbm::mpf::KeepPageData(placed, mode, data);
    return;
  }
  const std::uint8_t* image = data[0];
  // Only the first block of the first boot image has the layout page, at page 1. The first block
  // of the first code image has three control pages: 0, 2 and 3.
  const bool boot_layout = m_bootImageCnt > 0 && m_boot_images[0].count > 0 && block == m_boot_images[0].first &&
                           page == 1;
  const bool code_pages = m_codeImageCnt > 0 && CodeImage(0).count > 0 && block == CodeImage(0).first &&
                          (page == 0 || page == 2 || page == 3);
  // Zero stands for no match, which is possible because the search starts at code image 1.
  std::uint32_t table_image = 0;
  for (std::uint32_t c = 1; c < m_codeImageCnt; ++c) {
    if (CodeImage(c).count > 0 && CodeImage(c).first == block && (CodeImage(c).flags & (kImageMapTable | kImageRotated))) {
      table_image = c;
      break;
    }
  }
  bool any = false;
  bool plain = false;
  for (int d = 0; d < kSockets; ++d) {
    bool rebuilt = false;
    if (placed & (1u << d)) {
      // Every socket starts from a new copy of the image page, as the builders change only some
      // fields and would otherwise leave those of the socket before.
      std::memcpy(m_blank_page, image, m_page_sz_bytes);
      if (boot_layout) {
        MakeBRLYTPage(m_blank_page, d);
        rebuilt = true;
      }
      if (code_pages) {
        if (page == 0) MakeCBRPage(m_blank_page, d);
        if (page == 2) MakeListPage(m_blank_page, d);
        if (page == 3) MakeSpacePage(m_blank_page, d);
        rebuilt = true;
      }
      if (table_image != 0 && !MakeMappingTablePage(m_blank_page, d, table_image, page)) rebuilt = true;
      // A changed mapping-table page replaces the copy completely, because the buffer already
      // holds the image's page with the moved blocks patched in.
      if (const std::uint8_t* fs = FsTablePage(d, block, page)) {
        std::memcpy(m_blank_page, fs, m_page_sz_bytes);
        rebuilt = true;
      }
    }
    if (!rebuilt) {
      plain = true;
      continue;
    }
    std::uint8_t* out = m_page_buf[d];
    ConvertFormat(m_blank_page, out);
    // The ECC is worked out per sector on bytes in their logical order, so on a 16-bit device the
    // pairs are swapped before the calculation and swapped back for the bus after it.
    SwapPairs(out);
    for (std::uint32_t k = 0; k < m_mainarea_sz_bytes / 512; ++k) make_ecc_512_4bit_v31(out + kSector * k);
    SwapPairs(out);
    data[d] = out;
    any = true;
  }
  // The scratch page can take the shared plain page only now, after the last socket has used it
  // for building. Its spare bytes come from the image, so no ECC is calculated.
  if (plain) {
    ConvertFormat(image, m_blank_page);
    for (int d = 0; d < kSockets; ++d) {
      // If no socket was rebuilt, all get the plain page. Otherwise only those still pointing at
      // the image do, and the rebuilt pages stay.
      if (!any || data[d] == image) data[d] = m_blank_page;
    }
  }
  mode = any ? DATA_MODE_PER_DUT : DATA_MODE_ALL_DUTS;
  bbm::mpf::KeepPageData(placed, mode, data);
}
