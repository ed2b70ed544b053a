// Classic skip; pages 4 to 9, 126 and 127 of logical block 0 stay unprogrammed.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MLC2";

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 18},
    .block0_pages = bbm::kMlc2Block0Pages,
};

BB_POLICY_SCHEME(BBMgr_Skip_MLC2, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x8A, "Skip bad blocks MLC2", kFile, &BBMgr_Skip_MLC2::Construct);
