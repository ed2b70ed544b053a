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

#include <cstddef>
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

// The setting names of the four keys of partitions 1 to 31, for a scheme
// that keeps them ("Partition 1 ID" ... "Partition 31 Length").
struct PartitionKeyNames {
  static constexpr std::size_t kChars = 24;  // "Partition 31 Attribute" and its terminator fit
  char id[kMaxPartitions][kChars];
  char attribute[kMaxPartitions][kChars];
  char start[kMaxPartitions][kChars];
  char length[kMaxPartitions][kChars];
};

// How the reader reports each partition read.
struct PartitionReadOptions {
  // Fills these names first and reads the keys by them (null: the names
  // are formed as they are read).
  PartitionKeyNames* names = nullptr;
  // The developer trace "m_Partition = %d, m_dwDevicePartitionID = %4X, ..."
  // for every partition read.
  bool trace_each = false;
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
                                const char* file, const PartitionReadOptions& options = {});

// The records of the partition page from the first `count` partitions: ID
// and attribute as read; start and length as read when "Partition Table
// Format start size" is 0, else divided by the main-area bytes of a block
// (rounding down). The setting is required and read once per record, and
// once when there is no record, so that a job without it ends the same way.
void FillPartitionTable(BadBlockMgr& scheme, const PartitionSettings& in, std::uint32_t count,
                        PartitionEntry* table, const char* file);

// An event-log line that may be longer than one line of the host's log:
// longer ones go through the scheme's comma splitter.
void PostLongLine(BadBlockMgr& scheme, const char* text);

}  // namespace bbm::xsr
