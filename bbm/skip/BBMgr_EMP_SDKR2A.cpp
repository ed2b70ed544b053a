// Classic skip for the EMP file system: blocks 0 (MBBS) and 1 (IFBS) must be
// good on every socket; a 9-entry special bad-block mark table for the scan.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_EMP_SDKR2A";

// The same codes on either bus; entry 6 ends the table, 7 and 8 are unused.
constexpr BBMgr_SkipLayout::MarkAt kEitherBus[] = {
    {0, bbm::kMarkByte}, {1, bbm::kMarkByte}, {5, bbm::kMarkByte}, {6, bbm::kMarkEnd}};
const BBMgr_SkipLayout::Marks kMarks{.entries = 9, .byte_bus = kEitherBus, .word_bus = kEitherBus};

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 37, .width = 28},
    .marks = &kMarks,
    .marks_announced = true,
};

class BBMgr_EMP_SDKR2A : public BBMgr_SkipLayout {
 public:
  BBMgr_EMP_SDKR2A(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_EMP_SDKR2A() override { dbgprintf("BBMgr_EMP_SDKR2A: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_EMP_SDKR2A>(params); }

  // The default check, then blocks 0 and 1 on every socket.
  bool BadBlocksReadNotify() override {
    if (BBMgr_SkipLayout::BadBlocksReadNotify()) return true;
    bbm::SocketFailReport fails;
    for (int d = 0; d < kSockets; ++d) {
      const std::uint32_t n = ListedCount(d);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t blk = m_bad_blk_table[d][i].blk;
        if (blk > 1) continue;
        char text[64] = {};
        std::snprintf(text, sizeof text,
                      blk == 0 ? " MBBS block of DUT%d is bad\n" : " IFBS block of DUT%d is bad\n",
                      d + 1);
        fails.Fail(m_flashapi_p, d, text, 0, 0);
      }
    }
    return fails.StopAnswered();
  }
};

}  // namespace

BB_SCHEME_RECORD(0x92, "EMP File System for SDKR2A", kFile, &BBMgr_EMP_SDKR2A::Construct);
