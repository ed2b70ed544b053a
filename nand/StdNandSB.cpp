// The streamed path: the mass-storage controller loads the image pages
// into the page RAM and the page state machine programs or compares them
// from there. Blocks whose page data the scheme changes go page by page
// through the state-machine path.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/SbStream.h"
#include "nand/NANDAPI.h"
#include "nand/StdNand.h"
#include "nand/StdNandBlockWalk.h"
#include "platform/ose/ose.h"

namespace {

// Pages of one load: as many as the page RAM holds, so that no page is
// loaded over before the machine has taken it.
std::uint32_t PagesPerRun(std::uint32_t pageBytes) {
  // The floor of 1 keeps the run loop in SbBlock moving, since a step of 0 would never reach the
  // end of the block. A quotient of 100 is cut to 64.
  const std::uint32_t n = pageBytes == 0 ? 1 : NANDHardwareAPI::SB_PAGE_RAM_SIZE / pageBytes;
  if (n < 1) return 1;
  return n > 64 ? 64 : n;
}

}  // namespace

void StdNand::SB_Seek(std::uint32_t offset) {
  std::uint64_t state = 0;
  std::uint64_t position = offset;
  std::uint64_t extra = 0;
  if (m_FlashAPI_p->SB_StreamCtrl(sb_stream::kSeek, &state, &position, &extra) != 0) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Image stream refused the position");
  }
}

// Reads one image block into memory of its own and wraps it as a one-block request. On success
// info owns the buffer until DestroyPseudoImagePageInfo frees it; on a failed allocation info is
// left as it was.
int StdNand::CreatePseudoImagePageInfo(std::uint32_t block, ImagePageInfo& info) {
  const std::uint32_t size = m_PageBytes * PagesPerBlock;
  auto* buffer = static_cast<std::uint8_t*>(m_FlashAPI_p->MemAlloc(size));
  if (buffer == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "No Enough Memory!");
    return ALG_DEVICE_FAIL;
  }
  info = ImagePageInfo{};
  info.buf_start = buffer;
  info.buf_end = buffer + size - 1;
  info.start_blk = block;
  info.num_blks = 1;
  info.buf_img_offset = block * size;
  std::uint8_t* out = buffer;
  const std::uint32_t got = m_FlashAPI_p->ImageBufGet(block * size, &out, size);
  // Past the image's end the block reads erased.
  for (std::uint32_t i = got < size ? got : size; i < size; ++i) buffer[i] = 0xFF;
  // If out no longer points at the buffer, the bytes lie elsewhere and are copied in, because the
  // request refers to the buffer alone.
  if (out != buffer && out != nullptr && got > 0) {
    for (std::uint32_t i = 0; i < got && i < size; ++i) buffer[i] = out[i];
  }
  return ALG_OK;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& info) {
  if (info.buf_start != nullptr) m_FlashAPI_p->MemFree(info.buf_start);
  info.buf_start = nullptr;
  info.buf_end = nullptr;
}

int StdNand::PV_SB(ImagePageInfo& info, DEV_OP_E op) {
  const bool program = op == PROGRAM;
  dbgprintf(program ? "StdNand::Program() blk %d to %d\n" : "StdNand::Verify() blk %d to %d\n",
            static_cast<int>(info.start_blk), static_cast<int>(info.start_blk + info.num_blks) - 1);
  m_bUsedSB = true;
  std::uint32_t end = info.start_blk + info.num_blks;
  // A verify under READ_VERIFY is bounded by the blocks the scheme reads, everything else by the
  // blocks it programs.
  const std::uint32_t limit = (!program && HostOp() == READ_VERIFY) ? m_bb_mgr_p->NumBlocksReadGet()
                                                                     : m_bb_mgr_p->NumBlocksProgGet();
  if (end > limit) end = limit;
  const int fail = program ? ALG_DEVICE_FAIL : ALG_FAIL_STOP;
  int result = ALG_OK;
  if (program) {
    if (ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
    m_bProgramPassed = false;
  }
  CESet(true);
  std::uint64_t state = 0;
  std::uint64_t position = static_cast<std::uint64_t>(info.start_blk) * m_PageBytes * PagesPerBlock;
  std::uint64_t extra = 0;
  if (result == ALG_OK && m_FlashAPI_p->SB_StreamCtrl(sb_stream::kOpen, &state, &position, &extra) != 0) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Image stream could not be opened");
    return fail;
  }
  // The stream is closed however the loop ends.
  struct Close {
    FlashProgAPI* api;
    ~Close() {
      std::uint64_t s = 0, p = 0, e = 0;
      api->SB_StreamCtrl(sb_stream::kClose, &s, &p, &e);
    }
  } close{m_FlashAPI_p};
  if (result == ALG_OK) {
    result = WalkSelectedBlocks(info, end, fail, true, true, [&](std::uint32_t b, std::uint32_t* blocks) {
      return SbBlock(op, b, blocks) == ALG_OK ? ALG_OK : fail;
    });
  }
  if (program) {
    // The last page's status may still be outstanding, so it is collected before the reset and
    // before m_bProgramPassed can be set.
    if (result == ALG_OK) result = ProgStatusCheck();
    if (ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
    if (result == ALG_OK) m_bProgramPassed = true;
  } else if (ResetDevice() != ALG_OK) {
    result = ALG_FAIL_STOP;
  }
  return result;
}

// Decides whether one block can be streamed, then loads its pages in runs and hands them one by
// one to the state machine. The copy in memory is used to test the scheme's pages and goes along
// with each page call; it is freed on every return.
int StdNand::SbBlock(DEV_OP_E op, std::uint32_t logicalBlock, std::uint32_t* physBlocks) {
  const bool program = op == PROGRAM;
  const std::uint32_t b = logicalBlock;
  ImagePageInfo pseudo{};
  if (CreatePseudoImagePageInfo(b, pseudo) != ALG_OK) return program ? ALG_DEVICE_FAIL : ALG_FAIL_STOP;
  struct Release {
    StdNand* self;
    ImagePageInfo& info;
    ~Release() { self->DestroyPseudoImagePageInfo(info); }
  } release{this, pseudo};

  // Streamed only when every page the scheme gives is the image page
  // itself, whole.
  bool streamed = m_DataWidth == 8;
  for (std::uint32_t p = 0; p < PagesPerBlock && streamed; ++p) {
    const std::uint32_t length = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(b, p, mode, data, pseudo);
    // The test is on the address, not the content: a page the scheme has built in memory of its
    // own fails it even if the bytes are equal. One such page sends the whole block down the other
    // route.
    streamed = mode == BadBlockMgr::DATA_MODE_ALL_DUTS && length == m_PageWords &&
               data[0] == pseudo.buf_start + p * m_PageBytes;
  }
  if (!streamed) return program ? ProgramBlock_SM(pseudo, b, physBlocks) : VerifyBlock_SM(pseudo, b, physBlocks);

  if (!program) {
    const auto scheme_page = static_cast<std::uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(b)));
    // The stricter limit wins: 4 and 1 give 1. A negative answer from the scheme becomes a huge
    // unsigned value, so m_ErrBitsAllowedPage stands.
    m_PageAllowance = m_ErrBitsAllowedPage < scheme_page ? m_ErrBitsAllowedPage : scheme_page;
    const auto total = static_cast<std::uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b)));
    for (std::uint32_t& a : m_BlockAllowance) a = total;
  }
  // Placed anew for each streamed block, since blocks before it may have been skipped or have
  // taken the other route.
  SB_Seek(b * m_PageBytes * PagesPerBlock);
  const std::uint32_t per_run = PagesPerRun(m_PageBytes);
  struct SourceReset {
    std::int64_t& addr;
    // Offsets in the page RAM start at 0, so -1 cannot be one. The reset on every way out keeps a
    // stale offset from outliving this block.
    ~SourceReset() { addr = -1; }
  } source_reset{m_SbPageAddr};
  int result = ALG_OK;
  for (std::uint32_t first = 0; first < PagesPerBlock && result == ALG_OK; first += per_run) {
    // 64 pages with 24 to a run load as 24, 24 and 16.
    const std::uint32_t run = PagesPerBlock - first < per_run ? PagesPerBlock - first : per_run;
    m_NandAPI_p->SB_Reset();
    m_NandAPI_p->m_SB_PAGESIZE_REG.Write(m_PageBytes);
    m_NandAPI_p->m_SB_PAGESIZE2_REG.Write(m_PageBytes);
    m_NandAPI_p->SB_MassStorageSetAddrWrapMode(false);
    m_NandAPI_p->SB_MassStorageSetBRAMAddr(0);
    m_NandAPI_p->SD_MassStorageLoad(static_cast<int>(run));
    m_NandAPI_p->SD_MassStorageWaitDone();
    for (std::uint32_t i = 0; i < run && result == ALG_OK; ++i) {
      const std::uint32_t p = first + i;
      if (ActiveDuts() == 0) return program ? ALG_DEVICE_FAIL : ALG_FAIL_STOP;
      // Counted within the run, while image is counted within the block: in a run starting at page
      // 24, i = 2 with 2112-byte pages gives RAM offset 4224 and image page 26.
      m_SbPageAddr = static_cast<std::int64_t>(i) * m_PageBytes;
      const std::uint8_t* image = pseudo.buf_start + p * m_PageBytes;
      result = program ? PageProgramSM(b, physBlocks, p, image, m_PageWords)
                       : PageVerifySM(b, physBlocks, p, image, m_PageWords);
    }
  }
  return result;
}
