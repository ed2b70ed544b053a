// The skip variants in the device algorithm's power-up scan on the
// simulated devices: where their mark tables find bad blocks, and the
// sockets their bad-block rules fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nand/NandJobRig.h"

namespace {

using nandtest::NandRig;
using nandtest::NoViolations;

// A page of 0xFF with one spare byte changed. The position counts from the start of the spare area
// and is not range checked, so it must stay below the spare size.
std::vector<std::uint8_t> SpareByte(std::uint32_t at, std::uint8_t value) {
  std::vector<std::uint8_t> p(nanddev::kPageBytes, 0xFF);
  p[nanddev::kPageMainBytes + at] = value;
  return p;
}

// Device and socket indexes count from 0, while the log numbers sockets the other way round: index
// 2 prints as Skt2, index 1 as Skt3, index 3 as Skt1 and index 0 as Skt4.
TEST(SkipScan, SpecialMarkTableOfSkipWithSpecialMark) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[1].factory_bad = {7};  // byte 0
  NandRig rig(fpga);
  rig.Device(2).StorePage(3, 0, SpareByte(4, 0x00));  // the setting's byte
  rig.Device(3).StorePage(8, 0, SpareByte(5, 0x00));  // byte 5
  rig.Device(0).StorePage(9, 0, SpareByte(6, 0x00));  // not examined
  rig.Set("Bad block handling type", "0x3C");
  // Makes byte 4 count as a mark beside bytes 0 and 5. Byte 6 stays unexamined, so Skt4 must
  // report no bad block.
  rig.Set("Bad Block Marker Offset", "4");
  rig.Up();
  EXPECT_TRUE(rig.Logged("Bad blocking scheme = Skip with Specail Bad Block Mark"));
  EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 1> 3,"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 7,"));
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 8,"));
  EXPECT_TRUE(rig.Logged("Skt4 bad blocks= < 0>"));
  EXPECT_EQ(rig.host->FailedMask(), 0u);
  rig.PowerDown();
}

TEST(SkipScan, MagellanFindsTheFactoryMarks) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[2].factory_bad = {3};
  NandRig rig(fpga);
  rig.Device(1).StorePage(9, 0, SpareByte(5, 0x00));
  rig.Set("Bad block handling type", "0x96");
  rig.Up();
  EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 1> 3,"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 9,"));
  rig.PowerDown();
}

TEST(SkipScan, EmpFailsASocketWithBadBlock1) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[2].factory_bad = {1};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "0x92");
  rig.Up();
  EXPECT_TRUE(rig.Logged(" IFBS block of DUT3 is bad"));
  // The failed mask has one bit per index counted from 0, so index 2 gives 0x4, the socket the
  // message calls DUT3.
  EXPECT_EQ(rig.host->FailedMask(), 0x4u);
  rig.PowerDown();
}

// Block 9 fails a socket and block 10 does not: index 0 has both and fails, index 1 has only block
// 10 and stays in the job.
TEST(SkipScan, InventecFailsASocketWithABadBlockInItsArea) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[0].factory_bad = {9, 10};
  fpga.sockets[1].factory_bad = {10};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "0x58");
  rig.Up();
  // Block 9 is counted among the 2 found but left out of the list.
  EXPECT_TRUE(rig.Logged("Skt4 bad blocks= < 2> found(only  1 listed) 10,"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 10,"));
  EXPECT_EQ(rig.host->FailedMask(), 0x1u);
  const auto failure = rig.host->FailureOf(0);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->address, 9u * 4096 + 2048);
  rig.PowerDown();
}

}  // namespace
