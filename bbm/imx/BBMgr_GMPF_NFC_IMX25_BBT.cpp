// The i.MX25 NAND flash controller's multi-partition scheme: always writes
// the main and mirror bad-block tables, in page 0 of the device's two top
// logical blocks, and keeps the four top logical blocks for them, each
// moved down past bad blocks; pages 1 to 63 of the two table blocks are
// written erased. Parity in the sectors the table fills. Traces go to the
// debug channel.
#include <cstdint>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "platform/ose/ose.h"

namespace {

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;

constexpr const char* kFile = "..\\BBMgr_GMPF_NFC_IMX25_BBT";

const BBMgr_ImxLayout::Policy kPolicy{
    kFile,
    BBMgr_ImxLayout::TopTables::kFour,
    true,
    "Partition length exceeds part size.",
    false,
    false,
    BBMgr_ImxLayout::MarkTable::kFromOffset64,
    BBMgr_ImxLayout::Reader::kGapped,
    "Not enough blocks in part %d on DUT%d \n",
    "Too many bad (%d) blocks in part %d on DUT%d",
    "assert failed: endPart < m_dev_blocks",
    "Malloc is not successful.",
    nullptr,
    nullptr,
    0,
};

// The table page's traces on the debug channel.
class DebugLines : public MtdBbtPage::Trace {
 public:
  DebugLines(int d, std::uint32_t table) : m_d(d), m_table(table) {}
  void BlockAdded(std::uint32_t b, std::uint32_t raw, std::uint8_t byte) override {
    dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", static_cast<unsigned>(BBMgr_ImxLayout::SocketOf(m_d)),
              static_cast<unsigned>(m_table), static_cast<int>(b), static_cast<unsigned>(raw),
              static_cast<unsigned>(byte), static_cast<unsigned>(b % 4));
  }
  void CodecLine(std::string_view line) override { dbgwrite(line.data(), line.size()); }

 private:
  int m_d;
  std::uint32_t m_table;
};

class BBMgr_GMPF_NFC_IMX25_BBT : public BBMgr_ImxLayout {
 public:
  BBMgr_GMPF_NFC_IMX25_BBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_ImxLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_GMPF_NFC_IMX25_BBT() override { dbgprintf("BBMgr_GMPF_NFC_IMX25_BBT: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_GMPF_NFC_IMX25_BBT>(params); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block >= m_dev_blocks - 2) {
      // Every socket's buffer erased and handed out: pages 1 and up stay so.
      for (int d = 0; d < kSockets; ++d) {
        std::memset(PageBuffer(d), 0xFF, m_page_sz_bytes);
        data[d] = PageBuffer(d);
      }
      if (page == 0) TablePages(block, page, mode);
    }
    KeepData(block, mode, data);
  }

  int GetPreProgBlock(int index, std::uint32_t* block) override {
    (void)index;
    const int top = TopBlock(block);
    dbgprintf("PreProgram (BB-table) Block # %d \n", top);
    return top;
  }

  int IspartUsed(int n) const { return IsPartitionUsed(n) ? 1 : 0; }

 protected:
  void TraceRead(int d, int i) override {
    const std::uint8_t* page = PageBuffer(d);
    dbgprintf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n", SocketOf(d),
              static_cast<unsigned>(TableBlockOf(i)), i,
              static_cast<unsigned>(m_page_size), static_cast<unsigned>(bbm::ActiveDuts()),
              static_cast<unsigned>(SocketOf(d)), static_cast<unsigned>(page[512]), static_cast<unsigned>(page[513]));
  }
  void TraceFound(int d, int i) override {
    dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", SocketOf(d),
              static_cast<int>(TableBlockOf(i)), i);
  }
  void TraceOwnBlock(int d, std::uint32_t block, int i, std::uint32_t t) override {
    (void)t;
    dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", SocketOf(d),
              static_cast<int>(block), i);
  }
  void TraceTopMoved(int d, std::uint32_t logical, std::uint32_t physical) override {
    dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", SocketOf(d), static_cast<int>(logical),
              static_cast<int>(physical));
  }

 private:
  void TablePages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode) {
    dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", static_cast<int>(block), static_cast<int>(page),
              static_cast<int>(m_page_sz_bytes));
    mode = DATA_MODE_PER_DUT;
    const bool main = block == m_dev_blocks - 1;
    MtdBbtFormat f{main ? bbm::imx::kMainPattern : bbm::imx::kMirrorPattern,
                   sizeof bbm::imx::kMainPattern,
                   bbm::imx::kSectorData,
                   bbm::imx::TablePlacement::kGapped,
                   0,
                   bbm::imx::TableCode::kReedSolomon25,
                   0,
                   m_dev_bus_width == 16,
                   true};
    f.sectors = MtdBbtPage::SectorsHolding(MtdBbtPage::TableBytes(f, m_page_sz_bytes, m_dev_blocks));
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d))) continue;
      DebugLines lines(d, m_dev_blocks - block);
      BuildTable(d, nullptr, f, &lines);
    }
    dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", static_cast<int>(block), static_cast<int>(page),
              static_cast<unsigned>(PageBuffer(0)[512]), static_cast<unsigned>(PageBuffer(0)[513]));
  }
};

}  // namespace

BB_SCHEME_RECORD(0xFC, "Generic MPF NFC IMX25 BBT", kFile, &BBMgr_GMPF_NFC_IMX25_BBT::Construct);
