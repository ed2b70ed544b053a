// Samsung GBBM2: the GBBM2 layout with three control blocks per socket, the
// LPCB block's later pages from the image, the OS settings required, and
// on 512-word pages of a 16-bit bus a spare of 0xFF.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/xsr/Gbbm2Layout.h"

namespace {

const BBMgr_Gbbm2Layout::Policy kPolicy{
    .name = "BBMgr_GBBM2",
    .file = "..\\BBMgr_GBBM2",
    .boot_area = false,
    .os_keys = true,
    .read_control_blocks = false,
    .wide_pages = false,
    .partitions = false,
    .count_rule = bbm::xsr::PartitionCountRule::kPartitionsRead,
    .partition_page = bbm::xsr::kXsrParti,
    .lbmp_header = {0xFE, 0xFC, 0x01, 0x00},
    .compose_small16 = false,
    .ff_all_duts = false,
    .large_spare = bbm::xsr::LargeSpare::kMark,
    .small_wide_spare = bbm::xsr::SmallWideSpare::kAllFf,
};

BB_POLICY_SCHEME(BBMgr_GBBM2, BBMgr_Gbbm2Layout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x21, "Samsung GBBM2", "..\\BBMgr_GBBM2", &BBMgr_GBBM2::Construct);
