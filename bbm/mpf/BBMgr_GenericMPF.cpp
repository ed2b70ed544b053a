#include "bbm/mpf/BBMgr_GenericMPF.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_GenericMPF",
    .selection = BBMgr_QmpLayout::Selection::kSelectDataOnly,
    .table = BBMgr_QmpLayout::MarkTable::kNine,
    .mark_use = BBMgr_QmpLayout::MarkUse::kMainAtMost512Words,
    .start_length_checks = true,
};

}  // namespace

BB_SCHEME_RECORD_STATICS(0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF",
                         &BBMgr_GenericMPF::Construct);

bool BBMgr_GenericMPF::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BB_SCHEME_REGISTER(&BBMgr_GenericMPF::QueryBBScheme);

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_GenericMPF>(params);
}

BBMgr_GenericMPF::BBMgr_GenericMPF(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_QmpLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
