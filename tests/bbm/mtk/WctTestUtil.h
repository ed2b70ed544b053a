// Reference pages of the MediaTek WCT layouts, built here byte by byte from
// the on-device formats over the image's page, with the codes of the
// independent references in tests/support/ecc_ref; and the scheme-driver
// job the WCT tests run on. Block values are the tests' own, worked out by
// hand from the placement rules.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MtkTestUtil.h"
#include "WctImage.h"
#include "ecc_ref/HammingRef.h"

namespace wctref {

using Bytes = std::vector<std::uint8_t>;
using mtktest::Get32;
using mtktest::Put16;
using mtktest::Put32;
using mtktest::Sector;

// Spare version 1 of a code page: with a main area of 2048 bytes the four
// sectors' codes at spare 44 + 4 s, else one sector's at spare 8; then the
// last spare word the 16-bit sum of the others.
inline void CodeSpare(Bytes& page, std::size_t main = 2048) {
  const int sectors = main == 2048 ? 4 : 1;
  for (int s = 0; s < sectors; ++s) {
    const auto code = ecc_ref::GetECCVal(Sector(page, 512 * s, 512));
    std::memcpy(page.data() + main + (main == 2048 ? 44 + 4 * s : 8), code.data(), 4);
  }
  mtktest::RefCheckSum(page, main);
}

// Spare version 1 of a file-system page: the codes at spare 8 + 16 s (one
// sector: at 0), FMD 4's value at spare 4 (one sector: at 12), no sum.
inline void FsSpare(Bytes& page, std::optional<std::uint32_t> value, std::size_t main = 2048) {
  const int sectors = main == 2048 ? 4 : 1;
  for (int s = 0; s < sectors; ++s) {
    const auto code = ecc_ref::GetECCVal(Sector(page, 512 * s, 512));
    std::memcpy(page.data() + main + (main == 2048 ? 8 + 16 * s : 0), code.data(), 4);
  }
  if (value) Put32(page, main + (main == 2048 ? 4 : 12), *value);
}

// Spare version 2: sector s's chunk at spare 16 s (one sector: the chunk at
// 0), the ECC2 codes of its halves at chunk bytes 8 and 11; on file-system
// pages the code of chunk bytes 0 to 7 at chunk byte 14.
inline void SpareV2(Bytes& page, bool fs_page, std::size_t main = 2048) {
  const int sectors = main == 2048 ? 4 : 1;
  for (int s = 0; s < sectors; ++s) {
    const std::size_t chunk = main + 16 * s;
    for (int h = 0; h < 2; ++h) {
      const auto code = ecc_ref::make_ecc_256_ECC2(Sector(page, 512 * s + 256 * h, 256));
      std::memcpy(page.data() + chunk + 8 + 3 * h, code.data(), 3);
    }
    if (fs_page) {
      const auto code = ecc_ref::make_ecc_8_ECC2(Sector(page, chunk, 8));
      std::memcpy(page.data() + chunk + 14, code.data(), 2);
    }
  }
}

// The XOR of the 32 little-endian words of an extended header.
inline std::uint32_t HeaderXor(const Bytes& header) {
  std::uint32_t x = 0;
  for (std::size_t w = 0; w < 32; ++w) x ^= Get32(header, 4 * w);
  return x;
}

// Boot page: in each of the eight 64-byte records the six 16-bit entries at
// 0x32 and, with an extended header, the word at 0x18 XORed with its XOR.
inline Bytes Boot(Bytes page, const std::array<std::uint32_t, 6>& entries, std::optional<std::uint32_t> xor_with = {}) {
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t i = 0; i < 6; ++i) Put16(page, 64 * r + 0x32 + 2 * i, entries[i] & 0xFFFF);
    if (xor_with) Put32(page, 64 * r + 0x18, Get32(page, 64 * r + 0x18) ^ *xor_with);
  }
  return page;
}

inline Bytes ListHeader(Bytes page) {
  std::memcpy(page.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
  return page;
}

// One list-page slot: the block field and the tag, each written only when
// given.
struct Slot {
  std::optional<std::uint32_t> value;
  const char* tag = nullptr;
};
inline Bytes ListPage(Bytes page, const std::array<Slot, 10>& slots, std::uint32_t count) {
  for (std::size_t j = 0; j < 10; ++j) {
    if (slots[j].value) Put32(page, 16 * j + 8, *slots[j].value);
    if (slots[j].tag) std::memcpy(page.data() + 16 * j + 12, slots[j].tag, 4);
  }
  Put32(page, 160, count);
  return page;
}

// Space page: bytes 0 to 3 kept, the count, records of ten partitions
// from byte 8, the 16-byte slot at 128, four more records from 144, zeros
// to byte 267 and the sum of the 67 words at 268.
using Record = std::array<std::uint32_t, 3>;
inline Bytes SpacePage(Bytes page, std::uint32_t count, const std::vector<std::optional<Record>>& records,
                       const std::array<std::uint8_t, 16>& slot) {
  Put32(page, 4, count);
  for (std::size_t r = 0; r < 14; ++r) {
    const std::size_t at = r < 10 ? 8 + 12 * r : 144 + 12 * (r - 10);
    const Record rec = r < records.size() && records[r] ? *records[r] : Record{0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) Put32(page, at + 4 * i, rec[i]);
  }
  std::memcpy(page.data() + 128, slot.data(), 16);
  std::fill(page.begin() + 192, page.begin() + 268, 0);
  std::uint32_t sum = 0;
  for (std::size_t w = 0; w < 67; ++w) sum += Get32(page, 4 * w);
  Put32(page, 268, sum);
  return page;
}

// The slot: two halves of first and last block, 0xFF where absent.
inline std::array<std::uint8_t, 16> SpaceSlot(std::optional<std::pair<std::uint32_t, std::uint32_t>> a,
                                              std::optional<std::pair<std::uint32_t, std::uint32_t>> b) {
  Bytes s(16, 0xFF);
  if (a) Put32(s, 0, a->first), Put32(s, 4, a->second);
  if (b) Put32(s, 8, b->first), Put32(s, 12, b->second);
  std::array<std::uint8_t, 16> out{};
  std::copy(s.begin(), s.end(), out.begin());
  return out;
}

// A code-partition mapping-table page: the 32-bit entries from byte 0.
inline Bytes CodeTable(Bytes page, const std::vector<std::uint32_t>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) Put32(page, 4 * i, entries[i]);
  return page;
}

// FMD 4 pattern page: the value at 0x40 and 0x140.
inline Bytes Pattern(Bytes page, std::uint32_t value) {
  Put32(page, 0x40, value);
  Put32(page, 0x140, value);
  return page;
}

}  // namespace wctref

namespace wcttest {

using bbmtest::SchemeDriver;

// A driver job: the settings on the host, the image placed at block 0.
struct Job {
  SchemeDriver driver;
  Job(std::uint32_t id, const Settings& s, const Image& image, std::uint32_t range = 0) {
    driver.Opts().scheme_id = id;
    const std::uint32_t blocks = static_cast<std::uint32_t>(
        (image.All().size() + image.Geo().BlockBytes() - 1) / image.Geo().BlockBytes());
    driver.Opts().params = bbmtest::DeviceParams(range != 0 ? range : blocks);
    for (const auto& [key, value] : s.Keys()) driver.Host().SetSettingValue(key, value);
    driver.SetImage(image.All());
  }
  // Every job ends with the scheme destroyed and nothing of it left.
  ~Job() {
    if (driver.Scheme()) {
      EXPECT_FALSE(driver.Destroy().exception);
    }
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  sim::SimHost& host() { return driver.Host(); }
};

// A 16-bit bus of the same page size: 1024 main and 32 spare words.
inline BadBlockMgr::BB_SCHEME_PARAMS WideParams(std::uint32_t blocks) {
  auto p = bbmtest::DeviceParams(blocks);
  p.page_size = 1024;
  p.spare_size = 32;
  p.bus_bits = 16;
  return p;
}

// The four sockets' data of one page as PageDataGet gives it, from a host
// buffer of that one page; empty for a socket given none.
inline std::array<Bytes, 4> PageOf(SchemeDriver& driver, const Image& image, std::uint32_t block, std::uint32_t page) {
  std::array<Bytes, 4> out;
  Bytes buf = image.Page(block, page);
  const auto r = bbmtest::Call(driver, [&] {
    ImagePageInfo info;
    info.buf_start = buf.data();
    info.buf_end = buf.data() + buf.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(image.RawOffset(block, page));
    info.start_blk = block;
    info.num_blks = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {};
    driver.Scheme()->PageDataGet(block, page, mode, data, info);
    for (int d = 0; d < 4; ++d) {
      if (data[d]) out[d].assign(data[d], data[d] + buf.size());
    }
  });
  EXPECT_FALSE(r.exception) << r.error.message;
  return out;
}

// Set-up and the scan with these bad blocks per DUT; false when either
// raised.
inline bool Scan(Job& job, const std::vector<std::vector<std::uint32_t>>& bad = {}) {
  return bbmtest::SetUpAndScan(job.driver, bad);
}

// The sockets failed so far (bit d: DUT d) and whether the event log has
// the line.
inline std::uint8_t Failed(Job& job) { return job.host().FailedMask(); }
inline bool Logged(Job& job, const std::string& line) { return mtktest::Logged(job.host(), line); }

// Set-up accepted when `text` is empty, else refused with this raise before
// any selection change.
inline void ExpectSetUp(Job& job, std::uint32_t code, const std::string& text, const std::string& file) {
  const auto r = job.driver.SetUp();
  if (text.empty()) {
    EXPECT_FALSE(r.exception) << r.error.message;
    return;
  }
  EXPECT_TRUE(mtktest::RaisedWith(r, code, text, file));
  EXPECT_TRUE(job.host().UpdateBatches().empty());
  EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
}

// The set-up's host allocations in order, numbered from 1, with their
// texts: each group's buffers `times` times over (once per socket).
struct AllocationGroup {
  std::uint32_t times;
  std::vector<const char*> buffers;
};
inline std::vector<std::pair<std::uint32_t, const char*>> AllocationOrder(const std::vector<AllocationGroup>& groups) {
  static std::deque<std::string> texts;  // the returned pointers stay valid
  std::vector<std::pair<std::uint32_t, const char*>> cases;
  for (const AllocationGroup& g : groups) {
    for (std::uint32_t t = 0; t < g.times; ++t) {
      for (const char* b : g.buffers) {
        texts.push_back(std::string("No enough memory for ") + b);
        cases.emplace_back(static_cast<std::uint32_t>(cases.size() + 1), texts.back().c_str());
      }
    }
  }
  return cases;
}

// The translation of a logical block on DUT d.
inline std::uint32_t At(Job& job, std::uint32_t logical, int d) { return mtktest::Translate(job.driver, logical)[d]; }

// The driver's page marker.
inline Bytes Mark(std::uint32_t block, std::uint32_t page) { return bbmtest::PatternPage(block, page); }

// What a socket's device holds: physical block -> logical block for the
// blocks programmed from the image, and the rebuilt pages by (physical
// block, page). Every page of a listed block is the image's unless
// rebuilt.
struct Device {
  std::map<std::uint32_t, std::uint32_t> blocks;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> pages;
};

inline void ExpectDevice(const SchemeDriver& driver, int dut, const Image& image, const Device& want) {
  SCOPED_TRACE("DUT " + std::to_string(dut));
  bbmtest::ExpectedDevice all;
  for (const auto& [phys, logical] : want.blocks) {
    for (std::uint32_t p = 0; p < image.Geo().pages; ++p) {
      const auto r = want.pages.find({phys, p});
      all[{phys, p}] = r != want.pages.end() ? r->second : image.Page(logical, p);
    }
  }
  EXPECT_EQ(driver.Expected(dut).size(), all.size());
  for (const auto& [where, bytes] : all) {
    const Bytes got = mtktest::At(driver, dut, where.first, where.second);
    EXPECT_TRUE(got == bytes) << "block " << where.first << " page " << where.second
                              << (got.empty() ? " not programmed" : " differs");
  }
  for (const auto& [where, bytes] : driver.Expected(dut)) {
    EXPECT_TRUE(all.count(where)) << "unexpected block " << where.first << " page " << where.second;
  }
}

// A device of byte-order pages as a 16-bit bus holds it.
inline Device Swapped(Device dev) {
  for (auto& [where, page] : dev.pages) {
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  }
  return dev;
}

}  // namespace wcttest
