// Registration of BBMgr_Skip at its place in the registry's link order. The
// class itself is part of the core library (bbm/BBMgr_Skip.cpp).
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_REGISTER(&BBMgr_Skip::QueryBBScheme);
