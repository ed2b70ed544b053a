// A scheme that another scheme builds for part of the device is marked
// nested: it reads no required-good area and its bad-block check leaves
// out block 0, while the count test and its own checks stay. The same
// scheme built the usual way keeps both tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FfxTestUtil.h"

namespace {

using ffxtest::Geometry;
using ffxtest::Job;
using ffxtest::RaisedWith;

Geometry Device() {
  Geometry g;
  g.blk_pages = 64;
  return g;
}

// 0xD2 built through the registry, as a composite scheme builds it.
BadBlockMgr* PlainFx41(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  BadBlockMgr::BB_QUERY_FUNC query = nullptr;
  BadBlockMgr* s = nullptr;
  if (!BadBlockMgr::GetBBSchemeCallBack(0xD2, &query) || !BadBlockMgr::BBSchemeContruct(query, p, &s)) return nullptr;
  return s;
}
BadBlockMgr* NestedFx41(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  BadBlockMgr* s = PlainFx41(p);
  if (s) s->MarkNested();
  return s;
}

TEST(NestedScheme, NoBlockZeroOrRequiredGoodTestOfItsOwn) {
  const struct {
    const char* name;
    bool nested;
    std::uint32_t area_start, area_size;
    std::vector<std::uint32_t> bad;
    const char* setup_error;  // 553 at set-up
    const char* line;         // the base check's line, or null
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // logical -> DUT 0's block
  } cases[] = {
      {"nested, block 0 and the area", true, 2000, 10, {0, 2005}, nullptr, nullptr, {{0, 4093}, {2005, 4092}}},
      {"nested, area past its device", true, 4090, 10, {0}, nullptr, nullptr, {{0, 4093}}},
      {"plain, block 0", false, 2000, 10, {0, 2005}, nullptr, "Block 0 is bad on Skt4", {}},
      {"plain, the area", false, 2000, 10, {2005}, nullptr, "Bad block in Required good block area on Skt4", {}},
      {"plain, area past its device", false, 4090, 10, {}, "NeededGoodBlock area exceeds device size.", nullptr, {}},
      {"nested, the count", true, 0, 0, ffxtest::Range(1000, 1096), nullptr, "To many bad blocks on Skt4, need:98 blocks",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(0xD2, Device());
    job.driver.Opts().construct = c.nested ? &NestedFx41 : &PlainFx41;
    job.host().SetSettingValue("Required good block area: Start block", c.area_start);
    job.host().SetSettingValue("Required good block area: Number of blocks", c.area_size);
    const auto setup = job.driver.SetUp();
    if (c.setup_error) {
      EXPECT_TRUE(RaisedWith(setup, 553, c.setup_error, "..\\BadBlockMgr"));
      EXPECT_FALSE(job.driver.Destroy().exception);
      continue;
    }
    ASSERT_FALSE(setup.exception) << setup.error.message;
    job.driver.SetFactoryBad(0, c.bad);
    ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
    EXPECT_EQ(job.Failed(0), c.line != nullptr);
    if (c.line) {
      EXPECT_TRUE(job.Logged(c.line)) << job.Log();
    } else {
      EXPECT_FALSE(job.LoggedPart("Block 0 is bad")) << job.Log();
      EXPECT_FALSE(job.LoggedPart("Required good block area")) << job.Log();
    }
    for (const auto& [logical, phys] : c.moved) EXPECT_EQ(job.Translate(logical)[0], phys) << logical;
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
