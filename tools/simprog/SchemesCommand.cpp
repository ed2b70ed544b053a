// simprog schemes: one line per registered scheme, in registry order: the
// unique ID in hexadecimal, the display name in double quotes, and whether
// this build provides the scheme (its record gives a constructor).
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "tools/simprog/Command.h"

namespace {

int Run() {
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    BadBlockMgr::BB_QUERY_FUNC query = BadBlockMgr::BBQ_Ptrs[i];
    std::uint32_t id = 0;
    const char* name = nullptr;
    BadBlockMgr::BB_SCHEME_CTR ctr = nullptr;
    if (query == nullptr || !query(BB_QUERY_UNIQUE_ID, static_cast<void**>(static_cast<void*>(&id))) ||
        !BadBlockMgr::BBSchemeGetName(query, &name)) {
      std::printf("entry %d: error querying the scheme\n", i);
      continue;
    }
    const bool provided =
        query(BB_QUERY_SCHEME_CTR, static_cast<void**>(static_cast<void*>(&ctr))) && ctr != nullptr;
    std::printf("0x%X \"%s\" %s\n", id, name, provided ? "provided" : "not provided");
  }
  return simprog::kExitPass;
}

SIMPROG_COMMAND(simprog::Command{
    "schemes", "list the registered schemes: ID, display name, provided or not",
    [](CLI::App&) -> std::function<int()> { return [] { return Run(); }; }});

}  // namespace
