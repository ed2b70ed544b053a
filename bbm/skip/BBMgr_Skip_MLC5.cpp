// Classic skip; pages 4 to 9, 126 and 127 of logical block 0 stay unprogrammed.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_MLC5";
}

BB_SCHEME_RECORD(0xBA, "Skip bad blocks MLC5", kFile, &BBMgr_Skip_MLC5::Construct);

BadBlockMgr* BBMgr_Skip_MLC5::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_MLC5>(params);
}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_MLC5, kFile);

void BBMgr_Skip_MLC5::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  bbm::NullBlock0Pages(block, page, mode, data, bbm::kMlc2Block0Pages,
                       sizeof bbm::kMlc2Block0Pages);
}
