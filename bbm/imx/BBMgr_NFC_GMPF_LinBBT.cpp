// Multi-partition scheme with a linear NAND flash controller table: every
// used partition's data in its good blocks from its Start (blocks in no
// partition translate to no block), and, with two partitions or more, page 0
// of every selected block of the last one holding the socket's table page:
// "Bbt0" after the table, Reed-Solomon parity per sector the table fills.
// The device algorithm fills bad blocks with zeros and marks them at the
// controller's own positions.
#include <cstdint>
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "platform/ose/ose.h"

namespace {

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;

constexpr const char* kFile = "..\\BBMgr_NFC_GMPF_LinBBT";

const BBMgr_ImxLayout::Policy kPolicy{
    kFile,
    BBMgr_ImxLayout::TopTables::kNone,
    false,
    "Partition length exceeds partition size.",
    true,
    true,
    BBMgr_ImxLayout::MarkTable::kNfcController64,
    BBMgr_ImxLayout::Reader::kNone,
    "Not enough blocks in partition %d on DUT%d \n",
    "",
    "assert failed: endPart<m_dev_blocks",
    "No Enough memory allocated\n",
    nullptr,
    nullptr,
    0,
};

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_ImxLayout {
 public:
  BBMgr_NFC_GMPF_LinBBT(BB_SCHEME_CTOR_PARAMS) : BBMgr_ImxLayout(BB_SCHEME_CTOR_ARGS, kPolicy), m_BbtStart(0) {
    m_BbtStart = m_dev_blocks;
  }
  ~BBMgr_NFC_GMPF_LinBBT() override { dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_NFC_GMPF_LinBBT>(params); }

  void Initialize() override {
    BBMgr_ImxLayout::Initialize();
    // The last used partition carries the table, unless it is the only one.
    int used = 0;
    m_BbtStart = m_dev_blocks;
    for (int n = 0; n < kPartitions; ++n) {
      if (!IsPartitionUsed(n)) continue;
      ++used;
      m_BbtStart = m_parts[n].start;
    }
    if (used < 2) m_BbtStart = m_dev_blocks;
  }

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override { BlockNumTranslate(logical, out, 0); }
  // A block outside every partition, or one a socket's map sends past the
  // device, raises 40 for a socket still taking part that the scheme has
  // not failed; the others get their entry as it is.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) override {
    (void)from;
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      out[d] = logical < m_dev_blocks && Map(d) ? Map(d)[logical] : bbm::mpf::kUnmapped;
      if (out[d] >= m_dev_blocks && (active & (1u << d)) && !SocketFailed(d)) {
        Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      }
    }
  }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block >= m_BbtStart && page == 0) {
      dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
      mode = DATA_MODE_PER_DUT;
      for (int d = 0; d < kSockets; ++d) data[d] = PageBuffer(d);
    }
    KeepData(block, mode, data);
  }

  bool BadBlocksReadNotify() override {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    ClearFailures();
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    for (int d = 0; d < kSockets; ++d) {
      if (m_bad_blk_found[d] > m_blk_bad_max) {
        char line[100];
        std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                      static_cast<int>(m_bad_blk_found[d]), SocketOf(d), static_cast<int>(m_blk_bad_max));
        Fail(d, line, 0, 1);
        continue;
      }
      BuildTablePage(d);
    }
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    MapBlocks();
    return StopAnswered();
  }

  bool FillBadBlocksWithZeros() override { return true; }

 private:
  // The socket's table: its listed blocks before the pattern, the pattern
  // exchanged in pairs on a 16-bit bus, the table bytes as they are.
  void BuildTablePage(int d) {
    MtdBbtFormat f{m_dev_bus_width == 16 ? bbm::imx::kMainPatternSwapped : bbm::imx::kMainPattern,
                   sizeof bbm::imx::kMainPattern,
                   bbm::imx::kSectorData,
                   bbm::imx::TablePlacement::kGapped,
                   0,
                   bbm::imx::TableCode::kReedSolomon35,
                   0,
                   false,
                   false};
    f.sectors = MtdBbtPage::SectorsHolding(MtdBbtPage::TableBytes(f, m_page_sz_bytes, m_dev_blocks));
    BuildTable(d, nullptr, f);
    dbgprintf("\n ECC for Socket# %d: ", SocketOf(d));
    for (std::uint32_t i = 0; i < bbm::imx::kParityBytes; ++i) dbgprintf("%02X ", PageBuffer(d)[bbm::imx::kParityAt + i]);
  }

  std::uint32_t m_BbtStart;
};

}  // namespace

BB_SCHEME_RECORD(0xA0, "Multi-Partition w NFC an BBT", kFile, &BBMgr_NFC_GMPF_LinBBT::Construct);
