// simprog job on the skip schemes that put a bad-block page or table into
// the image (PalmOne 0x27, HCC EFFS 0xA6, SG BBT 0xE3) and on the DPS skip
// (0x54), which patches its descriptor pages per socket. Each page the
// scheme writes is compared byte for byte on the device page store with a
// page built here from the table formats, with the reference codes of
// tests/support/ecc_ref.
#include <gtest/gtest.h>

#include "SimprogTableSkip.h"
#include "ecc_ref/CrcModel.h"
#include "ecc_ref/HammingRef.h"
#include "ecc_ref/SumsRef.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using simprog_test::ExpectLayout;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::kPageBytes;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::PatternPage;
using simprog_test::SameBytes;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::TableSkipJob;
using simprog_test::ToolResult;
using simprog_test::WriteFile;

using Blocks = std::vector<std::uint32_t>;

std::vector<std::uint8_t> Bytes(const std::string& s, std::size_t from, std::size_t n) {
  return std::vector<std::uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(from),
                                   s.begin() + static_cast<std::ptrdiff_t>(from + n));
}

void PutLe16(std::string& p, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 2; ++i) p[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutLe32(std::string& p, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) p[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t GetLe32(const std::string& p, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(p[at + i]);
  return v;
}
void PutBytes(std::string& p, std::size_t at, std::initializer_list<unsigned> bytes) {
  for (unsigned b : bytes) p[at++] = static_cast<char>(b);
}

// ---- PalmOne ----

// CE FA AD BA, the count and the blocks as 32-bit little-endian numbers,
// AF DE FE CA, 0xFF; spare byte 0 0xFF, the CRC-32 of the main area at
// spare bytes 1 to 4, least significant byte first.
std::string PalmOnePage(const Blocks& listed) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  PutBytes(p, 0, {0xCE, 0xFA, 0xAD, 0xBA});
  PutLe32(p, 4, static_cast<std::uint32_t>(listed.size()));
  std::size_t at = 8;
  for (std::uint32_t b : listed) PutLe32(p, (at += 4) - 4, b);
  PutBytes(p, at, {0xAF, 0xDE, 0xFE, 0xCA});
  PutLe32(p, 2048 + 1, ecc_ref::PalmOneRegisterForm(Bytes(p, 0, 2048)));
  return p;
}

TEST(PalmOneJob, Page15OfBlock0HoldsEachSocketsTable) {
  TableSkipJob job;
  const ToolResult r = job.Program("0x27", {"--bad", "3:2,291"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip PalmOne\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 2, 291,\n")) << log;
  EXPECT_FALSE(Has(log, "Too many early bad blocks")) << log;

  const std::string table = PalmOnePage({2, 291});
  // The fields as they stand on the device.
  EXPECT_EQ(Bytes(table, 0, 24), (std::vector<std::uint8_t>{0xCE, 0xFA, 0xAD, 0xBA, 2, 0, 0, 0, 2, 0, 0, 0,
                                                             0x23, 0x01, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF,
                                                             0xFF, 0xFF, 0xFF}));
  ExpectLayoutWith(job.Store(3), {{0, 0}, {1, 1}, {3, 2}, {4, 3}}, {2, 291}, {{{0, 15}, table}}, 3);
  // No bad blocks: CE FA AD BA 00 00 00 00 AF DE FE CA.
  const std::string clean = PalmOnePage({});
  EXPECT_EQ(Bytes(clean, 0, 12),
            (std::vector<std::uint8_t>{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
  for (int socket : {1, 2, 4}) {
    ExpectLayoutWith(job.Store(socket), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}, {{{0, 15}, clean}}, socket);
  }
}

TEST(PalmOneJob, ThirdEarlyBadBlockFailsTheSocket) {
  const struct {
    const char* bad;
    std::vector<std::string> lines;  // in this order in the event log
    std::set<std::uint32_t> stored;
  } cases[] = {
      // The line numbers the socket by its index (socket 3 is index 1).
      {"3:1-3", {"Skt3 bad blocks= < 3> 1, 2, 3,\n", "Too many early bad blocks on Skt1\n"}, {1, 2, 3}},
      // Block 0 bad: the base check's line comes first.
      {"3:0,2,3", {"Block 0 is bad on Skt3\n", "Too many early bad blocks on Skt1\n"}, {0, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    TableSkipJob job;
    const ToolResult r = job.Program("0x27", {"--bad", c.bad});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    ExpectSocketResults(r, {3});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = job.EventLog();
    std::size_t at = 0;
    for (const auto& line : c.lines) {
      const auto found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << log;
      if (found != std::string::npos) at = found + line.size();
    }
    // One line for the one early bad block beyond the second.
    EXPECT_EQ(log.find("Too many early bad blocks"), log.rfind("Too many early bad blocks")) << log;
    EXPECT_EQ(StoredBlocks(job.Store(3)), c.stored);
    ExpectLayoutWith(job.Store(1), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}, {{{0, 15}, PalmOnePage({})}}, 1);
  }
}

// ---- HCC EFFS ----

// 42 23 1A BB, the HCC CRC of bytes 8 to 2047 at 4 to 7, the count and the
// blocks as 16-bit little-endian numbers from byte 8, 0xFF to byte 2051, the
// spare code of bytes 0 to 2047 at 2052 to 2055, 53 74 98 78, 0xFF.
std::string HccPage(const Blocks& listed) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  PutBytes(p, 0, {0x42, 0x23, 0x1A, 0xBB});
  PutLe16(p, 8, static_cast<std::uint32_t>(listed.size()));
  for (std::size_t i = 0; i < listed.size(); ++i) PutLe16(p, 10 + 2 * i, listed[i]);
  PutLe32(p, 4, ecc_ref::CrcModel(ecc_ref::kCrcHcc, Bytes(p, 8, 2040)));
  const auto code = ecc_ref::HccSpareCode(Bytes(p, 0, 2048));
  std::memcpy(p.data() + 2052, code.data(), 4);
  PutBytes(p, 2056, {0x53, 0x74, 0x98, 0x78});
  return p;
}

TEST(HccEffsJob, LastPageOfBlock0HoldsEachSocketsBadBlockPage) {
  TableSkipJob job;
  const ToolResult r = job.Program("0xA6", {"--bad", "4:2,291"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip HCC EFFS\n")) << log;
  EXPECT_TRUE(Has(log, "Skt4 bad blocks= < 2> 2, 291,\n")) << log;

  const std::string table = HccPage({2, 291});
  EXPECT_EQ(Bytes(table, 8, 8), (std::vector<std::uint8_t>{2, 0, 2, 0, 0x23, 0x01, 0xFF, 0xFF}));
  ExpectLayoutWith(job.Store(4), {{0, 0}, {1, 1}, {3, 2}, {4, 3}}, {2, 291}, {{{0, 63}, table}}, 4);
  // An empty list: count 0 and 0xFF from byte 10 up to the CRC-covered end.
  const std::string clean = HccPage({});
  EXPECT_EQ(Bytes(clean, 8, 2040), [] {
    std::vector<std::uint8_t> v(2040, 0xFF);
    v[0] = v[1] = 0;
    return v;
  }());
  for (int socket : {1, 2, 3}) {
    ExpectLayoutWith(job.Store(socket), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}, {{{0, 63}, clean}}, socket);
  }
}

// ---- SG BBT ----

// Spare bytes 2m and 2m + 1: the Hamming code of 256-byte chunk m, low byte
// first.
void SetChunkCodes(std::string& p) {
  const std::vector<std::uint16_t> codes = ecc_ref::NAND_m_Ecc1Calculate(Bytes(p, 0, 2048));
  EXPECT_EQ(codes.size(), 8u);
  for (std::size_t m = 0; m < codes.size() && m < 8; ++m) PutLe16(p, 2048 + 2 * m, codes[m]);
}

// "BBT" 00, 0, the copy, 00 02 00 00, the count, zeros to byte 30, 0xFF.
std::string BbtHeaderPage(std::uint32_t copy, std::uint32_t count) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  for (std::size_t i = 0; i <= 30; ++i) p[i] = 0x00;
  PutBytes(p, 0, {'B', 'B', 'T', 0});
  PutLe32(p, 8, copy);
  PutBytes(p, 12, {0x00, 0x02, 0x00, 0x00});
  PutLe32(p, 16, count);
  SetChunkCodes(p);
  return p;
}

// Two bits a block, block b at bits 2(b mod 4) of byte b / 4: 11 good, 00 bad.
std::string BbtStatePage(const Blocks& bad) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  for (std::uint32_t b : bad) {
    p[b / 4] = static_cast<char>(static_cast<unsigned char>(p[b / 4]) & ~(3u << (2 * (b % 4))));
  }
  SetChunkCodes(p);
  return p;
}

// Pages 0 and 1 of each copy's block hold the copy; nothing else is there.
void ExpectBbtCopies(const PageStore& pages, std::uint32_t bbt0, std::uint32_t bbt1, const Blocks& bad,
                     int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  const std::string states = BbtStatePage(bad);
  const std::uint32_t blocks[2] = {bbt0, bbt1};
  for (std::uint32_t c = 0; c < 2; ++c) {
    EXPECT_TRUE(SameBytes(StoredPage(pages, blocks[c], 0), BbtHeaderPage(c, static_cast<std::uint32_t>(bad.size()))))
        << "BBT" << c << " header";
    EXPECT_TRUE(SameBytes(StoredPage(pages, blocks[c], 1), states)) << "BBT" << c << " states";
    for (std::uint32_t p = 2; p < 64; ++p) EXPECT_EQ(pages.count({blocks[c], p}), 0u) << blocks[c] << " page " << p;
  }
}

TEST(SgBbtJob, CopiesGoToTheTwoHighestGoodBlocksAndTheBlocksBetweenAreLeftOut) {
  TableSkipJob job;
  // Every block from 4000 on in the job's data selection: the scheme takes
  // 4016 to 4093 out of it.
  const ToolResult r = job.Program("0xE3", {"--bad-at", "1:48:4095", "--select", "4000-4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip_SG_BBT\n")) << log;
  EXPECT_TRUE(Has(log, "Skt1 bad blocks= < 1> 4095,\n")) << log;
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4000 to 4015\n"
                         "StdNand::Program() blk 4094 to 4095\nStdNand::Verify()"))
      << r.err;
  EXPECT_TRUE(Has(r.err, "StdNand::Verify() blk 0 to 3\nStdNand::Verify() blk 4000 to 4015\n"
                         "StdNand::Verify() blk 4094 to 4095\n"))
      << r.err;

  const std::map<std::uint32_t, std::uint32_t> image = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  const PageStore s1 = job.Store(1);
  ExpectLayout(s1, image, {4093, 4094, 4095}, 1);
  ExpectBbtCopies(s1, 4094, 4093, {4095}, 1);
  // The factory mark at spare byte 48 stays, byte 0 erased.
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(s1, 4095, 0)[2048 + 48]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(s1, 4095, 0)[2048]), 0xFF);
  for (int socket : {2, 3, 4}) {
    const PageStore s = job.Store(socket);
    ExpectLayout(s, image, {4094, 4095}, socket);
    ExpectBbtCopies(s, 4095, 4094, {}, socket);
  }
}

// ---- DPS ----

constexpr std::uint32_t kDescFirst = 4012;  // the image's last four blocks

std::size_t EntryAt(std::uint32_t k) { return k <= 8 ? 104 + 48 * k : 120 + 48 * k; }

struct Descriptor {
  const char* name;
  std::uint32_t field52;
  std::uint32_t entries[16];
};

// Entries 0 to 14, and entry 15.
const Descriptor kDescriptors[4] = {
    // Entries 0 to 2 rise, entry 3 falls: 0 to 2 and 15 are translated.
    {"rises then falls", 6, {0, 4, 8, 2, 100, 4095, 102, 103, 104, 105, 106, 107, 108, 109, 4095, 4095}},
    // All fifteen rise: entry 14 is translated too.
    {"all rise", 3, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121, 131, 4000, 4090}},
    // Entry 1 falls at once: entry 0 alone.
    {"falls at 1", 4000, {5, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 4095, 4094}},
    // Entry 14 equals entry 13: entries 0 to 13.
    {"equal at 14", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4000, 4000, 5}},
};

std::string DescriptorPage(std::uint32_t block, const Descriptor& d) {
  std::string p = PatternPage(block, 0);
  PutLe32(p, 52, d.field52);
  PutLe32(p, 68, 0xA5A5A5A5u);
  for (std::uint32_t k = 0; k < 15; ++k) PutLe32(p, EntryAt(k), d.entries[k]);
  PutLe32(p, 840, d.entries[15]);
  return p;
}

// The descriptor page as a socket with this (sorted) list must hold it;
// a value that is no block of the device stays as it is.
std::string PatchedDescriptor(const std::string& image_page, const Blocks& listed) {
  std::string p = image_page;
  auto up = [&](std::uint32_t v) {
    if (v >= 4096) return v;
    for (std::uint32_t b : listed) v += b <= v ? 1 : 0;
    return v;
  };
  PutLe32(p, 52, up(GetLe32(image_page, 52)));
  PutLe32(p, 68, static_cast<std::uint32_t>(listed.size()));
  std::uint32_t e[15];
  for (std::uint32_t k = 0; k < 15; ++k) e[k] = GetLe32(image_page, EntryAt(k));
  std::uint32_t rising = 15;
  for (std::uint32_t k = 1; k < 15 && rising == 15; ++k) {
    if (e[k] <= e[k - 1]) rising = k;
  }
  for (std::uint32_t k = 0; k < rising; ++k) PutLe32(p, EntryAt(k), up(e[k]));
  std::uint32_t last = GetLe32(image_page, 840);
  for (auto it = listed.rbegin(); it != listed.rend() && last < 4096; ++it) last -= *it >= last ? 1 : 0;
  PutLe32(p, 840, last);
  // Each 528-byte sector's code over its 512 data bytes as 256 words, low
  // byte first, at sector bytes 518 to 520.
  for (std::size_t s = 0; s < 4; ++s) {
    std::vector<std::uint16_t> words(256);
    for (std::size_t w = 0; w < 256; ++w) {
      words[w] = static_cast<std::uint16_t>(static_cast<unsigned char>(p[s * 528 + 2 * w]) |
                                            static_cast<unsigned char>(p[s * 528 + 2 * w + 1]) << 8);
    }
    const std::uint32_t code = ecc_ref::make_ecc_256word(words);
    for (std::size_t i = 0; i < 3; ++i) p[s * 528 + 518 + i] = static_cast<char>((code >> (8 * i)) & 0xFF);
  }
  return p;
}

TEST(DpsJob, LastFourBlocksGoToTheHighestGoodBlocksWithTheirDescriptorsPatched) {
  TableSkipJob job;
  std::string desc = PatternImage(kDescFirst, 4);
  std::string pages0[4];
  for (std::uint32_t j = 0; j < 4; ++j) {
    pages0[j] = DescriptorPage(kDescFirst + j, kDescriptors[j]);
    desc.replace(j * simprog_test::kBlockBytes, kPageBytes, pages0[j]);
  }
  WriteFile(job.Path("desc4.bin"), desc);
  const ToolResult r = job.Program(
      "0x54", {"--image-at", std::to_string(kDescFirst) + ":" + job.Path("desc4.bin"), "--bad", "4:4095", "--bad", "3:1,5"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip with DPS\n")) << log;
  EXPECT_TRUE(Has(log, "Skt4 bad blocks= < 1> 4095,\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 1, 5,\n")) << log;
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4012 to 4015\n")) << r.err;

  const struct {
    int socket;
    Blocks listed;
    std::map<std::uint32_t, std::uint32_t> low;  // physical -> image block 0 to 3
    std::uint32_t top;                           // physical block of image block 4012
  } sockets[] = {
      {4, {4095}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4091},
      {3, {1, 5}, {{0, 0}, {2, 1}, {3, 2}, {4, 3}}, 4092},
      {2, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4092},
      {1, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 4092},
  };
  for (const auto& s : sockets) {
    std::map<std::uint32_t, std::uint32_t> data = s.low;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> patched;
    for (std::uint32_t j = 0; j < 4; ++j) {
      data[s.top + j] = kDescFirst + j;
      patched[{s.top + j, 0}] = PatchedDescriptor(pages0[j], s.listed);
    }
    ExpectLayoutWith(job.Store(s.socket), data, {s.listed.begin(), s.listed.end()}, patched, s.socket);
  }

  // The translated fields, worked out by hand for the two lists.
  const PageStore s4 = job.Store(4), s3 = job.Store(3), s1 = job.Store(1);
  const std::string rise_fall4 = StoredPage(s4, 4091, 0), rise_fall3 = StoredPage(s3, 4092, 0);
  EXPECT_EQ(GetLe32(rise_fall4, 68), 1u);
  EXPECT_EQ(GetLe32(rise_fall3, 68), 2u);
  EXPECT_EQ(GetLe32(StoredPage(s1, 4092, 0), 68), 0u);
  EXPECT_EQ(GetLe32(rise_fall3, 52), 8u);                // 6 past blocks 1 and 5
  EXPECT_EQ(GetLe32(rise_fall3, EntryAt(1)), 6u);        // 4 -> 5 -> 6
  EXPECT_EQ(GetLe32(rise_fall3, EntryAt(3)), 2u);        // after the fall: kept
  EXPECT_EQ(GetLe32(rise_fall4, EntryAt(5)), 4095u);     // after the fall: kept
  EXPECT_EQ(GetLe32(rise_fall4, 840), 4094u);            // down past block 4095
  const std::string all_rise4 = StoredPage(s4, 4092, 0);
  EXPECT_EQ(GetLe32(all_rise4, EntryAt(14)), 4000u);     // below the bad block 4095
  EXPECT_EQ(GetLe32(all_rise4, 840), 4089u);
  EXPECT_EQ(GetLe32(StoredPage(s3, 4093, 0), EntryAt(14)), 4002u);  // entry 14 translated
}

// A descriptor field that is no block of the device (0xFFFFFFFE) stays as
// the image holds it. Entry 15 = 2 moved down past socket 1's bad blocks 1,
// 2 and 3 would leave the device: socket 1 fails after the scan, nothing
// is programmed there, and the other sockets pass.
TEST(DpsJob, ADescriptorBlockCarriedPastTheDeviceFailsThatSocketAlone) {
  TableSkipJob job;
  const Descriptor d{"past the device", 0xFFFFFFFEu, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 2}};
  std::string desc = PatternImage(kDescFirst, 4);
  std::string pages0[4];
  for (std::uint32_t j = 0; j < 4; ++j) {
    pages0[j] = DescriptorPage(kDescFirst + j, d);
    desc.replace(j * simprog_test::kBlockBytes, kPageBytes, pages0[j]);
  }
  WriteFile(job.Path("desc4.bin"), desc);
  const ToolResult r = job.Program(
      "0x54", {"--image-at", std::to_string(kDescFirst) + ":" + job.Path("desc4.bin"), "--bad", "1:1-3", "--bad", "2:7,8"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {1});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(job.EventLog(), "\nDPS descriptor of block 4012 leaves the device on Skt1\n")) << job.EventLog();
  EXPECT_EQ(StoredBlocks(job.Store(1)), (std::set<std::uint32_t>{1, 2, 3}));
  const struct {
    int socket;
    Blocks listed;
    std::map<std::uint32_t, std::uint32_t> low;
  } sockets[] = {
      {2, {7, 8}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {4, {}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  for (const auto& s : sockets) {
    std::map<std::uint32_t, std::uint32_t> data = s.low;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> patched;
    for (std::uint32_t j = 0; j < 4; ++j) {
      data[4092 + j] = kDescFirst + j;
      patched[{4092 + j, 0}] = PatchedDescriptor(pages0[j], s.listed);
    }
    ExpectLayoutWith(job.Store(s.socket), data, {s.listed.begin(), s.listed.end()}, patched, s.socket);
  }
  const std::string page2 = StoredPage(job.Store(2), 4092, 0);
  EXPECT_EQ(GetLe32(page2, 52), 0xFFFFFFFEu);  // no block: kept
  EXPECT_EQ(GetLe32(page2, 840), 0u);          // 2 down past 8 and 7
}

}  // namespace
