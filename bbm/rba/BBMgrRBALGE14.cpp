// RBALGE14: the reserved-block-area layout (BBMgr_RbaLgeLayout.h) for pages
// of four 528-byte chunks (512 data bytes, a 16-byte slice) protected by a
// Reed-Solomon code. Logical blocks 1 to 958 go to physical blocks 2 to 959,
// the one table block (logical 959) to physical block 0, the reserved area
// starts at block 960; the table is little-endian.
#include <cstring>
#include <span>
#include <vector>

#include "bbm/BBSchemeRecord.h"
#include "bbm/rba/BBMgr_RbaLgeLayout.h"
#include "ecc/ReedSolomon10.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_RBA_LGE14";

const BBMgr_RbaLgeLayout::Policy kPolicy{
    .signature = 0x8192A5A6u,
    .header_bytes = 12,
    .slot_bytes = 8,
    .page_fill = 0x00,
    .filler = true,
    .set_first = true,
    .set_trace = "%d devices set enabled for BBT program",
    .dup_set_trace = "",
    .reports_block0 = true,
    .walk_above_start = false,
    .counts_replacements = false,
    .redirect = true,
    .alloc_trace = "Skt#%d: Reserved alloc Blk#%d to Blk#%d\n",
    .filler_alloc_line = 372,
};

constexpr std::uint32_t kData = 512;
constexpr std::uint32_t kSlice = 16;
constexpr std::uint32_t kChunk = kData + kSlice;

class BBMgrRBALGE14 : public BBMgr_RbaLgeLayout {
 public:
  BBMgrRBALGE14(BB_SCHEME_CTOR_PARAMS) : BBMgr_RbaLgeLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgrRBALGE14() override { dbgprintf("BBMgrRBALGE14: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrRBALGE14>(params); }

  void Initialize() override {
    const std::uint32_t n = m_dev_blocks;
    const std::uint32_t rba = 960;
    InitializeLayout({.file = kFile,
                      .check_lines = {343, 346, 349, 352},
                      .uba_start = 1,
                      .uba_size = 959,
                      .bbt_block = 959,
                      .bbt_dup_block = kNoDup,
                      .rba_start = rba,
                      .rba_size = n > rba ? n - rba : 0,
                      .clear_from = rba,
                      .clear_to = n,
                      .walk_from = n - 1,
                      .count_below = rba});
    // Logical block 0 and the table block are both physical block 0: an
    // image block 0 would be programmed over the table.
    if (m_flashapi_p->SectorSelectGet(1, 0)) {
      LM_Phapi::Post2EvtLog("Logical block 0 shares physical block 0 with the RBA table, deselect it");
      Raise(EXC_CONFIG, __LINE__, kFile, "Logical block 0 overlaps the RBA table block");
    }
  }

  std::uint32_t NumBlocksProgGet() override { return m_usUBASize + 1; }

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    BBMgr_RbaLgeLayout::BlockNumTranslate(logical, out);
    if (logical == 0) {
      for (int d = 0; d < kSockets; ++d) out[d] = 0;
    }
  }

  // The too-many and required-good checks, block 0 passed over (MapBlocks
  // reports it).
  bool BadBlocksReadNotify() override {
    m_fails.Clear();
    if (CheckListedBlocks(true)) return true;
    return BuildTables();
  }

 protected:
  void PlaceTableBlocks(int d) override {
    dwBlockMap[d][m_usBBTBlock] = 0;
    m_table_block[d] = 0;
  }

  void PutHeader(int d, std::uint8_t* at) const override {
    bo::StoreLE32(at, m_stBadBlkInfo[d].dwSignature);
    bo::StoreLE32(at + 4, m_stBadBlkInfo[d].dwBadBlkCnt);
    bo::StoreLE32(at + 8, m_stBadBlkInfo[d].dwReDirectBlkIdx);
  }

  void PutEntry(std::uint8_t* at, std::uint32_t bad, std::uint32_t replacement) const override {
    bo::StoreLE32(at, bad);
    bo::StoreLE32(at + 4, replacement);
  }

  void BuildTablePage(int d) override {
    std::vector<std::uint8_t> run(m_mainarea_sz_bytes);
    const std::uint32_t len = TableContent(d, run.data(), m_mainarea_sz_bytes, m_usRBAStart);
    ChunkPage(m_pBBTPage[d], run.data(), len);
  }

  void BuildFiller() override { ChunkPage(m_PBankpage, nullptr, 0); }

 private:
  // The page in chunks: the content run in the chunks' data bytes, 512
  // bytes a chunk, zeros after it; every slice 0xFF and then its chunk's
  // parity in its bytes 6 to 15.
  void ChunkPage(std::uint8_t* page, const std::uint8_t* run, std::uint32_t len) const {
    const std::uint32_t chunks = m_page_sz_bytes / kChunk;
    for (std::uint32_t j = 0; j < chunks; ++j) {
      std::uint8_t* chunk = page + kChunk * j;
      std::memset(chunk, 0x00, kData);
      std::memset(chunk + kData, 0xFF, kSlice);
      const std::uint32_t from = kData * j;
      if (from < len) std::memcpy(chunk, run + from, len - from < kData ? len - from : kData);
      ecc::BBMgrRBALGE14::Calculate_ECC(std::span<const std::uint8_t, kData>(chunk, kData),
                                        std::span<std::uint8_t, kSlice>(chunk + kData, kSlice));
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0x115, "RBALGE14", kFile, &BBMgrRBALGE14::Construct);
