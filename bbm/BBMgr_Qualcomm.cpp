#include "bbm/BBMgr_Qualcomm.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

// Registered from bbm/records/BBMgr_QualcommRecord.cpp, at its place in link order.
BB_SCHEME_RECORD_STATICS(0x6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm",
                         &BBMgr_Qualcomm::Construct);

bool BBMgr_Qualcomm::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Qualcomm>(params);
}

BBMgr_Qualcomm::BBMgr_Qualcomm(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }
