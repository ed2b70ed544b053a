// Classic skip inside a private area: the image may use at most "Blocks of
// Private Area" logical blocks.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_PRA";

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 26, .large_page = 39},
    .init_trace = "BBMgr_Skip_PRA::Initialize ()\n",
    .large_pages_only = true,
};

class BBMgr_Skip_PRA : public BBMgr_SkipLayout {
 public:
  BBMgr_Skip_PRA(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_Skip_PRA() override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_PRA>(params); }

  void Initialize() override;
  std::uint32_t NumBlocksProgGet() override {
    return m_img_blocks < m_private_blocks ? m_img_blocks : m_private_blocks;
  }

 private:
  std::uint32_t m_private_blocks = 33;
};

void BBMgr_Skip_PRA::Initialize() {
  BBMgr_SkipLayout::Initialize();
  m_private_blocks = 33;
  std::uint32_t value = 0;
  if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &value)) {
    Raise(EXC_RUNTIME, 44, kFile, "Missed Special Feature 'Blocks of Private Area'");
  }
  // The device less its bad-block allowance; an allowance above the device
  // leaves nothing.
  const std::uint32_t usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  if (value > usable) {
    const char* text = "the value of 'Blocks of Private Area' is over range!";
    LM_Phapi::Post2EvtLog(text);
    Raise(EXC_RUNTIME, 52, kFile, text);
  }
  m_private_blocks = value;
  dbgprintf("Blocks of Private Area=#%u\n", m_private_blocks);
}

}  // namespace

BB_SCHEME_RECORD(0x6B, "Skip Bad Blocks within PrivateArea", kFile, &BBMgr_Skip_PRA::Construct);
