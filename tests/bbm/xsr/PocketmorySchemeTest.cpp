// The PocketMory scheme on the scheme driver: the block maps per bank, the
// replacements from the reserved area, the VFL context record and its page,
// the blank-page rule, the refusals of settings that cannot be laid out and
// the sockets whose bad blocks do not fit.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PocketmoryRef.h"

namespace {

using namespace pm_ref;
using bbmtest::PatternPage;
using tblref::RaisedWith;
using tblref::Rig;
using tblref::SameBytes;

constexpr std::uint32_t kId = 0x6F;
constexpr const char* kFile = "..\\BBMgr_SAM_PocketMory";

std::set<std::uint32_t> Within(const std::vector<std::uint32_t>& bad, std::uint32_t first, std::uint32_t blocks) {
  std::set<std::uint32_t> s;
  for (std::uint32_t b : bad) {
    if (b >= first && b < first + blocks) s.insert(b - first);
  }
  return s;
}

// Image bytes at a logical block of a device-long image, selected for data
// as the host does for a placed file.
std::function<void(sim::SimHost&)> PieceAt(std::uint32_t block, Bytes bytes) {
  return [block, bytes](sim::SimHost& h) {
    h.SetImageServedSize(4096u * 64 * 2112);
    h.AddImagePiece(static_cast<std::uint64_t>(block) * 64 * 2112, bytes);
    const std::uint32_t blocks = static_cast<std::uint32_t>(bytes.size() / (64 * 2112));
    h.SelectBlocks(0, block, blocks, true);
    h.SelectBlocks(1, block, blocks, true);
  };
}

// Partition n + 1 of the layout set to Start s, End e, Length len.
PmLayout With(PmLayout l, int n, std::uint32_t s, std::uint32_t e, std::uint32_t len) {
  l.start[n] = s;
  l.end[n] = e;
  l.length[n] = len;
  return l;
}

// The job layout, set up and scanned with these bad blocks.
struct PmRig : Rig {
  PmRig(const PmLayout& l, const std::vector<std::pair<int, std::vector<std::uint32_t>>>& bad,
        BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams(4096),
        const std::function<void(sim::SimHost&)>& before = nullptr)
      : Rig(kId, p, Settings(l), before) {
    EXPECT_FALSE(setup.exception) << setup.error.message;
    if (!setup.exception) scan = Scan(bad);
  }
  bbmtest::SchemeDriver::Result scan;
};

TEST(Pocketmory, OneBankKeepsBlocksInPlaceButTocPairsAndReplacements) {
  const std::vector<std::uint32_t> bad = {10, 16, 120, 2116, 2300};
  PmRig rig(kJob, {{2, bad}});
  ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
  EXPECT_EQ(rig.host().FailedMask(), 0);
  BBMgr_SAMSUNG_Pocketmory* s = Scheme(rig);
  EXPECT_EQ(s->m_dwTotBankNum, 1u);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4096u);
  const std::map<std::uint32_t, std::uint32_t> moved = {{10, 11}, {120, 2122}, {2300, 2123}};
  for (std::uint32_t l = 0; l < 4096; ++l) {
    const auto t = rig.Translate(l);
    const auto it = moved.find(l);
    // Partition 3's pairs from 16 on sit two blocks up, up to its data's end.
    std::uint32_t want = it != moved.end() ? it->second : l;
    if (l >= 16 && l < 94) want = l + 2;
    ASSERT_EQ(t[2], want) << "logical " << l;
    for (int d : {0, 1, 3}) ASSERT_EQ(t[d], l) << "DUT " << d << " logical " << l;
  }
  // Each socket's record, in its bank's context page.
  ASSERT_FALSE(rig.driver.Program().exception);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    const Bytes rec = Record(kJob, 0, d == 2 ? std::set<std::uint32_t>(bad.begin(), bad.end()) : std::set<std::uint32_t>{}, 4096);
    ASSERT_NE(rig.At(d, 2114, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(d, 2114, 0), ContextPage(rec, 2048, 64)));
    EXPECT_TRUE(SameBytes(Bytes(s->m_VflCxt[d][0], s->m_VflCxt[d][0] + 2012), rec));
  }
  // The record of DUT 2, read field by field as the target reads it.
  const std::uint8_t* r = s->m_VflCxt[2][0];
  EXPECT_EQ(tblref::GetLe32(Bytes(r, r + 4), 0), 0u);
  EXPECT_EQ(r[4] | r[5] << 8, 2222);
  EXPECT_EQ(r[22] | r[23] << 8, 2231);
  EXPECT_EQ(r[133], 0xFF);
  EXPECT_EQ(r[134] | r[135] << 8, 0);
  EXPECT_EQ(r[140], 3);
  EXPECT_EQ(r[144], 3);  // 120, 2116 and 2300
  EXPECT_EQ(r[150], 3);
  EXPECT_EQ(r[152] | r[153] << 8, 120);
  EXPECT_EQ(r[154] | r[155] << 8, 2300);
  EXPECT_EQ(r[156] | r[157] << 8, 0);
  EXPECT_EQ(r[1752 + 1], 0xFE);   // the group of 120
  EXPECT_EQ(r[1752 + 35], 0xFE);  // the group of 2300
  EXPECT_EQ(r[2008], 0);
  EXPECT_EQ(r[2009], 0);  // 2116 bad, 2117 good: the pair's second block decides
  // Nothing else reaches the device: the image is blank.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.driver.Expected(d).size(), 1u) << d;
}

TEST(Pocketmory, SelectionLeavesOutTheGapsAndTheTailAndKeepsTheContextBlock) {
  PmRig rig(kJob, {}, bbmtest::DeviceParams(4096), [](sim::SimHost& h) { h.SelectBlocks(1, 1, 4095, true); });
  ASSERT_FALSE(rig.scan.exception);
  auto& host = rig.host();
  EXPECT_EQ(host.PendingSelectionChanges(), 0u);
  // Gaps: 11-13 (TOC area behind its data), 94-113, 2014-2113, the reserved
  // area 2122-2221 (no partition-6 data) and the tail 4022-4095.
  auto out = [](std::uint32_t b) {
    return (b >= 11 && b <= 13) || (b >= 94 && b <= 113) || (b >= 2014 && b <= 2113) ||
           (b >= 2122 && b <= 2221) || b >= 4022;
  };
  for (std::uint32_t b = 0; b < 4096; ++b) ASSERT_EQ(host.Published(1, b), !out(b)) << b;
  EXPECT_TRUE(host.Published(1, 0));
  EXPECT_TRUE(host.Published(1, 4021));
}

TEST(Pocketmory, ReplacementsPassOverBadAndDataHoldingReservedBlocks) {
  struct Case {
    const char* what;
    std::uint32_t reserved_length;  // partition 6's data blocks
    std::vector<std::uint32_t> bad;
    std::map<std::uint32_t, std::uint32_t> replaced;  // logical -> physical
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // slot, entry
  };
  const Case cases[] = {
      {"bad first slot", 0, {2122, 120}, {{120, 2123}}, {{0, 0xFFFF}, {1, 120}, {2, 0}}},
      {"slots behind partition 6's data", 2, {121, 2224, 4000}, {{121, 2124}, {2224, 2125}, {4000, 2126}}, {{0, 0}, {2, 121}, {3, 2224}, {4, 4000}}},
      {"a bad block at the top of partition 7's area", 0, {4095}, {}, {{0, 4095}}},
      {"bad blocks at the end of partition 7's walk", 0, {4021, 4022, 4024},
       {{4021, 2122}, {4022, 2123}, {4024, 4024}}, {{0, 4021}, {1, 4022}, {2, 4024}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PmLayout l = kJob;
    l.length[5] = c.reserved_length;
    PmRig rig(l, {{0, c.bad}});
    ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
    EXPECT_EQ(rig.host().FailedMask(), 0);
    for (const auto& [logical, physical] : c.replaced) EXPECT_EQ(rig.Translate(logical)[0], physical) << logical;
    const std::uint8_t* r = Scheme(rig)->m_VflCxt[0][0];
    for (const auto& [slot, entry] : c.entries) EXPECT_EQ(r[152 + 2 * slot] | r[153 + 2 * slot] << 8, static_cast<int>(entry)) << slot;
    EXPECT_TRUE(SameBytes(Bytes(r, r + 2012), Record(l, 0, std::set<std::uint32_t>(c.bad.begin(), c.bad.end()), 4096)));
  }
}

TEST(Pocketmory, WalksStopAtThePartitionsEnd) {
  // Partition 7's data fills its area up to the device's last block, and
  // partition 4's up to the context area.
  PmLayout l = With(With(kJob, 3, 114, 2113, 2000), 6, 2222, 4095, 1874);
  PmRig rig(l, {{0, {2113, 4095}}});
  ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
  EXPECT_EQ(rig.host().FailedMask(), 0);
  EXPECT_EQ(rig.Translate(2113)[0], 2122u);
  EXPECT_EQ(rig.Translate(4095)[0], 2123u);
  EXPECT_EQ(rig.Translate(2114)[0], 2114u);
  EXPECT_EQ(rig.Translate(2115)[0], 2115u);
}

struct FailCase {
  const char* what;
  PmLayout layout;
  std::vector<std::uint32_t> bad;  // on DUT 1 (socket 3)
  std::string line;
};


TEST(Pocketmory, SocketsWhoseBadBlocksDoNotFitFailAlone) {
  // Three reserved blocks 2122 to 2124 (the formula allows E_6 - S_6 = 2).
  PmLayout small = With(kJob, 5, 2122, 2124, 0);
  small = With(small, 6, 2125, 4095, 1800);
  // 98 of 100 reserved blocks hold partition-6 data: two slots left.
  const PmLayout busy = With(kJob, 5, 2122, 2221, 98);
  std::vector<std::uint32_t> pairs;
  for (std::uint32_t k = 20; k <= 40; k += 2) pairs.push_back(k);  // eleven pairs
  const FailCase cases[] = {
      {"the TOC area all bad", kJob, {10, 11, 12, 13}, "Not enough blocks in TOC on DUT3 "},
      {"more bad blocks than the reserved area allows", small, {120, 130, 2300}, "Not enough blocks in VFS reserved area on DUT3 "},
      {"fewer free slots than replacements", busy, {120, 130, 2300}, "Not enough blocks in VFS reserved area on DUT3 "},
      {"partition 3 short of good pairs", kJob, pairs, "Not enough blocks in partition 3 on DUT3 "},
      {"context block S_5 bad", kJob, {2114}, "VFL context block is bad on DUT3 "},
      {"context block S_5 + 1 chosen and bad", kJob, {2115}, "VFL context block is bad on DUT3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PmRig rig(c.layout, {{1, c.bad}});
    ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
    EXPECT_EQ(rig.host().FailedMask(), 0x2);
    EXPECT_EQ(rig.LoggedCount(c.line), 1u);
    EXPECT_EQ(rig.host().Reports().size(), 1u);
    // The job goes on for the others.
    ASSERT_FALSE(rig.driver.Program().exception);
    EXPECT_TRUE(rig.driver.Expected(1).empty());
    EXPECT_NE(rig.At(0, 2114, 0), nullptr);
  }
  // Three bad of three: the TOC moves to the area's last block.
  PmRig toc(kJob, {{1, {10, 11, 12}}});
  EXPECT_EQ(toc.host().FailedMask(), 0);
  EXPECT_EQ(toc.Translate(10)[1], 13u);
  // Ten bad pairs leave exactly 40 pairs.
  pairs.pop_back();
  PmRig enough(kJob, {{1, pairs}});
  EXPECT_EQ(enough.host().FailedMask(), 0);
  EXPECT_EQ(enough.Translate(14)[1], 14u);
  EXPECT_EQ(enough.Translate(93)[1], 113u);
}

TEST(Pocketmory, ContextBlockFollowsTheFirstClearFlag) {
  struct Case {
    const char* what;
    std::uint32_t option;
    std::vector<std::uint32_t> bad;
    std::uint32_t context;  // physical block of logical 2114
    std::vector<std::uint8_t> flags;
  };
  const Case cases[] = {
      {"one plane, 2115 and 2117 bad", 0, {2115, 2117}, 2116, {1, 1, 0, 0}},
      {"two planes, the first block of each pair", 0x000F0000u, {2115, 2116}, 2114, {0, 1, 0, 0}},
      {"two planes, 2114 bad", 0x000F0000u, {2114}, 2115, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PmLayout l = kJob;
    l.option = c.option;
    PmRig rig(l, {{3, c.bad}}, bbmtest::DeviceParams(4096), PieceAt(2116, bbmtest::PatternImage(1)));
    ASSERT_FALSE(rig.scan.exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    EXPECT_EQ(rig.Translate(2114)[3], c.context);
    const std::uint8_t* r = Scheme(rig)->m_VflCxt[3][0];
    EXPECT_EQ(std::vector<std::uint8_t>(r + 2008, r + 2012), c.flags);
    const Bytes want = Record(l, 0, std::set<std::uint32_t>(c.bad.begin(), c.bad.end()), 4096);
    EXPECT_TRUE(SameBytes(Bytes(r, r + 2012), want));
    EXPECT_EQ(r[140], want[140]);
    // The block the record took holds no other image block.
    if (c.context != 2114) {
      EXPECT_EQ(rig.Translate(c.context)[3], 0xFFFFFFFFu);
    }
    ASSERT_FALSE(rig.driver.Program().exception);
    EXPECT_EQ(rig.driver.LogicalAt(3, c.context), 2114u);
    if (c.option) {
      EXPECT_EQ(r[4] | r[5] << 8, 1111);  // S_7 / 2
      EXPECT_EQ(r[150], (r[144] + 1) / 2);
    }
  }
}

TEST(Pocketmory, EveryBankHasItsOwnRecordPairsAndReplacements) {
  // Two banks: bank 1's bad blocks 2048 + 16, + 120, + 1200 and + 1016.
  const std::vector<std::uint32_t> bad = {2064, 2168, 3248, 3064};
  PmRig rig(kTwoBanks, {{0, bad}});
  ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
  EXPECT_EQ(rig.host().FailedMask(), 0);
  BBMgr_SAMSUNG_Pocketmory* s = Scheme(rig);
  EXPECT_EQ(s->m_dwTotBankNum, 2u);
  EXPECT_EQ(s->m_BankPhysStart[1], 2048u);
  EXPECT_EQ(s->m_BankLogStart[1], 2048u);
  EXPECT_EQ(rig.Translate(16)[0], 16u);
  EXPECT_EQ(rig.Translate(2048 + 16)[0], 2048u + 18);
  EXPECT_EQ(rig.Translate(2048 + 120)[0], 2048u + 1022);
  EXPECT_EQ(rig.Translate(2048 + 1200)[0], 2048u + 1023);
  EXPECT_EQ(rig.Translate(1014)[0], 1014u);
  EXPECT_EQ(rig.Translate(2048 + 1014)[0], 2048u + 1014);
  for (std::uint32_t b = 0; b < 2; ++b) {
    const Bytes want = Record(kTwoBanks, b, Within(bad, 2048 * b, 2048), 2048);
    EXPECT_TRUE(SameBytes(Bytes(s->m_VflCxt[0][b], s->m_VflCxt[0][b] + 2012), want)) << "bank " << b;
  }
  ASSERT_FALSE(rig.driver.Program().exception);
  ASSERT_NE(rig.At(0, 1014, 0), nullptr);
  ASSERT_NE(rig.At(0, 3062, 0), nullptr);
  EXPECT_EQ((*rig.At(0, 3062, 0))[0], 1);
  EXPECT_EQ((*rig.At(0, 3062, 0))[144], 3);  // 120, 1016 and 1200 of bank 1

  // Four banks of 1024 blocks.
  const PmLayout four{{0, 10, 14, 114, 501, 509, 601},
                      {9, 13, 113, 500, 508, 600, 1023},
                      {10, 1, 80, 300, 8, 0, 400},
                      0xFF000000u};
  PmRig banks(four, {{1, {3 * 1024 + 16, 2 * 1024 + 200}}});
  ASSERT_FALSE(banks.scan.exception) << banks.scan.error.message;
  EXPECT_EQ(Scheme(banks)->m_dwTotBankNum, 4u);
  EXPECT_EQ(banks.Translate(3 * 1024 + 16)[1], 3u * 1024 + 18);
  EXPECT_EQ(banks.Translate(2 * 1024 + 200)[1], 2u * 1024 + 509);
  ASSERT_FALSE(banks.driver.Program().exception);
  for (std::uint32_t b = 0; b < 4; ++b) {
    const Bytes* page = banks.At(1, b * 1024 + 501, 0);
    ASSERT_NE(page, nullptr) << "bank " << b;
    EXPECT_EQ((*page)[0], b);
    EXPECT_TRUE(SameBytes(Bytes(page->begin(), page->begin() + 2012),
                          Record(four, b, Within({3 * 1024 + 16, 2 * 1024 + 200}, 1024 * b, 1024), 1024)));
  }
}

TEST(Pocketmory, BankWithABadFirstBlockFailsItsSocket) {
  PmRig rig(kTwoBanks, {{1, {2048}}});
  ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
  EXPECT_TRUE(rig.Logged("System block is bad, 2048 bad block in socket 3 "));
  EXPECT_EQ(rig.host().FailedMask(), 0x2);
  EXPECT_EQ(rig.host().Reports().size(), 1u);
  // Block 0 bad: the core check's line, and no second report.
  PmRig zero(kJob, {{0, {0}}});
  EXPECT_TRUE(zero.Logged("Block 0 is bad on Skt4"));
  EXPECT_FALSE(zero.Logged("System block is bad, 0 bad block in socket 4 "));
  EXPECT_EQ(zero.host().Reports().size(), 1u);
}

TEST(Pocketmory, StopAnswersEndTheJob) {
  const struct {
    const char* what;
    PmLayout layout;
    std::vector<std::uint32_t> bad;
  } cases[] = {
      {"a bad system block", kTwoBanks, {2048}},
      {"the TOC area all bad", kJob, {10, 11, 12, 13}},
      {"the context block bad", kJob, {2114}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PmRig rig(c.layout, {{1, c.bad}}, bbmtest::DeviceParams(4096), [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
    EXPECT_TRUE(RaisedWith(rig.scan, 553, "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
  }
}

TEST(Pocketmory, BlankImagePagesAreNotProgrammed) {
  // Image block 20: page 3 blank, page 4 blank but one byte, page 5 blank
  // but one spare byte.
  Bytes image = bbmtest::PatternImage(1);
  auto blank = [&](std::uint32_t p) { std::fill(image.begin() + p * 2112, image.begin() + (p + 1) * 2112, 0xFF); };
  blank(3), blank(4), blank(5);
  image[4 * 2112 + 1000] = 0x7E;
  image[5 * 2112 + 2100] = 0x00;
  PmRig rig(kJob, {}, bbmtest::DeviceParams(4096), PieceAt(20, image));
  ASSERT_FALSE(rig.scan.exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(rig.At(d, 20, 3), nullptr);
    ASSERT_NE(rig.At(d, 20, 4), nullptr);
    ASSERT_NE(rig.At(d, 20, 5), nullptr);
    EXPECT_EQ(*rig.At(d, 20, 2), Bytes(image.begin() + 2 * 2112, image.begin() + 3 * 2112));
    // Block 0 is selected but blank: nothing at all.
    EXPECT_EQ(rig.At(d, 0, 0), nullptr);
  }
  // Verify compares the same pages.
  ASSERT_FALSE(rig.driver.Verify().exception);
  EXPECT_EQ(rig.driver.Verified(0), rig.driver.Expected(0));
}

TEST(Pocketmory, FlagsPageGoesToPage126OfTheBanksFirstBlock) {
  auto p = bbmtest::DeviceParams(4096);
  p.blk_pages = 128;
  PmRig rig(kJob, {{2, {2115, 2117}}}, p);
  ASSERT_FALSE(rig.scan.exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    const Bytes* page = rig.At(d, 0, 126);
    ASSERT_NE(page, nullptr);
    Bytes main(2048, 0xFF);
    const std::uint8_t bad = d == 2 ? 1 : 0;
    main[0] = bad, main[1] = bad, main[2] = 0, main[3] = 0;
    Bytes want = main;
    const Bytes spare = Spare(main, 64, 0);
    want.insert(want.end(), spare.begin(), spare.end());
    EXPECT_TRUE(SameBytes(*page, want));
    EXPECT_EQ(rig.At(d, 0, 125), nullptr);
  }
}

TEST(Pocketmory, RecordAndSpareMatchTheReferenceForEachPageSize) {
  const struct {
    const char* what;
    std::uint32_t main, spare;
  } cases[] = {{"2048-byte pages", 2048, 64}, {"4096-byte pages", 4096, 128}, {"other sizes", 3072, 96}};
  const std::vector<std::uint32_t> bad = {120, 2116, 2300};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = bbmtest::DeviceParams(4096);
    p.page_size = c.main;
    p.spare_size = c.spare;
    PmRig rig(kJob, {{0, bad}}, p);
    ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes rec = Record(kJob, 0, std::set<std::uint32_t>(bad.begin(), bad.end()), 4096);
    ASSERT_NE(rig.At(0, 2114, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(0, 2114, 0), ContextPage(rec, c.main, c.spare)));
  }
  // The spare fields worked by hand for a zero main area: each parity of
  // zeros is zero.
  const Bytes s = Spare(Bytes(2048, 0x00), 64, 1);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 16), (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(s.begin() + 16, s.begin() + 48), Bytes(32, 0x00));
  EXPECT_EQ(Bytes(s.begin() + 48, s.begin() + 56), Bytes(s.begin() + 56, s.end()));
}

TEST(Pocketmory, BlocksNoBankMapsGetNoData) {
  // Two banks whose partition 7 ends at 1999: logical 4000 to 4095 lie past
  // bank 1's map.
  PmLayout l = With(kTwoBanks, 6, 1122, 1999, 800);
  PmRig rig(l, {}, bbmtest::DeviceParams(4096), PieceAt(4050, bbmtest::PatternImage(1)));
  ASSERT_FALSE(rig.scan.exception) << rig.scan.error.message;
  EXPECT_EQ(rig.Translate(4050), (std::vector<std::uint32_t>(4, 0xFFFFFFFFu)));
  EXPECT_EQ(rig.Translate(3999)[0], 2048u + 1999);
  EXPECT_TRUE(rig.host().Published(1, 4050));
  ASSERT_FALSE(rig.driver.Program().exception);
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(rig.driver.LogicalAt(d, 4050)) << d;
}

TEST(Pocketmory, SettingsThatCannotBeLaidOutAreRefusedBeforeTheSelectionChanges) {
  const struct {
    const char* what;
    PmLayout layout;
    const char* text;
  } cases[] = {
      {"End past the device", With(kJob, 6, 2222, 4097, 1800), "Partition End Address exceeds device size."},
      {"End at the device's size", With(kJob, 6, 2222, 4096, 1800), "Partition End Address exceeds device size."},
      {"Start inside the previous partition", With(kJob, 3, 100, 2113, 1900), "the value of 'PocketMory 4 Start' is over range!"},
      {"Start at the previous End", With(kJob, 3, 113, 2113, 1900), "the value of 'PocketMory 4 Start' is over range!"},
      {"TOC before partition 1's data", With(kJob, 1, 9, 13, 1), "the value of 'PocketMory 2 Start' is over range!"},
      {"Length past the area", With(kJob, 2, 14, 113, 101), "the value of 'PocketMory 3 Length' is over range!"},
      {"End before Start", With(kJob, 4, 2114, 2000, 0), "the value of 'PocketMory 5 Length' is over range!"},
      {"a TOC of two blocks", With(kJob, 1, 10, 13, 2), "the value of 'PocketMory 2 Length' is over range!"},
      {"a context area of 9 blocks", With(With(kJob, 4, 2114, 2122, 8), 5, 2123, 2221, 0),
       "the value of 'PocketMory 6 Start' is over range!"},
      {"no context area", With(With(kJob, 4, 2114, 2113, 0), 5, 2114, 2221, 0),
       "the value of 'PocketMory 6 Start' is over range!"},
      {"a reserved area of 801 blocks", With(With(kJob, 5, 2122, 2922, 0), 6, 2923, 4095, 1000),
       "the value of 'PocketMory 7 Start' is over range!"},
      {"partition 7 past the bank", With(kTwoBanks, 6, 1122, 2048, 800), "the value of 'PocketMory 7 End' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(kId, bbmtest::DeviceParams(4096), Settings(c.layout), [](sim::SimHost& h) { h.SelectBlocks(1, 0, 4096, true); });
    EXPECT_TRUE(RaisedWith(rig.setup, 553, c.text, kFile));
    EXPECT_EQ(rig.host().PendingSelectionChanges(), 0u);
    EXPECT_TRUE(rig.host().UpdateBatches().empty());
  }
  // Accepted at their bounds: a reserved area of 800 blocks, a context area
  // of 8, partition 7 to the bank's last block, partition 1's End unused.
  PmLayout bounds = With(With(kJob, 5, 2122, 2921, 0), 6, 2922, 4095, 1000);
  bounds.end[0] = 0xFFFFFFFFu;
  Rig fits(kId, bbmtest::DeviceParams(4096), Settings(bounds));
  EXPECT_FALSE(fits.setup.exception) << fits.setup.error.message;

  Rig missing(kId, bbmtest::DeviceParams(4096), Settings(kJob), [](sim::SimHost& h) { h.RemoveSetting("PocketMory 5 Option"); });
  EXPECT_TRUE(RaisedWith(missing.setup, 553, "Missing parameter: PocketMory 5 Option", kFile));

  auto longer = bbmtest::DeviceParams(4097);
  longer.dev_blocks = 4096;
  Rig image(kId, longer, Settings(kJob));
  EXPECT_TRUE(RaisedWith(image.setup, 553, "Image blks exceed device blks", kFile));

  auto small = bbmtest::DeviceParams(4096);
  small.page_size = 512;
  small.spare_size = 16;
  Rig geometry(kId, small, Settings(kJob));
  EXPECT_TRUE(RaisedWith(geometry.setup, 553, "Not supported NAND GEOMETRY ", kFile));
  auto short_spare = bbmtest::DeviceParams(4096);
  short_spare.spare_size = 32;
  Rig spare(kId, short_spare, Settings(kJob));
  EXPECT_TRUE(RaisedWith(spare.setup, 553, "Not supported NAND GEOMETRY ", kFile));
}

TEST(Pocketmory, FailedAllocationsAreRefusedAndLeaveNothingBehind) {
  const struct {
    std::uint32_t n;
    const char* text;
  } cases[] = {{1, "No enough memory for the block maps"},
               {4, "No enough memory for the block maps"},
               {5, "No enough memory for the table pages"},
               {9, "No enough memory for the table pages"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    Rig rig(kId, bbmtest::DeviceParams(4096), Settings(kJob), [&](sim::SimHost& h) { h.FailNthAllocation(c.n); });
    EXPECT_TRUE(RaisedWith(rig.setup, 553, c.text, kFile));
  }
}

TEST(Pocketmory, TracesItsLifecycle) {
  Rig rig(kId, bbmtest::DeviceParams(4096), Settings(kJob));
  ASSERT_FALSE(rig.setup.exception);
  rig.driver.Destroy();
  const std::string& t = rig.driver.DebugText();
  for (const char* line : {"BBMgr_SAMSUNG_Pocketmory: ctor\n", "BBMgr_SAMSUNG_Pocketmory: Initialize\n",
                           "m_dwTotBankNum = 1\n", "BBMgr_SAMSUNG_Pocketmory: dtor\n"}) {
    EXPECT_NE(t.find(line), std::string::npos) << line;
  }
}

}  // namespace
