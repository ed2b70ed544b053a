// Classic skip inside a private area: the image may use at most "Blocks of
// Private Area" logical blocks.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_PRA";
}

BB_SCHEME_RECORD(0x6B, "Skip Bad Blocks within PrivateArea", kFile, &BBMgr_Skip_PRA::Construct);

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_PRA>(params);
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  BlockNumTranslate(logical, out, 0);
}

void BBMgr_Skip_PRA::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out,
                                       std::uint32_t from) {
  SkipTranslate(logical, out, from, __LINE__, kFile);
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
  return m_img_blocks < m_private_blocks ? m_img_blocks : m_private_blocks;
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_PRA::Initialize() {
  dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_size != 64) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
  }
  m_private_blocks = 33;
  std::uint32_t value = 0;
  if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &value)) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
  }
  // The device less its bad-block allowance; an allowance above the device
  // leaves nothing.
  const std::uint32_t usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  if (value > usable) {
    const char* text = "the value of 'Blocks of Private Area' is over range!";
    LM_Phapi::Post2EvtLog(text);
    Raise(EXC_RUNTIME, __LINE__, kFile, text);
  }
  m_private_blocks = value;
  dbgprintf("Blocks of Private Area=#%u\n", m_private_blocks);
}
