// Classic skip; pages 2 to 5, 126 and 127 of logical block 0 stay unprogrammed.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_MLC";
}

BB_SCHEME_RECORD(0x62, "Skip Bad Blocks for MLC", kFile, &BBMgr_Skip_MLC::Construct);

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_MLC>(params);
}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_MLC, kFile);

void BBMgr_Skip_MLC::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& info) {
  static constexpr std::uint8_t kPages[] = {2, 3, 4, 5, 126, 127};
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  bbm::NullBlock0Pages(block, page, mode, data, kPages, sizeof kPages);
}
