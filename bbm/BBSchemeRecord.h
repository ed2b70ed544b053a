// The registry record of one scheme source file: its display name, source
// file name, unique ID and constructor, the file's query function answering
// them, and its registration from a static initialiser. One statement per
// scheme source:
//
//   BB_SCHEME_RECORD(0x1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct);
//
// A record with a null constructor (BB_SCHEME_PLACEHOLDER) names a scheme
// this build does not provide: choosing it ends the job at set-up with
// "Error constructing BadBlocking Scheme" before anything is built.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// Writes the answer to one registry query; false for an unknown query.
bool AnswerSchemeQuery(BB_SUPPORT_QUERY_E query, void** out, const char* name, const char* file,
                       std::uint32_t id, BadBlockMgr::BB_SCHEME_CTR ctr);

}  // namespace bbm

// The four record statics of the file and its query function, without the
// registration (for a class whose query function is a member).
#define BB_SCHEME_RECORD_STATICS(ID, NAME, FILE, CTR)                        \
  namespace {                                                                \
  [[maybe_unused]] const char* const _BBSchemeName = NAME;                   \
  [[maybe_unused]] const char* const _BBFileName = FILE;                     \
  [[maybe_unused]] const std::uint32_t _BBUniqueID = ID;                     \
  [[maybe_unused]] const BadBlockMgr::BB_SCHEME_CTR _fpBBSchemeCtr = CTR;    \
  }                                                                          \
  static_assert(true, "")

// Registers a query function in link order, keeping the result.
#define BB_SCHEME_REGISTER(QUERY)                                            \
  namespace {                                                                \
  [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(QUERY);     \
  }                                                                          \
  static_assert(true, "")

// The whole record of a scheme file: statics, query function, registration.
#define BB_SCHEME_RECORD(ID, NAME, FILE, CTR)                                          \
  BB_SCHEME_RECORD_STATICS(ID, NAME, FILE, CTR);                                       \
  namespace {                                                                          \
  bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {                           \
    return ::bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID, \
                                    _fpBBSchemeCtr);                                   \
  }                                                                                    \
  }                                                                                    \
  BB_SCHEME_REGISTER(&QueryBBScheme)

// A registered scheme this build does not provide.
#define BB_SCHEME_PLACEHOLDER(ID, NAME, FILE) BB_SCHEME_RECORD(ID, NAME, FILE, nullptr)
