// Whole jobs on the accelerated FPGAs against the same jobs on the standard
// FPGA: the page state machine must leave the same bytes on every device
// and the same result for every socket.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "NandJobRig.h"
#include "SchemeDriver.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternImage;

constexpr std::uint32_t kBlocks = 8;
constexpr std::uint32_t kCompareBlocks = 14;  // the image, the skips and some room

// A scheme with a finite total of bit errors per block.
constexpr std::uint32_t kTotalSchemeId = 0xFF09;
int& BlockTotal() {
  static int total = -1;
  return total;
}
class TotalScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<TotalScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E query, void** out) {
    return bbm::AnswerSchemeQuery(query, out, "Block total scheme", "TotalScheme", kTotalSchemeId,
                                  &TotalScheme::Construct);
  }
  int TotallyErrorBitsAllowedInBlock(int) override { return BlockTotal(); }
};
const int kTotalRegistered = BadBlockMgr::AddBBScheme(&TotalScheme::Query);

// A scheme that gives page 5 of every block a buffer per socket (socket d
// gets bytes 0x10 + d).
constexpr std::uint32_t kPerDutSchemeId = 0xFF0A;
class PerDutScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<PerDutScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E query, void** out) {
    return bbm::AnswerSchemeQuery(query, out, "Per socket page scheme", "PerDutScheme", kPerDutSchemeId,
                                  &PerDutScheme::Construct);
  }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t** data,
                   ImagePageInfo& info) override {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    if (page != 5) return;
    static std::vector<std::uint8_t> buffers[4];
    for (int d = 0; d < 4; ++d) {
      buffers[d].assign(nanddev::kPageBytes, static_cast<std::uint8_t>(0x10 + d));
      data[d] = buffers[d].data();
    }
    mode = DATA_MODE_PER_DUT;
  }
};
const int kPerDutRegistered = BadBlockMgr::AddBBScheme(&PerDutScheme::Query);

struct Variant {
  const char* name;
  std::uint16_t version;
  std::uint8_t revision;
};
constexpr Variant kStandard{"standard", 0x000C, 0};
constexpr Variant kAccel[] = {{"0xF110:6", 0xF110, 6}, {"0xF111:3", 0xF111, 3}};

struct Case {
  const char* name;
  std::function<void(sim::SimProgrammerConfig&)> devices;
  std::function<void(sim::SimHost&)> host;
  std::vector<std::pair<std::string, std::string>> settings;
  bool machine_runs = true;  // false: the job ends before any page
};

// n bit errors kept by one page when it is programmed (whole bytes first).
void ReadErrors(sim::NandFaults& f, std::uint32_t block, std::uint32_t page, unsigned n) {
  std::uint32_t byte = 64;
  while (n > 0) {
    const unsigned bits = n >= 8 ? 8 : n;
    f.flips.push_back({block, page, byte++, static_cast<std::uint8_t>((1u << bits) - 1u), true});
    n -= bits;
  }
}

struct Outcome {
  sim::JobResult result;
  std::vector<std::vector<std::uint8_t>> pages[4];
  std::uint64_t starts = 0;
  std::size_t violations = 0;
  std::uint64_t polls = 0;
};

Outcome RunJob(const Variant& v, const std::string& scheme, const Case& c) {
  sim::SimProgrammerConfig config;
  config.fpga.version = v.version;
  config.fpga.revision = v.revision;
  if (c.devices) c.devices(config);
  sim::SimProgrammer prog(config);
  if (c.host) c.host(prog.Host());
  sim::JobSpec job_spec;
  job_spec.image = PatternImage(kBlocks);
  job_spec.range_blocks = 3;
  job_spec.ops = {sim::JobSpec::Op::kProgramJob};
  job_spec.settings = {{"Bad block handling type", scheme}, {"Verify After Programming", "1"}};
  for (const auto& s : c.settings) job_spec.settings.push_back(s);
  sim::JobRunner runner(prog);
  Outcome out;
  out.result = runner.Run(job_spec);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < kCompareBlocks; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) out.pages[d].push_back(prog.Fpga()->Device(d)->PageContents(b, p));
    }
  }
  if (prog.Fpga()->Accel().Enabled()) out.starts = prog.Fpga()->Accel().MachineStarts();
  out.violations = sim::Violations().Count();
  out.polls = prog.Host().Polls();
  sim::Violations().Clear();
  return out;
}

std::string Sockets(const sim::JobResult& r) {
  std::string s;
  if (r.exception) s += "exception " + std::to_string(r.exception->code) + " ";
  for (int d = 0; d < 4; ++d) {
    const auto& so = r.sockets[static_cast<std::size_t>(d)];
    s += "DUT" + std::to_string(d) + (so.passed ? ":pass" : ":fail");
    if (so.failure && so.failure->address_known) {
      s += "(op " + std::to_string(so.failure->op) + " blk " + std::to_string(so.failure->address >> 12) + " pg " +
           std::to_string(so.failure->address & 0xFFF) + ")";
    }
    s += " ";
  }
  return s;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain job", nullptr, nullptr, {}},
      {"factory bad blocks",
       [](sim::SimProgrammerConfig& c) {
         c.fpga.sockets[1].factory_bad = {2};
         c.fpga.sockets[3].factory_bad = {0, 5};
       },
       nullptr,
       {}},
      {"program failure, host goes on",
       [](sim::SimProgrammerConfig& c) { c.fpga.sockets[2].faults.program_fail.push_back({3, 9, true}); }, nullptr,
       {}},
      {"program failure, host stops",
       [](sim::SimProgrammerConfig& c) { c.fpga.sockets[2].faults.program_fail.push_back({3, 9, true}); },
       [](sim::SimHost& h) { h.AnswerZeroAtReport(1); },
       {}},
      {"verify bit flip",
       [](sim::SimProgrammerConfig& c) { c.fpga.sockets[0].faults.flips.push_back({4, 17, 300, 0x10, true}); },
       nullptr,
       {}},
      {"allowances with bit errors",
       [](sim::SimProgrammerConfig& c) {
         ReadErrors(c.fpga.sockets[0].faults, 1, 3, 3);  // within 4
         ReadErrors(c.fpga.sockets[1].faults, 2, 5, 4);  // exactly 4
         ReadErrors(c.fpga.sockets[3].faults, 6, 60, 6);  // over
       },
       nullptr,
       {{"Error bits allowed in one page", "4"}}},
      {"stop request", nullptr, [](sim::SimHost& h) { h.StopAtPoll(40); }, {}, false},
      // The job polls about 8200 times in all, the last few in the block
      // loops of program and verify: this stop falls in a verify.
      {"stop request late", nullptr, [](sim::SimHost& h) { h.StopAtPoll(8214); }, {}},
  };
  return cases;
}

TEST(SmPath, JobsEqualTheStandardFpga) {
  // The late stop must fall inside the block loops, not after the job.
  {
    const Outcome whole = RunJob(kStandard, "1", Cases().front());
    ASSERT_GT(whole.polls, 8214u);

  }
  for (const std::string scheme : {"0", "1"}) {
    for (const Case& c : Cases()) {
      const Outcome want = RunJob(kStandard, scheme, c);
      if (std::string(c.name).rfind("stop", 0) == 0) {
        EXPECT_FALSE(want.result.AllPassed()) << c.name << ": the stop came after the job";
      }
      for (const Variant& v : kAccel) {
        SCOPED_TRACE(std::string(v.name) + ", scheme " + scheme + ", " + c.name);
        const Outcome got = RunJob(v, scheme, c);
        EXPECT_EQ(Sockets(got.result), Sockets(want.result));
        if (c.machine_runs) {
          EXPECT_GT(got.starts, 0u) << "the state machine never ran";
        }
        EXPECT_EQ(got.violations, 0u);
        for (int d = 0; d < 4; ++d) {
          SCOPED_TRACE("DUT " + std::to_string(d));
          ASSERT_EQ(got.pages[d].size(), want.pages[d].size());
          for (std::size_t i = 0; i < want.pages[d].size(); ++i) {
            ASSERT_EQ(got.pages[d][i], want.pages[d][i]) << "block " << i / 64 << " page " << i % 64;
          }
        }
      }
    }
  }
}

// The machine's bit-error field stops at 15; a page that shows 15 is counted
// again so that the verdict is the standard FPGA's.
TEST(SmPath, SaturatedBitErrorFieldGivesTheTrueCount) {
  for (const unsigned allowance : {15u, 16u}) {
    for (const unsigned errors : {14u, 15u, 16u, 100u}) {
      SCOPED_TRACE("allowance " + std::to_string(allowance) + ", errors " + std::to_string(errors));
      const Case c{"bit errors",
                   [errors](sim::SimProgrammerConfig& cfg) { ReadErrors(cfg.fpga.sockets[1].faults, 2, 7, errors); },
                   nullptr,
                   {{"Error bits allowed in one page", std::to_string(allowance)}}};
      const Outcome want = RunJob(kStandard, "1", c);
      const Outcome got = RunJob(kAccel[0], "1", c);
      EXPECT_EQ(want.result.sockets[1].passed, errors <= allowance);
      EXPECT_EQ(Sockets(got.result), Sockets(want.result));
    }
  }
}

// The scheme's total per block is held unsigned: -1 is no limit, a finite
// total is charged page by page.
TEST(SmPath, BlockTotalIsEnforcedPerBlock) {
  struct Row {
    int total;
    bool dut1_passes;
  };
  for (const Row row : {Row{-1, true}, Row{100, false}}) {
    SCOPED_TRACE("total " + std::to_string(row.total));
    BlockTotal() = row.total;
    // 8 bit errors on each of 13 pages of block 2: 104 in all.
    const Case c{"totals",
                 [](sim::SimProgrammerConfig& cfg) {
                   for (std::uint32_t p = 0; p < 13; ++p) ReadErrors(cfg.fpga.sockets[1].faults, 2, p, 8);
                 },
                 nullptr,
                 {{"Error bits allowed in one page", "8"}}};
    const Outcome got = RunJob(kAccel[0], std::to_string(kTotalSchemeId), c);
    EXPECT_FALSE(got.result.exception.has_value());
    EXPECT_EQ(got.result.sockets[1].passed, row.dut1_passes) << Sockets(got.result);
    EXPECT_TRUE(got.result.sockets[0].passed);
    // The host keeps long lines in pieces.
    std::string log;
    for (const auto& l : got.result.event_log) log += l;
    const bool line =
        log.find("Verify blk 2 page 12 - fail Skt3 (8 bit-errors, only 4 bit-errors left allowed in this block)") !=
        std::string::npos;
    EXPECT_EQ(line, !row.dut1_passes) << Sockets(got.result);
  }
  // The CPU path refuses a finite total.
  BlockTotal() = 100;
  const Outcome cpu = RunJob(kStandard, std::to_string(kTotalSchemeId), {"totals", nullptr, nullptr, {}});
  ASSERT_TRUE(cpu.result.exception.has_value());
  EXPECT_EQ(cpu.result.exception->code, 552u);
}

// Pages with a buffer per socket go through the CPU, the others through the
// machine; the devices end as on the standard FPGA.
TEST(SmPath, PerSocketPagesGoThroughTheCpu) {
  const Case c{"per socket", nullptr, nullptr, {}};
  const Outcome want = RunJob(kStandard, std::to_string(kPerDutSchemeId), c);
  const Outcome got = RunJob(kAccel[0], std::to_string(kPerDutSchemeId), c);
  EXPECT_EQ(Sockets(got.result), Sockets(want.result));
  EXPECT_TRUE(got.result.AllPassed()) << Sockets(got.result);
  EXPECT_EQ(got.violations, 0u);
  // Program, verify and blank check of 63 pages of 8 blocks by the machine.
  EXPECT_GE(got.starts, 8u * 63u * 2u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(got.pages[d], want.pages[d]) << d;
    EXPECT_EQ(got.pages[d][3 * nanddev::kPagesPerBlock + 5], std::vector<std::uint8_t>(nanddev::kPageBytes, static_cast<std::uint8_t>(0x10 + d))) << d;
  }
}

// A DUT that never gets ready under the machine fails with that page; the
// others pass.
TEST(SmPath, TimeOutOnOneDut) {
  const Case c{"stuck",
               [](sim::SimProgrammerConfig& cfg) {
                 cfg.fpga.sockets[3].faults.stuck_busy.push_back({sim::NandFaults::BusyOp::kProgram, 4, 11});
               },
               nullptr,
               {}};
  const Outcome got = RunJob(kAccel[0], "1", c);
  EXPECT_FALSE(got.result.sockets[3].passed);
  ASSERT_TRUE(got.result.sockets[3].failure.has_value());
  EXPECT_EQ(got.result.sockets[3].failure->op, static_cast<std::uint32_t>(PROGRAM));
  EXPECT_EQ(got.result.sockets[3].failure->address & 0xFFFu, 11u);
  for (int d = 0; d < 3; ++d) EXPECT_TRUE(got.result.sockets[static_cast<std::size_t>(d)].passed) << d;
}

}  // namespace

namespace nandtest {
namespace {

const int kProbeForSupport = BadBlockMgr::AddBBScheme(&ProbeScheme::Query);

// The streamed query answers the FPGA's streaming support unless one of
// Initialize's causes switched it off; the basic query is always yes, any
// other no, and the out value is always cleared.
TEST(SmPathIsSupported, PerVariantAndPerCause) {
  const struct {
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;
    std::vector<std::pair<std::string, std::string>> settings;
    bool on_chip_ecc;
    bool streamed;
  } cases[] = {
      {"standard", 0x000C, 0, {}, false, false},
      {"0xF110:6", 0xF110, 6, {}, false, false},
      {"0xF111:3", 0xF111, 3, {}, false, false},
      {"0xF112:2", 0xF112, 2, {}, false, true},
      {"0xF112:2 skip free pages", 0xF112, 2, {{"Skip Free Pages", "1"}}, false, false},
      {"0xF112:2 skip last free space", 0xF112, 2, {{"Skip Last Free Space", "1"}}, false, false},
      {"0xF112:2 on-chip ECC", 0xF112, 2, {}, true, false},
      {"0xF112:2 disabled", 0xF112, 2, {{"Disable Dodur-Udiro", "1"}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Probe().on_chip_ecc = [&](int block) { return c.on_chip_ecc && block == 1 ? 0x1 : 0; };
    sim::FpgaConfig fpga;
    fpga.version = c.version;
    fpga.revision = c.revision;
    NandRig rig(fpga);
    rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
    for (const auto& [k, v] : c.settings) rig.Set(k, v);
    rig.host->SelectBlocks(1, 0, 4, true);
    rig.Load();
    auto r = rig.Initialize();
    ASSERT_FALSE(r.exception) << r.error.message;
    int marker = 0;
    void* out = &marker;
    EXPECT_EQ(rig.nand->IsSupported(ALG_QUERY_SUPERBOOST, &out), c.streamed);
    EXPECT_EQ(out, nullptr);
    out = &marker;
    EXPECT_TRUE(rig.nand->IsSupported(ALG_QUERY_BASIC, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(rig.nand->IsSupported(static_cast<ALG_SUPPORT_QUERY_E>(1), nullptr));
    EXPECT_FALSE(rig.nand->IsSupported(static_cast<ALG_SUPPORT_QUERY_E>(3), nullptr));
  }
}

}  // namespace
}  // namespace nandtest
