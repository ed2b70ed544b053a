// Whole jobs on the simulated programmer: erase, blank check, program and
// verify through the job runner, with the bytes checked on the devices
// against what the scheme driver expects for the same job.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SchemeDriver.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternImage;
using bbmtest::PatternPage;

// With ranges of 5 blocks the 12 blocks split into 5, 5 and 2, so the last range is a short one.
// Bad blocks 5 and 9 lie inside this span.
constexpr std::uint32_t kBlocks = 12;

// Everything about the sockets goes into config first, because Run builds the programmer from it;
// a fault or bad block added afterwards does not reach that programmer. The programmer stays a
// member so its devices can be read once the job is over, and Device dereferences a null pointer
// before the first Run.
struct Rig {
  sim::SimProgrammerConfig config;
  std::unique_ptr<sim::SimProgrammer> prog;
  sim::JobSpec job_spec;

  Rig() {
    job_spec.image = PatternImage(kBlocks);
    job_spec.range_blocks = 5;
  }
  // Replaces the socket's set instead of adding to it, so a test names all of a socket's bad
  // blocks in one call.
  void Bad(int dut, std::set<std::uint32_t> blocks) {
    config.fpga.sockets[static_cast<std::size_t>(dut)].factory_bad = std::move(blocks);
  }
  sim::NandFaults& Faults(int dut) { return config.fpga.sockets[static_cast<std::size_t>(dut)].faults; }
  sim::JobResult Run() {
    prog = std::make_unique<sim::SimProgrammer>(config);
    sim::JobRunner runner(*prog);
    return runner.Run(job_spec);
  }
  sim::NandChip& Device(int dut) { return *prog->Fpga()->Device(dut); }
};

std::string Describe(const sim::JobResult& r) {
  std::string s;
  if (r.exception) s += "exception " + std::to_string(r.exception->code) + ": " + r.exception->message + "\n";
  for (int d = 0; d < 4; ++d) {
    const auto& so = r.sockets[static_cast<std::size_t>(d)];
    s += "DUT " + std::to_string(d) + (so.passed ? " pass" : " fail");
    if (so.failure) {
      // A failure address holds the page in its low 12 bits and the block above them: 0x5007
      // prints as block 5 page 7.
      s += " op " + std::to_string(so.failure->op) + " block " + std::to_string(so.failure->address >> 12) +
           " page " + std::to_string(so.failure->address & 0xFFF);
    }
    s += "\n";
  }
  for (const auto& l : r.event_log) s += l + "\n";
  return s;
}

// After a job with the scheme, each device holds what the scheme driver
// expects for the same image and bad blocks, and nothing else but the
// factory marks; no cycle reached a bad block.
TEST(ProgramJob, DevicesEqualTheSchemeDriversExpectedDevices) {
  for (const char* scheme : {"0", "1", "6"}) {
    SCOPED_TRACE(std::string("scheme ") + scheme);
    Rig rig;
    rig.Bad(2, {5, 9});
    rig.job_spec.ops = {sim::JobSpec::Op::kProgramJob};
    rig.job_spec.settings = {{"Bad block handling type", scheme}, {"Verify After Programming", "1"}};
    rig.config.fpga.sockets[2].bad_block_erase_fails = true;
    rig.config.fpga.sockets[2].partial_program_limit = 1;
    const sim::JobResult result = rig.Run();
    const bool none = std::string(scheme) == "0";
    if (none) {
      // Without bad-block handling the image goes over the bad blocks, whose
      // erase fails: socket 2 fails, the others pass.
      EXPECT_FALSE(result.sockets[2].passed);
      // The violation log is shared by all rigs, so this pass's entries would otherwise still be
      // there when the next scheme runs.
      sim::Violations().Clear();
      continue;
    }
    ASSERT_TRUE(result.AllPassed()) << Describe(result);

    bbmtest::SchemeDriver driver;
    driver.Opts().scheme_id = static_cast<std::uint32_t>(std::stoul(scheme));
    driver.Opts().params = bbmtest::DeviceParams(nanddev::kBlocks);
    // Range size, image, scheme and bad blocks must repeat what the rig was given; a change on one
    // side alone makes the comparison below meaningless.
    driver.Opts().blocks_per_range = 5;
    driver.SetImage(PatternImage(kBlocks));
    driver.Host().SetSetting("Bad block handling type", scheme);
    driver.SetFactoryBad(2, {5, 9});
    ASSERT_FALSE(driver.SetUp().exception);
    ASSERT_FALSE(driver.ReportBadBlocks().exception);
    ASSERT_FALSE(driver.Program().exception);
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      const auto& expected = driver.Expected(d);
      // All 12 * 64 = 768 pages are expected on DUT 2 as well, since its bad blocks displace data
      // and drop none. The count also keeps an empty map from passing the loop below.
      EXPECT_EQ(expected.size(), kBlocks * nanddev::kPagesPerBlock);
      for (const auto& [where, bytes] : expected) {
        ASSERT_EQ(rig.Device(d).PageContents(where.first, where.second), bytes)
            << "block " << where.first << " page " << where.second;
      }
      // Two bad blocks hold 128 stored pages, so DUT 2 must end with 896 and the others with 768;
      // one stray page breaks the equality.
      const std::size_t factory_pages = d == 2 ? 2 * nanddev::kPagesPerBlock : 0;
      EXPECT_EQ(rig.Device(d).StoredPageCount(), expected.size() + factory_pages);
    }
    for (std::uint32_t b : {5u, 9u}) {
      // An erase would have turned the first spare byte back to 0xFF, and the zero program counts
      // rule out a rewritten mark.
      EXPECT_EQ(rig.Device(2).PageContents(b, 0)[2048], 0x00);
      for (std::uint32_t p = 0; p < 64; ++p) EXPECT_EQ(rig.Device(2).ProgramCount(b, p), 0u) << b << " " << p;
    }
    driver.Destroy();
  }
}

TEST(ProgramJob, EveryProgrammedPageHoldsItsImageBytesInPlace) {
  Rig rig;
  rig.job_spec.settings = {{"Bad block handling type", "1"}};
  rig.job_spec.ops = {sim::JobSpec::Op::kErase, sim::JobSpec::Op::kBlank, sim::JobSpec::Op::kProgram,
                  sim::JobSpec::Op::kVerify};
  const sim::JobResult result = rig.Run();
  ASSERT_TRUE(result.AllPassed()) << Describe(result);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        // No socket has bad blocks here, so image block b is read back from physical block b.
        ASSERT_EQ(rig.Device(d).PageContents(b, p), PatternPage(b, p)) << d << " " << b << " " << p;
      }
    }
    EXPECT_EQ(rig.Device(d).StoredPageCount(), kBlocks * 64u);
  }
  EXPECT_GT(result.device_nanos, 0u);
}

}  // namespace
