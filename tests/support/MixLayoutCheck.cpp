/*
 * Decodes a device's relocation table and block-map copies from raw page bytes, then checks that
 * the two tables agree with each other and with what the physical blocks hold. ReadSocket fetches
 * the pages through the caller's reader, runs the two page decoders on them and fills a
 * SocketTables. CheckSocket takes that result, so it belongs after a successful ReadSocket. The
 * readers clear their output first and return at the first mismatch, so a failure can leave the
 * output empty or partly filled. No state is kept between calls.
 */
#include "MixLayoutCheck.h"

#include <bit>
#include <cstdio>
#include <map>

namespace mixcheck {

namespace {

// The index is not checked here; callers compare the page's size with the area they read before
// the first access. Bytes 34 12 give 0x1234.
std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8; }
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
bool OddOnes(std::uint32_t v) { return std::popcount(v) % 2 == 1; }

std::string Hex(std::uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%X", v);
  return s;
}

}  // namespace

::testing::AssertionResult ReadRelocationTable(const Bytes& page, std::uint32_t reserved, RelocationTable& out) {
  out = {};
  // The count header takes 4 bytes and each reserve block has room for one 4-byte pair, so a
  // reserve of 5 gives 24 bytes.
  const std::size_t area = 4 + 4 * static_cast<std::size_t>(reserved);
  if (page.size() < area) return ::testing::AssertionFailure() << "table page of " << page.size() << " bytes";
  if (page[0] != 0x4E || page[1] != 0x52) {
    return ::testing::AssertionFailure() << "no table mark: " << Hex(page[0]) << " " << Hex(page[1]);
  }
  const std::uint32_t n = Le16(page, 2);
  // This bound also keeps the entry reads below inside the area whose size was checked.
  if (n > reserved) return ::testing::AssertionFailure() << "table count " << n << " over " << reserved;
  for (std::uint32_t j = 0; j < n; ++j) out.entries.emplace_back(Le16(page, 4 + 4 * j), Le16(page, 6 + 4 * j));
  // Unused slots must still be erased: with 2 entries and a reserve of 5, bytes 12 to 23 have to
  // be 0xFF. Bytes past the area are not looked at.
  for (std::size_t i = 4 + 4 * std::size_t{n}; i < area; ++i) {
    if (page[i] != 0xFF) return ::testing::AssertionFailure() << "table byte " << i << " is " << Hex(page[i]);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReadBlockMap(const Bytes& page, std::uint32_t main_bytes, BlockMap& out) {
  out = {};
  static const std::uint8_t kSig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  // The header fills the first 32 bytes, so this one test covers the fixed offsets read below.
  if (page.size() < main_bytes || main_bytes < 32) return ::testing::AssertionFailure() << "short page";
  for (int i = 0; i < 8; ++i) {
    if (page[i] != kSig[i]) return ::testing::AssertionFailure() << "no block-map signature";
  }
  const std::uint32_t d = Le32(page, 8), code = Le16(page, 12), mark = Le16(page, 14), r = Le16(page, 26);
  if (Le32(page, 16) != d || Le16(page, 20) != code || Le16(page, 28) != r) {
    return ::testing::AssertionFailure() << "header fields and their repeats differ";
  }
  // The top bit of each field is set or cleared to make its number of ones odd. A reserve of 95
  // (0x5F) has six ones, so it is stored as 0x805F.
  if (!OddOnes(d) || !OddOnes(code) || !OddOnes(r)) return ::testing::AssertionFailure() << "parity bit wrong";
  if (mark != 0x0000 && mark != 0xFFFF) return ::testing::AssertionFailure() << "copy mark " << Hex(mark);
  // Main areas above 512 bytes all carry 2048 here, whatever their real size.
  if (Le16(page, 22) != (main_bytes <= 512 ? 512u : 2048u) || Le16(page, 24) != 0xFFFF || Le16(page, 30) != 0xFFFF) {
    return ::testing::AssertionFailure() << "page class or filler wrong";
  }
  out.data_blocks = d & 0x7FFFFFFFu;
  out.block_code = code & 0x7FFFu;
  out.reserve = r & 0x7FFFu;
  out.copy = mark == 0 ? 0 : 1;
  // Entries run from the header to the end of the main area: 2048 bytes give (2048 - 32) / 4 =
  // 504, more than the reserve has blocks.
  for (std::size_t at = 32; at + 4 <= main_bytes; at += 4) out.entries.push_back(Le32(page, at));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReadSocket(const bbmtest::DevicePageReader& read, int dut, const Geometry& g,
                                      SocketTables& out) {
  out = {};
  const auto table_page = read(dut, 0, g.blk_pages - 1);
  if (!table_page) return ::testing::AssertionFailure() << "block 0's last page is erased";
  if (auto r = ReadRelocationTable(*table_page, g.mon_rsv, out.table); !r) return r;

  std::vector<std::pair<std::uint32_t, BlockMap>> found;
  for (std::uint32_t k = 0; k < g.FfxReserve(); ++k) {
    const std::uint32_t block = g.EntryBlock(k);
    const auto page = read(dut, block, 0);
    BlockMap map;
    // A page that does not decode is no error here, as the other reserve blocks hold data or
    // nothing. A damaged copy therefore shows up as a wrong number of pages below.
    if (page && ReadBlockMap(*page, g.main_bytes, map)) found.emplace_back(block, map);
  }
  if (found.size() != 2) return ::testing::AssertionFailure() << found.size() << " block-map pages in the reserve";
  // Found from the top down: the lower block holds copy 0.
  const auto& [upper, map1] = found[0];
  const auto& [lower, map0] = found[1];
  if (lower + 1 != upper || map0.copy != 0 || map1.copy != 1) {
    return ::testing::AssertionFailure() << "copies at " << lower << " (copy " << map0.copy << ") and " << upper
                                         << " (copy " << map1.copy << ")";
  }
  // The copy number is left out of the comparison because it has to differ between the two.
  if (map0.entries != map1.entries || map0.data_blocks != map1.data_blocks || map0.reserve != map1.reserve ||
      map0.block_code != map1.block_code) {
    return ::testing::AssertionFailure() << "the two copies differ";
  }
  out.copy_block[0] = lower;
  out.copy_block[1] = upper;
  out.map = map0;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CheckSocket(const SocketTables& t, const Geometry& g,
                                       const std::set<std::uint32_t>& job_blocks, const TagAt& tag_at,
                                       const TagOf& tag_of) {
  const std::uint32_t reserve_start = g.dev_blocks - g.mon_rsv;
  const std::uint32_t ffx_reserve = g.FfxReserve();
  const std::uint64_t block_bytes = std::uint64_t{g.main_bytes} * g.blk_pages;
  // The field has 15 bits, so a block size from 0x8000 up is given as its power of two: 2048 * 64
  // = 131072 gives 17, while 512 * 32 stays 16384.
  std::uint32_t code = static_cast<std::uint32_t>(block_bytes);
  if (block_bytes >= 0x8000) code = static_cast<std::uint32_t>(std::countr_zero(block_bytes));
  if (t.map.data_blocks != g.FfxBlocks() - ffx_reserve || t.map.reserve != ffx_reserve || t.map.block_code != code) {
    return ::testing::AssertionFailure() << "header D " << t.map.data_blocks << " R " << t.map.reserve << " code "
                                         << t.map.block_code;
  }

  std::map<std::uint32_t, std::uint32_t> placed;  // logical -> physical, where not in place
  std::set<std::uint32_t> named_by_table, named_by_map;
  // A block of the job, or nothing when the job has no data there.
  auto holds_as_job = [&](std::uint32_t phys, std::uint32_t logical) {
    // An empty tag equals no number, so an erased block fails for a logical block of the job and
    // passes for one outside it.
    const auto in = tag_at(phys);
    return job_blocks.count(logical) ? in == tag_of(logical) : !in.has_value();
  };

  std::uint32_t previous = 0;
  for (std::size_t j = 0; j < t.table.entries.size(); ++j) {
    const auto [bad, repl] = t.table.entries[j];
    // Strictly rising order also rules out a bad block listed twice.
    if (j > 0 && bad <= previous) return ::testing::AssertionFailure() << "table entries out of order at " << bad;
    previous = bad;
    named_by_table.insert(bad);
    if (bad >= reserve_start) {
      if (repl != kNoReplacement) return ::testing::AssertionFailure() << "reserve block " << bad << " replaced";
      continue;
    }
    // Reserve blocks were handled above, so what is left from mon_blocks up lies in the FlashFX
    // area.
    if (bad >= g.mon_blocks) return ::testing::AssertionFailure() << "the table lists FlashFX-area block " << bad;
    if (repl < reserve_start || repl >= g.dev_blocks) {
      return ::testing::AssertionFailure() << "boot block " << bad << " replaced by " << repl << ", outside the reserve";
    }
    if (!holds_as_job(repl, bad)) return ::testing::AssertionFailure() << "block " << repl << " does not hold " << bad;
    named_by_table.insert(repl);
    placed[bad] = repl;
  }

  for (std::uint32_t k = 0; k < t.map.entries.size(); ++k) {
    const std::uint32_t v = t.map.entries[k];
    // Free entries are skipped before the range test, so the entries past the reserve pass only
    // when they are free.
    if (v == kFree) continue;
    if (k >= ffx_reserve) return ::testing::AssertionFailure() << "map entry " << k << " past the reserve";
    const std::uint32_t phys = g.EntryBlock(k);
    named_by_map.insert(phys);
    // The copy and bad values have the top bit clear, so both must be handled before the
    // replacement test below, which would reject them.
    if (v == kCopyEntry) {
      if (phys != t.copy_block[0] && phys != t.copy_block[1]) {
        return ::testing::AssertionFailure() << "copy entry " << k << " where no copy is";
      }
      continue;
    }
    if (v == kBadEntry) continue;
    if (!(v & 0x80000000u)) return ::testing::AssertionFailure() << "map entry " << k << " is " << Hex(v);
    // With 6 boot blocks, 0x8000000A lists FlashFX block 10, which is logical block 16.
    const std::uint32_t b = v & 0x7FFFFFFFu;
    if (b >= t.map.data_blocks) return ::testing::AssertionFailure() << "entry " << k << " lists block " << b;
    const std::uint32_t logical = b + g.mon_blocks;
    if (placed.count(logical)) return ::testing::AssertionFailure() << "block " << logical << " replaced twice";
    if (!holds_as_job(phys, logical)) {
      return ::testing::AssertionFailure() << "block " << phys << " (entry " << k << ") does not hold " << logical;
    }
    placed[logical] = phys;
  }
  // The loop above shows that copy entries point at copies; this is the other direction, that the
  // map names both blocks where copies were found.
  for (const std::uint32_t c : t.copy_block) {
    if (!named_by_map.count(c)) return ::testing::AssertionFailure() << "copy block " << c << " not in the map";
  }
  // The copies' own logical blocks go where the copies were found, so a job that includes them is
  // looked up there.
  placed[g.first_copy] = t.copy_block[0];
  placed[g.first_copy + 1] = t.copy_block[1];
  for (const std::uint32_t b : named_by_table) {
    if (named_by_map.count(b)) return ::testing::AssertionFailure() << "block " << b << " named by both tables";
  }

  auto where = [&](std::uint32_t logical) {
    const auto it = placed.find(logical);
    return it != placed.end() ? it->second : logical;
  };
  std::map<std::uint32_t, std::uint32_t> home;  // physical -> the tag the tables put there
  for (const std::uint32_t logical : job_blocks) {
    const std::uint32_t phys = where(logical);
    if (tag_at(phys) != tag_of(logical)) {
      return ::testing::AssertionFailure() << "logical block " << logical << " is not in " << phys;
    }
    // A block left in place can collide with a replacement, which the separate checks of the two
    // tables would not show.
    if (!home.emplace(phys, tag_of(logical)).second) {
      return ::testing::AssertionFailure() << "two logical blocks in " << phys;
    }
  }
  // The reverse direction: content in a block that no job block maps to is a failure, such as boot
  // block 3 still holding its data after the table moved it to 4091.
  for (std::uint32_t phys = 0; phys < g.dev_blocks; ++phys) {
    const auto in = tag_at(phys);
    if (!in) continue;
    const auto it = home.find(phys);
    if (it == home.end() || it->second != *in) {
      return ::testing::AssertionFailure() << "block " << phys << " holds " << *in << ", which the tables put elsewhere";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace mixcheck
