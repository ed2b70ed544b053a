// A scheme placed in a pool that has no room for it: with a host the job
// ends with the pool's 31 and the pool is as it was; without one the
// answer is no scheme, with no constructor run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

using bbmtest::SchemeDriver;

// Fills the pool: all blocks but `left` (0 or 1) taken, or, with a size,
// every byte but that many.
std::vector<void*> Fill(int left_blocks, std::uint32_t left_bytes) {
  std::vector<void*> filler;
  if (left_bytes) {
    filler.push_back(LM_Phapi::AlignedBufGet(LM_Phapi::kPoolBytes - LM_Phapi::PoolBytesUsed() - left_bytes));
  } else {
    while (LM_Phapi::PoolBlocksHeld() < LM_Phapi::kPoolMaxBlocks - left_blocks) filler.push_back(LM_Phapi::AlignedBufGet(16));
  }
  return filler;
}

void Release(std::vector<void*>& filler) {
  for (auto it = filler.rbegin(); it != filler.rend(); ++it) LM_Phapi::AlignedBufFree(*it);
  filler.clear();
}

TEST(PoolPlacement, AFullPoolEndsTheJobWith31) {
  const struct {
    const char* name;
    int left_blocks;
    std::uint32_t left_bytes;
    std::string message;
  } cases[] = {
      {"no block left", 0, 0, "too many elements allocated"},
      {"too few bytes", 0, 16, "unable to alloc " + std::to_string(sizeof(BBMgr_Skip)) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver driver;
    driver.Opts().scheme_id = 0x1;
    std::vector<void*> filler = Fill(c.left_blocks, c.left_bytes);
    const auto r = driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 31u);
    EXPECT_EQ(std::string(r.error.message), c.message);
    EXPECT_EQ(std::string(r.error.file), "..\\LM_Phapi");
    EXPECT_EQ(driver.Scheme(), nullptr);
    EXPECT_FALSE(driver.Destroy().exception);
    Release(filler);
  }
  // With room for exactly the scheme it is built.
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x1;
  std::vector<void*> filler = Fill(0, static_cast<std::uint32_t>((sizeof(BBMgr_Skip) + 15) / 16 * 16));
  EXPECT_FALSE(driver.SetUp().exception);
  EXPECT_EQ(LM_Phapi::PoolBytesUsed(), LM_Phapi::kPoolBytes);
  EXPECT_FALSE(driver.Destroy().exception);
  Release(filler);
}

TEST(PoolPlacement, WithoutAHostNoSchemeAndNoConstructor) {
  ASSERT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  std::vector<void*> filler = Fill(0, 0);
  BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
  ose::DebugCapture capture;
  EXPECT_EQ(BadBlockMgr::Place<BBMgr_Skip>(&p), nullptr);
  EXPECT_EQ(capture.Text(), "Error at ..\\LM_Phapi line 136: too many elements allocated\n");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), LM_Phapi::kPoolMaxBlocks);
  Release(filler);
}

}  // namespace
