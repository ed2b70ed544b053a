// The accelerated half of the FPGA model on its own: which variants map the
// machine and the block RAM, the control register's bits, the timer, the
// mass-storage registers and the bulk RAM path.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/AddressMap.h"
#include "sim/ViolationLog.h"
#include "sim/fpga/FpgaModel.h"

namespace {

namespace a = sim::addr;
using sim::BramWindow;

// The violation log is shared by the whole process, so it is emptied on both sides of a test. A
// violation that a test provokes on purpose must be taken with Take, or TearDown fails the test.
class AccelUnitTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Violations().Clear(); }
  void TearDown() override {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
  static sim::FpgaConfig Variant(std::uint16_t v, std::uint8_t r) {
    sim::FpgaConfig c;
    c.version = v;
    c.revision = r;
    return c;
  }
  static bool Take(std::string_view part) { return sim::Violations().Expect(sim::kViolationBus, part); }
};

TEST_F(AccelUnitTest, WindowsMappedPerVariant) {
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    bool first, addr_ram, second, page_ram;
  };
  // The first window and the address RAM come together; the second window and the page RAM each
  // belong to one variant here, and the first row has none of them.
  const std::vector<Case> cases = {
      {0x000C, 0, false, false, false, false}, {0xF110, 3, true, true, false, false},
      {0xF111, 4, true, true, true, false},    {0xF112, 2, true, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " rev " << int(k.revision));
    sim::FpgaModel m(Variant(k.version, k.revision));
    struct Probe {
      hw::BusAddr addr;
      bool mapped;
    };
    // Offsets such as 60 in the 64-byte address RAM aim at a window's last word, so a window
    // mapped too short is noticed. The control register is expected wherever the first window is.
    for (const Probe& p : {Probe{a::kBramFirst + 0x1FFC, k.first}, Probe{a::kBramAddrRam + 60, k.addr_ram},
                           Probe{a::kBramSecond + 0x1FFC, k.second}, Probe{a::kPageRam + 0x47FC, k.page_ram},
                           Probe{a::kPageRamRing, k.page_ram}, Probe{a::kSmCtrl, k.first}}) {
      m.Write32(p.addr, 0xA5A5A5A5u);
      const std::uint32_t v = m.Read32(p.addr);
      EXPECT_EQ(Take("unmapped"), !p.mapped) << std::hex << p.addr;
      // The control register does not read back a plain pattern, so only its mapping is checked
      // here.
      if (p.mapped && p.addr != a::kSmCtrl) {
        EXPECT_EQ(v, 0xA5A5A5A5u) << std::hex << p.addr;
      }
      // On an unmapped address the write and the read can both log, while Take is called once;
      // what remains must not reach the next probe.
      sim::Violations().Clear();
    }
    // Past the ends of the windows nothing is mapped.
    m.Read32(a::kBramAddrRam + 64);
    EXPECT_TRUE(Take("unmapped"));
  }
}

TEST_F(AccelUnitTest, PageRamAndItsRingAreOneRam) {
  sim::FpgaModel m(Variant(0xF112, 2));
  m.Write32(a::kPageRam + 0x100, 0x11223344);
  EXPECT_EQ(m.Read32(a::kPageRamRing + 0x100), 0x11223344u);
  // The second write goes the other way, through the ring, and at the last word, so sharing is
  // shown in both directions.
  m.Write32(a::kPageRamRing + 0x47FC, 0xCAFEF00D);
  EXPECT_EQ(m.Read32(a::kPageRam + 0x47FC), 0xCAFEF00Du);
  // Byte order: the word at A holds byte A in its top bits.
  EXPECT_EQ(m.Accel().PageRamByte(0x100), 0x11);
  // Of 0x11223344 stored at 0x100, byte 0x103 is the lowest, 0x44.
  EXPECT_EQ(m.Accel().PageRamByte(0x103), 0x44);
}

TEST_F(AccelUnitTest, ControlRegisterBits) {
  sim::FpgaModel m(Variant(0xF110, 6));
  m.Write32(a::kSmCtrl, 0x000000FF);  // the low byte is the machine's
  EXPECT_EQ(m.Read32(a::kSmCtrl), 0u);
  m.Write32(a::kSmCtrl, 0x00020000);
  EXPECT_EQ(m.Read32(a::kSmCtrl), 0x00020000u);
  // A write replaces the stored bits rather than adding to them: 0x00020000 is gone afterwards.
  m.Write32(a::kSmCtrl, 0x00010000);
  EXPECT_EQ(m.Read32(a::kSmCtrl), 0x00010000u);
  m.Write32(a::kSmCtrl, 0);
  EXPECT_EQ(m.Read32(a::kSmCtrl), 0u);
  m.Accel().Knobs().faults.sm_stuck_busy = true;
  // Bit 0 is busy, and the fault raises it with no machine start.
  EXPECT_EQ(m.Read32(a::kSmCtrl) & 1u, 1u);
  m.Accel().Knobs().faults.sm_stuck_busy = false;
  m.Accel().Knobs().faults.comp_q_extra = 0x100;
  EXPECT_EQ(m.Read32(a::kSmCompQ), 0x100u);
  m.Write32(a::kSmCompQ, 0);
  EXPECT_TRUE(Take("read-only"));
  m.Write32(a::kSmBitErr, 0);
  EXPECT_TRUE(Take("read-only"));
  // 32-bit registers only.
  m.Read16(a::kSmCtrl);
  EXPECT_TRUE(Take("unmapped"));
}

TEST_F(AccelUnitTest, TimerCountsReadsAndWraps) {
  sim::FpgaConfig c = Variant(0xF110, 6);
  // Two reads below the wrap. A read returns the count and then advances it, giving 0xFFFE, 0xFFFF
  // and 0x0000.
  c.accel.timer_start = 0xFFFE;
  sim::FpgaModel m(c);
  EXPECT_EQ(m.Read16(a::kTimerCount), 0xFFFE);
  EXPECT_EQ(m.Read16(a::kTimerCount), 0xFFFF);
  EXPECT_EQ(m.Read16(a::kTimerCount), 0x0000);
  c.accel.timer_frozen = true;
  sim::FpgaModel frozen(c);
  EXPECT_EQ(frozen.Read16(a::kTimerCount), 0xFFFE);
  EXPECT_EQ(frozen.Read16(a::kTimerCount), 0xFFFE);
}

TEST_F(AccelUnitTest, MassStorageRegisters) {
  sim::FpgaModel m(Variant(0xF111, 5));
  for (hw::BusAddr never : a::kMsNeverAccessed) {
    m.Read32(never);
    // Reads and writes are refused separately, so each access has its own violation to take.
    EXPECT_TRUE(Take("never accessed")) << std::hex << never;
    m.Write32(never, 1);
    EXPECT_TRUE(Take("never accessed")) << std::hex << never;
  }
  m.Write32(a::kMsPageSize0, 2112);
  m.Write32(a::kMsPageSize1, 4224);
  EXPECT_EQ(m.Read32(a::kMsPageSize0), 2112u);
  EXPECT_EQ(m.Read32(a::kMsPageSize1), 4224u);
  // The page-RAM address reads back with random low bits.
  m.Write32(a::kSbBramAddr, 0x2400);
  bool varied = false;
  std::uint32_t first = m.Read32(a::kSbBramAddr);
  // A single read could match the first by chance, hence the many tries. Bits 3 and up must stay
  // exact, so a reader of this register has to mask the low three.
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t v = m.Read32(a::kSbBramAddr);
    EXPECT_EQ(v & ~7u, 0x2400u);
    varied |= v != first;
  }
  EXPECT_TRUE(varied);
  // Stored bits; busy and errors come from the controller.
  m.Write32(a::kMsCtrl, 0xC0800000u | (3u << 24));
  // The value is 0xC3800000. The load bit, 0x20000, is clear, so this tests storage without
  // starting a load.
  EXPECT_EQ(m.Read32(a::kMsCtrl), 0xC0800000u | (3u << 24));
  m.Accel().Knobs().faults.ms_error_bits = 0x1000;
  m.Accel().Knobs().faults.ms_stuck_busy = true;
  // The mask covers bits 10 to 13: the injected error 0x1000 plus busy 0x400 gives 0x1400.
  EXPECT_EQ(m.Read32(a::kMsCtrl) & 0x3C00u, 0x1400u);
}

TEST_F(AccelUnitTest, LoadBusyForItsPolls) {
  sim::FpgaConfig c = Variant(0xF112, 2);
  c.accel.ms_busy_polls = 3;
  // The stream captures this counter by reference, so it must outlive the model; it numbers the
  // loaded bytes from 0.
  std::uint8_t next = 0;
  c.accel.stream = [&next](std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) b[i] = next++;
  };
  sim::FpgaModel m(c);
  m.Write32(a::kMsPageSize0, 8);
  // The register takes twice the byte offset.
  m.Write32(a::kSbBramAddr, 2 * 0x47FC);  // the last word of the page RAM
  // The page count is stored less one, so 1 means two pages, 16 bytes in all at 8 bytes a page.
  m.Write32(a::kMsCtrl, 0x800000u | (1u << 24) | 0x20000u);  // two pages, wrap, load
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.Read32(a::kMsCtrl) & 0x400u);
  EXPECT_FALSE(m.Read32(a::kMsCtrl) & 0x400u);
  EXPECT_EQ(m.Accel().PageRamByte(0x47FC), 0);
  EXPECT_EQ(m.Accel().PageRamByte(0x47FF), 3);
  EXPECT_EQ(m.Accel().PageRamByte(0x0000), 4);  // wrapped
  // Bytes 0 to 3 fill 0x47FC to 0x47FF, and the other twelve, 4 to 15, land at 0x0000 to 0x000B.
  EXPECT_EQ(m.Accel().PageRamByte(0x000B), 15);
}

TEST_F(AccelUnitTest, BulkAndWordAccessesAgreeWithAFault) {
  sim::FpgaConfig c = Variant(0xF111, 4);
  // Word 10 has bit 4 held at 0, so writing all ones makes it visible: 0xFFFFFFFF becomes
  // 0xFFFFFFEF.
  c.accel.faults.ram_bits.push_back({BramWindow::kSecond, 10, 4, false});
  sim::FpgaModel faulted(c);
  sim::FpgaModel plain(Variant(0xF111, 4));
  std::vector<std::uint32_t> words(2048, 0xFFFFFFFFu);
  std::vector<std::uint32_t> back(2048), back_plain(2048);
  faulted.WriteBlock32(a::kBramSecond, words.data(), words.size());
  faulted.ReadBlock32(a::kBramSecond, back.data(), back.size());
  plain.WriteBlock32(a::kBramSecond, words.data(), words.size());
  plain.ReadBlock32(a::kBramSecond, back_plain.data(), back_plain.size());
  EXPECT_EQ(back[10], 0xFFFFFFEFu);
  // The faulted word is patched once checked, so that one comparison covers the remaining 2047
  // words.
  back[10] = 0xFFFFFFFFu;
  EXPECT_EQ(back, back_plain);
  EXPECT_EQ(faulted.Accel().BlockCalls(), 0u);  // word by word with the fault
  // One block write and one block read.
  EXPECT_EQ(plain.Accel().BlockCalls(), 2u);
  EXPECT_EQ(faulted.Now(), plain.Now());        // the same model time either way
}

}  // namespace
