// Registry record of the i.MX27 targets: the Hamming-protected table scheme
// under its own ID and file name.
#include "bbm/BBSchemeRecord.h"
#include "bbm/imx/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

BB_SCHEME_RECORD(0x10E, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT",
                 &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct);
