// Icera modem layout whose header and bitmap pages carry the 4-bit BCH
// parity, and whose header also records the last block of the fourth boot
// code copy.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/xsr/BBMgr_IceraLayout.h"

namespace {

const BBMgr_IceraLayout::KeyTable SPNAMEs_FILESYSTEMPRTs_START_BLK = {BB_ICERA_START_KEY_TEXTS};
const BBMgr_IceraLayout::KeyTable SPNAMEs_FILESYSTEMPRTs_DATABLKs = {BB_ICERA_BLOCKS_KEY_TEXTS};

const BBMgr_IceraLayout::Policy kPolicy{
    "BBMgr_ICERA_4bitECC",
    "..\\BBMgr_ICERA_4bitECC.cpp",
    &SPNAMEs_FILESYSTEMPRTs_START_BLK,
    &SPNAMEs_FILESYSTEMPRTs_DATABLKs,
    BBMgr_IceraLayout::PageCode::kBch4,
    true,
};

BB_POLICY_SCHEME(BBMgr_ICERA_4bitECC, BBMgr_IceraLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xF0, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC",
                 &BBMgr_ICERA_4bitECC::Construct);
