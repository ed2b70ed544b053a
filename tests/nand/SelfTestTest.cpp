// The accelerated FPGA's self tests: the register test with its pattern
// table and the block-RAM test, against stuck registers and RAM bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/AccelFixture.h"

namespace {

using testsupport::AccelVariant;
using testsupport::BusScope;
using testsupport::Catch;
using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using testsupport::Raised;
using testsupport::RecordingBus;
using testsupport::WordBus;
namespace a = sim::addr;
using sim::BramWindow;

class SelfTestTest : public FpgaFixture {
 protected:
  NANDHardwareAPI* bus = nullptr;
  void TearDown() override {
    if (bus) {
      fpga().Accel().Knobs().faults = {};
      bus->DeleteObj();
    }
    FpgaFixture::TearDown();
  }
  // Initialize on the given variant; the raise it ended with, if any.
  Raised Init(const sim::FpgaConfig& c) {
    Build(c);
    LM_Phapi::LMRegisterAPI(&host());
    bus = NANDHardwareAPI::CreateObj();
    return Catch([&] { bus->Initialize(&host(), false); });
  }
  bool AllClear(BramWindow w, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
      if (fpga().Accel().Word(w, i) != 0) return false;
    }
    return true;
  }
};

TEST_F(SelfTestTest, OnlyAcceleratedVariantsRunThem) {
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    bool runs;
  };
  for (const Case& k : {Case{0x000C, 0, false}, Case{0xF019, 0, false}, Case{0xF110, 3, true},
                        Case{0xF111, 6, true}, Case{0xF112, 2, true}}) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    ASSERT_FALSE(Init(AccelVariant(k.version, k.revision)).raised);
    const std::string& text = rig().debug.Text();
    EXPECT_EQ(text.find("FPGARegisterTest\n") != std::string::npos, k.runs) << text;
    EXPECT_EQ(text.find("FPGATest_BRAM\n") != std::string::npos, k.runs) << text;
    if (k.runs) {
      EXPECT_LT(text.find("FPGARegisterTest\n"), text.find("FPGATest_BRAM\n"));
    }
    EXPECT_EQ(host().LiveAllocations(), 0u);  // the pattern buffer went back
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(SelfTestTest, StuckRegistersGiveTheirCodes) {
  struct Case {
    const char* name;
    std::vector<std::pair<hw::BusAddr, std::uint32_t>> stuck;
    int code;  // 0: passes
  };
  const std::vector<Case> cases = {
      {"compare register at 0", {{a::kCompareData, 0}}, 1},
      {"lane 1 at 0", {{a::kDutWData0 + 2, 0}}, 3},
      // The last failing register in the pass order wins.
      {"lanes 0 and 3 at 0", {{a::kDutWData0, 0}, {a::kDutWData0 + 6, 0}}, 5},
      {"lane select at 0xFFFF", {{a::kStrobe, 0xFFFF}}, 6},
      {"pin control low byte", {{a::kPinCtrl, 0x5A00}}, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sim::FpgaConfig c = AccelVariant(0xF110, 6);
    for (const auto& [addr, v] : k.stuck) c.accel.faults.stuck_registers[addr] = v;
    Build(c);
    // Values the registers hold before the test, to be found again after it.
    fpga().Write16(a::kCompareData, 0x1357);
    for (int d = 0; d < 4; ++d) fpga().Write16(a::kDutWData0 + 2 * static_cast<hw::BusAddr>(d), 0x1100 + d);
    fpga().Write16(a::kStrobe, 0x0005);
    fpga().Write16(a::kPinCtrl, 0x0042);
    LM_Phapi::LMRegisterAPI(&host());
    bus = NANDHardwareAPI::CreateObj();
    const Raised r = Catch([&] { bus->Initialize(&host(), false); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, 2186);
    EXPECT_EQ(r.Message(), "FPGARegisterTest failed - code " + std::to_string(k.code) + "\n");
    // Restored before the raise (a stuck register gets back what it read),
    // and no device saw a strobe.
    auto want = [&](hw::BusAddr addr, std::uint16_t preset) {
      for (const auto& [at, v] : k.stuck) {
        if (at == addr) return static_cast<std::uint16_t>(v);
      }
      return preset;
    };
    fpga().Accel().Knobs().faults = {};
    EXPECT_EQ(fpga().Read16(a::kCompareData), want(a::kCompareData, 0x1357));
    for (int d = 0; d < 4; ++d) {
      const hw::BusAddr lane = a::kDutWData0 + 2 * static_cast<hw::BusAddr>(d);
      EXPECT_EQ(fpga().Lane(d), want(lane, static_cast<std::uint16_t>(0x1100 + d)));
    }
    EXPECT_EQ(fpga().LaneSelect(), want(a::kStrobe, 0x0005));
    EXPECT_EQ(fpga().PinCtrlRegister() & 0xFFu, want(a::kPinCtrl, 0x0042) & 0xFFu);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(fpga().ReadStrobes(d) + fpga().WriteStrobes(d), 0u);
    }
    EXPECT_EQ(rig().debug.Text().find("FPGATest_BRAM"), std::string::npos);
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(SelfTestTest, PinControlHighByteIsNotCompared) {
  // The model's pin-control register reads a fixed high byte (0xA5) over
  // whatever was written; the test looks at the low byte only.
  EXPECT_FALSE(Init(AccelVariant(0xF110, 6)).raised);
  EXPECT_EQ(fpga().PinCtrlRegister() >> 8, 0xA5u);
}

TEST_F(SelfTestTest, ASecondRunStartsOneThousandHigher) {
  Build(AccelVariant(0xF110, 6));
  RecordingBus rec(fpga());
  std::vector<std::uint32_t> first_writes;
  {
    BusScope scope(rec, fpga());
    LM_Phapi::LMRegisterAPI(&host());
    bus = NANDHardwareAPI::CreateObj();
    bus->Initialize(&host(), false);
  }
  auto compare_writes = [&] {
    std::vector<std::uint32_t> v;
    for (const auto& w : rec.log) {
      if (w.write && !w.block && w.addr == a::kCompareData) v.push_back(w.value);
    }
    return v;
  };
  first_writes = compare_writes();
  ASSERT_EQ(first_writes.size(), 4001u);  // 4 per iteration, then the restore
  EXPECT_EQ(first_writes[0], 0x1234u);
  EXPECT_EQ(first_writes[1], 0x0000u);  // pass 1 starts at entry 1
  EXPECT_EQ(first_writes[4], 0x1235u);  // the next iteration, one higher
  rec.log.clear();
  {
    BusScope scope(rec, fpga());
    bus->FPGARegisterTest();
  }
  const auto second = compare_writes();
  ASSERT_EQ(second.size(), 4001u);
  EXPECT_EQ(second[0], 0x1234u + 1000);
  EXPECT_EQ(second[3], 0x5555u + 1000);
}

TEST_F(SelfTestTest, BlockRamFaultsGiveTheirCodes) {
  struct Case {
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;
    BramWindow window;
    std::uint32_t word;
    unsigned bit;
    bool level;
    int code;  // 0: passes
  };
  const std::vector<Case> cases = {
      {"first buffer", 0xF110, 6, BramWindow::kFirst, 100, 3, true, 1},
      {"first buffer stuck low", 0xF110, 3, BramWindow::kFirst, 2047, 0, false, 1},
      {"address RAM", 0xF110, 6, BramWindow::kAddrRam, 9, 0, true, 51},
      {"second buffer, revision 4", 0xF111, 4, BramWindow::kSecond, 0, 0, true, 2},
      {"second buffer, revision 3 (not used)", 0xF110, 3, BramWindow::kSecond, 0, 0, true, 0},
      {"Nand-SB page RAM", 0xF112, 2, BramWindow::kPageRam, 4607, 7, true, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sim::FpgaConfig c = AccelVariant(k.version, k.revision);
    c.accel.faults.ram_bits.push_back({k.window, k.word, k.bit, k.level});
    const Raised r = Init(c);
    EXPECT_EQ(r.raised, k.code != 0);
    if (k.code != 0) {
      EXPECT_EQ(r.error.code, 32u);
      EXPECT_EQ(r.error.line, 2365);
      EXPECT_EQ(r.Message(), "Reset to solve: BRAM failed - code " + std::to_string(k.code));
    }
    // Cleared before the raise, and the pattern buffer returned.
    if (k.version == 0xF112) {
      EXPECT_TRUE(AllClear(BramWindow::kPageRam, 4608));
    } else {
      EXPECT_TRUE(AllClear(BramWindow::kFirst, 2048));
      EXPECT_TRUE(AllClear(BramWindow::kAddrRam, 16));
      if (k.revision >= 4) {
        EXPECT_TRUE(AllClear(BramWindow::kSecond, 2048));
      }
    }
    EXPECT_EQ(host().LiveAllocations(), 0u);
    fpga().Accel().Knobs().faults = {};
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(SelfTestTest, PatternTestCodes) {
  // Faults the sequence test cannot see (it writes k x s): bit 31 of word 0
  // stuck low only shows with the pattern.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    BramWindow window;
    int code;
  };
  for (const Case& k : {Case{0xF110, 6, BramWindow::kFirst, 50}, Case{0xF111, 4, BramWindow::kSecond, 52},
                        Case{0xF112, 2, BramWindow::kPageRam, 3}}) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    sim::FpgaConfig c = AccelVariant(k.version, k.revision);
    c.accel.faults.ram_bits.push_back({k.window, 0, 31, false});
    const Raised r = Init(c);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.Message(), "Reset to solve: BRAM failed - code " + std::to_string(k.code));
    fpga().Accel().Knobs().faults = {};
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(SelfTestTest, ARefusedPatternBufferTouchesNoBlockRam) {
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    const char* message;
  };
  for (const Case& k : {Case{0xF110, 6, "FPGATest_BRAM: no pattern buffer of 16384 bytes"},
                        Case{0xF112, 2, "FPGATest_BRAM: no pattern buffer of 18432 bytes"}}) {
    SCOPED_TRACE(k.message);
    Build(AccelVariant(k.version, k.revision));
    host().FailAllocationsAbove(1024);
    LM_Phapi::LMRegisterAPI(&host());
    bus = NANDHardwareAPI::CreateObj();
    const Raised r = Catch([&] { bus->Initialize(&host(), false); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(r.Message(), k.message);
    EXPECT_EQ(fpga().Accel().RamAccesses(), 0u);
    host().FailAllocationsAbove(0);
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(SelfTestTest, BulkAndWordByWordPathsAgree) {
  struct Case {
    const char* name;
    bool fault;
  };
  for (const Case& k : {Case{"no fault", false}, Case{"first-buffer fault", true}}) {
    SCOPED_TRACE(k.name);
    std::string outcome[2];
    std::vector<std::uint32_t> contents[2];
    for (int word_path = 0; word_path < 2; ++word_path) {
      sim::FpgaConfig c = AccelVariant(0xF111, 4);
      if (k.fault) c.accel.faults.ram_bits.push_back({BramWindow::kFirst, 7, 5, true});
      Build(c);
      WordBus words(fpga());
      Raised r;
      {
        BusScope scope(word_path ? static_cast<hw::Bus&>(words) : static_cast<hw::Bus&>(fpga()), fpga());
        LM_Phapi::LMRegisterAPI(&host());
        bus = NANDHardwareAPI::CreateObj();
        r = Catch([&] { bus->Initialize(&host(), false); });
      }
      outcome[word_path] = r.raised ? r.Message() : "passed";
      for (std::size_t i = 0; i < 2048; ++i) {
        contents[word_path].push_back(fpga().Accel().Word(BramWindow::kFirst, i));
        contents[word_path].push_back(fpga().Accel().Word(BramWindow::kSecond, i));
      }
      // The bulk path moved pages in single calls; the other never did.
      if (word_path == 0 && !k.fault) {
        EXPECT_GT(fpga().Accel().BlockCalls(), 1000u);
      }
      if (word_path == 1) {
        EXPECT_EQ(fpga().Accel().BlockCalls(), 0u);
      }
      fpga().Accel().Knobs().faults = {};
      bus->DeleteObj();
      bus = nullptr;
      FpgaRig::CheckNoViolations();
    }
    EXPECT_EQ(outcome[0], outcome[1]);
    EXPECT_EQ(contents[0], contents[1]);
    EXPECT_EQ(outcome[0], k.fault ? "Reset to solve: BRAM failed - code 1" : "passed");
  }
}

}  // namespace
