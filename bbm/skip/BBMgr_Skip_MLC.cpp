// Classic skip; pages 2 to 5, 126 and 127 of logical block 0 stay unprogrammed.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MLC";
constexpr std::uint8_t kBlock0Pages[] = {2, 3, 4, 5, 126, 127};

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 18},
    .block0_pages = kBlock0Pages,
};

BB_POLICY_SCHEME(BBMgr_Skip_MLC, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x62, "Skip Bad Blocks for MLC", kFile, &BBMgr_Skip_MLC::Construct);
