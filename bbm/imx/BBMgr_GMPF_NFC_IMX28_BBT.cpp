// The i.MX28 multi-partition scheme: every used partition's data in its
// good blocks from its Start (the last one too, whatever "BBT Enabled"
// says), no flash bad-block table. The image carries the boot ROM's control
// blocks: its firmware control block (FCB, block 0 page 0) must hold a
// valid checksum and parity and is programmed as it is; its discovered-
// bad-block table (DBBT, page 0 of blocks 4 to 7, with its list in page 4)
// gets each socket's own bad blocks, checksum and parity. The first two
// partitions take at most three bad blocks. "Debug Messages in Eventlog" is
// a verbosity level (default 1).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "ecc/Imx28Codes.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_GMPF_NFC_IMX28_BBT";
constexpr int kScanPages = 20;                // pages 4 to 23 of block 4
constexpr std::uint32_t kFirstDbbt = 4;        // DBBT copies in blocks 4 to 7
constexpr std::uint32_t kLastDbbt = 7;
constexpr std::uint32_t kListPage = 4;
constexpr std::uint8_t kDbbt[4] = {0x44, 0x42, 0x42, 0x54};  // "DBBT"
constexpr std::uint32_t kChecksumAt = 12;      // over 16 to 523
constexpr std::uint32_t kSummedFrom = 16;
constexpr std::uint32_t kSummed = 508;
constexpr std::uint32_t kParityFrom = 12;      // parity of 12 to 523 at 524 to 1035
constexpr std::uint32_t kParityAt = 524;
constexpr std::uint32_t kParityBytes = 512;
constexpr std::uint32_t kBootPageBytes = kParityAt + kParityBytes;
constexpr std::uint32_t kListAt = 8;

// Set when the maps are built, cleared with the first DBBT page logged: one
// line per scan, shared by every object of the scheme.
std::uint8_t once = 0;

// Every used partition is an ordinary one; the first two take at most
// three bad blocks.
const BBMgr_ImxLayout::Policy kPolicy{
    .file = kFile,
    .limited_parts = 2,
    .limit = 3,
    .limit_line = "Not enough good blocks in partition %d on DUT%d \n",
};

class BBMgr_GMPF_NFC_IMX28_BBT : public BBMgr_ImxLayout {
 public:
  BBMgr_GMPF_NFC_IMX28_BBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_ImxLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_GMPF_NFC_IMX28_BBT() override { dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_GMPF_NFC_IMX28_BBT>(params); }

  void Initialize() override {
    ReadBbtSettings("BBMgr_GMPF_NFC_IMX28_BBT was built on %s %s    Bbt-P?:%d dbg:%d");
    BBMgr_ImxLayout::Initialize();
  }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_ALL_DUTS;
    if (block >= kFirstDbbt && block <= kLastDbbt && (page == 0 || page == kListPage)) {
      DbbtPages(block, page, mode, data);
    } else if (block == 0 && page == 0) {
      CheckFcb(block, page, data[0]);
    }
    KeepData(block, mode, data);
  }

  int GetNumBlocksPreProg() override { return 0; }

  // ---- The table-style scan: "DBBT" pages are found and logged; the marks
  // decide which blocks are bad. ----
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableGetNumPages() override { return kScanPages; }
  bool BB_TableQueryPage(int i, int& block, int& page) override {
    if (i < 0 || i >= kScanPages) return false;
    Post("TableQuery  pI, bchkI, pchkI  %X %X %X", static_cast<unsigned>(i), static_cast<unsigned>(block),
         static_cast<unsigned>(page));
    block = static_cast<int>(kFirstDbbt);
    page = i + 4;
    return true;
  }
  int BB_TableAnalyzeResult(int i, std::uint16_t** data) override {
    const auto psize = static_cast<unsigned>(m_page_size);
    if (m_DebugLevel && i == 0) Post("GMPF_IMX28- Searching DBBT pageindex:#%d Blk#:%x Psize:%X", i, static_cast<unsigned>(i + 20), psize);
    if (m_DebugLevel > 2 && i < 10) {
      Post("GMPF_iMX28- Searching DBBT pageindex:#%d Blk#:%x Psize:%X", i,
           static_cast<unsigned>(m_dev_blocks + static_cast<std::uint32_t>(i) - 20), psize);
    }
    if (i < 0 || i >= kScanPages || !data) return 0;
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d)) || !data[d]) continue;
      std::uint8_t* page = PageBuffer(d);
      Flexmemcpy(page, data[d], m_page_size + m_spare_size, m_dev_bus_width);
      BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
      if (m_DebugLevel) {
        Post("GMPF_imx28 Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", SocketOf(d),
             static_cast<unsigned>(i + 20), i, psize, static_cast<unsigned>(active),
             static_cast<unsigned>(SocketOf(d)), static_cast<unsigned>(page[16]), static_cast<unsigned>(page[17]));
      }
      if (std::memcmp(page + 16, kDbbt, sizeof kDbbt) != 0) continue;
      if (m_DebugLevel) Post("BB-Signature found in device: %d  block: %d  index: %d", SocketOf(d), i + 20, i);
      m_TableBlock[d] = m_dev_blocks + static_cast<std::uint32_t>(i) - 20;
      m_TableIndex = i;
    }
    return 1;
  }
  // The DBBT pages found hold no bad-block information the scan could take
  // over: the device's marks decide.
  bool BB_GetBadBlockInfo(std::uint8_t* info) override {
    (void)info;
    return false;
  }

 protected:
  void BeforeMaps() override { once = 1; }
  // A list that runs past its page fails its socket.
  void AfterMaps() override {
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d)) || m_failed[d]) continue;
      if (kListAt + 4ull * ListedCount(d) <= m_page_sz_bytes) continue;
      char line[48];
      std::snprintf(line, sizeof line, bbm::kTableDoesNotFit, SocketOf(d));
      Fail(d, line, 0, 1);
    }
  }

 private:
  // Checksum of bytes 16 to 523 into sum, lines to the event log by level.
  void Checksum(const std::uint8_t* page, std::uint8_t* sum) {
    auto post = [this](std::string_view line) { Post("%.*s", static_cast<int>(line.size()), line.data()); };
    if (m_page_sz_bytes < kBootPageBytes ||
        ecc::BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(
            std::span<const std::uint8_t>(page, m_page_sz_bytes), std::span<std::uint8_t, 4>(sum, 4),
            static_cast<int>(kSummedFrom), static_cast<int>(kSummed), static_cast<int>(m_DebugLevel), post) !=
            ecc::Status::ok) {
      Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
    }
  }

  // Page 0 (the header) or page 4 (the list) of a DBBT copy, per socket.
  void DbbtPages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]) {
    if (m_page_sz_bytes < kBootPageBytes) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    mode = DATA_MODE_PER_DUT;
    const std::uint8_t* image = data[0];
    for (int d = 0; d < kSockets; ++d) std::memcpy(PageBuffer(d), image, m_page_sz_bytes);
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d))) continue;
      std::uint8_t* p = PageBuffer(d);
      const std::uint32_t listed = ListedCount(d);
      if (page == kListPage) {
        bo::StoreLE32(p + 4, listed);
        for (std::uint32_t j = 0; j < listed && kListAt + 4 * (j + 1) <= m_page_sz_bytes; ++j) {
          bo::StoreLE32(p + kListAt + 4 * j, m_bad_blk_table[d][j].blk);
        }
      } else {
        if (std::memcmp(p + 16, kDbbt, sizeof kDbbt) != 0) {
          Post("Image does not have proper DBBT Signature-%x  %2X %2X %2X %2X!", static_cast<unsigned>(SocketOf(d)),
               static_cast<unsigned>(p[16]), static_cast<unsigned>(p[17]), static_cast<unsigned>(p[18]),
               static_cast<unsigned>(p[19]));
          Raise(EXC_CONFIG, __LINE__, kFile, "DBBT Signature missing in image.");
        }
        bo::StoreLE32(p + 24, listed);
        bo::StoreLE32(p + 28, listed * m_blk_pages);
        // The parity covers the checksum: the checksum goes in first.
        Checksum(p, p + kChecksumAt);
        (void)ecc::Imx28Parity(std::span<const std::uint8_t>(p + kParityFrom, kParityBytes),
                               std::span<std::uint8_t>(p + kParityAt, kParityBytes));
        if (once) {
          once = 0;
          Post("DBBT Blk:%d P:%d S:%x Chksum32: %X%X%X%X added to image.", static_cast<int>(block),
               static_cast<int>(page), static_cast<unsigned>(m_page_sz_bytes), static_cast<unsigned>(p[12]),
               static_cast<unsigned>(p[13]), static_cast<unsigned>(p[14]), static_cast<unsigned>(p[15]));
        }
      }
      if (m_dev_bus_width == 16) SwapEndianBuff(p, m_page_sz_bytes);
      data[d] = p;
    }
  }

  // The image's FCB: its checksum, then the parity of every byte it covers.
  void CheckFcb(std::uint32_t block, std::uint32_t page, const std::uint8_t* fcb) {
    if (m_page_sz_bytes < kBootPageBytes) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    const int blk = static_cast<int>(block);
    const int pg = static_cast<int>(page);
    const auto size = static_cast<unsigned>(m_page_sz_bytes);
    std::uint8_t sum[4];
    Checksum(fcb, sum);
    if (std::memcmp(sum, fcb + kChecksumAt, sizeof sum) != 0) {
      Post("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X does not match image!", blk, pg, size,
           static_cast<unsigned>(sum[0]), static_cast<unsigned>(sum[1]), static_cast<unsigned>(sum[2]),
           static_cast<unsigned>(sum[3]));
      Raise(EXC_CONFIG, __LINE__, kFile, "FCB CheckSum32 error in Image!");
    }
    Post("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X matched image.", blk, pg, size, static_cast<unsigned>(sum[0]),
         static_cast<unsigned>(sum[1]), static_cast<unsigned>(sum[2]), static_cast<unsigned>(sum[3]));
    for (std::uint32_t j = 0; j < kParityBytes; ++j) {
      const std::uint8_t parity = ecc::Imx28Parity(fcb[kParityFrom + j]);
      if (parity == fcb[kParityAt + j]) continue;
      Post("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!", blk, pg, size,
           static_cast<unsigned>(fcb[kParityAt + j]), static_cast<unsigned>(parity));
      Raise(EXC_CONFIG, __LINE__, kFile, "FCB ECC error in Image!");
    }
    Post("FCB  Blk:%d P:%d S:%x ECC: Verified with image.", blk, pg, size);
  }
};

}  // namespace

BB_SCHEME_RECORD(0x119, "Generic MPF NFC IMX28 BBT", kFile, &BBMgr_GMPF_NFC_IMX28_BBT::Construct);
