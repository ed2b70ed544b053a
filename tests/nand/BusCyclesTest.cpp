// The bus cycles, the data lanes and the compares, checked on the devices
// behind the FPGA model; the 16-bit forms on a small bus double.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/FpgaFixture.h"
#include "include/DeviceGeometry.h"

namespace {

using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using Cycle = sim::FpgaModel::Cycle;

// Forwards every access to the model and records it.
class RecordingBus : public hw::Bus {
 public:
  struct Access {
    bool write;
    hw::BusAddr addr;
    std::uint32_t value;
  };
  explicit RecordingBus(hw::Bus& inner) : inner_(inner) {}
  std::uint16_t Read16(hw::BusAddr a) override {
    auto v = inner_.Read16(a);
    log.push_back({false, a, v});
    return v;
  }
  std::uint32_t Read32(hw::BusAddr a) override {
    auto v = inner_.Read32(a);
    log.push_back({false, a, v});
    return v;
  }
  void Write16(hw::BusAddr a, std::uint16_t v) override {
    log.push_back({true, a, v});
    inner_.Write16(a, v);
  }
  void Write32(hw::BusAddr a, std::uint32_t v) override {
    log.push_back({true, a, v});
    inner_.Write32(a, v);
  }
  std::vector<Access> log;

 private:
  hw::Bus& inner_;
};

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + seed) ^ (i >> 8));
  return v;
}

class BusCyclesTest : public FpgaFixture {
 protected:
  NANDHardwareAPI* bus = nullptr;

  void Start(const sim::FpgaConfig& config = {}) {
    Build(config);
    bus = rig().MakeBus(true);
    rig().PowerUp();
  }
  void TearDown() override {
    if (bus) bus->DeleteObj();
    FpgaFixture::TearDown();
  }
  drive::DatasheetDriver& drv() { return rig().Driver(); }
};

TEST_F(BusCyclesTest, CommandCycleReachesEveryDeviceWithCleOnlyAroundTheStrobe) {
  Start();
  RecordingBus rec(fpga());
  hw::SetCurrentBus(&rec);
  fpga().TraceStrobes(true);
  drv().Command(0xFF);
  hw::SetCurrentBus(&fpga());
  ASSERT_EQ(fpga().StrobeTrace().size(), 4u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(fpga().StrobeTrace()[static_cast<std::size_t>(d)].dut, d);
    EXPECT_EQ(fpga().StrobeTrace()[static_cast<std::size_t>(d)].cycle, Cycle::kCommand);
    EXPECT_EQ(fpga().StrobeTrace()[static_cast<std::size_t>(d)].byte, 0xFF);
  }
  // The control register's CLE (bit 29) is high for the gang write only.
  std::vector<std::uint32_t> ctrl_writes;
  std::size_t gang_at = 0;
  for (std::size_t i = 0; i < rec.log.size(); ++i) {
    const auto& a = rec.log[i];
    if (a.write && a.addr == sim::addr::kNandCtrl) ctrl_writes.push_back(a.value);
    if (a.write && a.addr == sim::addr::kGangData) {
      EXPECT_EQ(a.value, 0xFFu);
      gang_at = ctrl_writes.size();
    }
  }
  ASSERT_EQ(ctrl_writes.size(), 2u);
  EXPECT_EQ(gang_at, 1u);
  EXPECT_EQ(ctrl_writes[0] & (3u << 28), 1u << 29);
  EXPECT_EQ(ctrl_writes[1] & (3u << 28), 0u);
}

TEST_F(BusCyclesTest, AWrongCleMaskShowsAsAWrongCycle) {
  Start();
  bus->m_CleMask = 1u << 27;  // the wrong ADX line
  fpga().TraceStrobes(true);
  drv().Command(0x70);
  ASSERT_EQ(fpga().StrobeTrace().size(), 4u);
  for (const auto& s : fpga().StrobeTrace()) EXPECT_EQ(s.cycle, Cycle::kDataIn);
  EXPECT_EQ(FpgaRig::TakeAll(sim::kViolationDevice, "data input 0x70"), 4u);
}

TEST_F(BusCyclesTest, AddrWriteSetGivesEachDutItsByte) {
  Start();
  drv().Command(0x80);
  fpga().Write16(sim::addr::kStrobe, 0x0003);
  fpga().TraceStrobes(true);
  const std::uint16_t v[4] = {0x11, 0x22, 0x33, 0x44};
  bus->AddrWriteSet(v);
  ASSERT_EQ(fpga().StrobeTrace().size(), 4u);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(fpga().StrobeTrace()[static_cast<std::size_t>(d)].cycle, Cycle::kAddress);
    EXPECT_EQ(fpga().StrobeTrace()[static_cast<std::size_t>(d)].byte, v[d]);
    EXPECT_EQ(fpga().Lane(d), 0);
  }
  EXPECT_EQ(fpga().LaneSelect(), 0x0003);
  EXPECT_EQ(fpga().ControlRegister() & (1u << 28), 0u);
  fpga().Write16(sim::addr::kStrobe, 0);
  drv().Command(0xFF);
  drv().PollStatus();
}

TEST_F(BusCyclesTest, ProgramWithPerSocketRowsLandsInEachDutsBlock) {
  Start();
  const auto data = Pattern(nanddev::kPageBytes, 5);
  const drive::DatasheetDriver::Rows rows = {7, 8, 4095, 1000};
  ASSERT_TRUE(drv().Erase(rows).Ok());
  ASSERT_TRUE(drv().Program(rows, 63, data.data(), nanddev::kPageBytes).Ok());
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(fpga().Device(d)->PageContents(rows[static_cast<std::size_t>(d)], 63), data) << d;
    EXPECT_EQ(fpga().Device(d)->StoredPageCount(), 1u);
  }
}

TEST_F(BusCyclesTest, WritePathsPutTheBufferBytesOnTheDevice) {
  Start();
  alignas(8) std::uint8_t storage[nanddev::kPageBytes + 8];
  const auto src = Pattern(nanddev::kPageBytes, 9);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint32_t length;
  };
  std::uint32_t page = 0;
  for (const Case& k : {Case{"aligned", 0, 2112}, Case{"aligned 4", 4, 2048}, Case{"odd address", 1, 2112},
                        Case{"length 2047", 0, 2047}, Case{"length 2", 0, 2}, Case{"length 0", 0, 0}}) {
    std::memcpy(storage + k.offset, src.data(), k.length);
    ASSERT_TRUE(drv().Program(drive::DatasheetDriver::Same(3), page, storage + k.offset, k.length).Ok())
        << k.name;
    std::vector<std::uint8_t> expected(nanddev::kPageBytes, 0xFF);
    std::copy(src.begin(), src.begin() + k.length, expected.begin());
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(fpga().Device(d)->PageContents(3, page), expected) << k.name << " DUT " << d;
    }
    ++page;
  }
}

// Devices programmed with the same page, then read with some bits flipped
// per DUT: the compares must see exactly those flips.
class CompareTest : public BusCyclesTest {
 protected:
  static constexpr std::uint32_t kBlock = 5;
  static constexpr std::uint32_t kPage = 9;
  std::vector<std::uint8_t> data = Pattern(nanddev::kPageBytes, 1);

  void StartWithFlips(const std::vector<std::pair<int, sim::NandFaults::BitFlip>>& flips) {
    sim::FpgaConfig c;
    for (const auto& [dut, f] : flips) c.sockets[static_cast<std::size_t>(dut)].faults.flips.push_back(f);
    Start(c);
    ASSERT_TRUE(drv().Erase(drive::DatasheetDriver::Same(kBlock)).Ok());
    ASSERT_TRUE(drv().Program(drive::DatasheetDriver::Same(kBlock), kPage, data.data(), nanddev::kPageBytes).Ok());
  }
  void Open() { ASSERT_TRUE(drv().OpenPage(drive::DatasheetDriver::Same(kBlock), kPage).Ok()); }
  static sim::NandFaults::BitFlip Flip(std::uint32_t byte, std::uint8_t mask) {
    return {kBlock, kPage, byte, mask, false};
  }
};

TEST_F(CompareTest, PlainCompareReturnsTheOrOfTheFlags) {
  StartWithFlips({{1, Flip(2000, 0x01)}, {3, Flip(0, 0x80)}});
  Open();
  EXPECT_EQ(bus->DataCompareBuff8(data.data(), nanddev::kPageBytes), 0x0A);
  Open();
  EXPECT_EQ(bus->DataCompareBuff8(data.data(), 1999), 0x08);  // before DUT 1's flip
  Open();
  EXPECT_EQ(bus->DataCompareBuff8(data.data(), 0), 0);
  std::vector<std::uint8_t> odd(2113);
  std::memcpy(odd.data() + 1, data.data(), nanddev::kPageBytes);
  Open();
  std::array<std::uint64_t, 4> before{};
  for (int d = 0; d < 4; ++d) before[static_cast<std::size_t>(d)] = fpga().ReadStrobes(d);
  EXPECT_EQ(bus->DataCompareBuff8(odd.data() + 1, nanddev::kPageBytes), 0x0A);
  // Each byte is one compare write and one gang read: one read per DUT.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(fpga().ReadStrobes(d) - before[static_cast<std::size_t>(d)], 2112u);
}

TEST_F(CompareTest, PlainCompareSeesWrongContentsThatAWordSwapWouldHide) {
  // A page whose every 4-byte group is reversed on the device: a compare in
  // buffer order fails it.
  StartWithFlips({});
  std::vector<std::uint8_t> reversed(data);
  for (std::size_t i = 0; i + 3 < reversed.size(); i += 4) {
    std::swap(reversed[i], reversed[i + 3]);
    std::swap(reversed[i + 1], reversed[i + 2]);
  }
  ASSERT_TRUE(drv().Program(drive::DatasheetDriver::Same(kBlock), kPage + 1, reversed.data(), nanddev::kPageBytes).Ok());
  ASSERT_TRUE(drv().OpenPage(drive::DatasheetDriver::Same(kBlock), kPage + 1).Ok());
  EXPECT_EQ(bus->DataCompareBuff8(data.data(), nanddev::kPageBytes), 0x0F);
}

TEST_F(CompareTest, CountingCompareAllowanceAndOutEntries) {
  StartWithFlips({{0, Flip(10, 0x01)},
                  {0, Flip(20, 0x03)},
                  {0, Flip(40, 0xFF)},
                  {1, Flip(30, 0x10)},
                  {3, Flip(5, 0xFF)}});
  struct Case {
    const char* name;
    int allowed;
    std::uint16_t result;
    std::array<std::uint32_t, 4> out;
  };
  constexpr std::uint32_t kPreset = 0xDEADBEEF;
  const std::vector<Case> cases = {
      // DUT 0: 1 bit at 10 exceeds 0; DUT 1: 1 bit at 30; DUT 3: 8 bits at 5.
      {"allowed 0", 0, 0x0B, {10 | 1u << 24, 30 | 1u << 24, kPreset, 5 | 8u << 24}},
      // DUT 0: 1 at 10, 3 at 20 exceeds 1; DUT 1 stays within; DUT 3 exceeds at 5.
      {"allowed 1", 1, 0x09, {20 | 3u << 24, kPreset, kPreset, 5 | 8u << 24}},
      // DUT 0: 3 by byte 20, 11 at 40; DUT 3: 8 at 5.
      {"allowed 3", 3, 0x09, {40 | 11u << 24, kPreset, kPreset, 5 | 8u << 24}},
      {"allowed 8", 8, 0x01, {40 | 11u << 24, kPreset, kPreset, kPreset}},
      {"allowed 11", 11, 0x00, {kPreset, kPreset, kPreset, kPreset}},
  };
  std::vector<std::uint8_t> odd(2113);
  std::memcpy(odd.data() + 1, data.data(), nanddev::kPageBytes);
  for (const Case& k : cases) {
    for (const std::uint8_t* buf : {static_cast<const std::uint8_t*>(data.data()),
                                    static_cast<const std::uint8_t*>(odd.data() + 1)}) {
      SCOPED_TRACE(testing::Message() << k.name << (buf == data.data() ? " aligned" : " odd"));
      std::uint32_t out[4] = {kPreset, kPreset, kPreset, kPreset};
      Open();
      EXPECT_EQ(bus->DataCompareBuff8(buf, nanddev::kPageBytes, k.allowed, out), k.result);
      for (int d = 0; d < 4; ++d) EXPECT_EQ(out[d], k.out[static_cast<std::size_t>(d)]) << d;
      Open();
      EXPECT_EQ(bus->DataCompareBuff8(buf, nanddev::kPageBytes, k.allowed, nullptr), k.result);
    }
  }
  Open();
  std::uint32_t out[4] = {kPreset, kPreset, kPreset, kPreset};
  EXPECT_EQ(bus->DataCompareBuff8(data.data(), 0, 0, out), 0);
  EXPECT_EQ(out[0], kPreset);
}

TEST_F(CompareTest, StatusPollSeesBusyThenReady) {
  StartWithFlips({});
  drv().Command(0x60);
  drv().RowAddress(drive::DatasheetDriver::Same(kBlock), 0);
  drv().Command(0xD0);
  EXPECT_TRUE(drv().PollStatus().Ok());
  EXPECT_GT(drv().LastPollCount(), 1u);  // it saw busy first
  EXPECT_LT(drv().LastPollCount(), drv().PollBudget());
}

// A bus double for the 16-bit forms: the gang read compares chosen 16-bit
// words per DUT with the latched value.
class WordBus : public hw::Bus {
 public:
  static constexpr hw::BusAddr kGang = 0x1000, kCompare = 0x1004, kRead0 = 0x1010;
  std::array<std::vector<std::uint16_t>, 4> words;
  std::vector<std::uint16_t> gang_writes;
  std::uint16_t expected = 0;
  std::size_t index = 0;
  std::array<std::uint16_t, 4> last{};

  std::uint16_t Read16(hw::BusAddr a) override {
    if (a == kGang) {
      std::uint16_t flags = 0;
      for (int d = 0; d < 4; ++d) {
        last[static_cast<std::size_t>(d)] = words[static_cast<std::size_t>(d)].at(index);
        if (last[static_cast<std::size_t>(d)] != expected) flags = static_cast<std::uint16_t>(flags | (1u << d));
      }
      ++index;
      return flags;
    }
    if (a == kCompare) return expected;
    return last.at((a - kRead0) / 2);
  }
  std::uint32_t Read32(hw::BusAddr) override { return 0; }
  void Write16(hw::BusAddr a, std::uint16_t v) override {
    if (a == kCompare) expected = v;
    if (a == kGang) gang_writes.push_back(v);
  }
  void Write32(hw::BusAddr, std::uint32_t) override {}
};

TEST(BusCycles16, WordFormsOnABusDouble) {
  WordBus wb;
  hw::SetCurrentBus(&wb);
  NANDHardwareAPI bus;
  bus.m_GangData_p = hw::Reg16(WordBus::kGang);
  bus.m_GangCompare_p = hw::Reg16(WordBus::kCompare);
  for (int d = 0; d < 4; ++d) bus.m_DutReadReg_p[d] = hw::Reg16(WordBus::kRead0 + 2 * d);

  const std::vector<std::uint16_t> buf = {0x1234, 0xABCD, 0xFFFF, 0x0000, 0x8001};
  bus.DataWriteBuff16(buf.data(), 5);
  EXPECT_EQ(wb.gang_writes, buf);
  bus.DataWriteBuff16(buf.data() + 1, 0);
  EXPECT_EQ(wb.gang_writes.size(), 5u);

  for (auto& w : wb.words) w = buf;
  wb.words[1][1] = 0xAACD;  // 0xAB ^ 0xAA: one bit in the upper byte
  wb.words[2][4] = 0x7FFE;  // 0x8001 ^ 0x7FFE: sixteen bits
  wb.words[3][0] = 0x1235;
  wb.words[3][3] = 0x0300;  // two more in DUT 3
  wb.index = 0;
  EXPECT_EQ(bus.DataCompareBuff16(buf.data(), 5), 0x0E);
  wb.index = 0;
  EXPECT_EQ(bus.DataCompareBuff16(buf.data(), 3), 0x0A);

  std::uint32_t out[4] = {7, 7, 7, 7};
  wb.index = 0;
  EXPECT_EQ(bus.DataCompareBuff16(buf.data(), 5, 1, out), 0x0C);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(out[1], 7u);            // one bit: within the allowance
  EXPECT_EQ(out[2], 4u | 16u << 24);
  EXPECT_EQ(out[3], 3u | 3u << 24);
  wb.index = 0;
  EXPECT_EQ(bus.DataCompareBuff16(buf.data(), 5, 0, out), 0x0E);
  EXPECT_EQ(out[1], 1u | 1u << 24);
  EXPECT_EQ(out[3], 0u | 1u << 24);
  // One bit in every word, each within an allowance of 1: the count is the
  // whole buffer's, past the allowance at the second word.
  for (auto& w : wb.words) w = buf;
  for (std::size_t i = 0; i < buf.size(); ++i) wb.words[0][i] = static_cast<std::uint16_t>(buf[i] ^ (0x8000u >> i));
  out[0] = 7;
  wb.index = 0;
  EXPECT_EQ(bus.DataCompareBuff16(buf.data(), 5, 1, out), 0x01);
  EXPECT_EQ(out[0], 1u | 2u << 24);
  hw::SetCurrentBus(nullptr);
  bus.m_pAPI = nullptr;  // no host: the destructor restores nothing
}

}  // namespace
