/*
 * Exercises register handles, a RAM window and the byte-order helpers. The tests that reach the
 * bus first install a recording bus as the current one, act through a handle, and then check the
 * log for width, address, value and order. The log keeps growing within a test, so it is cleared
 * before the next group of accesses is counted. The half-register and byte-order tests need no
 * bus.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "include/ByteOrder.h"
#include "platform/hw/Reg.h"

namespace {

// A bus that records every access, to show what a handle sends.
class RecordingBus : public hw::Bus {
 public:
  struct Access {
    char kind;  // 'r' or 'w'
    int width;
    hw::BusAddr addr;
    std::uint32_t value;
  };
  std::vector<Access> log;
  // Keyed by the exact address: one never written reads as 0, and a 32-bit word is not visible at
  // its address plus 2.
  std::map<hw::BusAddr, std::uint32_t> mem;

  std::uint16_t Read16(hw::BusAddr a) override {
    auto v = static_cast<std::uint16_t>(mem[a]);
    log.push_back({'r', 16, a, v});
    return v;
  }
  std::uint32_t Read32(hw::BusAddr a) override {
    log.push_back({'r', 32, a, mem[a]});
    return mem[a];
  }
  void Write16(hw::BusAddr a, std::uint16_t v) override {
    mem[a] = v;
    log.push_back({'w', 16, a, v});
  }
  void Write32(hw::BusAddr a, std::uint32_t v) override {
    mem[a] = v;
    log.push_back({'w', 32, a, v});
  }
};

// Declare it before the first access through a handle. The destructor uninstalls the bus before
// the member is destroyed, so no dangling pointer is left to a later test.
struct BusInstalled {
  RecordingBus bus;
  BusInstalled() { hw::SetCurrentBus(&bus); }
  ~BusInstalled() { hw::SetCurrentBus(nullptr); }
};

TEST(RegHandle, SetAndClearAreReadModifyWrite) {
  BusInstalled b;
  hw::Reg16 r(0xFA800022);
  b.bus.mem[0xFA800022] = 0x0F00;
  r.Set(0x1000);
  r.Clear(0x0100);
  // Set and Clear each log a read and then a write, so entries 1 and 3 are the writes: 0x0F00 |
  // 0x1000 = 0x1F00, then 0x0100 removed gives 0x1E00.
  ASSERT_EQ(b.bus.log.size(), 4u);
  EXPECT_EQ(b.bus.log[1].value, 0x1F00u);
  EXPECT_EQ(b.bus.log[3].value, 0x1E00u);
  for (const auto& a : b.bus.log) {
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.addr, 0xFA800022u);
  }
}

TEST(RegHandle, UpperAndLowerHalvesAreBigEndianViews) {
  hw::Reg32 r(0xFA800048);
  EXPECT_EQ(hw::UpperHalf(r).Addr(), 0xFA800048u);
  EXPECT_EQ(hw::LowerHalf(r).Addr(), 0xFA80004Au);
}

TEST(RegHandle, RamWindowCopiesInOrder) {
  BusInstalled b;
  hw::RamWindow32 w(0xFA810000);
  const std::uint32_t words[3] = {1, 2, 3};
  // The last argument counts words, not bytes: index 2 starts at 0xFA810000 + 2 * 4.
  w.CopyIn(words, 3, 2);
  ASSERT_EQ(b.bus.log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.bus.log[i].addr, 0xFA810008u + 4u * i);
    EXPECT_EQ(b.bus.log[i].value, words[i]);
  }
  std::uint32_t back[3] = {};
  w.CopyOut(back, 3, 2);
  EXPECT_EQ(back[2], 3u);
}

// A page's strobes through a bus that has no form of its own for them: the
// single accesses, in order.
TEST(RegHandle, PageStrobesAreSingleAccessesInOrder) {
  BusInstalled b;
  const hw::Reg16 data(0xFA800010), compare(0xFA800030);
  const std::uint8_t bytes[3] = {0x11, 0x22, 0x33};
  hw::WriteEach(data, bytes, 3);
  ASSERT_EQ(b.bus.log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.bus.log[i].kind, 'w');
    EXPECT_EQ(b.bus.log[i].width, 16);
    EXPECT_EQ(b.bus.log[i].addr, 0xFA800010u);
    EXPECT_EQ(b.bus.log[i].value, bytes[i]);
  }
  b.bus.log.clear();
  b.bus.mem[0xFA800010] = 0x0004;
  // The writes go to the compare address, so the 0x0004 preset at the data address survives all
  // three reads.
  EXPECT_EQ(hw::WriteReadEach(compare, data, bytes, 3), 0x0004);
  ASSERT_EQ(b.bus.log.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.bus.log[2 * i].kind, 'w');
    EXPECT_EQ(b.bus.log[2 * i].addr, 0xFA800030u);
    EXPECT_EQ(b.bus.log[2 * i].value, bytes[i]);
    EXPECT_EQ(b.bus.log[2 * i + 1].kind, 'r');
    EXPECT_EQ(b.bus.log[2 * i + 1].addr, 0xFA800010u);
  }
  b.bus.log.clear();
  EXPECT_EQ(hw::ReadEach(data, 5), 0x0004);
  ASSERT_EQ(b.bus.log.size(), 5u);
  for (const auto& x : b.bus.log) {
    EXPECT_EQ(x.kind, 'r');
    EXPECT_EQ(x.width, 16);
    EXPECT_EQ(x.addr, 0xFA800010u);
  }
  // With a count of zero the result is 0, although the register still holds 0x0004.
  EXPECT_EQ(hw::ReadEach(data, 0), 0);
}

TEST(ByteOrder, PacksAsStated) {
  std::uint8_t b[4];
  bo::StoreBE32(b, 0x11223344);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[3], 0x44);
  EXPECT_EQ(bo::LoadLE32(b), 0x44332211u);
  bo::StoreLE16(b, 0xA1B2);
  EXPECT_EQ(b[0], 0xB2);
  EXPECT_EQ(bo::LoadBE16(b), 0xB2A1);
  EXPECT_EQ(bo::Swap32(0x11223344), 0x44332211u);
}

}  // namespace
