// The generic multi-partition scheme: the partitions of the QMP settings,
// only their data selected (also blocks the job had left out), a map per
// socket and a nine-entry mark table used for main areas of at most 512
// words. Other schemes derive from it to keep this layout: the partitions,
// bad counts, maps and mark table are theirs to read. A derived scheme with
// its own mark table frees that table in its own destructor; this class's
// destructor then gives back the maps and its table.
#pragma once

#include <cstdint>

#include "bbm/mpf/BBMgr_QmpLayout.h"

class BBMgr_GenericMPF : public BBMgr_QmpLayout {
 public:
  BBMgr_GenericMPF(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_GenericMPF() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);
};
