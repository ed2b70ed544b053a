// The partition settings of the Qualcomm-style multi-partition schemes: for
// partitions 1 to 16 "<family> Partition N Start", "... End" and
// "... Length", in device blocks, all required; Start and End 0xFFFFFFFF
// mark a partition unused (its Length is then not used). The family is
// "QMP", or "IMP" for the Infinion scheme.
//
// Reading and checking are separate steps: schemes with their own checks
// reuse the reading. Nothing here touches the block selection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/Partitions.h"

namespace bbm::mpf {

class QmpPartitionSettings {
 public:
  static constexpr int kPartitions = 16;
  static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
  // From this used partition on (0-based), the Harman V2 scheme reads a
  // valid page count.
  static constexpr int kFirstWithValidPages = 4;

  // "QMP" or "IMP".
  void SetFamily(const char* family);
  const char* Family() const { return m_family; }

  // The key text of partition n (0-based): what = "Start", "End", "Length"
  // or "validpagecnt".
  void Key(int n, const char* what, char* out, std::size_t size) const;

  // Reads Start, End and Length of partitions 1 to 16 in that order through
  // SFValueGetPrivate (553 "Missing parameter: <key>" at the first missing
  // key); an End at or past the device, other than 0xFFFFFFFF, raises 553
  // "Partition End Address exceeds device size." before the next key is read.
  void Read(BadBlockMgr& mgr, const char* file);
  // Harman V2: the used partitions are counted from partition 1 up to the
  // first unused one; from the 5th of them on "QMP Partition N validpagecnt"
  // (pages, required) is read.
  void ReadValidPageCounts(BadBlockMgr& mgr, const char* file);

  // The generic scheme's checks, partition 1 first: a used partition's Start
  // at or past the device raises 553 "Partition Start Address is invalid
  // value.", Start + Length past the device 553 "Partition Length is invalid
  // value.".
  void CheckStartAndLength(FlashProgAPI* host, std::uint32_t dev_blocks, const char* file) const;
  // The layout checks every scheme of the family makes, each refusing with
  // "the value of '<key>' is over range!": only one of Start and End unused;
  // Start above End; Length above the size; a used partition starting at or
  // before the previous used partition's End; for the valid page counts read,
  // a count below (Length - 1) x pages per block. Then 553 "No used
  // partition: every '<family> Partition N Start' is -1" when none is used.
  void CheckLayout(FlashProgAPI* host, std::uint32_t blk_pages, const char* file) const;

  bool Used(int n) const { return n >= 0 && n < kPartitions && m_parts[n].start != kUnused; }
  const Partition& operator[](int n) const { return m_parts[n]; }
  // Whether partition n has a valid page count, and the count.
  bool HasValidPages(int n) const { return m_valid_read[n]; }
  std::uint32_t ValidPages(int n) const { return m_valid_pages[n]; }

 private:
  char m_family[4] = {'Q', 'M', 'P', '\0'};
  Partition m_parts[kPartitions] = {};
  std::uint32_t m_valid_pages[kPartitions] = {};
  bool m_valid_read[kPartitions] = {};
};

}  // namespace bbm::mpf
