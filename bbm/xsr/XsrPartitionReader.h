// The partition list of the XSR schemes that take it from the settings
// "Partition %d ID", "Partition %d Attribute", "Partition %d Start" and
// "Partition %d Length": partitions 1 to 31, read in that order until the
// first key the job does not have. A missing key is not an error: it ends
// the list before that partition, and two event-log lines report where the
// list ended.
//
// The scheme keeps the four arrays (kMaxPartitions entries each); the reader
// clears them first and stores a partition only when all four of its keys
// were read, so the values of an incomplete partition never reach a page.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/XsrControlArea.h"

namespace bbm::xsr {

// The scheme's partition settings: four arrays of kMaxPartitions.
struct PartitionSettings {
  std::uint32_t* id;
  std::uint32_t* attribute;
  std::uint32_t* start;
  std::uint32_t* length;
};

// How many entries the partition page takes from the partitions read.
enum class PartitionCountRule {
  // 1 plus the partitions read whose start is not 0, held to the
  // partitions read, so the page never names a record that was not read.
  kOnePlusNonzeroStarts,
  // Every partition read.
  kPartitionsRead,
};

struct PartitionList {
  std::uint32_t read;   // partitions read completely (0 to 31)
  std::uint32_t count;  // entries of the partition page, by the rule
};

// Reads the list into `out` with the scheme's required-setting read (a
// missing key raises there and is caught here, the host's error type only),
// posts "Partition info number is %d \n" and, when a partition was read,
// "Last partition info = ..." with the last one (neither line when all 31
// were read), and writes the developer trace "m_partition_num = %d\n".
PartitionList ReadPartitionList(BadBlockMgr& scheme, const PartitionSettings& out, PartitionCountRule rule,
                                const char* file);

// An event-log line that may be longer than one line of the host's log:
// longer ones go through the scheme's comma splitter.
void PostLongLine(BadBlockMgr& scheme, const char* text);

}  // namespace bbm::xsr
