// The programmer's FPGA as the CPU sees it: the NAND control register with
// CLE and ALE at the adapter wiring's bit positions, the four data lanes and
// the lane select, the compare engine, socket mode and DUT status, the
// oscillator and pin registers, and up to four simulated NAND devices on its
// sockets. Every register access of the module arrives here through a
// register handle; every bus strobe is decoded as the hardware would and
// handed to the devices it reaches.
//
// The model is also the hardware the simulated host drives: supplies, the
// chip-enable pin, the bus drivers, the active DUT mask, single-socket mode
// and time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/ViolationLog.h"
#include "sim/fpga/AccelUnit.h"
#include "sim/chip/NandChip.h"
#include "sim/host/HostHardware.h"
#include "sim/host/PlainRegisters.h"
#include "platform/hw/Reg.h"

namespace sim {

enum class AdapterWiring {
  kStandard,  // CE pin 8, OE 9, WE 10, ALE 188 (control bit 28), CLE 189 (bit 29)
  kLegacy,    // CE# per DUT in control bits 0-3, CLE bit 4, ALE bit 5, data-pin mode bit 6
};

struct FpgaConfig {
  std::uint16_t version = 0x000C;  // low 16 bits of the version register
  std::uint8_t revision = 0;       // its top byte
  AdapterWiring wiring = AdapterWiring::kStandard;
  // Controller board: which chip select maps the FPGA bank, its wait states.
  BoardPreset board = BoardPreset::kType1;
  int wait_states = 3;
  bool or3_patch_bit = false;  // type 1: OR3 bit 0x8000 set at power-on
  // Socket-mode bits 0x4, 0x8, 0x10, 0x20, 0x40 and 0x8000 given by the
  // adapter.
  std::uint16_t skt_mode_preset = 0;
  std::array<NandChipConfig, 4> sockets{};  // DUT d is socket 4 - d
  NandBusyTicks ticks;
  NandDatasheetTimes times;
  // Accelerated variants: state machine, block RAM, mass storage, the
  // timer and their fault knobs.
  AccelConfig accel;
};

class FpgaModel final : public hw::Bus, public HostHardware {
 public:
  // One bus strobe that reached a DUT (or was meant to), for tests.
  enum class Cycle : std::uint8_t { kCommand, kAddress, kDataIn, kDataOut };
  struct Strobe {
    int dut;
    Cycle cycle;
    std::uint8_t byte;
    std::uint64_t tick;
  };

  explicit FpgaModel(const FpgaConfig& config = {}, ViolationLog& violations = Violations());
  ~FpgaModel() override;
  FpgaModel(const FpgaModel&) = delete;
  FpgaModel& operator=(const FpgaModel&) = delete;

  // ---- hw::Bus ----
  std::uint16_t Read16(hw::BusAddr a) override;
  std::uint32_t Read32(hw::BusAddr a) override;
  void Write16(hw::BusAddr a, std::uint16_t v) override;
  void Write32(hw::BusAddr a, std::uint32_t v) override;
  void WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n) override;
  void ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n) override;
  // Each access decoded as a single one would be, without a call into the
  // bus per strobe.
  void WriteEach16(hw::BusAddr a, const std::uint8_t* bytes, std::size_t n) override;
  std::uint16_t WriteReadEach16(hw::BusAddr w, hw::BusAddr r, const std::uint8_t* bytes, std::size_t n) override;
  std::uint16_t ReadEach16(hw::BusAddr a, std::size_t n) override;

  // ---- HostHardware ----
  hw::Bus& RegisterBus() override { return *this; }
  void SupplySet(int supply, std::uint16_t level, bool apply) override;
  void PinSet(PIN_NAME_E pin, int level) override;
  void SignalsEnable(bool on) override;
  void SetActiveDutMask(std::uint8_t mask) override;
  void SetSingleSocketRead(bool on, int dut) override;
  void AdvanceTime(std::uint32_t ticks) override;
  bool PinExists(PIN_NAME_E pin) const override;
  void PinModeSet(PIN_NAME_E pin, int mode, int idle) override;

  // ---- Inspection (tests, the tool) ----
  const FpgaConfig& Config() const { return config_; }
  // The device in DUT d's socket; null when the socket is empty.
  NandChip* Device(int dut);
  // New devices in the sockets (the next device set of a job), made from
  // the given configurations as at construction; for use with the supplies
  // off, between two device sets.
  void ReplaceDevices(const std::array<NandChipConfig, 4>& sockets);
  std::uint64_t Now() const { return now_; }
  bool Powered() const { return powered_; }
  bool SignalsOn() const { return signals_; }
  bool CeHigh() const { return ce_high_; }
  std::uint32_t ControlRegister() const { return ctrl_; }
  std::uint16_t DutStatus() const { return dut_status_; }
  std::uint16_t SocketMode() const;
  std::uint16_t LaneSelect() const { return lane_select_; }
  std::uint16_t Lane(int dut) const { return lanes_[static_cast<std::size_t>(dut & 3)]; }
  std::uint32_t PinCfgRegister() const { return sm_pincfg_; }
  std::uint32_t OscFreqRegister() const { return osc_freq_; }
  std::uint32_t OscCtrlRegister() const { return osc_ctrl_; }
  std::uint16_t NandModeRegister() const { return nand_mode_; }
  std::uint16_t PinCtrlRegister() const;
  // Read and write strobes that reached each DUT's device.
  std::uint64_t ReadStrobes(int dut) const { return reads_[static_cast<std::size_t>(dut & 3)] + RoutedReads(dut); }
  std::uint64_t WriteStrobes(int dut) const { return writes_[static_cast<std::size_t>(dut & 3)] + RoutedWrites(dut); }
  // Data strobes the CPU gave each DUT's device (the state machine's not
  // counted), written and read; and those of them in a page's data phase
  // (after a program command 0x80, or after 0x00 or 0x30 of a page read),
  // where the state machine moves a page's bytes on the accelerated path.
  std::uint64_t CpuDataInStrobes(int dut) const { return cpu_in_[static_cast<std::size_t>(dut & 3)] + RoutedWrites(dut); }
  std::uint64_t CpuDataOutStrobes(int dut) const { return cpu_out_[static_cast<std::size_t>(dut & 3)] + RoutedReads(dut); }
  std::uint64_t CpuPageDataStrobes(int dut) const {
    const std::size_t d = static_cast<std::size_t>(dut & 3);
    return cpu_page_[d] + (page_phase_[d] ? RoutedReads(dut) + RoutedWrites(dut) : 0);
  }
  // CPU strobes refused while the state machine's switch masks were loaded
  // (each also a recorded violation).
  std::uint64_t Contentions() const { return contentions_; }
  // Records every strobe that reaches a device while on.
  void TraceStrobes(bool on) {
    Reroute();
    trace_on_ = on;
  }
  const std::vector<Strobe>& StrobeTrace() const { return trace_; }
  void ClearStrobeTrace() { trace_.clear(); }
  // The devices' own time by the datasheet: the slowest socket's operations
  // and bus cycles at tWC/tRC (the sockets work in parallel).
  std::uint64_t DatasheetNanos() const;
  // The time the job takes on a real programmer: every CPU access to the
  // FPGA bank at the bus cycle time its wait states give, the state
  // machine's bus cycles at tWC/tRC, and the devices' operations, which
  // run while the CPU goes on and end no earlier than their datasheet time
  // after they started.
  std::uint64_t JobNanos() const { return job_ns_; }
  // The CPU's bus cycle time on the FPGA bank, from the wait states in the
  // option register of the chip select that maps it.
  std::uint32_t BusCycleNanos() const { return bus_ns_; }
  static constexpr std::uint32_t kBusClockNanos = 20;  // 50 MHz
  ViolationLog& ViolationsLog() { return violations_; }
  bool Accelerated() const;
  // The state machine, block RAM and mass storage of accelerated variants.
  AccelUnit& Accel() { return *accel_; }
  std::uint16_t TimerCount() const { return timer_; }

 private:
  enum class Reach { kNone, kDevice, kEmpty, kDead };
  friend class AccelUnit;
  // A strobe the state machine gives a DUT, counted and traced as the CPU's.
  void Emit(int dut, Cycle cycle, std::uint8_t byte);
  // Standard wiring: the DUTs whose chip enable is low, from the host's CE
  // pin, or from bits 16 to 19 of the extended pins while they are on.
  unsigned CeLowMask() const;
  // A CPU strobe while the state machine owns the bus: recorded, not done.
  bool MachineOwnsBus() { return accel_->MasksLoaded() && ContentionViolation(); }
  bool ContentionViolation();
  std::uint16_t Stuck16(hw::BusAddr a, std::uint16_t v) const {
    return accel_->AnyStuck() ? accel_->Stuck16(a, v) : v;
  }

  static bool PageDataCommand(std::uint8_t command) {
    return command == 0x80 || command == 0x00 || command == 0x30;
  }
  void CountCpuData(std::size_t dut, bool in) {
    ++(in ? cpu_in_ : cpu_out_)[dut];
    if (page_phase_[dut]) ++cpu_page_[dut];
  }

  void Tick() { ++now_; }
  // One CPU access at addr: a bus cycle on the FPGA bank, none inside the
  // controller.
  void Charge(hw::BusAddr addr) {
    if (addr - kFpgaBankFirst < kFpgaBankBytes) job_ns_ += bus_ns_;
  }
  static constexpr hw::BusAddr kFpgaBankFirst = 0xFA400000u;
  static constexpr std::uint32_t kFpgaBankBytes = 0x00800000u;
  void UpdateBusCycle();
  // The state machine's bus cycles, at the device's cycle time.
  void ChargeMachineCycles(std::uint64_t cycles) { job_ns_ += cycles * config_.times.cycle_ns; }

  // The route of plain data strobes: while nothing that decides where a
  // data strobe goes changes (every register write but the data and
  // compare registers, and every change the host drives, can change it),
  // a data strobe goes straight to the devices found the first time. The
  // strobes sent on a route are counted for it and added to each device's
  // counts when the route is given up.
  void Reroute() {
    if (route_valid_) DropRoute();
  }
  void DropRoute();
  void BuildRoute();
  bool Routed(int dut) const { return route_fast_ && ((route_mask_ >> (dut & 3)) & 1u) != 0; }
  std::uint64_t RoutedReads(int dut) const { return Routed(dut) ? route_reads_ : 0; }
  std::uint64_t RoutedWrites(int dut) const { return Routed(dut) ? route_writes_ : 0; }
  std::uint16_t GangReadSlow();
  std::uint16_t GangRead4();
  void GangWrite4(std::uint16_t value);
  // The gang data register's read and write, and the compare register's
  // write, as Read16 and Write16 take them (inline in the model's source).
  std::uint16_t GangDataRead();
  void GangDataWrite(std::uint16_t v);
  void CompareWrite(std::uint16_t v);
  void GangWriteSlow(std::uint16_t value);
  void BusViolation(const char* what, hw::BusAddr a, int width);
  std::uint32_t CleBit() const { return config_.wiring == AdapterWiring::kLegacy ? 0x10u : (1u << 29); }
  std::uint32_t AleBit() const { return config_.wiring == AdapterWiring::kLegacy ? 0x20u : (1u << 28); }
  bool CeLow(int dut) const;
  Reach ReachOf(int dut, bool report);
  // Address shift off and CLE/ALE a valid pair; the common case inline.
  bool StrobeAllowed(bool read) {
    if ((nand_mode_ & kAddrShiftBits) == 0 && (ctrl_ & (CleBit() | AleBit())) == 0) return true;
    return StrobeAllowedSlow(read);
  }
  bool StrobeAllowedSlow(bool read);
  static constexpr std::uint16_t kAddrShiftBits = 0x2 | 0x400;
  // DUTs taking part with their chip enable low: the ones a strobe is for.
  unsigned SelectedMask() const {
    const unsigned active = (dut_status_ >> 12) & 0xFu;
    if (config_.wiring == AdapterWiring::kLegacy) return active & ~ctrl_ & 0xFu;
    return active & CeLowMask();
  }
  void GangWrite(std::uint16_t value);
  std::uint16_t GangRead();
  std::uint16_t SingleRead();
  std::uint8_t ReadOne(int dut, Reach reach);
  [[gnu::noinline]] void Trace(int dut, Cycle cycle, std::uint8_t byte);

  void MakeDevices();

  FpgaConfig config_;
  ViolationLog& violations_;
  std::array<std::unique_ptr<NandChip>, 4> devices_;

  std::uint64_t now_ = 0;
  bool powered_ = false;
  bool signals_ = false;
  bool ce_high_ = true;

  // IMMR
  std::uint32_t br0_ = 0, or0_ = 0, br3_ = 0, or3_ = 0;
  std::uint16_t timer_ = 0;

  std::uint32_t ctrl_ = 0;
  std::uint16_t scope_ = 0;
  std::array<std::uint16_t, 4> lanes_{};
  std::uint16_t skt_mode_ = 0;
  std::uint16_t dut_status_ = 0;
  std::uint16_t lane_select_ = 0;
  std::uint32_t osc_ctrl_ = 0;
  std::uint8_t pin_ctrl_low_ = 0;
  std::uint32_t osc_freq_ = 0;
  std::uint16_t nand_mode_ = 0;
  std::array<std::uint16_t, 4> rdata_{};
  std::uint16_t compare_ = 0;
  std::uint16_t compare_mask_ = 0;
  std::uint32_t sm_pincfg_ = 0;

  std::array<std::uint64_t, 4> reads_{};
  std::array<std::uint64_t, 4> writes_{};
  std::array<std::uint64_t, 4> cpu_in_{}, cpu_out_{}, cpu_page_{};
  std::array<bool, 4> page_phase_{};  // the DUT's last command starts a page's data
  std::uint64_t contentions_ = 0;
  std::uint64_t job_ns_ = 0;
  std::uint32_t bus_ns_ = 5 * kBusClockNanos;
  bool route_valid_ = false;
  bool route_fast_ = false;
  bool route_all_ = false;    // the route reaches all four DUTs, in DUT order
  bool gang4_read_ = false;   // a valid plain route to all four DUTs
  bool gang4_write_ = false;  // the same, no DUT taking its lane's byte
  bool route_lanes_ = false;  // a routed DUT takes its byte from its lane
  unsigned route_mask_ = 0;
  int route_n_ = 0;
  std::array<NandChip*, 4> route_dev_{};
  std::array<int, 4> route_dut_{};
  std::uint64_t route_reads_ = 0;
  std::uint64_t route_writes_ = 0;
  bool trace_on_ = false;
  std::vector<Strobe> trace_;
  std::unique_ptr<AccelUnit> accel_;
};

}  // namespace sim
