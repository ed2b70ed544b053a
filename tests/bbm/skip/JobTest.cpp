// Whole program jobs of the skip variants on the simulated programmer: the
// bytes each device holds afterwards, and each socket's pass or fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "include/DeviceGeometry.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"

namespace {

// Length of the image in blocks. It is much shorter than the device, whose size is
// nanddev::kBlocks; the two are easy to confuse in the loops below.
constexpr std::uint32_t kBlocks = 12;
constexpr std::uint32_t kPageBytes = nanddev::kPageBytes;

// Runs a complete job on construction and keeps the programmer alive, so that a test can look at
// the devices afterwards. Test errors are left in result for the test to check.
struct Job {
  std::unique_ptr<sim::SimProgrammer> prog;
  sim::JobResult result;

  // bad holds one list per DUT, by index. The lists go into the configuration before the
  // programmer is created from it, so the devices start out with their factory-bad blocks.
  Job(std::vector<std::pair<std::string, std::string>> settings,
      const std::array<std::vector<std::uint32_t>, 4>& bad,
      std::vector<std::uint8_t> image = bbmtest::PatternImage(kBlocks),
      std::function<void(sim::FpgaModel&)> before = nullptr,
      std::vector<std::pair<std::uint32_t, std::uint32_t>> select = {}) {
    sim::SimProgrammerConfig config;
    for (int d = 0; d < 4; ++d) config.fpga.sockets[d].factory_bad = {bad[d].begin(), bad[d].end()};
    prog = std::make_unique<sim::SimProgrammer>(config);
    Run(std::move(settings), std::move(image), std::move(before), std::move(select));
  }
  // The program job, with the devices' earlier contents set first and
  // blocks added to the job's selection.
  void Run(std::vector<std::pair<std::string, std::string>> settings,
           std::vector<std::uint8_t> image, std::function<void(sim::FpgaModel&)> before = nullptr,
           std::vector<std::pair<std::uint32_t, std::uint32_t>> select = {}) {
    sim::JobSpec job_spec;
    job_spec.ops = {sim::JobSpec::Op::kProgramJob};
    job_spec.settings = std::move(settings);
    // Added to every job, so a passed socket has been through the verify step too.
    job_spec.settings.emplace_back("Verify After Programming", "1");
    job_spec.image = std::move(image);
    job_spec.before_job = std::move(before);
    job_spec.select = std::move(select);
    result = sim::JobRunner(*prog).Run(job_spec);
  }
  // The violation log is shared by the whole process. It is checked and cleared here so that one
  // job's entries can't fail the next. This also runs when an ASSERT leaves the test early.
  ~Job() {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
  std::vector<std::uint8_t> Page(int dut, std::uint32_t block, std::uint32_t page) {
    return prog->Fpga()->Device(dut)->PageContents(block, page);
  }
  // Looks at a single page, spare bytes included, and says nothing about the rest of the block.
  bool Erased(int dut, std::uint32_t block, std::uint32_t page) {
    return Page(dut, block, page) == std::vector<std::uint8_t>(kPageBytes, 0xFF);
  }
  // True when the physical block carries the pattern of the logical one on each of its pages. A
  // block written to the wrong place fails, since the pattern depends on the block number.
  bool Holds(int dut, std::uint32_t physical, std::uint32_t logical) {
    for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) {
      if (Page(dut, physical, p) != bbmtest::PatternPage(logical, p)) return false;
    }
    return true;
  }
  bool Logged(const std::string& line) const {
    return std::find(result.event_log.begin(), result.event_log.end(), line) !=
           result.event_log.end();
  }
};

TEST(SkipJob, MagellanLaysTheImageAroundFactoryBadBlocks) {
  Job job({{"Bad block handling type", "0x96"}}, {{{}, {}, {3}, {}}});
  ASSERT_FALSE(job.result.exception) << job.result.exception->message;
  EXPECT_TRUE(job.result.AllPassed());
  EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 1> 3,"));
  for (std::uint32_t l = 0; l < kBlocks; ++l) {
    EXPECT_TRUE(job.Holds(0, l, l)) << l;
    // With block 3 bad on DUT 2, logical 0 to 2 stay in place and logical 3 to 11 move up to 4 to
    // 12.
    EXPECT_TRUE(job.Holds(2, l < 3 ? l : l + 1, l)) << l;
  }
}

TEST(SkipJob, MlcLeavesPagesOfBlock0Erased) {
  Job job({{"Bad block handling type", "0x62"}}, {{{}, {}, {2}, {}}});
  ASSERT_FALSE(job.result.exception) << job.result.exception->message;
  EXPECT_TRUE(job.result.AllPassed());
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) {
      // Pages 2 to 5 of block 0 are left out although the image has data for them, and the sockets
      // still pass the verify.
      if (p >= 2 && p <= 5) {
        EXPECT_TRUE(job.Erased(d, 0, p)) << "DUT " << d << " page " << p;
      } else {
        EXPECT_EQ(job.Page(d, 0, p), bbmtest::PatternPage(0, p)) << "DUT " << d << " page " << p;
      }
    }
  }
  // Skipping works as usual outside block 0: with block 2 bad, logical 2 is found whole in block
  // 3.
  EXPECT_TRUE(job.Holds(2, 3, 2));
}

TEST(SkipJob, Mlc3SendsNoProgramToBlankPages) {
  auto image = bbmtest::PatternImage(kBlocks);
  // Blanks pages 10 to 20 of block 1; the added kPagesPerBlock steps over block 0.
  for (std::uint32_t p = 10; p <= 20; ++p) {
    std::fill_n(
        image.begin() + (nanddev::kPagesPerBlock + p) * static_cast<std::ptrdiff_t>(kPageBytes),
        kPageBytes, 0xFF);
  }
  Job job({{"Bad block handling type", "0x8B"}}, {}, image);
  ASSERT_FALSE(job.result.exception) << job.result.exception->message;
  EXPECT_TRUE(job.result.AllPassed());
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) {
      // Counts program operations because the contents can't tell: a page programmed with 0xFF
      // reads the same as one never touched. No DUT has a bad block here, so logical block 1 is
      // physical block 1.
      EXPECT_EQ(job.prog->Fpga()->Device(d)->ProgramCount(1, p), p >= 10 && p <= 20 ? 0u : 1u)
          << "DUT " << d << " page " << p;
    }
  }
}

TEST(SkipJob, Block0OnlyProgramsBlock0) {
  // With the job's selection of the image blocks, and with the device's last
  // block selected as well: that one leaves the selection too.
  for (bool last : {false, true}) {
    SCOPED_TRACE(last ? "last block selected" : "image selection");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> select;
    if (last) select.emplace_back(nanddev::kBlocks - 1, nanddev::kBlocks - 1);
    Job job({{"Bad block handling type", "0xD1"}}, {{{}, {}, {3}, {}}}, bbmtest::PatternImage(kBlocks),
            nullptr, select);
    ASSERT_FALSE(job.result.exception) << job.result.exception->message;
    EXPECT_TRUE(job.result.AllPassed());
    for (int d = 0; d < 4; ++d) {
      EXPECT_TRUE(job.Holds(d, 0, 0));
      // Runs one block past the image, up to 12, so that data moved up by a skip would be noticed
      // too.
      for (std::uint32_t b = 1; b <= kBlocks; ++b) {
        if (d == 2 && b == 3) continue;  // the factory-bad block keeps its mark
        EXPECT_TRUE(job.Erased(d, b, 0)) << b;
      }
      EXPECT_TRUE(job.Erased(d, nanddev::kBlocks - 1, 0));
    }
    // One batch: block 0 selected for data, then every other block
    // deselected, in order.
    const auto& batches = job.prog->Host().UpdateBatches();
    // The full batch in order: one selection for block 0, then a deselection for each block up to
    // the end of the device, whether or not it was selected before.
    std::vector<sim::SimHost::SelectionChange> want = {{1, 0, true}};
    for (std::uint32_t b = 1; b < nanddev::kBlocks; ++b) want.push_back({1, b, false});
    const auto same = [&](const std::vector<sim::SimHost::SelectionChange>& got) {
      if (got.size() != want.size()) return false;
      for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].kind != want[i].kind || got[i].block != want[i].block || got[i].selected != want[i].selected)
          return false;
      }
      return true;
    };
    // Other batches may appear in the job, but this one must occur exactly once.
    EXPECT_EQ(std::count_if(batches.begin(), batches.end(), same), 1);
    EXPECT_FALSE(job.prog->Host().Published(1, nanddev::kBlocks - 1));
  }
}

TEST(SkipJob, InventecFailsASocketWithABadBlockInItsArea) {
  Job job({{"Bad block handling type", "0x58"}}, {{{9, 10}, {}, {}, {}}});
  ASSERT_FALSE(job.result.exception) << job.result.exception->message;
  EXPECT_TRUE(job.Logged("Skt4 bad blocks= < 2> found(only  1 listed) 10,"));
  // Results are indexed by DUT, so index 0 is the socket the log calls Skt4. Block 9 lies in the
  // area and fails it, while 10 is just outside and is only listed.
  EXPECT_FALSE(job.result.sockets[0].passed);
  // Fatal, because the next line dereferences the failure.
  ASSERT_TRUE(job.result.sockets[0].failure);
  EXPECT_EQ(job.result.sockets[0].failure->address, 9u * 4096 + 2048);
  // No image data on the failed socket (its factory-bad blocks keep their marks).
  for (std::uint32_t b = 0; b < kBlocks; ++b) {
    if (b == 9 || b == 10) continue;
    EXPECT_TRUE(job.Erased(0, b, 1)) << b;
  }
  for (int d = 1; d < 4; ++d) {
    EXPECT_TRUE(job.result.sockets[d].passed);
    EXPECT_TRUE(job.Holds(d, 11, 11));
  }
}

TEST(SkipJob, CheckImageEccErasesOnlyItsOwnBlocks) {
  // The devices hold what a classic skip job of 21 blocks left: DUT 1 has
  // bad block 5. Its pages leave the factory mark byte erased.
  auto Earlier = [](std::uint32_t l, std::uint32_t p) {
    // The offset of 100 makes the earlier data differ from the new image, whose blocks are
    // numbered 0 to 11. Without it, a block left over from the old job could pass for a new one.
    auto page = bbmtest::PatternPage(l + 100, p);
    page[nanddev::kPageMainBytes] = 0xFF;
    return page;
  };
  auto earlier = [&](sim::FpgaModel& fpga) {
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t l = 0; l < 21; ++l) {
        // The old job skipped block 5 on DUT 1, so its 21 blocks lie in 0 to 4 and 6 to 21 there.
        const std::uint32_t physical = d == 1 && l >= 5 ? l + 1 : l;
        for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p)
          fpga.Device(d)->StorePage(physical, p, Earlier(l, p));
      }
    }
  };
  Job job({{"Bad block handling type", "0xFE"}}, {{{}, {5}, {}, {}}},
          bbmtest::PatternImage(kBlocks), earlier);
  ASSERT_FALSE(job.result.exception) << job.result.exception->message;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = Skip with Check image ECC"));
  EXPECT_TRUE(job.result.AllPassed());
  for (int d = 0; d < 4; ++d) {
    const std::uint32_t skip = d == 1 ? 1 : 0;
    for (std::uint32_t l = 0; l < kBlocks; ++l) {
      EXPECT_TRUE(job.Holds(d, l < 5 ? l : l + skip, l)) << "DUT " << d << " block " << l;
    }
    // Blocks past its own keep the earlier data: the erase went through the
    // scheme.
    for (std::uint32_t l = 13; l < 21; ++l) {
      // The new job uses blocks up to 11, or up to 12 on DUT 1. The blocks compared are 13 to 20,
      // or 14 to 21 on DUT 1, and a whole-device erase would have wiped them.
      EXPECT_EQ(job.Page(d, l + skip, 7), Earlier(l, 7)) << "DUT " << d << " block " << l;
    }
  }
}

}  // namespace
