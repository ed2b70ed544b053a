// The i.MX51 skip scheme for 2048-byte pages: up to 16 partitions from the
// "SMP Partition" settings, in bytes of main area; the image skip-mapped
// from block 0, each partition's tail and everything from the last
// partition's end to the two top blocks left unprogrammed; the two top
// logical blocks, moved down past bad blocks, hold each socket's main and
// mirror bad-block tables (the i.MX51 table page: two bits a block, the
// pattern at raw 512, the controller's 8-byte BCH code per sector).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxSkipLayout.h"
#include "bbm/imx/MtdBbtPage.h"
#include "platform/ose/ose.h"

namespace {

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;

constexpr const char* kFile = "..\\BBMgr_Skip_iMX51_2Kpage";
constexpr std::uint32_t kPartitions = 16;
constexpr std::uint32_t kTopBlocks = 2;

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_ImxSkipLayout {
 public:
  BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_ImxSkipLayout(BB_SCHEME_CTOR_ARGS, {kFile, kTopBlocks}),
        m_TablePages(nullptr),
        m_SmpCount(0),
        m_PartStart{},
        m_PartEnd{},
        m_PartLength{},
        m_PartSize{} {
    // The setting's value as it is; the device algorithm checks it.
    std::uint32_t offset = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset)) m_bb_mark_offset = offset;
  }
  ~BBMgr_Skip_iMX51_2Kpage() override {
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    if (m_TablePages && m_flashapi_p) m_flashapi_p->MemFree(m_TablePages);
    m_TablePages = nullptr;
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_iMX51_2Kpage>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    CheckReserve();
    ReadPartitions();
    if (m_MainBytes != 2048 || m_SpareBytes != 64) {
      dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
      Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    }
    AllocateMaps();
    Select();
    if (!m_TablePages) {
      m_TablePages = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(TablePagesBytes()));
      if (!m_TablePages) Raise(EXC_RUNTIME, __LINE__, kFile, "No Enough memory allocated\n");
    }
    for (int d = 0; d < kSockets; ++d) BuildTables(d, nullptr, 0);
    AllocatePageBuffers();
  }

  // Page 0 of the two top logical blocks: the socket's mirror and main
  // table, one buffer per socket; everything else the image's.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BBMgr_ImxSkipLayout::PageDataGet(block, page, mode, data, info);
    if (page != 0 || block < m_dev_blocks - kTopBlocks || block >= m_dev_blocks || !m_TablePages) return;
    const bool main = block == m_dev_blocks - 1;
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = TablePage(d, main);
  }

  // Table byte b / 4 and the mask that clears block b's pair in it.
  static void ParseBlockNum(std::uint32_t b, std::uint32_t& byte, std::uint8_t& mask) {
    byte = b / 4;
    mask = MtdBbtPage::PairMask(b);
  }

  std::uint32_t TablePagesBytes() const { return 2 * kSockets * m_page_sz_bytes; }
  // Socket d's mirror page, or its main page.
  std::uint8_t* TablePage(int d, bool main) const {
    return m_TablePages + (2 * static_cast<std::uint32_t>(d) + (main ? 1 : 0)) * m_page_sz_bytes;
  }

 protected:
  // Each socket's two pages hold exactly its own bad blocks.
  void AfterMaps() override {
    for (int d = 0; d < kSockets; ++d) BuildTables(d, m_bad_blk_table[d], ListedCount(d));
  }

 private:
  void BuildTables(int d, const BadBlkTable* list, std::uint32_t listed) {
    for (const bool main : {false, true}) {
      MtdBbtFormat f{main ? bbm::imx::kMainPattern51 : bbm::imx::kMirrorPattern51,
                     sizeof bbm::imx::kMainPattern51,
                     bbm::imx::kSectorData,
                     bbm::imx::TablePlacement::kGapped,
                     0,
                     bbm::imx::TableCode::kBch8,
                     0,
                     false,
                     false};
      // Sector 1's code as well once blocks from 2048 on are in the table.
      f.sectors = MtdBbtPage::SectorsHolding(MtdBbtPage::TableBytes(f, m_page_sz_bytes, m_dev_blocks));
      const MtdBbtPage::Target target{TablePage(d, main), m_page_sz_bytes, m_dev_blocks, m_flashapi_p, kFile};
      MtdBbtPage::Build(target, nullptr, f, list, listed);
    }
  }

  // The partitions in blocks, checked before the selection changes.
  void ReadPartitions() {
    char key[48];
    const auto over_range = [&](std::uint32_t n, const char* what) {
      std::snprintf(key, sizeof key, "SMP Partition %u %s", static_cast<unsigned>(n + 1), what);
      bbm::mpf::RaiseOverRange(m_flashapi_p, key, __LINE__, kFile);
    };
    m_SmpCount = 0;
    SFValueGetPrivate("SMP Partition Number", &m_SmpCount, __LINE__, kFile);
    if (m_SmpCount > kPartitions) bbm::mpf::RaiseOverRange(m_flashapi_p, "SMP Partition Number", __LINE__, kFile);
    const std::uint32_t unit = m_blk_pages * m_MainBytes;
    for (std::uint32_t n = 0; n < m_SmpCount; ++n) {
      std::uint32_t start = 0, end = 0, length = 0;
      std::snprintf(key, sizeof key, "SMP Partition %u Start", static_cast<unsigned>(n + 1));
      SFValueGetPrivate(key, &start, __LINE__, kFile);
      std::snprintf(key, sizeof key, "SMP Partition %u End", static_cast<unsigned>(n + 1));
      SFValueGetPrivate(key, &end, __LINE__, kFile);
      std::snprintf(key, sizeof key, "SMP Partition %u Length", static_cast<unsigned>(n + 1));
      SFValueGetPrivate(key, &length, __LINE__, kFile);
      // 32-bit as the target computes it: an End of 0xFFFFFFFF, or one
      // below a whole block, gives the end block -1.
      const std::uint32_t first = start / unit;
      const std::uint32_t last = static_cast<std::uint32_t>(end + 1) / unit - 1;
      const std::uint32_t blocks = length / unit + (length % unit != 0 ? 1 : 0);
      if (last == bbm::kNoBlock) over_range(n, "End");
      if (last >= m_dev_blocks) bbm::mpf::RaiseRuntime(m_flashapi_p, "Partition End Address exceeds device size.", __LINE__, kFile);
      if (first > last) over_range(n, "End");
      const std::uint32_t size = last - first + 1;
      // The data stays below the reserve, so that it never meets a table.
      if (blocks > size || static_cast<std::uint64_t>(first) + blocks > ReserveStart()) over_range(n, "Length");
      if (n > 0 && first <= m_PartEnd[n - 1]) over_range(n, "Start");
      m_PartStart[n] = first;
      m_PartEnd[n] = last;
      m_PartLength[n] = blocks;
      m_PartSize[n] = size;
    }
  }

  void Select() {
    FlashProgAPI* host = m_flashapi_p;
    std::uint32_t after = 0;
    for (std::uint32_t n = 0; n < m_SmpCount; ++n) {
      for (std::uint32_t b = m_PartStart[n]; b <= m_PartEnd[n]; ++b) {
        host->SectorSelectSet(1, b, b < m_PartStart[n] + m_PartLength[n] ? 1 : 0);
      }
      after = m_PartEnd[n] + 1;
    }
    for (std::uint32_t b = after; b < m_dev_blocks - kTopBlocks; ++b) host->SectorSelectSet(1, b, 0);
    for (std::uint32_t b = m_dev_blocks - kTopBlocks; b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 1);
    host->SectorSelectUpdate();
  }

  std::uint8_t* m_TablePages;
  std::uint32_t m_SmpCount;
  std::uint32_t m_PartStart[kPartitions];
  std::uint32_t m_PartEnd[kPartitions];
  std::uint32_t m_PartLength[kPartitions];
  std::uint32_t m_PartSize[kPartitions];
};

}  // namespace

BB_SCHEME_RECORD(0xC5, "Skip_iMX51_2Kpage", kFile, &BBMgr_Skip_iMX51_2Kpage::Construct);
