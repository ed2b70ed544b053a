// The FPGA model's counts for tests and the tool: the CPU's data strobes
// (and those in a page's data phase), state-machine starts by the buffer
// their page came from, pages the mass-storage controller loaded, and CPU
// strobes refused while the machine owns the bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "include/SmAddressLayout.h"
#include "sim/AddressMap.h"
#include "sim/ViolationLog.h"
#include "sim/fpga/FpgaModel.h"
#include "include/DeviceGeometry.h"

namespace {

namespace a = sim::addr;
using sim::FpgaModel;

constexpr std::uint32_t kCle = 1u << 29;
constexpr std::uint32_t kAle = 1u << 28;
constexpr std::uint32_t kPage = nanddev::kPageBytes;

class FpgaCountersTest : public ::testing::Test {
 public:
  sim::ViolationLog log;
  std::unique_ptr<FpgaModel> m;

  void Make(std::uint16_t version, std::uint8_t revision) {
    sim::FpgaConfig c;
    c.version = version;
    c.revision = revision;
    c.accel.stream = [this](std::uint8_t* b, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(streamed++);
    };
    m = std::make_unique<FpgaModel>(c, log);
    m->SupplySet(1, 330, true);
    m->SignalsEnable(true);
    m->PinSet(8, 0);
    m->SetActiveDutMask(0x0F);
    Command(0xFF);
    m->AdvanceTime(100);
  }
  void TearDown() override { EXPECT_EQ(log.Count(), 0u) << log.Describe(); }

  void Command(std::uint8_t c) {
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) | kCle);
    m->Write16(a::kGangData, c);
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) & ~kCle);
  }
  void Address5(std::uint32_t block, std::uint32_t page) {
    const std::uint32_t row = block * nanddev::kPagesPerBlock + page;
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) | kAle);
    for (std::uint32_t b : {0u, 0u, row & 0xFF, (row >> 8) & 0xFF, row >> 16}) {
      m->Write16(a::kGangData, static_cast<std::uint16_t>(b));
    }
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) & ~kAle);
  }
  void Wait() { m->AdvanceTime(100); }

  // Sums over the four DUTs.
  std::uint64_t CpuIn() const { return Sum(&FpgaModel::CpuDataInStrobes); }
  std::uint64_t CpuOut() const { return Sum(&FpgaModel::CpuDataOutStrobes); }
  std::uint64_t CpuPage() const { return Sum(&FpgaModel::CpuPageDataStrobes); }
  std::uint64_t Writes() const { return Sum(&FpgaModel::WriteStrobes); }
  std::uint64_t Sum(std::uint64_t (FpgaModel::*f)(int) const) const {
    std::uint64_t n = 0;
    for (int d = 0; d < 4; ++d) n += ((*m).*f)(d);
    return n;
  }

  // The machine set up for one page of block 3, page 0 on every DUT (the
  // switch masks loaded), then started with `kind`; the masks are cleared
  // again once it is done.
  void MachinePage(std::uint32_t kind) {
    m->Write32(a::kSmPinCfg, sim::AccelUnit::kExpectedPinCfg);
    m->Write32(a::kSmCount, 0x15);  // five address cycles, read confirm
    m->Write32(a::kSmStartAddr, kPage);
    const std::uint32_t row = 3 * nanddev::kPagesPerBlock;
    const std::uint32_t bytes[5] = {0, 0, row & 0xFF, (row >> 8) & 0xFF, row >> 16};
    for (unsigned k = 0; k < 5; ++k) m->Write32(a::kBramAddrRam + 4 * k, bytes[k] * 0x01010101u);
    m->Write32(a::kSmSwitchMask0, 0xFF);
    m->Write32(a::kSmSwitchMask1, kCle | kAle);
    m->Write32(a::kSmSwitchMask2, 0x3);
    m->Write32(a::kSmCtrl, kind);
    while (m->Read32(a::kSmCtrl) & sm_layout::kCtrlBusy) {
    }
    for (hw::BusAddr r : {a::kSmSwitchMask0, a::kSmSwitchMask1, a::kSmSwitchMask2}) m->Write32(r, 0);
    m->Write32(a::kSmCtrl, 0);
  }

  unsigned streamed = 0;
};

TEST_F(FpgaCountersTest, CpuDataStrobesAndThoseOfAPagesDataPhase) {
  Make(0x000C, 0);
  // A status read is a data strobe outside any page's data.
  Command(0x70);
  m->Read16(a::kGangData);
  EXPECT_EQ(CpuOut(), 4u);
  EXPECT_EQ(CpuPage(), 0u);
  // A page program: every data byte is in the data phase.
  Command(0x80);
  Address5(2, 0);
  for (int i = 0; i < 10; ++i) m->Write16(a::kGangData, 0x5A);
  Command(0x10);
  Wait();
  EXPECT_EQ(CpuIn(), 4u * 10u);
  EXPECT_EQ(CpuPage(), 4u * 10u);
  // Status after the program, then a page read with its status poll in
  // the middle and the output resumed with 0x00.
  Command(0x70);
  m->Read16(a::kGangData);
  Command(0x00);
  Address5(2, 0);
  Command(0x30);
  Wait();
  m->Read16(a::kGangData);
  m->Read16(a::kGangData);
  Command(0x70);
  m->Read16(a::kGangData);
  Command(0x00);
  m->Read16(a::kGangData);
  EXPECT_EQ(CpuOut(), 4u * (1 + 1 + 2 + 1 + 1));
  EXPECT_EQ(CpuPage(), 4u * (10 + 2 + 1));
  // Single-socket reads count for the one DUT they reach.
  m->SetSingleSocketRead(true, 2);
  m->Read16(a::kSingleData);
  EXPECT_EQ(m->CpuDataOutStrobes(2), 7u);
  EXPECT_EQ(m->CpuPageDataStrobes(2), 14u);
  EXPECT_EQ(m->CpuDataOutStrobes(1), 6u);
  EXPECT_EQ(m->Contentions(), 0u);
  // A power cycle ends the page's data: a read right after it is no page
  // data.
  m->SetSingleSocketRead(false, 0);
  m->SupplySet(1, 0, true);
  m->SupplySet(1, 330, true);
  m->AdvanceTime(100);
  m->Read16(a::kGangData);
  log.ExpectAll(sim::kViolationDevice);
  EXPECT_EQ(CpuOut(), 4u * 7 + 1);
  EXPECT_EQ(CpuPage(), 4u * 13 + 1);
}

TEST_F(FpgaCountersTest, MachineStartsBySourceAndNoCpuDataCounted) {
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    bool from_page_ram;
  };
  const std::vector<Case> cases = {
      {0xF110, 6, false},
      {0xF111, 4, false},
      {0xF112, 2, true},  // the Nand-SB reads every page from its page RAM
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    Make(k.version, k.revision);
    const std::uint64_t writes = Writes();
    MachinePage(sm_layout::kCtrlStartProgram);
    Wait();
    MachinePage(sm_layout::kCtrlStartCompare);
    const auto& accel = m->Accel();
    EXPECT_EQ(accel.MachineStarts(), 2u);
    EXPECT_EQ(accel.StartsFromBlockRam(), k.from_page_ram ? 0u : 2u);
    EXPECT_EQ(accel.StartsFromPageRam(), k.from_page_ram ? 2u : 0u);
    // The machine's page reached the devices; none of it is the CPU's.
    EXPECT_GE(Writes() - writes, 4u * kPage);
    EXPECT_EQ(CpuIn(), 0u);
    EXPECT_EQ(CpuOut(), 0u);
    EXPECT_EQ(CpuPage(), 0u);
    // After the machine's program, the CPU's data strobes of a page read
    // count again, as page data.
    Command(0x00);
    Address5(3, 0);
    Command(0x30);
    Wait();
    m->Read16(a::kGangData);
    EXPECT_EQ(CpuPage(), 4u);
  }
}

TEST_F(FpgaCountersTest, RefusedStartIsNoStart) {
  Make(0xF110, 6);
  m->Write32(a::kSmPinCfg, sim::AccelUnit::kExpectedPinCfg);
  m->Write32(a::kSmCount, 0x15);
  m->Write32(a::kSmStartAddr, kPage);
  m->Write32(a::kSmCtrl, sm_layout::kCtrlStartProgram);  // no switch masks loaded
  EXPECT_TRUE(log.Expect(sim::kViolationFpga, "without its switch masks"));
  EXPECT_EQ(m->Accel().MachineStarts(), 0u);
  EXPECT_EQ(m->Accel().StartsFromBlockRam(), 0u);
  EXPECT_EQ(m->Accel().StartsFromPageRam(), 0u);
}

TEST_F(FpgaCountersTest, PagesLoadedByTheMassStorageController) {
  constexpr std::uint32_t kLoad = 0x20000, kWrap = 0x800000;
  Make(0xF112, 2);
  m->Write32(a::kMsPageSize0, kPage);
  // Eight whole pages in one load.
  m->Write32(a::kSbBramAddr, 0);
  m->Write32(a::kMsCtrl, (7u << 24) | kLoad);
  EXPECT_EQ(m->Accel().MassStorageLoads(), 1u);
  EXPECT_EQ(m->Accel().MassStoragePagesLoaded(), 8u);
  // Three pages from two pages before the end, without wrap: the third
  // runs off the end and is no page loaded.
  const std::uint32_t at = sim::AccelUnit::kPageRamBytes - 2 * kPage;
  m->Write32(a::kSbBramAddr, 2 * at);
  m->Write32(a::kMsCtrl, (2u << 24) | kLoad);
  EXPECT_TRUE(log.Expect(sim::kViolationFpga, "past the page RAM's end"));
  EXPECT_EQ(m->Accel().MassStorageLoads(), 2u);
  EXPECT_EQ(m->Accel().MassStoragePagesLoaded(), 10u);
  // The same with wrap: all three.
  m->Write32(a::kMsCtrl, (2u << 24) | kWrap | kLoad);
  EXPECT_EQ(m->Accel().MassStoragePagesLoaded(), 13u);
  // A page size of zero loads no page.
  m->Write32(a::kMsPageSize0, 0);
  m->Write32(a::kMsCtrl, kLoad);
  EXPECT_EQ(m->Accel().MassStorageLoads(), 4u);
  EXPECT_EQ(m->Accel().MassStoragePagesLoaded(), 13u);
}

TEST_F(FpgaCountersTest, CpuStrobesWhileTheMachineOwnsTheBus) {
  Make(0xF111, 4);
  m->Write32(a::kSmSwitchMask1, kCle | kAle);
  Command(0x70);                // refused
  m->Read16(a::kGangData);      // refused
  m->Write16(a::kGangData, 1);  // refused
  EXPECT_EQ(m->Contentions(), 3u);
  EXPECT_EQ(CpuIn() + CpuOut(), 0u);
  EXPECT_EQ(log.ExpectAll(sim::kViolationFpga, "bus contention"), 3u);
  m->Write32(a::kSmSwitchMask1, 0);
  Command(0x70);
  m->Read16(a::kGangData);
  EXPECT_EQ(m->Contentions(), 3u);
  EXPECT_EQ(CpuOut(), 4u);
}

}  // namespace
