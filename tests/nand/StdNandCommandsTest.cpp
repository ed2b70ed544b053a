// The command layer: per-socket rows where the blocks differ, the reset the
// timing flags ask for before a read, and the socket switching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NandJobRig.h"
#include "frame/NandDevice.h"
#include "include/DeviceGeometry.h"
#include "sim/AddressMap.h"

namespace nandtest {
namespace {

using Cycle = sim::FpgaModel::Cycle;

// One BlkAddSet call gives each socket a different block, and the traced bus cycles are then
// checked socket by socket. With TimingFlags 0 the trace starts with command 0x00; with 4 a reset,
// 0xFF, has to come first.
TEST(StdNandCommands, BlockAddressesPerSocketWithTheResetTheTimingFlagsAskFor) {
  for (std::uint32_t timing : {0u, 4u}) {
    SCOPED_TRACE(timing);
    NoViolations check;
    NandDevParms.TimingFlags = timing;
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    rig.Up();
    rig.Fpga().ClearStrobeTrace();
    rig.Fpga().TraceStrobes(true);
    const std::uint32_t blocks[4] = {5, 6, 700, 4095};
    auto r = rig.Call([&] {
      // Result 2 marks a failed address phase, so the check for 0 below covers it as well as the
      // wait. The wait takes a single address, that of blocks[0], although the sockets are at
      // different blocks.
      if (rig.nand->BlkAddSet(0x00, false, 0, blocks, 3, 30) != 0) return 2;
      rig.nand->CmdWrite(0x30);
      return rig.nand->BusyWait(30, READ, StdNand::DeviceAddrCompute(blocks[0], 3));
    });
    ASSERT_FALSE(r.exception);
    EXPECT_EQ(r.result, 0);
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      std::vector<sim::FpgaModel::Strobe> s;
      for (const auto& t : rig.Fpga().StrobeTrace()) {
        if (t.dut == d && t.cycle != Cycle::kDataOut) s.push_back(t);
      }
      // Command 0x00, five address cycles and 0x30 make seven; data-out cycles were dropped above.
      ASSERT_GE(s.size(), 7u);
      std::size_t at = 0;
      // Other strobes may stand between the reset and the read, so the index moves on to the 0x00
      // command. The bound on at + 6 then covers the indexing below.
      if (timing == 4) {
        EXPECT_EQ(s[0].cycle, Cycle::kCommand);
        EXPECT_EQ(s[0].byte, 0xFF);
        while (at < s.size() && !(s[at].cycle == Cycle::kCommand && s[at].byte == 0x00)) ++at;
        ASSERT_LT(at + 6, s.size());
      } else {
        EXPECT_EQ(s[0].byte, 0x00);
      }
      const std::uint32_t row = blocks[d] * nanddev::kPagesPerBlock + 3;
      // Two column bytes, both 0, then the row with its low byte first.
      const std::uint8_t want[5] = {0, 0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8),
                                    static_cast<std::uint8_t>(row >> 16)};
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(s[at + 1 + static_cast<std::size_t>(k)].cycle, Cycle::kAddress);
        EXPECT_EQ(s[at + 1 + static_cast<std::size_t>(k)].byte, want[k]) << "cycle " << k;
      }
      EXPECT_EQ(s[at + 6].byte, 0x30);
    }
    rig.PowerDown();
  }
}

// Bit 23 of AlgFlags chooses the ready bit of every status wait: 1 shifted
// left by bits 20 to 22 of AlgFlags; without bit 23 it is 0x40.
TEST(StdNandCommands, StatusWaitsTakeTheReadyBitTheDeviceRecordChooses) {
  // Worked through: 0x800000 | 5 << 20 gives 1 << 5 = 0x20. Bit 6 gives 0x40, the same as no
  // choice, so that case differs from the first in the debug text alone.
  const struct {
    const char* name;
    std::uint32_t alg_flags;
    std::uint16_t ready;
  } cases[] = {
      {"no choice", 0, 0x40},
      {"bit 5 chosen", 0x800000u | 5u << 20, 0x20},
      {"bits 20 to 22 without bit 23", 5u << 20, 0x40},
      {"bit 6 chosen", 0x800000u | 6u << 20, 0x40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    NandDevParms.AlgFlags = c.alg_flags;
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    rig.Up();
    const std::string traced = "Ready Bit status is 0x" + std::string(c.ready == 0x20 ? "20" : "40") + "\n";
    EXPECT_EQ(rig.debug.Text().find(traced) != std::string::npos, (c.alg_flags & 0x800000u) != 0) << rig.debug.Text();
    const auto r = rig.Call([&] { return rig.nand->BusyWait(30, READ, 0); });
    ASSERT_FALSE(r.exception);
    EXPECT_EQ(r.result, 0);
    // The wait compares the ready bit alone, expecting it set.
    EXPECT_EQ(rig.Fpga().Read16(sim::addr::kCompareData), c.ready);
    // Set mask bits are left out of the comparison: for 0x20 the register holds 0xFFDF. The cast
    // drops the upper bits that ~ brings in by promoting to int.
    EXPECT_EQ(rig.Fpga().Read16(sim::addr::kCompareMask), static_cast<std::uint16_t>(~c.ready));
    rig.PowerDown();
  }
  NandDevParms.AlgFlags = 0;
}

// A socket failed through MisCompare is switched off at once and stays off
// when the job's sockets are switched on again.
TEST(StdNandCommands, AFailedSocketStaysOff) {
  NoViolations check;
  NandRig rig;
  rig.Set("Bad block handling type", "1");
  rig.Up();
  auto r = rig.Call([&] {
    // Mask 0x4 is socket index 2, so 0xF for four sockets becomes 0xB. MisCompare has to answer 1,
    // which the lambda turns into result 0.
    const int answer = rig.nand->MisCompare(PROGRAM, 0x4, 12, 7);
    EXPECT_EQ(rig.nand->ActiveDuts(), 0xB);
    rig.host->DutStateSet(4, 0);
    rig.nand->SetDutsState();
    EXPECT_EQ(rig.nand->ActiveDuts(), 0xB);
    return answer == 1 ? 0 : 1;
  });
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 0);
  auto f = rig.host->FailureOf(2);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->op, static_cast<std::uint32_t>(PROGRAM));
  EXPECT_EQ(f->address, (12u << 12) | 7u);
  // Both start at values the failure does not have, so a getter that wrote nothing would be
  // noticed. The address is 12 << 12 | 7 = 0xC007.
  DEV_OP_E op = DEV_OP_NONE;
  std::uint64_t address = 0;
  theLM_Phapi.SocketFailStatusGet(2, op, address);
  EXPECT_EQ(op, PROGRAM);
  EXPECT_EQ(address, (12u << 12) | 7u);
  rig.PowerDown();
}

}  // namespace
}  // namespace nandtest
