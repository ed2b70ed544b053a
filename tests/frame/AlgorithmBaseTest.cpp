// The algorithm base classes: defaults and their raise sites, the type rule
// of AlgorithmDestruct, the host link, power and the cached host words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "frame/NandDevice.h"
#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "platform/ose/ose.h"

namespace {

// Fails the test on any violation the platform recorded while it ran.
struct NoViolations {
  ~NoViolations() {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
};

// A FlashAlg64 that overrides nothing.
class Bare : public FlashAlg64 {
 public:
  Bare() : FlashAlg64(&NandDevParms, &NandDevPins, NandDevSectors.data()) {}
};

struct DefaultCase {
  const char* name;
  std::function<int(Bare&)> call;
  const char* file;
  std::uint16_t line;
};

const char* const kFlash = "include\\FlashAlg";
const char* const kFlash64 = "include\\FlashAlg64";

std::vector<DefaultCase> DefaultCases() {
  static ImagePageInfo image_info;
  ImagePageInfo* info = &image_info;
  return {
      {"PowerUp", [](Bare& a) { return static_cast<MoxAlgorithm&>(a).PowerUp(); }, kFlash64, 27},
      {"PowerDown", [](Bare& a) { return static_cast<MoxAlgorithm&>(a).PowerDown(); }, kFlash64, 33},
      {"IDCheck", [](Bare& a) { return static_cast<FlashAlg&>(a).IDCheck(); }, kFlash64, 39},
      {"BlankCheck", [](Bare& a) { return static_cast<FlashAlg&>(a).BlankCheck(); }, kFlash64, 46},
      {"Erase", [](Bare& a) { return static_cast<FlashAlg&>(a).Erase(); }, kFlash64, 53},
      {"Program()", [](Bare& a) { return a.Program(); }, kFlash, 61},
      {"Program(info)", [info](Bare& a) { return a.Program(*info); }, kFlash64, 60},
      {"Protect", [](Bare& a) { return static_cast<FlashAlg&>(a).Protect(); }, kFlash64, 67},
      {"Verify()", [](Bare& a) { return a.Verify(); }, kFlash, 75},
      {"Verify(info)", [info](Bare& a) { return static_cast<AlgImagePaging&>(a).Verify(*info); }, kFlash64, 74},
      {"Read()", [](Bare& a) { return static_cast<FlashAlg&>(a).Read(); }, kFlash, 82},
      {"Read(info)", [info](Bare& a) { return a.Read(*info); }, kFlash64, 81},
      {"VerifySecProt", [](Bare& a) { return static_cast<AlgImagePaging&>(a).VerifySecProt(); }, kFlash64, 90},
      {"ReadSecProt", [](Bare& a) { return a.ReadSecProt(); }, kFlash64, 96},
      {"EraseBlock", [](Bare& a) { return static_cast<FlashAlg&>(a).EraseBlock(1); }, kFlash64, 108},
      {"ProgramBlock", [](Bare& a) { return static_cast<FlashAlg&>(a).ProgramBlock(1); }, kFlash64, 116},
      {"ProtectBlock", [](Bare& a) { return static_cast<FlashAlg&>(a).ProtectBlock(1); }, kFlash64, 124},
      {"Function1", [](Bare& a) { return static_cast<FlashAlg&>(a).Function1(nullptr, 0); }, kFlash64, 133},
      {"Function2", [](Bare& a) { return static_cast<FlashAlg&>(a).Function2(nullptr, 0); }, kFlash64, 142},
      {"Function3", [](Bare& a) { return static_cast<FlashAlg&>(a).Function3(nullptr, 0); }, kFlash64, 151},
      {"Op1", [](Bare& a) { return static_cast<FlashAlg&>(a).Op1(nullptr, 0); }, kFlash64, 160},
      {"Op2", [](Bare& a) { return static_cast<FlashAlg&>(a).Op2(nullptr, 0); }, kFlash64, 169},
      {"Op3", [](Bare& a) { return static_cast<FlashAlg&>(a).Op3(nullptr, 0); }, kFlash64, 178},
  };
}

// The FlashAlg defaults that FlashAlg64 keeps or overrides, reached on a
// plain FlashAlg.
class PlainFlash : public FlashAlg {
 public:
  PlainFlash() : FlashAlg(&NandDevParms, &NandDevPins, NandDevSectors.data()) {}
};

TEST(AlgorithmDefaults, EachDefaultRaises33AtItsLineThroughTheHost) {
  NoViolations check;
  sim::SimProgrammer prog;
  Bare alg;
  alg.ProgApiPtrSet(&prog.Host());
  ASSERT_EQ(LM_Phapi::m_flashapi_p, &prog.Host());
  for (const DefaultCase& c : DefaultCases()) {
    SCOPED_TRACE(c.name);
    try {
      c.call(alg);
      ADD_FAILURE() << "returned instead of raising";
    } catch (const HostError& e) {
      EXPECT_EQ(e.code, 33u);
      EXPECT_STREQ(e.file, c.file);
      EXPECT_EQ(e.line, c.line);
      EXPECT_STREQ(e.message, "");
    }
  }
}

TEST(AlgorithmDefaults, PlainFlashAlgDefaultsUseTheFlashAlgLines) {
  NoViolations check;
  sim::SimProgrammer prog;
  PlainFlash alg;
  alg.ProgApiPtrSet(&prog.Host());
  const struct {
    const char* name;
    std::function<int(PlainFlash&)> call;
    std::uint16_t line;
  } cases[] = {
      {"PowerUp", [](PlainFlash& a) { return a.PowerUp(); }, 28},
      {"PowerDown", [](PlainFlash& a) { return a.PowerDown(); }, 34},
      {"IDCheck", [](PlainFlash& a) { return a.IDCheck(); }, 40},
      {"BlankCheck", [](PlainFlash& a) { return a.BlankCheck(); }, 47},
      {"Erase", [](PlainFlash& a) { return a.Erase(); }, 54},
      {"Protect", [](PlainFlash& a) { return a.Protect(); }, 68},
      {"EraseBlock", [](PlainFlash& a) { return a.EraseBlock(0); }, 90},
      {"ProgramBlock", [](PlainFlash& a) { return a.ProgramBlock(0); }, 98},
      {"ProtectBlock", [](PlainFlash& a) { return a.ProtectBlock(0); }, 106},
      {"Function1", [](PlainFlash& a) { return a.Function1(nullptr, 0); }, 115},
      {"Function3", [](PlainFlash& a) { return a.Function3(nullptr, 0); }, 133},
      {"Op1", [](PlainFlash& a) { return a.Op1(nullptr, 0); }, 142},
      {"Op3", [](PlainFlash& a) { return a.Op3(nullptr, 0); }, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call(alg);
      ADD_FAILURE() << "returned instead of raising";
    } catch (const HostError& e) {
      EXPECT_EQ(e.code, 33u);
      EXPECT_STREQ(e.file, kFlash);
      EXPECT_EQ(e.line, c.line);
    }
  }
}

TEST(AlgorithmDefaults, WithoutAHostTheRaiseIsADebugLineAndTheDefaultReturns0) {
  Bare alg;
  ose::DebugCapture capture;
  EXPECT_EQ(alg.Verify(), 0);
  ImagePageInfo info;
  EXPECT_EQ(alg.Verify(info), 0);
  EXPECT_EQ(alg.ReadSecProt(), 0);
  EXPECT_EQ(capture.Text(),
            "Error at include\\FlashAlg line 75\n"
            "Error at include\\FlashAlg64 line 74\n"
            "Error at include\\FlashAlg64 line 96\n");
}

TEST(AlgorithmPaging, IsSupportedAnswersOnlyQuery0AndAlwaysClearsTheOut) {
  Bare alg;
  const struct {
    std::uint32_t query;
    bool expected;
  } cases[] = {{0, true}, {1, false}, {2, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    int dummy = 0;
    void* out = &dummy;
    EXPECT_EQ(alg.IsSupported(static_cast<ALG_SUPPORT_QUERY_E>(c.query), &out), c.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(alg.IsSupported(static_cast<ALG_SUPPORT_QUERY_E>(c.query), nullptr), c.expected);
  }
}

// --- AlgorithmDestruct -----------------------------------------------------

int g_destroyed = 0;

class OtherKind : public MoxAlgorithm {
 public:
  explicit OtherKind(std::uint32_t type)
      : MoxAlgorithm(&NandDevParms, &NandDevPins, static_cast<ALGO_TYPE_E>(type), PROG_API_BASIC) {}
  ~OtherKind() override { ++g_destroyed; }
};

// A FlashAlg64 kind whose AlgoTypeGet does not mask the pool mark.
class Full : public FlashAlg64 {
 public:
  Full(std::uint32_t type, bool pool)
      : FlashAlg64(&NandDevParms, &NandDevPins, NandDevSectors.data(), nullptr, nullptr,
                   static_cast<ALGO_TYPE_E>(type), PROG_API_FLASH) {
    if (pool) m_AlgoType |= ALGO_TYPE_POOL_MARK;
  }
  ~Full() override { ++g_destroyed; }
};

TEST(AlgorithmDestruct, EveryBranchOfTheTypeRule) {
  const struct {
    const char* name;
    std::uint32_t type;
    bool full;  // a FlashAlg64 object
    bool pool;  // placed in the services' pool, bit 31 set
    int destroyed;
    bool manual_line;
  } cases[] = {
      {"type 3", 3, false, false, 1, false},
      {"type 4", 4, false, false, 1, false},
      {"type 6", 6, true, false, 1, false},
      {"type 5", 5, true, false, 1, false},
      {"type 8", 8, true, false, 1, false},
      {"type 9", 9, true, false, 1, false},
      {"type 5 in the pool", 5, true, true, 1, true},
      {"type 8 in the pool", 8, true, true, 1, true},
      {"type 9 in the pool", 9, true, true, 1, true},
      {"type 7", 7, false, false, 0, false},
      {"type 5 that is no FlashAlg64", 5, false, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_destroyed = 0;
    MoxAlgorithm* alg = nullptr;
    if (c.full && c.pool) {
      void* block = LM_Phapi::AlignedBufGet(sizeof(Full));
      ASSERT_NE(block, nullptr);
      alg = static_cast<FlashAlg*>(::new (block) Full(c.type, true));
      ASSERT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
    } else if (c.full) {
      alg = static_cast<FlashAlg*>(new Full(c.type, false));
    } else {
      alg = new OtherKind(c.type);
    }
    ose::DebugCapture capture;
    MoxAlgorithm::AlgorithmDestruct(alg);
    EXPECT_EQ(g_destroyed, c.destroyed);
    EXPECT_EQ(capture.Text().find("MoxAlg Destruct: manual delete from LM_Phapi buffer\n") != std::string::npos,
              c.manual_line);
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
    if (c.destroyed == 0) delete alg;  // the rule leaves unknown kinds alone
  }
  MoxAlgorithm::AlgorithmDestruct(nullptr);
}

// --- Host link, power, cached words -----------------------------------------

TEST(MoxAlgorithm, ConstructorsSetTypesClearTheWordsAndTrace) {
  ose::DebugCapture capture;
  MoxAlgorithm basic(&NandDevParms, &NandDevPins);
  EXPECT_EQ(basic.AlgoTypeGet(), ALGO_TYPE_BASIC);
  EXPECT_EQ(basic.APITypeGet(), PROG_API_BASIC);
  EXPECT_EQ(basic.GetDevParms(), &NandDevParms);
  EXPECT_EQ(basic.GetDevPins(), &NandDevPins);
  for (int i = 0; i < MoxAlgorithm::kHostWords; ++i) EXPECT_EQ(basic.HostWordGet(i), 0u);
  PlainFlash flash;
  EXPECT_EQ(flash.AlgoTypeGet(), ALGO_TYPE_FLASH);
  EXPECT_EQ(flash.APITypeGet(), PROG_API_FLASH);
  EXPECT_EQ(flash.GetDevSectors(), NandDevSectors.data());
  EXPECT_EQ(flash.GetNumSectors(), 4096u);
  EXPECT_EQ(capture.Text(), "MoxAlgorithm Constructed\nMoxAlgorithm Constructed\n");
}

TEST(MoxAlgorithm, ProgApiPtrSetRegistersOnlyForApiType2) {
  NoViolations check;
  sim::SimProgrammer prog;
  MoxAlgorithm basic(&NandDevParms, &NandDevPins);
  basic.ProgApiPtrSet(&prog.Host());
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  MoxAlgorithm flash(&NandDevParms, &NandDevPins, ALGO_TYPE_FLASH, PROG_API_FLASH);
  flash.ProgApiPtrSet(&prog.Host());
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &prog.Host());
  EXPECT_TRUE(LM_Phapi::m_initialized);
}

TEST(MoxAlgorithm, InitializeCachesTheEightHostWordsInOrder) {
  NoViolations check;
  sim::SimProgrammer prog;
  MoxAlgorithm alg(&NandDevParms, &NandDevPins);
  ose::DebugCapture capture;
  EXPECT_EQ(alg.Initialize(), 0);  // no host yet: nothing
  EXPECT_EQ(alg.HostWordGet(0), 0u);
  EXPECT_EQ(capture.Text(), "");
  alg.ProgApiPtrSet(&prog.Host());
  EXPECT_EQ(alg.Initialize(), 0);
  // Single-socket data, gang data (three pairs), compare value, compare mask.
  const std::uint32_t expected[8] = {0xFA800054, 0xFA800050, 0xFA800054, 0xFA800050,
                                     0xFA800054, 0xFA800050, 0xFA800058, 0xFA80005C};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(alg.HostWordGet(i), expected[i]) << i;
  EXPECT_EQ(capture.Text(), "MoxAlgorithm Initialized\n");
}

TEST(MoxAlgorithm, PowerUpAndPowerDownSwitchTheThreeSuppliesInOrder) {
  NoViolations check;
  sim::SimProgrammer prog;
  MoxAlgorithm alg(&NandDevParms, &NandDevPins);
  EXPECT_EQ(alg.PowerUp(), ALG_DEVICE_FAIL);  // no host: nothing switched
  EXPECT_TRUE(prog.Host().Supplies().empty());
  alg.ProgApiPtrSet(&prog.Host());
  EXPECT_EQ(alg.PowerUp(), 0);
  EXPECT_EQ(alg.PowerDown(), 0);
  const auto& s = prog.Host().Supplies();
  ASSERT_EQ(s.size(), 6u);
  const struct {
    int supply;
    std::uint16_t level;
  } expected[] = {{1, 330}, {2, 800}, {3, 300}, {1, 0}, {2, 0}, {3, 0}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i].supply, expected[i].supply) << i;
    EXPECT_EQ(s[i].level, expected[i].level) << i;
    EXPECT_TRUE(s[i].apply) << i;
  }
}

}  // namespace
