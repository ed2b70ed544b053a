// The classic skip: each logical block goes to the next good block of its
// socket. Base of many skip and multi-partition schemes.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  BBMgr_Skip(BB_SCHEME_CTOR_PARAMS);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);

  // Calls the three-argument translation with from = 0.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  // The smaller of the image and the device less its bad-block allowance.
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // The skip translation counted from block `from` on all four sockets; a
  // result at or past the device raises 40 for a socket still taking part.
  virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from);
};
