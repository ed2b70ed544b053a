// What the i.MX scheme tests share: the table pages worked out here from
// the table format (byte by byte, with the reference codes of ecc_ref, never
// the product's codecs), and a job on the scheme driver with the usual two
// partitions: blocks 0 to 99 with 90 of data, and the table partition at the
// top of the device, blocks 4088 to 4095.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/mpf/MpfTestUtil.h"
#include "SchemeDriver.h"
#include "ecc_ref/HammingRef.h"
#include "ecc_ref/ReedSolomonRef.h"

namespace imxtest {

using Page = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;

inline constexpr std::uint32_t kPageBytes = 2112;
inline constexpr std::uint64_t kBlockBytes = 64ull * kPageBytes;
inline constexpr std::uint32_t kTop = 4095;

// The nine parity bytes of the 528-byte sector at `at`, over its first 519.
inline void PutParity(Page& p, std::size_t at) {
  const auto parity = ecc_ref::ImxNfcRef(std::span<const std::uint8_t>(p.data() + at, 519));
  std::copy(parity.begin(), parity.end(), p.begin() + static_cast<std::ptrdiff_t>(at + 519));
}

inline void ClearPair(Page& p, std::size_t raw, std::uint32_t block) {
  p[raw] = static_cast<std::uint8_t>(p[raw] & ~(0x3u << (2 * (block % 4))));
}

inline void SwapPairs(Page& p) {
  for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
}

// The main ("Bbt0") or mirror ("1tbB") page: version 1 and 0xFF 0xFF after
// the pattern at raw 512, the printed parity at 519, table byte t at raw
// t + 16 x (t / 512), the
// pairs of the bad blocks cleared, every pair of bytes swapped on a 16-bit
// bus, then the parity of the given sectors.
inline Page RefTablePage(bool main, const Blocks& bad, const std::vector<int>& sectors = {0, 1, 2, 3},
                         bool swap16 = false) {
  Page p(kPageBytes, 0xFF);
  const std::uint8_t pattern[4] = {main ? std::uint8_t{0x42} : std::uint8_t{0x31}, main ? std::uint8_t{0x62} : std::uint8_t{0x74},
                                   main ? std::uint8_t{0x74} : std::uint8_t{0x62}, main ? std::uint8_t{0x30} : std::uint8_t{0x42}};
  std::memcpy(p.data() + 512, pattern, 4);
  p[516] = 0x01;
  // The printed parity of the page without bad blocks goes in first (the
  // codec's check); a 16-bit swap moves its first byte to raw 518.
  const std::uint8_t main_check[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  const std::uint8_t mirror_check[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
  std::memcpy(p.data() + 519, main ? main_check : mirror_check, 9);
  for (std::uint32_t b : bad) {
    const std::uint32_t t = b / 4;
    ClearPair(p, t + 16 * (t / 512), b);
  }
  if (swap16) SwapPairs(p);
  for (int k : sectors) PutParity(p, 528u * static_cast<std::uint32_t>(k));
  return p;
}

// The linear controller page: the pattern at raw 512 (42 62 74 30 01 FF, or
// pairwise swapped 62 42 30 74 FF 01 for a 16-bit bus), table byte t at raw
// t below 512 and t + 16 from there, parity in sectors 0 and 1.
inline Page RefLinearPage(const Blocks& bad, bool bus16 = false) {
  Page p(kPageBytes, 0xFF);
  const std::uint8_t byte8[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  const std::uint8_t byte16[6] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01};
  std::memcpy(p.data() + 512, bus16 ? byte16 : byte8, 6);
  for (std::uint32_t b : bad) {
    const std::uint32_t t = b / 4;
    ClearPair(p, t < 512 ? t : t + 16, b);
  }
  PutParity(p, 0);
  PutParity(p, 528);
  return p;
}

// The Hamming page rebuilt from an image page: raw 0 to 511 the table of
// blocks 0 to 2047, 42 62 74 30 01 FF at 512, the 512-byte code of raw 0
// to 511 at 518 to 520 and the short code of raw 512 to 514 at 521 and
// 522, least significant byte first; every other byte the image's.
inline Page RefHammingPage(const Page& image, const Blocks& bad) {
  Page p = image;
  std::fill(p.begin(), p.begin() + 512, 0xFF);
  const std::uint8_t pattern[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  std::memcpy(p.data() + 512, pattern, 6);
  for (std::uint32_t b : bad) {
    if (b < 2048) ClearPair(p, b / 4, b);
  }
  const std::uint32_t main = ecc_ref::make_ecc_512byte(Page(p.begin(), p.begin() + 512));
  const std::uint32_t spare = ecc_ref::make_ecc_3byte(Page(p.begin() + 512, p.begin() + 515));
  for (int i = 0; i < 3; ++i) p[518 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(main >> (8 * i));
  for (int i = 0; i < 2; ++i) p[521 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(spare >> (8 * i));
  return p;
}

// The image page the Hamming scheme needs in page 0 of the top block.
inline Page SignedPage(std::uint32_t block, std::uint32_t page) {
  Page p = bbmtest::PatternPage(block, page);
  const std::uint8_t pattern[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  std::memcpy(p.data(), pattern, 6);
  return p;
}

// The Hamming page a device holds after a job with these bad blocks, over
// an image page whose mark byte is erased.
inline Page HammingDevicePage(const Blocks& bad) {
  Page image = bbmtest::PatternPage(kTop, 0);
  image[2048] = 0xFF;
  return RefHammingPage(image, bad);
}

// Partition 1: 0 to 99 with 90 of data; partition 2: 4088 to 4095 with
// `top_length` of data.
inline std::vector<mpftest::Part> TwoPartitions(std::uint32_t top_length) {
  return {{0, 99, 90}, {4088, 4095, top_length}};
}

// A job on the scheme driver: the pattern image over blocks 0 to 99 and
// over the eight top blocks (page 0 of the top block signed for the Hamming
// scheme), the rest of the device erased.
struct Job {
  bbmtest::SchemeDriver driver;
  explicit Job(std::uint32_t id, const std::vector<mpftest::Part>& parts, bool signed_top = false) {
    driver.Opts().scheme_id = id;
    driver.Opts().blocks_per_range = 64;
    mpftest::SetPartitions(driver.Host(), parts);
    driver.SetImage(bbmtest::PatternImage(100));
    host().SetImageServedSize(static_cast<std::uint32_t>(4096 * kBlockBytes));
    Page top;
    for (std::uint32_t b = 4088; b <= kTop; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const Page page = signed_top && b == kTop && p == 0 ? SignedPage(b, p) : bbmtest::PatternPage(b, p);
        top.insert(top.end(), page.begin(), page.end());
      }
    }
    host().AddImagePiece(4088 * kBlockBytes, top);
  }
  sim::SimHost& host() { return driver.Host(); }
  BadBlockMgr* scheme() { return driver.Scheme(); }

  // Set-up and the scan with these factory bad blocks per DUT.
  bbmtest::SchemeDriver::Result SetUp() { return driver.SetUp(); }
  bool Scan(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpAndScan(driver, bad); }
  bool Run(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpScanAndProgram(driver, bad); }
  std::vector<std::uint32_t> Translate(std::uint32_t logical) { return mpftest::TranslateAll(driver, logical); }
  // What DUT d's device got in (physical block, page); empty when nothing.
  Page At(int d, std::uint32_t block, std::uint32_t page) const {
    const auto& e = driver.Expected(d);
    const auto it = e.find({block, page});
    return it == e.end() ? Page() : it->second;
  }
  bool Logged(const std::string& line) { return mpftest::Logged(driver.Host(), line); }
  bool LoggedStart(const std::string& prefix) {
    for (const auto& l : driver.Host().EventLog()) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// One PageDataGet asked straight of the scheme, with the host's image of
// that block in a buffer of the block's size: what each socket gets.
struct PageData {
  bbmtest::SchemeDriver::Result result;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
  std::uint8_t* data[4] = {};
  std::vector<std::uint8_t> buffer;
  // Socket d's page (empty for none); the image's page when `image`.
  Page Of(int d) const {
    const std::uint8_t* p = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? data[0] : data[d];
    return p ? Page(p, p + kPageBytes) : Page();
  }
  bool IsImage(int d) const {
    const std::uint8_t* p = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? data[0] : data[d];
    return p >= buffer.data() && p < buffer.data() + buffer.size();
  }
};
inline PageData AskPage(Job& job, std::uint32_t block, std::uint32_t page) {
  PageData out;
  out.buffer.assign(kBlockBytes, 0xFF);
  std::uint8_t* at = out.buffer.data();
  job.host().ImageBufGet(static_cast<std::uint32_t>(block * kBlockBytes), &at, static_cast<std::uint32_t>(kBlockBytes));
  ImagePageInfo info;
  info.buf_start = out.buffer.data();
  info.buf_end = out.buffer.data() + out.buffer.size() - 1;
  info.buf_img_offset = static_cast<std::uint32_t>(block * kBlockBytes);
  info.start_blk = block;
  info.num_blks = 1;
  out.result = job.host().Call(PROGRAM, [&] {
    job.scheme()->PageDataGet(block, page, out.mode, out.data, info);
    return 0;
  });
  return out;
}

// Per physical block below `blocks` of DUT d, the logical block programmed
// there (-1: none); each of those pages must hold its logical block's image
// page.
inline std::vector<int> DataLayout(const bbmtest::SchemeDriver& driver, int d, std::uint32_t blocks) {
  std::vector<int> out(blocks, -1);
  for (const auto& [where, bytes] : driver.Expected(d)) {
    if (where.first >= blocks) continue;
    const auto logical = driver.LogicalAt(d, where.first);
    if (!logical) continue;
    out[where.first] = static_cast<int>(*logical);
    EXPECT_EQ(bytes, bbmtest::PatternPage(*logical, where.second)) << "DUT " << d << " block " << where.first
                                                                    << " page " << where.second;
  }
  return out;
}

// The first byte where two pages differ, for a readable failure.
inline ::testing::AssertionResult SamePage(const Page& got, const Page& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " bytes, expected " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " is 0x" << std::hex << unsigned{got[i]}
                                           << ", expected 0x" << unsigned{want[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace imxtest
