#include "bbm/common/QmpPartitionSettings.h"

#include <cstdio>
#include <cstring>

namespace bbm::mpf {

void QmpPartitionSettings::SetFamily(const char* family) {
  std::snprintf(m_family, sizeof m_family, "%s", family);
}

void QmpPartitionSettings::Key(int n, const char* what, char* out, std::size_t size) const {
  std::snprintf(out, size, "%s Partition %d %s", m_family, n + 1, what);
}

void QmpPartitionSettings::Read(BadBlockMgr& mgr, const char* file) {
  for (auto& p : m_parts) p = Partition{kUnused, kUnused, 0, 0};
  for (bool& r : m_valid_read) r = false;
  for (auto& v : m_valid_pages) v = 0;
  char key[48];
  for (int n = 0; n < kPartitions; ++n) {
    Partition& p = m_parts[n];
    Key(n, "Start", key, sizeof key);
    mgr.SFValueGetPrivate(key, &p.start, __LINE__, file);
    Key(n, "End", key, sizeof key);
    mgr.SFValueGetPrivate(key, &p.end, __LINE__, file);
    Key(n, "Length", key, sizeof key);
    mgr.SFValueGetPrivate(key, &p.length, __LINE__, file);
    p.size = p.end - p.start + 1;
    if (p.end >= mgr.m_dev_blocks && p.end != kUnused) {
      RaiseRuntime(mgr.m_flashapi_p, "Partition End Address exceeds device size.", __LINE__,
                   file);
    }
  }
}

void QmpPartitionSettings::ReadValidPageCounts(BadBlockMgr& mgr, const char* file) {
  char key[48];
  for (int n = 0; n < kPartitions && Used(n); ++n) {
    m_valid_read[n] = false;
    if (n < kFirstWithValidPages) continue;
    Key(n, "validpagecnt", key, sizeof key);
    mgr.SFValueGetPrivate(key, &m_valid_pages[n], __LINE__, file);
    m_valid_read[n] = true;
  }
}

void QmpPartitionSettings::CheckStartAndLength(FlashProgAPI* host, std::uint32_t dev_blocks,
                                               const char* file) const {
  for (int n = 0; n < kPartitions; ++n) {
    if (!Used(n)) continue;
    const Partition& p = m_parts[n];
    // Unsigned: a negative Start is past any device.
    if (p.start >= dev_blocks) {
      RaiseRuntime(host, "Partition Start Address is invalid value.", __LINE__, file);
    }
    if (static_cast<std::uint64_t>(p.start) + p.length > dev_blocks) {
      RaiseRuntime(host, "Partition Length is invalid value.", __LINE__, file);
    }
  }
}

void QmpPartitionSettings::CheckLayout(FlashProgAPI* host, std::uint32_t blk_pages,
                                       const char* file) const {
  char key[48];
  bool any = false;
  std::uint32_t previous_end = 0;
  for (int n = 0; n < kPartitions; ++n) {
    const Partition& p = m_parts[n];
    if ((p.start == kUnused) != (p.end == kUnused)) {
      Key(n, p.start == kUnused ? "Start" : "End", key, sizeof key);
      RaiseOverRange(host, key, __LINE__, file);
    }
    if (!Used(n)) continue;
    if (p.start > p.end || (any && p.start <= previous_end)) {
      Key(n, "Start", key, sizeof key);
      RaiseOverRange(host, key, __LINE__, file);
    }
    if (p.length > p.size) {
      Key(n, "Length", key, sizeof key);
      RaiseOverRange(host, key, __LINE__, file);
    }
    if (m_valid_read[n] && p.length > 0 &&
        static_cast<std::uint64_t>(m_valid_pages[n]) <
            static_cast<std::uint64_t>(p.length - 1) * blk_pages) {
      Key(n, "validpagecnt", key, sizeof key);
      RaiseOverRange(host, key, __LINE__, file);
    }
    any = true;
    previous_end = p.end;
  }
  if (!any) {
    char text[80];
    std::snprintf(text, sizeof text, "No used partition: every '%s Partition N Start' is -1",
                  m_family);
    RaiseRuntime(host, text, __LINE__, file);
  }
}

}  // namespace bbm::mpf
