// Icera modem layout whose header and bitmap pages carry a 2-byte code per
// 528-byte chunk.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/xsr/BBMgr_IceraLayout.h"

namespace {

const BBMgr_IceraLayout::KeyTable SPNAMEs_FILESYSTEMPRTs_START_BLK = {BB_ICERA_START_KEY_TEXTS};
const BBMgr_IceraLayout::KeyTable SPNAMEs_FILESYSTEMPRTs_DATABLKs = {BB_ICERA_BLOCKS_KEY_TEXTS};

const BBMgr_IceraLayout::Policy kPolicy{
    "BBMgr_ICERA",
    "..\\BBMgr_ICERA",
    &SPNAMEs_FILESYSTEMPRTs_START_BLK,
    &SPNAMEs_FILESYSTEMPRTs_DATABLKs,
    BBMgr_IceraLayout::PageCode::kChunkCode,
    false,
};

BB_POLICY_SCHEME(BBMgr_ICERA, BBMgr_IceraLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x98, "BBM ICERA", "..\\BBMgr_ICERA", &BBMgr_ICERA::Construct);
