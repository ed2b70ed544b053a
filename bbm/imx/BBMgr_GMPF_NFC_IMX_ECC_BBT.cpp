#include "bbm/imx/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "platform/ose/ose.h"

namespace {

using bbm::imx::MtdBbtFormat;

constexpr const char* kFile = "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT";

// Shared by every object of the class, for the life of the module.
std::int32_t max_partitions = 0;
std::uint32_t alg_debug = 0;
char buf0[128];

const BBMgr_ImxLayout::Policy kPolicy{
    kFile,
    BBMgr_ImxLayout::TopTables::kTopBlock,
    true,
    "Partition length exceeds partition size.",
    false,
    false,
    BBMgr_ImxLayout::MarkTable::kOnePosition64,
    BBMgr_ImxLayout::Reader::kLinearWithMarks,
    "Not enough blocks in partition %d on DUT%d \n",
    "Too many bad (%d) blocks in partition %d on DUT%d",
    "assert failed: endPart<m_dev_blocks",
    "Malloc is not successful.",
    &max_partitions,
    buf0,
    sizeof buf0,
};

}  // namespace

BB_SCHEME_RECORD(0xAD, "Generic MPF NFC_IMX_ECC & BBT", kFile, &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct);

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params);
}

BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_ImxLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_GMPF_NFC_IMX_ECC_BBT::~BBMgr_GMPF_NFC_IMX_ECC_BBT() { dbgprintf("BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor\n"); }

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
  Post("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
  BBMgr_ImxLayout::Initialize();
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                             std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block >= m_dev_blocks - 1 && page == 0) {
    mode = DATA_MODE_PER_DUT;
    const std::uint8_t* image = data[0];
    if (std::memcmp(image, bbm::imx::kAcceptedPattern, sizeof bbm::imx::kAcceptedPattern) != 0) {
      Post("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
      Raise(EXC_CONFIG, __LINE__, kFile, "Bbt0 Signature not found in image.bin");
    }
    const std::uint32_t at = LinearTableBlocks() / 4;
    const MtdBbtFormat f{bbm::imx::kAcceptedPattern,
                         sizeof bbm::imx::kAcceptedPattern,
                         at,
                         bbm::imx::TablePlacement::kLinear,
                         at,
                         bbm::imx::TableCode::kHamming,
                         0,
                         m_dev_bus_width == 16,
                         false};
    for (int d = 0; d < kSockets; ++d) {
      BuildTable(d, image, f);
      data[d] = PageBuffer(d);
    }
  }
  KeepData(block, mode, data);
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(int index, std::uint32_t* block) {
  (void)index;
  const int top = TopBlock(block);
  Post("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", top);
  return top;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TraceSearch(int i) {
  if (i == 0) Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", i, static_cast<unsigned>(m_page_size));
  // No preset: a job without the setting keeps the level of the job before.
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &alg_debug);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TraceRead(int d, int i) {
  if (alg_debug > 1) PostTableRead(d, i);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TraceFound(int d, int i) {
  if (alg_debug > 1) PostTableFound(d, i);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::TraceOwnBlock(int d, std::uint32_t block, int i, std::uint32_t t) {
  (void)t;
  if (alg_debug == 0) return;
  Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", SocketOf(d), static_cast<int>(block),
       i);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::BeforeMaps() {
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &alg_debug);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::AfterMaps() {
  if (alg_debug) ReportLayout(true);
  // The table holds the first W blocks; the target finds the others by
  // their marks.
  const std::uint32_t held = LinearTableBlocks();
  for (int d = 0; d < kSockets; ++d) {
    if (SocketFailed(d)) continue;
    std::uint32_t above = 0;
    for (std::uint32_t i = 0; i < ListedCount(d); ++i) above += m_bad_blk_table[d][i].blk >= held ? 1 : 0;
    if (above) {
      Post("Skt%d: %d bad blocks at or above block %d not in BB-TABLE", SocketOf(d), static_cast<int>(above),
           static_cast<int>(held));
    }
  }
}
