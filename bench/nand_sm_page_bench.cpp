// The device algorithm's own cost per programmed and per verified page on the
// accelerated FPGA's state-machine paths, four sockets in gang mode, measured
// as nand_alg_page_bench measures the CPU paths so that the two figures
// compare directly: one iteration is one block of 64 pages through
// Program or Verify, the figures are per page, the least of five runs.
//
// The bus leaves the model out. It reports an accelerated FPGA (0xF110,
// revision 6), and its page state machine completes every start at once:
// the control register never shows busy or a failed DUT, the compare result
// and bit-error registers read 0 ("passed", "equal"). The NAND data path is
// cut off as on the CPU paths' bench; the NAND control register and the
// lane registers hold what is written, so that no access of the run is an
// unanswered one (the run stops on any). So that the module's Initialize runs
// its accelerated self tests unchanged and passes them, the bus answers
// them itself rather than borrowing the FPGA model: the registers the
// register test writes hold what is written, and the block-RAM windows hold
// what is written while the module initialises, which is the only time the
// algorithm reads them back. Once initialised, block-RAM writes (the
// address words and the page data) go nowhere, like the data path.
//
// Every measured block must start the machine once per page, and the CPU
// must strobe fewer bytes than one page holds, or the run stops: a figure
// from the CPU path would otherwise pass for the state machine's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/PageBenchRig.h"
#include "include/SmAddressLayout.h"
#include "sim/AddressMap.h"
#include "sim/host/PlainRegisters.h"
#include "platform/hw/Reg.h"

namespace {

using page_bench::kPageBytes;
using page_bench::kPagesPerBlock;

constexpr hw::BusAddr kTimerCount = sim::addr::kTimerCount;
// The 32-bit registers of the machine and the mass-storage controller.
constexpr hw::BusAddr kSmFirst = sim::addr::kSmCtrl;
constexpr hw::BusAddr kSmEnd = sim::addr::kSbBramAddr + 4;
constexpr std::uint32_t kCtrlKept = sm_layout::kCtrlReset | sm_layout::kCtrlPageRamInput;

[[noreturn]] void Fail(const char* what) { page_bench::Fail("nand_sm_page_bench", what); }

sim::PlainRegistersConfig AcceleratedBoard() {
  sim::PlainRegistersConfig c;
  c.fpga_version = 0xF110;
  c.fpga_revision = 6;
  return c;
}

class NullSmBus final : public sim::PlainRegisters {
 public:
  NullSmBus() : sim::PlainRegisters(AcceleratedBoard()) {}

  // From here on the block RAM discards what is written.
  void SelfTestsDone() { bram_kept_ = false; }
  // Machine starts: programs, and compares from the first start.
  std::uint64_t ProgramStarts() const { return program_starts_; }
  std::uint64_t CompareStarts() const { return compare_starts_; }
  std::uint64_t Strobes() const { return strobes_; }

  std::uint16_t Read16(hw::BusAddr a) override {
    if (a == sim::addr::kGangData || a == sim::addr::kSingleData) return 0;
    if (a == kTimerCount) return timer_++;
    if (std::uint16_t* r = Lane(a)) return *r;
    return sim::PlainRegisters::Read16(a);
  }
  void Write16(hw::BusAddr a, std::uint16_t v) override {
    if (a == sim::addr::kGangData || a == sim::addr::kSingleData) {
      ++strobes_;
      return;
    }
    if (std::uint16_t* r = Lane(a)) {
      *r = v;
      return;
    }
    sim::PlainRegisters::Write16(a, v);
  }
  std::uint32_t Read32(hw::BusAddr a) override {
    if (a == sim::addr::kNandCtrl) return nand_ctrl_;
    if (a >= kSmFirst && a < kSmEnd) {
      if (a == sim::addr::kSmCompQ || a == sim::addr::kSmBitErr) return 0;
      return sm_[(a - kSmFirst) / 4];
    }
    if (std::uint32_t* w = Bram(a)) return bram_kept_ ? *w : 0;
    return sim::PlainRegisters::Read32(a);
  }
  void Write32(hw::BusAddr a, std::uint32_t v) override {
    if (a == sim::addr::kNandCtrl) {
      nand_ctrl_ = v;
      return;
    }
    if (a == sim::addr::kSmCtrl) {
      // A start ends at once: nothing busy, no DUT failed.
      if ((v & sm_layout::kCtrlStartProgram) != 0) ++program_starts_;
      if ((v & sm_layout::kCtrlStartCompare) != 0) ++compare_starts_;
      // Every page compare sends its own command and address.
      if ((v & sm_layout::kCtrlContinueCompare) != 0) Fail("a continued compare");
      sm_[0] = v & kCtrlKept;
      return;
    }
    if (a >= kSmFirst && a < kSmEnd) {
      sm_[(a - kSmFirst) / 4] = v;
      return;
    }
    if (std::uint32_t* w = Bram(a)) {
      if (bram_kept_) *w = v;
      return;
    }
    sim::PlainRegisters::Write32(a, v);
  }
  void WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n) override {
    if (Bram(a) == nullptr || n == 0) return hw::Bus::WriteBlock32(a, words, n);
    if (!bram_kept_) return;
    std::uint32_t* dest = BramRun(a, n);
    if (dest == nullptr) return hw::Bus::WriteBlock32(a, words, n);
    std::memcpy(dest, words, 4 * n);
  }
  void ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n) override {
    if (Bram(a) == nullptr || n == 0) return hw::Bus::ReadBlock32(a, words, n);
    const std::uint32_t* src = BramRun(a, n);
    if (src == nullptr) return hw::Bus::ReadBlock32(a, words, n);
    if (bram_kept_) {
      std::memcpy(words, src, 4 * n);
    } else {
      std::fill(words, words + n, 0u);
    }
  }

 private:
  struct Window {
    hw::BusAddr base;
    std::vector<std::uint32_t> words;
  };

  // The data and lane registers the register test reads back.
  std::uint16_t* Lane(hw::BusAddr a) {
    if (a >= sim::addr::kDutWData0 && a < sim::addr::kDutWData0 + 8 && (a & 1) == 0) {
      return &lanes_[(a - sim::addr::kDutWData0) / 2];
    }
    if (a == sim::addr::kStrobe) return &lanes_[4];
    return nullptr;
  }
  std::uint32_t* Bram(hw::BusAddr a) { return BramRun(a, 1); }
  // The n words from a, when they lie in one window.
  std::uint32_t* BramRun(hw::BusAddr a, std::size_t n) {
    for (Window& w : windows_) {
      if (a < w.base || (a - w.base) % 4 != 0) continue;
      const std::size_t i = (a - w.base) / 4;
      if (i < w.words.size() && n <= w.words.size() - i) return &w.words[i];
    }
    return nullptr;
  }

  std::array<Window, 3> windows_{{{sim::addr::kBramFirst, std::vector<std::uint32_t>(2048)},
                                  {sim::addr::kBramAddrRam, std::vector<std::uint32_t>(16)},
                                  {sim::addr::kBramSecond, std::vector<std::uint32_t>(2048)}}};
  bool bram_kept_ = true;
  std::array<std::uint32_t, (kSmEnd - kSmFirst) / 4> sm_{};
  std::array<std::uint16_t, 5> lanes_{};
  std::uint32_t nand_ctrl_ = 0;
  std::uint16_t timer_ = 0;
  std::uint64_t program_starts_ = 0;
  std::uint64_t compare_starts_ = 0;
  std::uint64_t strobes_ = 0;
};

using Rig = page_bench::Rig<NullSmBus>;

void PerPage(benchmark::State& state, std::uint32_t op) {
  Rig rig("nand_sm_page_bench", [](Rig& r) {
    if (r.debug.Text().find("FPGATest_BRAM") == std::string::npos) Fail("Initialize ran no self tests");
    r.regs.SelfTestsDone();
  });
  auto starts = [&] { return op == PROGRAM ? rig.regs.ProgramStarts() : rig.regs.CompareStarts(); };
  page_bench::PerPage(state, [&](std::uint32_t block) {
    const std::uint64_t started = starts();
    const std::uint64_t strobes = rig.regs.Strobes();
    rig.Run(op, block);
    if (starts() - started != kPagesPerBlock) Fail("a page did not go through the state machine");
    if (rig.regs.Strobes() - strobes >= kPageBytes) Fail("the CPU strobed a page");
  });
}

void BM_SmProgramPage(benchmark::State& state) { PerPage(state, PROGRAM); }
void BM_SmVerifyPage(benchmark::State& state) { PerPage(state, VERIFY); }

BENCHMARK(BM_SmProgramPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", page_bench::Least);
BENCHMARK(BM_SmVerifyPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", page_bench::Least);

}  // namespace

BENCHMARK_MAIN();
