// The Nand-SB FPGA's streaming hardware through the bus object: the
// mass-storage controller, the page RAM ring and the streamed page start.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/AccelFixture.h"
#include "include/DeviceGeometry.h"

namespace {

using testsupport::AccelVariant;
using testsupport::BusScope;
using testsupport::Catch;
using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using testsupport::Raised;
using testsupport::RecordingBus;
namespace a = sim::addr;

// Drives a bus object against a simulated FPGA and checks what its calls return or raise and what
// they leave in the model's registers and page RAM. A test calls Start to build the model and the
// bus, sets up registers, RAM or fault knobs, runs bus calls, and reads the outcome through
// accel() or a RecordingBus. Expected failures go through Catch and ExpectRaise. The page RAM is a
// ring of 0x4800 = 18432 bytes, so with wrapping an address past 0x47FF starts again at 0.
constexpr std::uint32_t kRing = 0x4800;

// Holds the bus under test, which is null until Start has run. The model belongs to FpgaFixture;
// accel() reaches into it both to inject faults and to inspect results.
class DodurUdiroTest : public FpgaFixture {
 protected:
  NANDHardwareAPI* bus = nullptr;

  // Has to come first in a test, since accel() and bus rely on what it sets up. Build precedes
  // MakeAccelBus, which works on the finished rig.
  void Start(const sim::FpgaConfig& c = AccelVariant(0xF112, 2)) {
    Build(c);
    bus = testsupport::MakeAccelBus(rig());
  }
  void TearDown() override {
    if (bus) {
      // Deleting the bus restores hardware defaults, so injected faults such as a stuck busy flag
      // are removed first. The fixture goes last because the bus still uses its rig.
      accel().Knobs().faults = {};
      bus->DeleteObj();
    }
    FpgaFixture::TearDown();
  }
  sim::AccelUnit& accel() { return fpga().Accel(); }
  // A negative line skips the line check. The ASSERT returns from this helper alone, so the
  // calling test carries on after a call that did not raise.
  void ExpectRaise(const Raised& r, std::uint32_t code, int line, const std::string& message) {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, code);
    if (line >= 0) {
      EXPECT_EQ(r.error.line, line);
    }
    EXPECT_STREQ(r.error.file, "NANDAPI");
    EXPECT_EQ(r.Message(), message);
  }
};

// Byte p of the test stream.
std::uint8_t StreamByte(std::size_t p) { return static_cast<std::uint8_t>((p * 7) ^ (p >> 9)); }

TEST_F(DodurUdiroTest, RingCopyWrapsToTheStart) {
  Start();
  // Mixing in the high address byte makes a copy that is off by a multiple of 256 visible.
  for (std::size_t i = 0; i < kRing; ++i) accel().PokePageRam(i, static_cast<std::uint8_t>(i ^ (i >> 8)));
  std::vector<std::uint8_t> dest(nanddev::kPageBytes, 0);
  // 2112 bytes are 0x840: 0x400 of them fit before the end of the ring, and the other 0x440 come
  // from its start.
  bus->SB_CopyBRAMBuffer(dest.data(), nanddev::kPageBytes, 0x4400, true);
  // 0x4400..0x47FF, then 0x0000..0x043F.
  for (std::size_t j = 0; j < nanddev::kPageBytes; ++j) {
    const std::size_t at = j < 0x400 ? 0x4400 + j : j - 0x400;
    ASSERT_EQ(dest[j], static_cast<std::uint8_t>(at ^ (at >> 8))) << j;
  }
  EXPECT_EQ(accel().PageSize(0), 2112u);  // not doubled
  EXPECT_EQ(accel().PageSize(1), 2112u);
}

// On a 16-bit bus both page sizes double (2 * 2112 = 4224) and the RAM address halves (0x2400
// becomes 0x1200), while the start address stays 2112.
TEST_F(DodurUdiroTest, StartOpOnASixteenBitBus) {
  Start();
  NAND_API_PARMS p = testsupport::DeviceParms();
  p.BusWidth = 16;
  bus->SM_InitNandParameters(&p);
  RecordingBus rec(fpga());
  {
    BusScope scope(rec, fpga());
    bus->SB_StartOp(PROGRAM, nanddev::kPageBytes, 0x2400, false, true, false);
  }
  // No switch masks were loaded, so the model refuses the start itself.
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "without its switch masks"));
  EXPECT_EQ(accel().PageSize(0), 4224u);
  EXPECT_EQ(accel().PageSize(1), 4224u);
  EXPECT_EQ(accel().SmBramAddr(), 0x1200u);
  EXPECT_EQ(accel().StartAddr(), 2112u);
  const auto writes = rec.Writes();
  ASSERT_FALSE(writes.empty());
  // The control register must be written last, because it starts the machine and the other
  // registers have to be loaded by then.
  EXPECT_EQ(writes.back().addr, a::kSmCtrl);
  EXPECT_EQ(writes.back().value & 0x700u, 0x100u);
}

TEST_F(DodurUdiroTest, StartOpRegisters) {
  // first and second become the fourth and sixth arguments of SB_StartOp. The fifth stays false,
  // which is why no page size write is expected.
  struct Case {
    DEV_OP_E op;
    bool first;
    bool second;
    std::uint32_t addr;
    std::uint32_t start, bram_addr, start_bit;
  };
  // The first row wraps: 0x4900 - 0x4800 = 0x100. A verify sets start bit 0x200 or 0x400 depending
  // on first. The row with both flags true gets 0x20000000 added to its start address; the blank
  // check, with first alone, does not.
  const std::vector<Case> cases = {
      {PROGRAM, false, false, 0x4800 + 0x100, 2112, 0x100, 0x100},
      {VERIFY, true, true, 0x2400, 0x20000000 | 2112, 0x2400, 0x200},
      {VERIFY, false, false, 0, 2112, 0, 0x400},
      {BLANK_CHECK, true, false, 0, 2112, 0, 0x200},
  };
  Start();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "op " << k.op << " addr 0x" << std::hex << k.addr);
    RecordingBus rec(fpga());
    {
      BusScope scope(rec, fpga());
      bus->SB_StartOp(k.op, nanddev::kPageBytes, k.addr, k.first, false, k.second);
    }
    FpgaRig::TakeAll(sim::kViolationFpga, "without its switch masks");
    EXPECT_EQ(accel().StartAddr(), k.start);
    EXPECT_EQ(accel().SmBramAddr(), k.bram_addr);
    EXPECT_EQ(rec.Writes().back().value & 0x700u, k.start_bit);
    for (const auto& w : rec.Writes()) EXPECT_NE(w.addr, a::kMsPageSize0);  // page size left alone
  }
}

TEST_F(DodurUdiroTest, MassStorageLoadKeepsTheOtherBits) {
  Start();
  // Sets bits 31, 30 and 23, which lie outside the page count field, so a load that overwrote the
  // whole register would show.
  fpga().Write32(a::kMsCtrl, 0xC0800000u);
  bus->SD_MassStorageLoad(16);
  // The count is stored less one in bits 24 to 29: 16 pages give 15, and the register becomes
  // 0xCF800000.
  EXPECT_EQ(accel().MsCtrlStored(), 0xC0000000u | (15u << 24) | 0x800000u);
  EXPECT_EQ(accel().MassStorageLoads(), 1u);
  bus->SD_MassStorageWaitDone();
  bus->SD_MassStorageSetNumPages(64);
  EXPECT_EQ(accel().MsCtrlStored() & 0x3F000000u, 63u << 24);
  EXPECT_EQ(accel().MassStorageLoads(), 1u);  // no load bit
  bus->SD_MassStorageSetNumPages(1);
  EXPECT_EQ(accel().MsCtrlStored() & 0x3F000000u, 0u);
}

TEST_F(DodurUdiroTest, LoadBufferAndCurrentBuffer) {
  Start();
  bus->SD_MassStorageSetNumPages(1);
  // A bool selects the buffer, not a page count; as a count, false would be 0, which the integer
  // form refuses. The number of pages comes from the call before.
  bus->SD_MassStorageLoad(true);
  bus->SD_MassStorageWaitDone();
  EXPECT_EQ(bus->SB_MassStorageGetCurrentBRAMBuffer(), 1);
  bus->SD_MassStorageLoad(false);
  bus->SD_MassStorageWaitDone();
  EXPECT_EQ(bus->SB_MassStorageGetCurrentBRAMBuffer(), 0);
  EXPECT_EQ(accel().MassStorageLoads(), 2u);
}

TEST_F(DodurUdiroTest, SetBramAddress) {
  Start();
  // The low three bits read back at random and are ignored.
  bus->SB_MassStorageSetBRAMAddr(0x1200);
  // The register receives twice the address passed in.
  EXPECT_EQ(accel().SbBramAddrWritten(), 0x2400u);

  // Flips bit 4 of the value read back, above the three ignored bits, so the comparison after the
  // write has to fail.
  accel().Knobs().faults.sb_bram_addr_xor = 0x10;
  ExpectRaise(Catch([&] { bus->SB_MassStorageSetBRAMAddr(0x100); }), 553, 2638, "i=000\n");
  accel().Knobs().faults.sb_bram_addr_xor = 0;

  accel().Knobs().faults.ms_stuck_busy = true;
  const std::uint32_t before = accel().SbBramAddrWritten();
  ExpectRaise(Catch([&] { bus->SB_MassStorageSetBRAMAddr(0x200); }), 553, 2615, "SM_BUSY\n");
  EXPECT_EQ(accel().SbBramAddrWritten(), before);  // refused before the write
}

TEST_F(DodurUdiroTest, WaitDoneReportsEachErrorAndEndlessBusy) {
  struct Case {
    std::uint32_t errors;
    bool stuck;
    int line;
  };
  // With two error bits set the lower one is reported: 0x1800 raises at the line for 0x800, and
  // 0x3000 at the line for 0x1000. The last row has no error bit, so the wait must give up by
  // itself.
  const std::vector<Case> cases = {
      {0x800, false, 2550}, {0x1000, false, 2555}, {0x2000, false, 2560},
      {0x1800, false, 2550}, {0x3000, false, 2555}, {0, true, 2543},
  };
  Start();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "errors 0x" << std::hex << k.errors << (k.stuck ? " stuck" : ""));
    accel().Knobs().faults.ms_error_bits = k.errors;
    accel().Knobs().faults.ms_stuck_busy = k.stuck;
    ExpectRaise(Catch([&] { bus->SD_MassStorageWaitDone(); }), 553, k.line, "");
  }
  accel().Knobs().faults = {};
  EXPECT_FALSE(Catch([&] { bus->SD_MassStorageWaitDone(); }).raised);
}

TEST_F(DodurUdiroTest, InvalidArgumentsRaise) {
  Start();
  std::vector<std::uint8_t> dest(0x4800 + 8, 0);
  // 2110 leaves 2 when divided by 4. The next call has a good length and a bad address instead, so
  // both asserts are reached separately.
  ExpectRaise(Catch([&] { bus->SB_CopyBRAMBuffer(dest.data(), 2110, 0, false); }), 32, 1866,
              "assert failed: (nBytes%4)==0");
  ExpectRaise(Catch([&] { bus->SB_CopyBRAMBuffer(dest.data(), nanddev::kPageBytes, 2, false); }), 32, 1867,
              "assert failed: (byte_addr%4)==0");
  ExpectRaise(Catch([&] { bus->SB_SetBRAM_Mux(1); }), 32, 2580, "assert failed: false");
  ExpectRaise(Catch([&] { bus->SB_DataInputSel(2); }), 32, 2657, "assert failed: false");
  // The busy knobs are separate: sm_stuck_busy blocks SB_StartOp, ms_stuck_busy a mass-storage
  // load.
  accel().Knobs().faults.sm_stuck_busy = true;
  ExpectRaise(Catch([&] { bus->SB_StartOp(PROGRAM, nanddev::kPageBytes, 0, false, false, false); }), 32, 1798,
              "SB_StartOp: SM is busy!");
  accel().Knobs().faults.sm_stuck_busy = false;
  accel().Knobs().faults.ms_stuck_busy = true;
  ExpectRaise(Catch([&] { bus->SD_MassStorageLoad(4); }), 553, 2506, "");
  accel().Knobs().faults.ms_stuck_busy = false;
  EXPECT_EQ(accel().MassStorageLoads(), 0u);
}

TEST_F(DodurUdiroTest, SoundFormsRefuseWhatWouldGoWrong) {
  Start();
  std::vector<std::uint8_t> dest(0x4800 + 8, 0);
  RecordingBus rec(fpga());
  BusScope scope(rec, fpga());
  // An operation the machine cannot start, before any register is written.
  ExpectRaise(Catch([&] { bus->SB_StartOp(READ, nanddev::kPageBytes, 0, true, true, false); }), 32, -1,
              "SB_StartOp: unsupported operation 6");
  EXPECT_TRUE(rec.Writes().empty());
  // The field holds the count less one in six bits, so 65 would need 64 = 0x40 and spill into bit
  // 30, and 0 would need -1.
  for (int pages : {0, 65, -1}) {
    ExpectRaise(Catch([&] { bus->SD_MassStorageLoad(pages); }), 39, -1,
                "SD_MassStorageLoad: page count " + std::to_string(pages) + " outside 1 to 64");
    ExpectRaise(Catch([&] { bus->SD_MassStorageSetNumPages(pages); }), 39, -1,
                "SD_MassStorageSetNumPages: page count " + std::to_string(pages) + " outside 1 to 64");
  }
  EXPECT_TRUE(rec.Writes().empty());
  // 0x4804 is a multiple of 4, so it passes the alignment check and fails on size alone, 4 bytes
  // over the ring.
  ExpectRaise(Catch([&] { bus->SB_CopyBRAMBuffer(dest.data(), 0x4804, 0, false); }), 32, -1,
              "SB_CopyBRAMBuffer: byte count 18436 exceeds the page RAM");
  // Looks at the whole log, not just the writes, so the refused calls may not have read a register
  // either.
  EXPECT_TRUE(rec.log.empty());
  // The whole ring is still one copy.
  EXPECT_FALSE(Catch([&] { bus->SB_CopyBRAMBuffer(dest.data(), 0x4800, 0x100, false); }).raised);
}

TEST_F(DodurUdiroTest, AStreamedLoadLandsInThePageRamAndIsProgrammed) {
  sim::FpgaConfig c = AccelVariant(0xF112, 2);
  std::size_t pos = 0;
  // pos is captured by reference and runs on across calls, so the model may fetch the stream in
  // pieces of different sizes.
  c.accel.stream = [&pos](std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes[i] = StreamByte(pos++);
  };
  Start(c);
  bus->SB_Reset();
  EXPECT_EQ(accel().MsCtrlStored() & 0x3F000000u, 15u << 24);  // 16 pages per load
  // Wrapping is needed because 16 * 2112 = 33792 bytes do not fit in the ring.
  bus->SB_MassStorageSetAddrWrapMode(true);
  bus->SB_MassStorageSetBRAMAddr(0x1000);
  fpga().Write32(a::kMsPageSize0, nanddev::kPageBytes);
  bus->SD_MassStorageLoad(16);
  bus->SD_MassStorageWaitDone();
  // 16 pages of 2112 bytes from 0x1000 wrap round the ring: each RAM byte
  // holds the last stream byte that reached it.
  const std::size_t total = 16 * nanddev::kPageBytes;
  for (std::size_t at = 0; at < kRing; ++at) {
    // p starts as the first stream position to land on this address and advances by whole rings
    // while it stays inside the stream. Address 0 gets byte 14336 and then 32768, which is kept;
    // address 0x400 gets 15360 alone, since 15360 + 18432 equals the total.
    std::size_t p = (at + kRing - 0x1000) % kRing;
    while (p + kRing < total) p += kRing;
    ASSERT_EQ(accel().PageRamByte(at), StreamByte(p)) << at;
  }

  // Program one page from the ring at 0x4400 (it wraps), then verify it.
  const std::array<std::uint32_t, 4> rows = {20, 21, 22, 23};
  const auto addr = testsupport::SmAddress(rows, 5);
  bus->SM_SetNandAddr(addr.data(), false);
  // Address and switch masks must be in place before the start; without the masks the model
  // refuses it.
  bus->SM_SetSwitchMask(2, 1);
  bus->SB_StartOp(PROGRAM, nanddev::kPageBytes, 0x4400, false, true, false);
  EXPECT_EQ(bus->SM_ProgData_GetResult(), 0);
  std::vector<std::uint8_t> want(nanddev::kPageBytes);
  // From j = 0x400 on the index is past 0x47FF, up to 0x4C3F, and relies on PageRamByte to wrap
  // it.
  for (std::size_t j = 0; j < nanddev::kPageBytes; ++j) want[j] = accel().PageRamByte(0x4400 + j);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(fpga().Device(d)->PageContents(rows[static_cast<std::size_t>(d)], 5), want) << "DUT " << d;
  }
  // Compares against the same ring bytes, so the RAM must not be reloaded between programming and
  // verifying.
  bus->SB_StartOp(VERIFY, nanddev::kPageBytes, 0x4400, true, false, false);
  EXPECT_EQ(bus->SM_VerData_GetResult(), 0);
  bus->SB_Reset();
}

TEST_F(DodurUdiroTest, ALoadPastTheEndWithoutWrapIsAViolation) {
  Start();
  bus->SB_MassStorageSetAddrWrapMode(false);
  // 0x4000 + 2112 = 18496 is already 64 bytes beyond the ring, so the first of the two pages
  // overruns it.
  bus->SB_MassStorageSetBRAMAddr(0x4000);
  fpga().Write32(a::kMsPageSize0, nanddev::kPageBytes);
  bus->SD_MassStorageLoad(2);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "past the page RAM's end"));
}

}  // namespace
