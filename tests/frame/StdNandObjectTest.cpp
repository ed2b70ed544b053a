// The StdNand object: construction, the constructor tail, the factories and
// their pool blocks, and the operations this object answers itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/LM_Phapi.h"
#include "frame/NandDevice.h"
#include "nand/StdNand.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "platform/ose/ose.h"
#include "include/DeviceGeometry.h"

namespace {

// Fails the test on any violation the platform recorded while it ran.
struct NoViolations {
  ~NoViolations() {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
};

// Exposes what the constructors set.
class NandProbe : public StdNand {
 public:
  using StdNand::StdNand;
  std::uint16_t IdCompMask() const { return m_IDCompMask; }
  std::uint32_t MarkOffset() const { return m_BadBlkmarkOffset; }
  std::uint32_t PageWords() const { return m_PageWords; }
  std::uint32_t PageBytes() const { return m_PageBytes; }
  bool Legacy() const { return m_bLegacyAdapterMode; }
  bool ResetBeforeProg() const { return m_bResetBeforeProg; }
  bool ResetBeforeRead() const { return m_bResetBeforeRead; }
  std::uint8_t VerifyStep() const { return m_VerifyPageStep; }
  PIN_NAME_E Pin(char which) const {
    switch (which) {
      case 'C': return m_pinCE;
      case 'W': return m_pinWE;
      case 'O': return m_pinOE;
      case 'A': return m_pinALE;
      case 'L': return m_pinCLE;
      default: return m_pinSE;
    }
  }
  std::uint32_t ParamsFlags() const { return m_ParamsFlags; }
};

StdNandParams ObsoleteParams() {
  StdNandParams p{};
  p.m_DevBlocks = nanddev::kBlocks;
  p.ImageBlocks = nanddev::kBlocks;
  p.PagesPerBlock = nanddev::kPagesPerBlock;
  p.m_BlkBadMax = 80;
  p.PageMainWords = 2048;
  p.PageSpareWords = 64;
  p.m_AleStyle = 3;
  p.m_read_timeout = 30;
  p.m_reset_timeout = 500;
  return p;
}

std::uint32_t SomeLegacyAdapter() { return adapters::kTable[0].number; }

TEST(StdNandCtorInit, MarkPositionAndCompareMaskInEachBranch) {
  const struct {
    const char* name;
    std::uint8_t width;
    std::uint32_t mark;
    bool use8bit;
    std::uint16_t mask;
    std::uint32_t offset;
  } cases[] = {
      {"bit 15, 8 bits", 8, 0x8003, false, 0xFF00, 3},
      {"bit 15, 16 bits", 16, 0x8007, false, 0x0000, 7},
      {"bit 15, 16 bits, 8-bit marking", 16, 0x8000 | 0x7FFF, true, 0x0000, 0x7FFF},
      {"clear, 8 bits", 8, 0x0000, false, 0xFF00, 5},
      {"clear, 16 bits, 8-bit marking", 16, 0x0003, true, 0x0000, 2},
      {"clear, 16 bits", 16, 0x0003, false, 0x0000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DEVPARMS parms = NandDevParms;
    parms.DataWidth = c.width;
    parms.BBMarkSpec = c.mark;
    NandProbe nand(&parms, &NandDevPins, NandDevSectors.data(), &NandParamsPins, 0, 0, 0, 0, 0, c.use8bit);
    EXPECT_EQ(nand.IdCompMask(), c.mask);
    EXPECT_EQ(nand.MarkOffset(), c.offset);
  }
}

TEST(StdNandCtorInit, PageSizesOnEightAndSixteenBits) {
  const struct {
    std::uint8_t width;
    std::uint32_t main_words;
    std::uint32_t spare_words;
    std::uint32_t words;
    std::uint32_t bytes;
  } cases[] = {{8, 2048, 64, 2112, 2112}, {16, 1024, 32, 1056, 2112}, {16, 2048, 64, 2112, 4224}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DEVPARMS parms = NandDevParms;
    parms.DataWidth = c.width;
    StdNandParamsPins params = NandParamsPins;
    params.PageMainWords = c.main_words;
    params.PageSpareWords = c.spare_words;
    NandProbe nand(&parms, &NandDevPins, NandDevSectors.data(), &params, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(nand.PageWords(), c.words);
    EXPECT_EQ(nand.PageBytes(), c.bytes);
  }
}

TEST(StdNandCtorInit, TypeTimingFlagsAdapterKindAndTrace) {
  DEVPARMS parms = NandDevParms;
  parms.TimingFlags = 0x5;
  parms.AdapterNum = SomeLegacyAdapter();
  StdNandParamsPins params = NandParamsPins;
  params.Flags = 0x5A;
  ose::DebugCapture capture;
  NandProbe nand(&parms, &NandDevPins, NandDevSectors.data(), &params, 0, 0, 0, 0, 0, false);
  EXPECT_EQ(capture.Text(), "MoxAlgorithm Constructed\nStdNand CtorInit\n");
  EXPECT_EQ(nand.AlgoTypeGet(), ALGO_TYPE_NAND);
  EXPECT_EQ(nand.TypeWordGet(), ALGO_TYPE_POOL_MARK | ALGO_TYPE_NAND);
  EXPECT_EQ(nand.APITypeGet(), PROG_API_FLASH);
  EXPECT_TRUE(nand.ResetBeforeProg());
  EXPECT_TRUE(nand.ResetBeforeRead());
  EXPECT_TRUE(nand.Legacy());
  EXPECT_EQ(nand.VerifyStep(), 1);
  EXPECT_EQ(nand.ParamsFlags(), 0x5Au);
  EXPECT_EQ(nand.Pin('C'), 8);
  EXPECT_EQ(nand.Pin('W'), 10);
  EXPECT_EQ(nand.Pin('O'), 9);
  EXPECT_EQ(nand.Pin('A'), 188);
  EXPECT_EQ(nand.Pin('L'), 189);

  parms.TimingFlags = 0x2;
  parms.AdapterNum = adapters::kStandard;
  NandProbe other(&parms, &NandDevPins, NandDevSectors.data(), &params, 0, 0, 0, 0, 0, false);
  EXPECT_FALSE(other.ResetBeforeProg());
  EXPECT_FALSE(other.ResetBeforeRead());
  EXPECT_FALSE(other.Legacy());
}

TEST(StdNandObsoleteCtor, LegacyAdapterGetsTheFixedPins) {
  DEVPARMS parms = NandDevParms;
  parms.AdapterNum = SomeLegacyAdapter();
  StdNandParams params = ObsoleteParams();
  NandProbe nand(&parms, &NandDevPins, NandDevSectors.data(), &params, false);
  EXPECT_EQ(nand.Pin('W'), 166);
  EXPECT_EQ(nand.Pin('O'), 167);
  EXPECT_EQ(nand.Pin('A'), 165);
  EXPECT_EQ(nand.Pin('L'), 164);
  EXPECT_EQ(nand.Pin('S'), 169);
  EXPECT_EQ(nand.Pin('C'), 8);
  EXPECT_EQ(nand.PageBytes(), 2112u);

  StdNand* obj = StdNand::CreateObj(&parms, &NandDevPins, NandDevSectors.data(), &params, false);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
  MoxAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

TEST(StdNandObsoleteCtor, NonLegacyAdapterWithAHostRaises552AndLeavesNoBlock) {
  NoViolations check;
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.Host());
  StdNandParams params = ObsoleteParams();
  try {
    StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &params, false);
    ADD_FAILURE() << "no exception";
  } catch (const HostError& e) {
    EXPECT_EQ(e.code, 552u);
    EXPECT_STREQ(e.file, "..\\stdnand.cpp");
    EXPECT_STREQ(e.message, "Obsolete ctor used; please use Parameterset with Pins");
  }
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

TEST(StdNandObsoleteCtor, NonLegacyAdapterWithoutAHostGivesNullAndLeavesNoBlock) {
  StdNandParams params = ObsoleteParams();
  ose::DebugCapture capture;
  EXPECT_EQ(StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &params, false), nullptr);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_NE(capture.Text().find("Error at ..\\stdnand.cpp line "), std::string::npos);
  EXPECT_NE(capture.Text().find(": Obsolete ctor used; please use Parameterset with Pins\n"), std::string::npos);
}

struct K417Case {
  const char* name;
  std::uint32_t adapter;
  PIN_NAME_E se;
  bool refused;
};
const K417Case kK417Cases[] = {
    {"K417 without SE", adapters::kK417, 0, true},
    {"K417 with SE 0xA8", adapters::kK417, 0xA8, true},
    {"K417 with SE 0xA9", adapters::kK417, 0xA9, false},
    {"standard adapter without SE", adapters::kStandard, 0, false},
};

TEST(StdNandK417, WithAHostTheWrongSePinRaises552AndLeavesNoBlock) {
  NoViolations check;
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.Host());
  for (const auto& c : kK417Cases) {
    SCOPED_TRACE(c.name);
    DEVPARMS parms = NandDevParms;
    parms.AdapterNum = c.adapter;
    StdNandParamsPins params = NandParamsPins;
    params.m_pinSE = c.se;
    StdNand* obj = nullptr;
    try {
      obj = StdNand::CreateObj(&parms, &NandDevPins, NandDevSectors.data(), &params, 0, 0, 0, 0, 0, false);
      EXPECT_FALSE(c.refused);
    } catch (const HostError& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(e.code, 552u);
      EXPECT_STREQ(e.message, "m_pinSE must be A9 on adapter K417");
    }
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), c.refused ? 0 : 1);
    if (obj != nullptr) MoxAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

TEST(StdNandK417, WithoutAHostTheWrongSePinGivesNull) {
  for (const auto& c : kK417Cases) {
    SCOPED_TRACE(c.name);
    DEVPARMS parms = NandDevParms;
    parms.AdapterNum = c.adapter;
    StdNandParamsPins params = NandParamsPins;
    params.m_pinSE = c.se;
    ose::DebugCapture capture;
    StdNand* obj = StdNand::CreateObj(&parms, &NandDevPins, NandDevSectors.data(), &params, nullptr, nullptr,
                                      0, 0, 0, 0, 0, false);
    EXPECT_EQ(obj == nullptr, c.refused);
    EXPECT_EQ(capture.Text().find("m_pinSE must be A9 on adapter K417") != std::string::npos, c.refused);
    if (obj != nullptr) MoxAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(obj));
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

void FillPool() {
  for (int i = 0; i < LM_Phapi::kPoolMaxBlocks; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(4), nullptr);
}

TEST(StdNandPool, AFullPoolWithAHostRaises31) {
  NoViolations check;
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.Host());
  FillPool();
  try {
    StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &NandParamsPins, 0, 0, 0, 0, 0,
                       false);
    ADD_FAILURE() << "no exception";
  } catch (const HostError& e) {
    EXPECT_EQ(e.code, 31u);
    EXPECT_STREQ(e.message, "too many elements allocated");
  }
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), LM_Phapi::kPoolMaxBlocks);
}

TEST(StdNandPool, AFullPoolWithoutAHostGivesNull) {
  FillPool();
  ose::DebugCapture capture;
  EXPECT_EQ(StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &NandParamsPins, 0, 0, 0,
                               0, 0, false),
            nullptr);
  EXPECT_EQ(capture.Text().find("StdNand CtorInit"), std::string::npos);  // nothing constructed
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), LM_Phapi::kPoolMaxBlocks);
  EXPECT_EQ(AlgoCreate(), nullptr);
}

TEST(AlgoCreate, OnePoolBlockOfTheObjectsSizeReleasedByDestruct) {
  ose::DebugCapture capture;
  MoxAlgorithm* alg = AlgoCreate();
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
  EXPECT_GE(LM_Phapi::PoolBytesUsed(), sizeof(StdNand));
  EXPECT_LT(LM_Phapi::PoolBytesUsed(), sizeof(StdNand) + alignof(std::max_align_t));
  EXPECT_NE(alg->TypeWordGet() & ALGO_TYPE_POOL_MARK, 0u);
  EXPECT_EQ(alg->AlgoTypeGet(), ALGO_TYPE_NAND);
  EXPECT_EQ(alg->APITypeGet(), PROG_API_FLASH);
  EXPECT_EQ(alg->GetDevParms(), &NandDevParms);
  StdNand* nand = dynamic_cast<StdNand*>(alg);
  ASSERT_NE(nand, nullptr);
  EXPECT_EQ(nand->GetNumSectors(), 4096u);
  EXPECT_EQ(nand->GetDevSectors(), NandDevSectors.data());

  capture.Clear();
  MoxAlgorithm::AlgorithmDestruct(alg);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_EQ(capture.Text(), "MoxAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n");
}

TEST(StdNandFactories, EveryFormPlacesAKind5ObjectInThePool) {
  const struct {
    const char* name;
    std::function<StdNand*()> create;
  } cases[] = {
      {"pins", [] { return StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &NandParamsPins,
                                              1, 2, 3, 4, 5, false); }},
      {"pins and OTP", [] { return StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(),
                                                      &NandParamsPins, nullptr, 1, 2, 3, 4, 5, false); }},
      {"pins, OTP and dies", [] { return StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(),
                                                            &NandParamsPins, nullptr, nullptr, 1, 2, 3, 4, 5,
                                                            false); }},
      // The kind argument of the 64-bit form does not change the kind: the
      // object is destroyed in place, as every pool object must be.
      {"64-bit, kind 6 given", [] { return StdNand::CreateObj(&NandDevParms, &NandDevPins, nullptr, &NandParamsPins,
                                                              nullptr, nullptr, nullptr, ALGO_TYPE_6, 1, 2, 3, 4,
                                                              5, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StdNand* nand = c.create();
    ASSERT_NE(nand, nullptr);
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 1);
    EXPECT_EQ(nand->AlgoTypeGet(), ALGO_TYPE_NAND);
    EXPECT_EQ(nand->TypeWordGet(), ALGO_TYPE_POOL_MARK | ALGO_TYPE_NAND);
    MoxAlgorithm::AlgorithmDestruct(static_cast<FlashAlg*>(nand));
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

TEST(StdNandOps, ProtectAndSectorProtectionSelectDie0AndSucceed) {
  MoxAlgorithm* alg = AlgoCreate();
  ASSERT_NE(alg, nullptr);
  StdNand* nand = dynamic_cast<StdNand*>(alg);
  ose::DebugCapture capture;
  EXPECT_EQ(static_cast<FlashAlg*>(nand)->Protect(), 0);
  EXPECT_EQ(nand->VerifySecProt(), 0);
  EXPECT_EQ(nand->ReadSecProt(), 0);
  EXPECT_EQ(capture.Text(), "StdNand::Protect()\n");
  EXPECT_TRUE(nand->CheckDieExist(0));
  EXPECT_TRUE(nand->SwitchToDie(0));
  EXPECT_FALSE(nand->CheckDieExist(1));
  EXPECT_FALSE(nand->SwitchToDie(1));
  EXPECT_EQ(capture.Text(), "StdNand::Protect()\n");  // die 0 issues nothing
  MoxAlgorithm::AlgorithmDestruct(alg);
}

TEST(StdNandOps, IsSupportedWithoutBusObjectRaises552) {
  NoViolations check;
  sim::SimProgrammer prog;
  MoxAlgorithm* alg = AlgoCreate();
  ASSERT_NE(alg, nullptr);
  StdNand* nand = dynamic_cast<StdNand*>(alg);
  // Before Initialize there is no bus object to ask: without a host the
  // raise is a debug line and the answer no.
  {
    ose::DebugCapture capture;
    int marker = 0;
    void* out = &marker;
    EXPECT_FALSE(nand->IsSupported(ALG_QUERY_BASIC, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(capture.Text().rfind("Error at ..\\stdnand.cpp line ", 0), 0u) << capture.Text();
  }
  alg->ProgApiPtrSet(&prog.Host());
  try {
    nand->IsSupported(ALG_QUERY_SUPERBOOST, nullptr);
    ADD_FAILURE() << "returned instead of raising";
  } catch (const HostError& e) {
    EXPECT_EQ(e.code, 552u);
    EXPECT_STREQ(e.file, "..\\stdnand.cpp");
  }
  // The host-side defaults the object keeps still name the base files.
  try {
    nand->Verify();
    ADD_FAILURE() << "returned instead of raising";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.file, "include\\FlashAlg");
    EXPECT_EQ(e.line, 75);
  }
  MoxAlgorithm::AlgorithmDestruct(alg);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

}  // namespace
