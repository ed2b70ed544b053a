#include "bbm/xsr/XsrPartitionReader.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace bbm::xsr {

namespace {

constexpr std::size_t kEventLine = 85;

}  // namespace

void PostLongLine(BadBlockMgr& scheme, const char* text) {
  // The line end is not part of the line.
  std::size_t shown = std::strlen(text);
  while (shown > 0 && (text[shown - 1] == '\n' || text[shown - 1] == '\r')) --shown;
  if (shown > kEventLine) {
    scheme.MgrLogMsg(text, static_cast<int>(shown));
  } else {
    LM_Phapi::Post2EvtLog(text);
  }
}

PartitionList ReadPartitionList(BadBlockMgr& scheme, const PartitionSettings& out, PartitionCountRule rule,
                                const char* file) {
  for (std::uint32_t i = 0; i < kMaxPartitions; ++i) {
    out.id[i] = 0;
    out.attribute[i] = 0;
    out.start[i] = 0;
    out.length[i] = 0;
  }
  std::uint32_t read = 0;
  static const char* const kPatterns[4] = {"Partition %u ID", "Partition %u Attribute", "Partition %u Start",
                                            "Partition %u Length"};
  char keys[4][48];
  for (std::uint32_t n = 1; n <= kMaxPartitions; ++n) {
    for (int j = 0; j < 4; ++j) std::snprintf(keys[j], sizeof keys[j], kPatterns[j], n);
    std::uint32_t v[4] = {};
    // A missing key raises the host's error; it ends the list here.
    try {
      scheme.SFValueGetPrivate(keys[0], &v[0], __LINE__, file);
      scheme.SFValueGetPrivate(keys[1], &v[1], __LINE__, file);
      scheme.SFValueGetPrivate(keys[2], &v[2], __LINE__, file);
      scheme.SFValueGetPrivate(keys[3], &v[3], __LINE__, file);
    } catch (const HostError&) {
      break;
    }
    out.id[n - 1] = v[0];
    out.attribute[n - 1] = v[1];
    out.start[n - 1] = v[2];
    out.length[n - 1] = v[3];
    read = n;
  }
  if (read < kMaxPartitions) {
    char line[200];
    std::snprintf(line, sizeof line, "Partition info number is %u \n", read);
    LM_Phapi::Post2EvtLog(line);
    if (read > 0) {
      const std::uint32_t i = read - 1;
      std::snprintf(line, sizeof line,
                    "Last partition info = %u, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", read,
                    out.id[i], out.attribute[i], out.start[i], out.length[i]);
      PostLongLine(scheme, line);
    }
  }
  std::uint32_t count = read;
  if (rule == PartitionCountRule::kOnePlusNonzeroStarts) {
    count = 1;
    for (std::uint32_t i = 0; i < read; ++i) {
      if (out.start[i] != 0) ++count;
    }
    if (count > read) count = read;
  }
  dbgprintf("m_partition_num = %u\n", count);
  return {read, count};
}

}  // namespace bbm::xsr
