// Registration of BBMgr_Qualcomm at its place in the registry's link order. The
// class itself is part of the core library (bbm/BBMgr_Qualcomm.cpp).
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_REGISTER(&BBMgr_Qualcomm::QueryBBScheme);
