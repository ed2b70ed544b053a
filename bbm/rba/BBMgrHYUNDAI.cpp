// HYUNDAI: the reserved-block-area layout (BBMgr_RbaLgeLayout.h) scaled to
// the device: 20 reserved blocks per 1024 right below the last two blocks,
// which hold the table and its duplicate. The table has 16-bit entries and
// the XSR code of its first 512 bytes in the spare area.
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/rba/BBMgr_RbaLgeLayout.h"
#include "ecc/XsrMainEcc.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_HyundaiTelecom";
constexpr const char* kSetTrace = "%d devices set enabled for BBT program\n";

const BBMgr_RbaLgeLayout::Policy kPolicy{
    .signature = 0x817Eu,
    .header_bytes = 4,
    .slot_bytes = 4,
    .page_fill = 0xFF,
    .filler = false,
    .set_first = true,
    .set_trace = kSetTrace,
    .dup_set_trace = kSetTrace,
    .reports_block0 = false,
    .walk_above_start = true,
    .counts_replacements = true,
    .redirect = false,
    .alloc_trace = "Skt#%d: Rererved alloc Blk#%d to Blk#%d\n",
    .filler_alloc_line = 0,
};

// The spare bytes of the XSR code.
constexpr std::uint32_t kCodeAt = 6;

class BBMgrHYUNDAI : public BBMgr_RbaLgeLayout {
 public:
  BBMgrHYUNDAI(BB_SCHEME_CTOR_PARAMS) : BBMgr_RbaLgeLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgrHYUNDAI() override { dbgprintf("BBMgrHYUNDAI: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrHYUNDAI>(params); }

  void Initialize() override {
    const std::uint32_t n = m_dev_blocks;
    const std::uint32_t rba_size = n / 1024 * 20;
    const std::uint32_t rba_start = n >= rba_size + 2 ? n - rba_size - 2 : 0;
    const std::uint32_t bbt = n >= 2 ? n - 2 : 0;
    dbgprintf("%d , %d \n", static_cast<int>(bbt), static_cast<int>(bbt + 1));
    InitializeLayout({.file = kFile,
                      .check_lines = {256, 259, 262, 266},
                      .uba_start = 0,
                      .uba_size = rba_start,
                      .bbt_block = bbt,
                      .bbt_dup_block = bbt + 1,
                      .rba_start = rba_start,
                      .rba_size = rba_size,
                      .clear_from = rba_start,
                      .clear_to = bbt,
                      .walk_from = bbt > 0 ? bbt - 1 : 0,
                      .count_below = 0});
  }

  std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

 protected:
  // The last two blocks on every socket; a socket on which one is bad fails.
  void PlaceTableBlocks(int d) override {
    for (std::uint32_t b : {m_usBBTBlock, m_usBBTDupBlock}) {
      if (IsListed(d, b)) {
        FailSocket(d, "Not enough blocks for bad block table area %d on DUT%d \n", static_cast<int>(b),
                   static_cast<int>(SocketNumChange(d + 1)));
      }
      dwBlockMap[d][b] = b;
      dbgprintf("dwDeviceBlk : %d\n", static_cast<int>(b));
    }
    m_table_block[d] = m_usBBTBlock;
    m_table_dup_block[d] = m_usBBTDupBlock;

    dbgprintf("============Bad Block ReAlocate Debug Log============\n");
    dbgprintf("SOCKET = %d\n", d);
    for (std::uint32_t l = 0; l < m_dev_blocks; ++l) {
      if (dwBlockMap[d][l] != l) {
        dbgprintf("Log Block#%d  Phy Block#%d\n", static_cast<int>(l), static_cast<int>(dwBlockMap[d][l]));
      }
    }
    dbgprintf("-------------------------\n");
  }

  void PutHeader(int d, std::uint8_t* at) const override {
    bo::StoreBE16(at, static_cast<std::uint16_t>(m_stBadBlkInfo[d].dwSignature));
    bo::StoreLE16(at + 2, static_cast<std::uint16_t>(m_stBadBlkInfo[d].dwBadBlkCnt));
  }

  void PutEntry(std::uint8_t* at, std::uint32_t bad, std::uint32_t replacement) const override {
    bo::StoreLE16(at, static_cast<std::uint16_t>(bad));
    bo::StoreLE16(at + 2, static_cast<std::uint16_t>(replacement));
  }

  std::uint8_t SlotFill() const override { return 0xFF; }

  void BuildTablePage(int d) override {
    std::uint8_t* page = m_pBBTPage[d];
    std::memset(page, 0xFF, m_page_sz_bytes);
    TableContent(d, page, m_mainarea_sz_bytes, m_usBBTBlock);
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    if (m_mainarea_sz_bytes >= 512 && m_spare_sz_bytes >= kCodeAt + 3) {
      const auto code = ecc::BBMgrHYUNDAI::Calculate_ECC(std::span<const std::uint8_t, 512>(page, 512));
      std::memcpy(spare + kCodeAt, code.data(), code.size());
    }
    Dump("=========== Bad Block Information Page View ===================\n", page, 160);
    Dump("=========== Bad Block Information Spare View ===================\n", spare, m_spare_sz_bytes);
  }

 private:
  static void Dump(const char* title, const std::uint8_t* bytes, std::uint32_t n) {
    dbgprintf("%s", title);
    for (std::uint32_t row = 0; row < n; row += 16) {
      dbgprintf("0x%8Xh : ", row);
      for (std::uint32_t i = row; i < row + 16 && i < n; ++i) dbgprintf("%3X ", bytes[i]);
      dbgprintf("\n");
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0xDA, "HYUNDAI", kFile, &BBMgrHYUNDAI::Construct);
