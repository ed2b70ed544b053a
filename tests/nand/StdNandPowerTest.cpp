// Power-up, the ID check and power-down of the device algorithm, on the
// FPGA model with its devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NandJobRig.h"

namespace nandtest {
namespace {

using Cycle = sim::FpgaModel::Cycle;

// Per DUT, the strobes that reached its device, in order.
std::vector<sim::FpgaModel::Strobe> StrobesOf(sim::FpgaModel& fpga, int dut) {
  std::vector<sim::FpgaModel::Strobe> out;
  for (const auto& s : fpga.StrobeTrace()) {
    if (s.dut == dut) out.push_back(s);
  }
  return out;
}

std::size_t Commands(sim::FpgaModel& fpga, int dut, std::uint8_t command) {
  std::size_t n = 0;
  for (const auto& s : StrobesOf(fpga, dut)) n += s.cycle == Cycle::kCommand && s.byte == command;
  return n;
}

TEST(StdNandPowerUp, SuppliesComeOnBeforeTheSignalsAndResetIsEverySocketsFirstCommand) {
  NoViolations check;
  NandRig rig;
  rig.Set("Bad block handling type", "1");
  rig.Load();
  ASSERT_FALSE(rig.Initialize().exception);
  EXPECT_EQ(rig.Strobes(), 0u) << "nothing reaches a socket before PowerUp";
  rig.host->order.clear();
  rig.Fpga().TraceStrobes(true);
  auto r = rig.PowerUp();
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  const std::vector<std::string> up = {"supply1 330", "supply2 800", "supply3 300", "signals on"};
  EXPECT_EQ(rig.host->order, up);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    auto strobes = StrobesOf(rig.Fpga(), d);
    ASSERT_FALSE(strobes.empty());
    EXPECT_EQ(strobes[0].cycle, Cycle::kCommand);
    EXPECT_EQ(strobes[0].byte, 0xFF);
    // The ID check came before the scan's first read.
    EXPECT_EQ(Commands(rig.Fpga(), d, 0x90), 1u);
    // Two mark pages a block.
    EXPECT_EQ(Commands(rig.Fpga(), d, 0x30), 2u * 4096u);
  }
  rig.host->order.clear();
  r = rig.PowerDown();
  EXPECT_EQ(r.result, 0);
  const std::vector<std::string> down = {"signals off", "supply1 0", "supply2 0", "supply3 0"};
  EXPECT_EQ(rig.host->order, down);
}

// Each case: the devices' ID bytes and the settings; which DUTs fail, and
// the expected byte reported for them.
TEST(StdNandPowerUp, IdCheck) {
  const struct {
    const char* name;
    int odd_dut;                       // -1: all devices the same
    std::array<std::uint8_t, 5> id;    // the odd device's (or every device's) ID
    std::vector<std::pair<std::string, std::string>> settings;
    std::uint8_t failed;
    std::uint16_t expected;
  } cases[] = {
      {"matching", -1, {0x2C, 0xDC, 0x90, 0x95, 0x56}, {}, 0x0, 0},
      {"one socket with another device", 1, {0x2C, 0xDA, 0x90, 0x95, 0x56}, {}, 0x2, 0xDC},
      {"another maker", 2, {0xEC, 0xDC, 0x90, 0x95, 0x56}, {}, 0x4, 0x2C},
      {"extra IDs matching", -1, {0x2C, 0xDC, 0x90, 0x95, 0x56},
       {{"extra ID: check extra IDs", "3"}, {"extra ID: 1th ID value", "0x90"}, {"extra ID: 3th ID value", "0x56"}},
       0x0, 0},
      {"extra ID differing", 3, {0x2C, 0xDC, 0x90, 0x95, 0x57},
       {{"extra ID: check extra IDs", "3"}, {"extra ID: 1th ID value", "0x90"}, {"extra ID: 3th ID value", "0x56"}},
       0x8, 0x56},
      {"safety check off", 0, {0x2C, 0xDA, 0x90, 0x95, 0x56}, {{"forcely close safety ID check", "1"}}, 0x0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    sim::FpgaConfig fpga;
    for (int d = 0; d < 4; ++d) {
      if (c.odd_dut < 0 || c.odd_dut == d) fpga.sockets[static_cast<std::size_t>(d)].id = c.id;
    }
    // A bad block on the odd socket: a socket that failed is left out of the scan.
    if (c.odd_dut >= 0) fpga.sockets[static_cast<std::size_t>(c.odd_dut)].factory_bad = {7};
    NandRig rig(fpga);
    rig.Set("Bad block handling type", "1");
    for (const auto& [k, v] : c.settings) rig.Set(k, v);
    rig.Up();
    EXPECT_EQ(rig.host->FailedMask(), c.failed);
    for (int d = 0; d < 4; ++d) {
      if ((c.failed & (1u << d)) == 0) continue;
      auto f = rig.host->FailureOf(d);
      ASSERT_TRUE(f.has_value());
      EXPECT_EQ(f->op, kOp);
      EXPECT_EQ(f->address, 0u);
      EXPECT_EQ(f->expected, c.expected);
      // Left out of the scan: its bad block is not reported.
      std::string skt = "Skt" + std::to_string(4 - d) + " bad blocks= <disabled>";
      EXPECT_TRUE(rig.LoggedStart(skt)) << skt;
    }
    if (c.failed == 0 && c.odd_dut >= 0) {
      std::string skt = "Skt" + std::to_string(4 - c.odd_dut) + " bad blocks= < 1> 7,";
      EXPECT_TRUE(rig.Logged(skt)) << skt;
    }
    rig.PowerDown();
  }
}

// "forcely close safety ID check" drops only the check of the power-up: the
// host's IDCheck still checks, up to 256 READ IDs, then fails the socket.
TEST(StdNandPowerUp, HostIdCheckAlwaysChecksAndGivesUpAfter256Attempts) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[0].id = {0x2C, 0xD3, 0x90, 0x95, 0x56};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "1");
  rig.Set("forcely close safety ID check", "1");
  rig.Up();
  EXPECT_EQ(rig.host->FailedMask(), 0u);
  EXPECT_TRUE(rig.LoggedStart("safety ID check(what is designed"));
  rig.Fpga().ClearStrobeTrace();
  rig.Fpga().TraceStrobes(true);
  auto r = rig.Call([&] { return rig.nand->IDCheck(); });
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 0) << "the other sockets go on";
  EXPECT_EQ(rig.host->FailedMask(), 0x1u);
  EXPECT_EQ(Commands(rig.Fpga(), 0, 0x90), 256u);
  ASSERT_TRUE(rig.host->FailureOf(0).has_value());
  EXPECT_EQ(rig.host->FailureOf(0)->expected, 0xDC);
  rig.PowerDown();
}

TEST(StdNandPowerUp, EveryIdFailingEndsThePowerUpWithAFailure) {
  NoViolations check;
  sim::FpgaConfig fpga;
  for (auto& s : fpga.sockets) s.id = {0x2C, 0xD3, 0x90, 0x95, 0x56};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "1");
  rig.Load();
  ASSERT_FALSE(rig.Initialize().exception);
  auto r = rig.PowerUp();
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 6);
  EXPECT_EQ(rig.host->FailedMask(), 0xFu);
  EXPECT_EQ(Probe().calls.size(), 0u);
  rig.PowerDown();
}

// A socket whose device stays busy is failed with the operation and the
// address of the wait, takes no further part, and the others go on.
TEST(StdNandPowerUp, ASocketStuckBusyDuringTheScanFailsAlone) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[2].faults.stuck_busy.push_back({sim::NandFaults::BusyOp::kRead, 9, 1});
  fpga.sockets[2].factory_bad = {20};
  fpga.sockets[1].factory_bad = {20};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "1");
  rig.Up();
  EXPECT_EQ(rig.host->FailedMask(), 0x4u);
  auto f = rig.host->FailureOf(2);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->op, static_cast<std::uint32_t>(READ));
  EXPECT_EQ(f->address, (9u << 12) | 1u);
  EXPECT_TRUE(rig.LoggedStart("Skt2 bad blocks= <disabled>"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 20,"));
  rig.PowerDown();
}

}  // namespace
}  // namespace nandtest
