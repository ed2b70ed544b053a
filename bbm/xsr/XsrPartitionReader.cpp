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
                                const char* file, const PartitionReadOptions& options) {
  for (std::uint32_t i = 0; i < kMaxPartitions; ++i) {
    out.id[i] = 0;
    out.attribute[i] = 0;
    out.start[i] = 0;
    out.length[i] = 0;
  }
  static const char* const kPatterns[4] = {"Partition %u ID", "Partition %u Attribute", "Partition %u Start",
                                            "Partition %u Length"};
  PartitionKeyNames* names = options.names;
  if (names) {
    for (std::uint32_t i = 0; i < kMaxPartitions; ++i) {
      std::snprintf(names->id[i], PartitionKeyNames::kChars, kPatterns[0], i + 1);
      std::snprintf(names->attribute[i], PartitionKeyNames::kChars, kPatterns[1], i + 1);
      std::snprintf(names->start[i], PartitionKeyNames::kChars, kPatterns[2], i + 1);
      std::snprintf(names->length[i], PartitionKeyNames::kChars, kPatterns[3], i + 1);
    }
  }
  std::uint32_t read = 0;
  char formed[4][PartitionKeyNames::kChars];
  for (std::uint32_t n = 1; n <= kMaxPartitions; ++n) {
    const char* keys[4] = {formed[0], formed[1], formed[2], formed[3]};
    if (names) {
      keys[0] = names->id[n - 1];
      keys[1] = names->attribute[n - 1];
      keys[2] = names->start[n - 1];
      keys[3] = names->length[n - 1];
    } else {
      for (int j = 0; j < 4; ++j) std::snprintf(formed[j], sizeof formed[j], kPatterns[j], n);
    }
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
    if (options.trace_each) {
      dbgprintf(
          "m_Partition = %u, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
          "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
          n - 1, v[0], v[1], v[2], v[3]);
    }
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

void FillPartitionTable(BadBlockMgr& scheme, const PartitionSettings& in, std::uint32_t count,
                        PartitionEntry* table, const char* file) {
  static constexpr const char* kUnitKey = "Partition Table Format start size";
  // A block's main area in bytes, for partition tables given in bytes.
  const std::uint64_t block_bytes =
      static_cast<std::uint64_t>(scheme.m_blk_pages) * scheme.m_page_size * scheme.m_dev_word_size;
  if (count > kMaxPartitions) count = kMaxPartitions;
  std::uint32_t unit = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    PartitionEntry& e = table[i];
    e.id = in.id[i];
    e.attribute = in.attribute[i];
    scheme.SFValueGetPrivate(kUnitKey, &unit, __LINE__, file);
    const bool bytes = unit != 0 && block_bytes != 0;
    e.first_block = bytes ? static_cast<std::uint32_t>(in.start[i] / block_bytes) : in.start[i];
    e.blocks = bytes ? static_cast<std::uint32_t>(in.length[i] / block_bytes) : in.length[i];
  }
  if (count == 0) scheme.SFValueGetPrivate(kUnitKey, &unit, __LINE__, file);
}

}  // namespace bbm::xsr
