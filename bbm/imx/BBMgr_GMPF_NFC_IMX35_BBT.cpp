// The i.MX35 NAND flash controller's multi-partition scheme: the last used
// partition holds, per socket, the main bad-block table in page 0 of the
// device's top logical block and its mirror one block below, both moved
// down past bad blocks with the rest of the partition's selected blocks,
// Reed-Solomon parity in all four sectors. With "BBT Enabled" 1 no table is
// written and the last partition is an ordinary one. "Debug Messages in
// Eventlog" is a verbosity level (default 1).
#include <cstdint>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "platform/ose/ose.h"

namespace {

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;

constexpr const char* kFile = "..\\BBMgr_GMPF_NFC_IMX35_BBT";

const BBMgr_ImxLayout::Policy kPolicy{
    .file = kFile,
    .tables = BBMgr_ImxLayout::TopTables::kByLength,
    .reader = BBMgr_ImxLayout::Reader::kGapped,
};

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_ImxLayout {
 public:
  BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_ImxLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_GMPF_NFC_IMX35_BBT() override { dbgprintf("BBMgr_GMPF_NFC_IMX35_BBT: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_GMPF_NFC_IMX35_BBT>(params); }

  void Initialize() override {
    ReadBbtSettings("BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d");
    SetTopTables(m_BBTEnabled ? TopTables::kNone : TopTables::kByLength);
    BBMgr_ImxLayout::Initialize();
  }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_ALL_DUTS;
    if (block >= m_dev_blocks - 2 && page == 0) {
      Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block), static_cast<int>(page),
           static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_BBTEnabled));
      if (!m_BBTEnabled) TablePages(block, page, mode, data);
    }
    KeepData(block, mode, data);
  }

  int GetNumBlocksPreProg() override { return 1; }
  int GetPreProgBlock(int index, std::uint32_t* block) override {
    (void)index;
    const int top = TopBlock(block);
    Post("PreProgram (BB-table) Block # %d ", top);
    return top;
  }

 protected:
  void TraceSearch(int i) override {
    const auto line = [&] {
      Post("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", i,
           static_cast<unsigned>(TableBlockOf(i)), static_cast<unsigned>(m_page_size));
    };
    if (m_DebugLevel && i == 0) line();
    if (m_DebugLevel > 2 && i < 10) line();
  }
  void TraceRead(int d, int i) override {
    if (m_DebugLevel > 1) PostTableRead(d, i);
  }
  void TraceFound(int d, int i) override {
    if (m_DebugLevel) PostTableFound(d, i);
  }
  void TraceOwnBlock(int d, std::uint32_t block, int i, std::uint32_t t) override {
    if (!m_DebugLevel) return;
    Post("BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.", SocketOf(d),
         static_cast<int>(block), i, static_cast<unsigned>(16 * (t / 512)));
  }
  void AfterMaps() override { ReportLayout(false); }

 private:
  // The level's lines of one socket's table page.
  class Lines : public MtdBbtPage::Trace {
   public:
    Lines(BBMgr_GMPF_NFC_IMX35_BBT& s, int d, std::uint32_t block) : m_s(s), m_d(d), m_block(block) {}
    void SelfChecked(const std::uint8_t* c) override {
      if (m_s.m_DebugLevel) m_s.Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    }
    void BlockAdded(std::uint32_t b, std::uint32_t raw, std::uint8_t byte) override {
      if (m_s.m_DebugLevel <= 1) return;
      m_s.Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", static_cast<unsigned>(SocketOf(m_d)),
               static_cast<unsigned>(m_s.m_dev_blocks - m_block), static_cast<int>(b), static_cast<unsigned>(raw),
               static_cast<unsigned>(byte), static_cast<unsigned>(b % 4));
    }
    void SectorCoded(std::uint32_t k, const std::uint8_t* c) override {
      if (m_s.m_DebugLevel) m_s.Post("ecc-tbl%uCheck %X %X %X %X %X %X %X %X %X", static_cast<unsigned>(k), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    }

   private:
    BBMgr_GMPF_NFC_IMX35_BBT& m_s;
    int m_d;
    std::uint32_t m_block;
  };

  // Main table in the top logical block, mirror below, for each socket
  // taking part; the others keep the image's page.
  void TablePages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]) {
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) std::memset(PageBuffer(d), 0xFF, m_page_sz_bytes);
    const bool main = block == m_dev_blocks - 1;
    const MtdBbtFormat f{main ? bbm::imx::kMainPattern : bbm::imx::kMirrorPattern,
                         sizeof bbm::imx::kMainPattern,
                         bbm::imx::kSectorData,
                         bbm::imx::TablePlacement::kGapped,
                         0,
                         bbm::imx::TableCode::kReedSolomon35,
                         0xFu,
                         m_dev_bus_width == 16,
                         true};
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d))) continue;
      Lines lines(*this, d, block);
      BuildTable(d, nullptr, f, &lines);
      data[d] = PageBuffer(d);
    }
    if (m_DebugLevel) {
      Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), static_cast<int>(page),
           static_cast<unsigned>(PageBuffer(0)[512]), static_cast<unsigned>(PageBuffer(0)[513]));
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0xDC, "Generic MPF NFC BBT ECC", kFile, &BBMgr_GMPF_NFC_IMX35_BBT::Construct);
