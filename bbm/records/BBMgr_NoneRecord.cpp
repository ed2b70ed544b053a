// Registration of BBMgr_None at its place in the registry's link order. The
// class itself is part of the core library (bbm/BBMgr_None.cpp).
#include "bbm/BBMgr_None.h"
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_REGISTER(&BBMgr_None::QueryBBScheme);
