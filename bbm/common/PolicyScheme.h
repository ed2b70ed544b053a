// A scheme that is its family's core with a policy of its own: the class
// the registry builds, its constructor, Construct and the destructor's
// trace. One statement in the scheme's source file, before its record:
//
//   BB_POLICY_SCHEME(BBMgr_HarmanMPF, BBMgr_QmpLayout, kPolicy);
//   BB_SCHEME_RECORD(0xBE, "Harman Multiple Partition style", kFile,
//                    &BBMgr_HarmanMPF::Construct);
//
// The core takes the scheme's constructor parameters followed by the policy.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "platform/ose/ose.h"

#define BB_POLICY_SCHEME(CLASS, CORE, POLICY)                                              \
  class CLASS : public CORE {                                                              \
   public:                                                                                 \
    CLASS(BB_SCHEME_CTOR_PARAMS) : CORE(BB_SCHEME_CTOR_ARGS, POLICY) {}                    \
    ~CLASS() override { dbgprintf(#CLASS ": dtor\n"); }                                    \
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<CLASS>(params); } \
  }
