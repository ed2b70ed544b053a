// XSR with ADI solution: its policy, layout, boot area and record.
#include "bbm/xsr/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "ecc/ByteGroupSwap.h"
#include "ecc/XsrMainEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_ADI_XSR";

const BBMgr_Gbbm2Layout::Policy kPolicy{
    .name = "BBMgr_ADI_XSR",
    .file = kFile,
    .boot_area = true,
    .os_keys = false,
    .read_control_blocks = true,
    .wide_pages = true,
    .partitions = true,
    .count_rule = bbm::xsr::PartitionCountRule::kPartitionsRead,
    .partition_page = bbm::xsr::kXsrPartiV1,
    .lbmp_header = {0xFE, 0xFC, 0x01, 0x00},
    .compose_small16 = true,
    .ff_all_duts = true,
    .large_spare = bbm::xsr::LargeSpare::kMarkAndXsrCode,
    .small_wide_spare = bbm::xsr::SmallWideSpare::kPattern,
};

}  // namespace

BBMgr_ADI_XSR::BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Gbbm2Layout(BB_SCHEME_CTOR_ARGS, kPolicy), m_dwBootLoaderBlks(0) {}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

// Reads the job's block numbers, logs them, refuses a layout that the translation could not serve
// and only then sets the program selection. With 1024 device blocks and an RBA of 24 blocks from
// 1000, the image must have 1024 blocks too; m_usUBABlkAmount becomes 1000 and the programming
// range 1006 blocks.
void BBMgr_ADI_XSR::Initialize() {
  dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  InitializePartInfo();
  m_area.CheckGeometry(true);
  Read(bbm::xsr::kKeyUnlocked, &m_UnlockedAreaStartBlk);
  ReadRbaSizeAndInitializeBase(kAdiControlBlocks);
  Read(bbm::xsr::kKeyRbaStart, &m_usRBAStartNo);
  Read(bbm::xsr::kKeyRbaBlocks, &m_usRBABlkAmount);
  Read("BootCode SizeBlock", &m_dwBootLoaderBlks);
  AllocateBuffers();

  // Logged ahead of the checks, so the values behind a refusal are in the event log.
  char line[120];
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u m_dwBootLoaderBlks = %u", m_usRBAStartNo,
                m_usRBABlkAmount, m_dwBootLoaderBlks);
  bbm::xsr::PostLongLine(*this, line);
  std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
  LM_Phapi::Post2EvtLog(line);

  const std::uint64_t img = m_img_blocks;
  // Summed in 64 bits, so a large start plus a large length cannot wrap round and pass the checks
  // below.
  const std::uint64_t rba_end = static_cast<std::uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
  auto refuse = [&](const char* text) { bbm::mpf::RaiseRuntime(m_flashapi_p, text, __LINE__, kFile); };
  if (img > m_dev_blocks) refuse("Image blks exceed device blks");
  if (rba_end > m_dev_blocks) refuse("RBA area exceeds device size.");
  if (m_UnlockedAreaStartBlk < kBootBlocks) refuse("Start of second partition is below UBA start");
  if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) refuse("Start of second partition overlaps with RBA area");
  // At most 7 boot code blocks are accepted. That leaves at least one block of the boot area for
  // skipping a bad one, and keeps the subtraction in BadBlocksReadNotify above zero.
  if (m_dwBootLoaderBlks >= kBootBlocks) refuse("bootloader block size overlaps with XSR area");
  // The control blocks are numbered from the RBA's start in the
  // translation and from N in the page data, and their blocks come from
  // the device's top: the RBA ends at the device's end and the
  // programming range with it, so that both numberings agree.
  if (rba_end != m_dev_blocks) refuse("RBA area is not at the end of the device");
  if (img != rba_end) refuse("Image blks do not end with the RBA area");
  // Equals m_usRBAStartNo once the checks have held, so logical control block k is m_usRBAStartNo
  // + k and NumBlocksProgGet ends right behind the sixth one.
  m_usUBABlkAmount = m_img_blocks - m_usRBABlkAmount;

  // Program selection only: the boot blocks past the boot code and the
  // blocks behind the control blocks are not programmed.
  for (std::uint32_t b = m_dwBootLoaderBlks; b < kBootBlocks; ++b) m_flashapi_p->SectorSelectSet(1, b, 0);
  // Selected explicitly, whatever the selection was before, since these blocks carry the tables
  // built for each socket.
  for (std::uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + kAdiControlBlocks; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 1);
  }
  for (std::uint32_t b = m_usRBAStartNo + kAdiControlBlocks; b < m_dev_blocks; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  m_flashapi_p->SectorSelectUpdate();
}

// Three ranges with three rules: boot blocks skip bad ones, control blocks come from the
// per-socket tables, and the blocks between them go through the replacement map. A number outside
// the programming range raises EXC_BBM_RANGE.
void BBMgr_ADI_XSR::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical >= NumBlocksProgGet()) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  if (logical < kBootBlocks) {
    for (int d = 0; d < kSockets; ++d) out[d] = BootBlock(d, logical);
    return;
  }
  if (logical >= m_usRBAStartNo) {
    const std::uint32_t k = logical - m_usRBAStartNo;
    if (k >= kAdiControlBlocks) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    // The order of the rows is the order of the control blocks in the programming range.
    // ControlRole uses the same index, so a row moved here must move there as well, or a header
    // would land in the wrong block.
    const std::uint32_t* rows[kAdiControlBlocks] = {m_first_blank_blk, m_second_blank_blk, m_first_UPCB_blk,
                                                    m_second_UPCB_blk, m_first_LPCB_blk,  m_second_LPCB_blk};
    for (int d = 0; d < kSockets; ++d) out[d] = rows[k][d];
    return;
  }
  for (int d = 0; d < kSockets; ++d) out[d] = m_area.ReplacementOf(d, logical);
}

// Returns true to stop the job: when the base check says so, when the failure report was answered
// with stop, or when the control pages could not be built. The pages are built last, after the
// sockets that cannot hold the boot code have been failed.
bool BBMgr_ADI_XSR::BadBlocksReadNotify() {
  dbgprintf("BBMgr_ADI_XSR::Initialize\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bbm::SocketFailReport fail;
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t n = ListedCount(d);
    // Bad blocks among the first 8 are weighed against the blocks the boot code leaves over. With
    // 6 boot code blocks two bad ones still pass, and a third fails the socket.
    std::uint32_t boot_bad = 0;
    for (std::uint32_t i = 0; i < n; ++i) boot_bad += m_bad_blk_table[d][i].blk < kBootBlocks ? 1 : 0;
    // The boot code no longer fits into blocks 0 to 7.
    if (boot_bad <= kBootBlocks - m_dwBootLoaderBlks) continue;
    char line[120];
    std::snprintf(line, sizeof line,
                  "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on "
                  "DUT%u \n",
                  2, SocketNumChange(static_cast<std::uint32_t>(d) + 1));
    bbm::xsr::PostLongLine(*this, line);
    fail.Fail(m_flashapi_p, d, nullptr);
  }
  if (fail.StopAnswered()) return true;
  return PCBBufferGenerate() != 0;
}

// Reads exactly 512 bytes from data and writes 3 bytes to out; the caller provides both sizes.
void BBMgr_ADI_XSR::GetECC(const std::uint8_t* data, std::uint8_t* out) const {
  const auto code = ecc::BBMgr_ADI_XSR::GetECC(std::span<const std::uint8_t, 512>(data, 512), m_dev_word_size);
  for (int i = 0; i < 3; ++i) out[i] = code[i];
}

void BBMgr_ADI_XSR::SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length, unsigned width) {
  if (ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span<std::uint8_t>(buffer, length), width) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
  }
}

// Only the first UPCB block (2) and the first LPCB block (4) get content of their own. The second
// block of each pair, 3 and 5, counts as blank like blocks 0 and 1.
BBMgr_Gbbm2Layout::Role BBMgr_ADI_XSR::ControlRole(std::uint32_t k) const {
  if (k == 2) return Role::kFirstUpcb;
  if (k == 4) return Role::kLpcb;
  return Role::kBlank;
}

std::uint8_t* BBMgr_ADI_XSR::LargePage(Role role, std::uint32_t block, std::uint32_t page, int d,
                                       ImagePageInfo& info) {
  (void)block, (void)info;
  // After this test the role is the first UPCB or the LPCB and the page is 0 or 1, which is why a
  // single flag is enough to choose the page below.
  if (role == Role::kBlank || page > 1) return m_ff_page;
  const bool upcb = role == Role::kFirstUpcb;
  if (page == 1) return PairPage(d, upcb ? kUbmp : kLbmp, kEmptyMap);
  return upcb ? HeaderPage(d, kUpcb, nullptr) : PairPage(d, kLpcb, kPart);
}

// Finds the block in rounds: each round moves the candidate on by the bad blocks passed, then
// looks only at the newly covered stretch, until that holds none. With blocks 2 and 4 bad, logical
// 3 moves to 4 because of block 2, then to 5 because of block 4, and stays there.
std::uint32_t BBMgr_ADI_XSR::BootBlock(int d, std::uint32_t logical) const {
  const std::uint32_t n = ListedCount(d);
  std::uint64_t candidate = logical;
  std::uint64_t from = 0;
  for (;;) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t b = m_bad_blk_table[d][i].blk;
      if (b != 0 && b >= from && b <= candidate) ++count;
    }
    if (count == 0) break;
    // Starting behind the old candidate keeps a bad block from being counted twice; the list need
    // not be sorted for this.
    from = candidate + 1;
    candidate += count;
  }
  return static_cast<std::uint32_t>(candidate);
}

BB_SCHEME_RECORD(0xAC, "XSR with ADI solution", kFile, &BBMgr_ADI_XSR::Construct);
