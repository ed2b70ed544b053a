/*
 * Decodes the CPU's register accesses, counts ticks and job time for them, and turns accesses to
 * the data registers into command, address or data cycles on up to four NAND devices. Gang data
 * strobes use a cached route: the first strobe after a change decides whether the devices can be
 * called directly, and otherwise the slow versions do the full decode. Register writes other than
 * gang data and compare values, and host changes to power, signals, pins or DUT selection, drop
 * that route first. A 32-bit access this map lacks is offered to the AccelUnit; whatever stays
 * undecoded is recorded as a violation and reads as 0.
 */
#include "sim/fpga/FpgaModel.h"

#include <algorithm>

#include "sim/AddressMap.h"

namespace sim {

namespace a = sim::addr;

namespace {
constexpr std::uint16_t kSktModeSingle = 0x200;
// SocketMode() takes these bits from the configuration whatever the CPU wrote; the other bits,
// 0x200 among them, come from the written value.
constexpr std::uint16_t kSktModePresetMask = 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x8000;
// The same bits as kAddrShiftBits in the class. BuildRoute and the inline StrobeAllowed test that
// copy and the slow check tests this one, so the two must stay equal.
constexpr std::uint16_t kNandModeAddrShift = 0x2 | 0x400;
constexpr std::uint8_t kPinCtrlHigh = 0xA5;

bool IsAdx(PIN_NAME_E pin) { return pin >= 160 && pin <= 191; }

// The 16-bit registers: a 32-bit access to one is a violation.
bool Is16BitRegister(hw::BusAddr addr) {
  // kOscFreq is left out on purpose: it takes a 32-bit access as well as 16-bit accesses to its
  // two halves.
  switch (addr) {
    case a::kTimerCount: case a::kScopePin: case a::kSktMode: case a::kDutStatus:
    case a::kStrobe: case a::kPinCtrl: case a::kNandMode: case a::kGangData:
    case a::kSingleData: case a::kCompareData: case a::kCompareMask:
    case a::kDutWData0: case a::kDutWData0 + 2: case a::kDutWData0 + 4: case a::kDutWData0 + 6:
    case a::kDutRData0: case a::kDutRData0 + 2: case a::kDutRData0 + 4: case a::kDutRData0 + 6:
      return true;
    default:
      return false;
  }
}

bool IsAccelerated(std::uint16_t version) {
  return version == 0xF110 || version == 0xF111 || version == 0xF112;
}
}  // namespace

FpgaModel::FpgaModel(const FpgaConfig& config, ViolationLog& violations)
    : config_(config), violations_(violations) {
  // The unit receives a reference to this model while the sockets are still empty and the chip
  // selects still zero, so its constructor cannot count on either.
  accel_ = std::make_unique<AccelUnit>(*this, config_.accel);
  timer_ = config_.accel.timer_start;
  MakeDevices();
  const ChipSelects cs = BoardChipSelects(config_.board, config_.wait_states, config_.or3_patch_bit);
  br0_ = cs.br0;
  or0_ = cs.or0;
  br3_ = cs.br3;
  or3_ = cs.or3;
  // Needs all four chip-select registers, so it comes after they are loaded.
  UpdateBusCycle();
}

void FpgaModel::UpdateBusCycle() {
  // The chip select whose base register maps the FPGA bank (valid bit set)
  // gives the wait states: an access takes two bus clocks plus them.
  constexpr std::uint32_t kBaseMask = 0xFFFF8000u;
  // With neither base register mapping the bank, OR3 still supplies the wait states, so a bus
  // cycle never costs nothing.
  std::uint32_t option = or3_;
  if ((br3_ & 1u) != 0 && (br3_ & kBaseMask) == kFpgaBankFirst) {
    option = or3_;
  } else if ((br0_ & 1u) != 0 && (br0_ & kBaseMask) == kFpgaBankFirst) {
    option = or0_;
  }
  // Bits 4 to 7 of the option register hold the wait states: 3 gives (2 + 3) * 20 = 100 ns, and
  // the largest, 15, gives 340 ns.
  bus_ns_ = (2 + ((option >> 4) & 0xFu)) * kBusClockNanos;
}

FpgaModel::~FpgaModel() = default;

void FpgaModel::MakeDevices() {
  // Must come first: the route holds raw pointers to the devices destroyed below, and giving it up
  // credits its strobes using page_phase_, which the next line clears.
  Reroute();
  page_phase_ = {};
  for (int d = 0; d < 4; ++d) {
    devices_[static_cast<std::size_t>(d)].reset();
    const auto& dc = config_.sockets[static_cast<std::size_t>(d)];
    if (!dc.present) continue;
    auto report = [this](NandChip::Severity s, const std::string& text) {
      violations_.Record(kViolationDevice, text, s == NandChip::Severity::kWarning);
    };
    // The device keeps working with this model's tick counter and the callback captures this, so
    // the model must stay at one address; its copy operations are deleted.
    devices_[static_cast<std::size_t>(d)] =
        std::make_unique<NandChip>(d, dc, config_.ticks, &now_, report);
    devices_[static_cast<std::size_t>(d)]->SetDatasheetTimes(config_.times);
    devices_[static_cast<std::size_t>(d)]->SetJobClock(&job_ns_);
  }
}

// The strobe counters carry on across a device set. New devices are not told the present supply
// state; they hear of power at the next SupplySet.
void FpgaModel::ReplaceDevices(const std::array<NandChipConfig, 4>& sockets) {
  config_.sockets = sockets;
  MakeDevices();
}

bool FpgaModel::Accelerated() const { return IsAccelerated(config_.version); }

NandChip* FpgaModel::Device(int dut) {
  if (dut < 0 || dut > 3) return nullptr;
  return devices_[static_cast<std::size_t>(dut)].get();
}

std::uint64_t FpgaModel::DatasheetNanos() const {
  std::uint64_t most = 0;
  for (const auto& d : devices_) {
    if (d) most = std::max(most, d->DatasheetNanos());
  }
  return most;
}

std::uint16_t FpgaModel::SocketMode() const {
  // With a preset of 0x8004 and 0x0208 written, the written 0x8 is masked away and the result is
  // 0x0200 | 0x8004 = 0x8204.
  return static_cast<std::uint16_t>((skt_mode_ & ~kSktModePresetMask) |
                                    (config_.skt_mode_preset & kSktModePresetMask));
}

std::uint16_t FpgaModel::PinCtrlRegister() const {
  // Only the low byte can be written: after a write of 0x1234 the register reads 0xA534.
  return static_cast<std::uint16_t>((kPinCtrlHigh << 8) | pin_ctrl_low_);
}

void FpgaModel::BusViolation(const char* what, hw::BusAddr addr, int width) {
  violations_.Recordf(kViolationBus, "%s: %d-bit access at 0x%08X", what, width,
                      static_cast<unsigned>(addr));
}

// ---- Register map ----

// The usual gang strobes, four sockets on a plain route: the hot path of
// every program, compare and blank check.
inline std::uint16_t FpgaModel::GangRead4() {
  std::uint32_t bytes = 0;
  // A device outside its data window takes the full decode.
  if (!NandChip::GangOut(*route_dev_[0], *route_dev_[1], *route_dev_[2], *route_dev_[3], bytes)) return GangRead();
  ++route_reads_;
  // GangOut packs DUT 0 in the lowest byte. This matches route_dev_ only because a route to all
  // four DUTs is built in DUT order.
  rdata_[0] = static_cast<std::uint8_t>(bytes);
  rdata_[1] = static_cast<std::uint8_t>(bytes >> 8);
  rdata_[2] = static_cast<std::uint8_t>(bytes >> 16);
  rdata_[3] = static_cast<std::uint8_t>(bytes >> 24);
  // Byte d of x is nonzero where DUT d differs from the expected value
  // under the mask; a compare on bits above the bus's 8 flags every DUT.
  const unsigned care = ~static_cast<unsigned>(compare_mask_) & 0xFFFFu;
  if ((compare_ & care & 0xFF00u) != 0) return 0xF;
  // Copies the expected byte and the care bits into all four lanes, so one XOR compares four
  // devices. With 0xA5 expected, no mask and DUT 1 reading 0x00, x is 0x0000A500.
  const std::uint32_t x = (bytes ^ (0x01010101u * (compare_ & 0xFFu))) & (0x01010101u * (care & 0xFFu));
  // Adding 0x7F to a byte's low seven bits carries into bit 7 if one of them is set, and the sum
  // stays at or below 0xFE, so nothing spills into the next byte. The example gives 0x00008000.
  const std::uint32_t nonzero = (x | ((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu)) & 0x80808080u;
  // The multiplication moves the flags at bits 0, 8, 16 and 24 to bits 21 to 24. In the example
  // 0x100 * 0x204081 = 0x20408100, and shifted right by 21 and masked that is 0x2, the flag of DUT
  // 1.
  return static_cast<std::uint16_t>(((std::uint64_t{nonzero >> 7} * 0x204081u) >> 21) & 0xFu);
}

inline void FpgaModel::GangWrite4(std::uint16_t value) {
  // GangWrite sends the byte to all four devices again, so GangIn has to refuse before any of them
  // has taken it.
  if (!NandChip::GangIn(*route_dev_[0], *route_dev_[1], *route_dev_[2], *route_dev_[3],
                        static_cast<std::uint8_t>(value))) {
    GangWrite(value);
    return;
  }
  ++route_writes_;
}

inline std::uint16_t FpgaModel::GangDataRead() {
  Tick();
  job_ns_ += bus_ns_;
  // gang4_read_ is also false while no route exists; GangRead then builds one, and later reads can
  // take the short path.
  return gang4_read_ ? GangRead4() : GangRead();
}

inline void FpgaModel::GangDataWrite(std::uint16_t v) {
  Tick();
  job_ns_ += bus_ns_;
  if (gang4_write_) {
    GangWrite4(v);
  } else {
    GangWrite(v);
  }
}

inline void FpgaModel::CompareWrite(std::uint16_t v) {
  Tick();
  job_ns_ += bus_ns_;
  compare_ = v;  // latched only: the compare happens at the next gang read
}

std::uint16_t FpgaModel::Read16(hw::BusAddr addr) {
  if (addr == a::kGangData) return GangDataRead();
  Tick();
  Charge(addr);
  switch (addr) {
    case a::kTimerCount:
      // Time on this register is counted in reads: each returns the count and then adds one,
      // wrapping from 0xFFFF to 0, unless the timer is frozen.
      return config_.accel.timer_frozen ? timer_ : timer_++;
    case a::kScopePin:
      return scope_;
    case a::kDutWData0:
    case a::kDutWData0 + 2:
    case a::kDutWData0 + 4:
    case a::kDutWData0 + 6:
      return Stuck16(addr, lanes_[(addr - a::kDutWData0) / 2]);
    case a::kSktMode:
      return SocketMode();
    case a::kDutStatus:
      return dut_status_;
    case a::kStrobe:
      // A stuck value changes only what the CPU reads back; lane_select_ itself goes on steering
      // the strobes.
      return Stuck16(addr, lane_select_);
    case a::kPinCtrl:
      return Stuck16(addr, PinCtrlRegister());
    case a::kDutRData0:
    case a::kDutRData0 + 2:
    case a::kDutRData0 + 4:
    case a::kDutRData0 + 6:
      // The byte latched by the DUT's last gang or single read. Reading it here gives the device
      // no strobe.
      return rdata_[(addr - a::kDutRData0) / 2];
    case a::kOscFreq:
      // The high half sits at the lower address: 0x12345678 reads as 0x1234 here and 0x5678 two
      // bytes on.
      return static_cast<std::uint16_t>(osc_freq_ >> 16);
    case a::kOscFreq + 2:
      return static_cast<std::uint16_t>(osc_freq_);
    case a::kNandMode:
      return nand_mode_;
    case a::kSingleData:
      return SingleRead();
    case a::kCompareData:
      return Stuck16(addr, compare_);
    case a::kCompareMask:
      return compare_mask_;
    default:
      break;
  }
  // Tells a known 32-bit register accessed at the wrong width from an address that is not mapped.
  // The AccelUnit is not asked, so its 32-bit registers count as unmapped at this width.
  switch (addr) {
    case a::kBR0: case a::kOR0: case a::kBR3: case a::kOR3:
    case a::kNandCtrl: case a::kOscCtrl: case a::kFpgaVer: case a::kSmPinCfg:
      BusViolation("wrong width", addr, 16);
      return 0;
    default:
      BusViolation("unmapped read", addr, 16);
      return 0;
  }
}

void FpgaModel::WriteEach16(hw::BusAddr addr, const std::uint8_t* bytes, std::size_t n) {
  if (addr != a::kGangData) {
    for (std::size_t i = 0; i < n; ++i) Write16(addr, bytes[i]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) GangDataWrite(bytes[i]);
}

std::uint16_t FpgaModel::ReadEach16(hw::BusAddr addr, std::size_t n) {
  // On the gang register, bit d of the result is set if DUT d mismatched at least once in the run.
  // With n of zero the result is 0.
  std::uint16_t all = 0;
  if (addr != a::kGangData) {
    for (std::size_t i = 0; i < n; ++i) all = static_cast<std::uint16_t>(all | Read16(addr));
    return all;
  }
  for (std::size_t i = 0; i < n; ++i) all = static_cast<std::uint16_t>(all | GangDataRead());
  return all;
}

std::uint16_t FpgaModel::WriteReadEach16(hw::BusAddr w, hw::BusAddr r, const std::uint8_t* bytes,
                                         std::size_t n) {
  std::uint16_t all = 0;
  if (w != a::kCompareData || r != a::kGangData) {
    for (std::size_t i = 0; i < n; ++i) {
      Write16(w, bytes[i]);
      all = static_cast<std::uint16_t>(all | Read16(r));
    }
    return all;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The expected byte has to be latched before the read that compares against it. Each pair
    // costs two bus cycles, so 2048 bytes at 100 ns take 409,600 ns.
    CompareWrite(bytes[i]);
    all = static_cast<std::uint16_t>(all | GangDataRead());
  }
  return all;
}

std::uint32_t FpgaModel::Read32(hw::BusAddr addr) {
  Tick();
  Charge(addr);
  switch (addr) {
    case a::kBR0: return br0_;
    case a::kOR0: return or0_;
    case a::kBR3: return br3_;
    case a::kOR3: return or3_;
    case a::kNandCtrl: return ctrl_;
    case a::kOscCtrl: return osc_ctrl_;
    case a::kFpgaVer:
      // Revision 2 with version 0xF110 reads as 0x0200F110.
      return (static_cast<std::uint32_t>(config_.revision) << 24) | config_.version;
    case a::kOscFreq: return osc_freq_;
    case a::kSmPinCfg: return sm_pincfg_;
    default:
      break;
  }
  if (Is16BitRegister(addr)) {
    BusViolation("wrong width", addr, 32);
    return 0;
  }
  if (std::uint32_t v = 0; accel_->Read32(addr, v)) return v;
  BusViolation("unmapped read", addr, 32);
  return 0;
}

void FpgaModel::Write16(hw::BusAddr addr, std::uint16_t v) {
  // The data and compare registers leave before Reroute(), so a run of strobes keeps its route.
  // Other writes drop it, even one to kScopePin, and the next gang strobe builds it anew.
  if (addr == a::kGangData) {
    GangDataWrite(v);
    return;
  }
  if (addr == a::kCompareData) {
    CompareWrite(v);
    return;
  }
  Tick();
  Charge(addr);
  Reroute();
  switch (addr) {
    case a::kScopePin:
      scope_ = v;
      return;
    case a::kDutWData0:
    case a::kDutWData0 + 2:
    case a::kDutWData0 + 4:
    case a::kDutWData0 + 6:
      lanes_[(addr - a::kDutWData0) / 2] = v;
      return;
    case a::kSktMode:
      skt_mode_ = v;
      return;
    case a::kDutStatus:
      dut_status_ = v;
      return;
    case a::kStrobe:
      lane_select_ = v;
      return;
    case a::kPinCtrl:
      pin_ctrl_low_ = static_cast<std::uint8_t>(v);
      return;
    case a::kOscFreq:
      osc_freq_ = (osc_freq_ & 0x0000FFFFu) | (static_cast<std::uint32_t>(v) << 16);
      return;
    case a::kOscFreq + 2:
      osc_freq_ = (osc_freq_ & 0xFFFF0000u) | v;
      return;
    case a::kNandMode:
      nand_mode_ = v;
      return;
    case a::kCompareMask:
      compare_mask_ = v;
      return;
    case a::kTimerCount:
    case a::kSingleData:
    case a::kDutRData0:
    case a::kDutRData0 + 2:
    case a::kDutRData0 + 4:
    case a::kDutRData0 + 6:
      BusViolation("write to a read-only register", addr, 16);
      return;
    case a::kBR0: case a::kOR0: case a::kBR3: case a::kOR3:
    case a::kNandCtrl: case a::kOscCtrl: case a::kFpgaVer: case a::kSmPinCfg:
      BusViolation("wrong width", addr, 16);
      return;
    default:
      BusViolation("unmapped write", addr, 16);
      return;
  }
}

void FpgaModel::Write32(hw::BusAddr addr, std::uint32_t v) {
  Tick();
  Charge(addr);
  // Drops the route before the write takes effect: the control register moves CLE, ALE and chip
  // enables, and the AccelUnit may load switch masks, all of which BuildRoute has looked at.
  Reroute();
  switch (addr) {
    // The new bus cycle time applies from the next access; this write was already charged at the
    // old one.
    case a::kBR0: br0_ = v; UpdateBusCycle(); return;
    case a::kOR0: or0_ = v; UpdateBusCycle(); return;
    case a::kBR3: br3_ = v; UpdateBusCycle(); return;
    case a::kOR3: or3_ = v; UpdateBusCycle(); return;
    case a::kNandCtrl: ctrl_ = v; return;
    case a::kOscCtrl: osc_ctrl_ = v; return;
    case a::kOscFreq: osc_freq_ = v; return;
    case a::kSmPinCfg: sm_pincfg_ = v; return;
    case a::kFpgaVer:
      BusViolation("write to a read-only register", addr, 32);
      return;
    default:
      break;
  }
  if (Is16BitRegister(addr)) {
    BusViolation("wrong width", addr, 32);
    return;
  }
  if (accel_->Write32(addr, v)) return;
  BusViolation("unmapped write", addr, 32);
}

// ---- Strobes ----


bool FpgaModel::CeLow(int dut) const {
  // Chip enables are active low here: a control value of 0xE in the low four bits selects DUT 0
  // alone.
  if (config_.wiring == AdapterWiring::kLegacy) return (ctrl_ & (1u << dut)) == 0;
  return ((CeLowMask() >> dut) & 1u) != 0;
}

FpgaModel::Reach FpgaModel::ReachOf(int dut, bool report) {
  // Bits 12 to 15 are the DUTs taking part: 0x5000 means DUTs 0 and 2.
  if ((dut_status_ & (0x1000u << dut)) == 0) return Reach::kNone;  // not taking part
  if (!CeLow(dut)) return Reach::kNone;                             // deselected
  if (!devices_[static_cast<std::size_t>(dut)]) {
    // An empty socket: nothing drives the bus, the pull-ups read 0xFF.
    return (powered_ && signals_) ? Reach::kEmpty : Reach::kDead;
  }
  // Only a present device gets a violation here; an empty socket without power or signals has
  // already returned kDead silently.
  if (!powered_ || !signals_) {
    if (report) {
      violations_.Recordf(kViolationFpga, "strobe to DUT %d while %s", dut,
                          !powered_ ? "its device is unpowered" : "the signals are disabled");
    }
    return Reach::kDead;
  }
  return Reach::kDevice;
}

bool FpgaModel::StrobeAllowedSlow(bool read) {
  if (nand_mode_ & kNandModeAddrShift) {
    violations_.Recordf(kViolationFpga, "bus strobe while NAND mode address shift 0x%04X is set",
                        nand_mode_ & kNandModeAddrShift);
    return false;
  }
  // StrobeAllowed has already passed the case with both latch enables low, so what can still
  // succeed below is a write with exactly one of them high.
  const bool cle = (ctrl_ & CleBit()) != 0;
  const bool ale = (ctrl_ & AleBit()) != 0;
  if (cle && ale) {
    violations_.Record(kViolationFpga, "bus strobe with CLE and ALE both high");
    return false;
  }
  if (read && (cle || ale)) {
    violations_.Recordf(kViolationFpga, "read strobe with %s high", cle ? "CLE" : "ALE");
    return false;
  }
  return true;
}

void FpgaModel::DropRoute() {
  if (route_fast_) {
    for (int i = 0; i < route_n_; ++i) {
      const auto d = static_cast<std::size_t>(route_dut_[static_cast<std::size_t>(i)]);
      // Each routed strobe reached every DUT on the route, so the shared counts are added in full
      // to each: 2048 reads on a route to four DUTs add 2048 to all four.
      reads_[d] += route_reads_;
      writes_[d] += route_writes_;
      cpu_out_[d] += route_reads_;
      cpu_in_[d] += route_writes_;
      // The page phase cannot have changed during the route, because a command cycle needs CLE
      // high and the control write that raises it drops the route.
      if (page_phase_[d]) cpu_page_[d] += route_reads_ + route_writes_;
    }
  }
  // Cleared once credited, since the counter getters add the running route's counts to the stored
  // ones and would otherwise count them twice.
  route_reads_ = 0;
  route_writes_ = 0;
  route_valid_ = false;
  route_fast_ = false;
  route_mask_ = 0;
  route_n_ = 0;
  gang4_read_ = false;
  gang4_write_ = false;
}

// A plain data strobe (CLE and ALE low, no address shift, the bus the
// CPU's, the devices powered with their signals on, nothing traced) goes to
// the present devices of the DUTs taking part with their chip enable low.
// Anything else takes the full decode on every strobe.
void FpgaModel::BuildRoute() {
  // Set even if the checks below refuse a direct route: valid but not fast means the decision is
  // made, and strobes go to the slow versions without repeating it.
  route_valid_ = true;
  route_fast_ = false;
  route_n_ = 0;
  route_mask_ = 0;
  gang4_read_ = false;
  gang4_write_ = false;
  if (trace_on_ || !powered_ || !signals_ || accel_->MasksLoaded()) return;
  if ((nand_mode_ & kAddrShiftBits) != 0 || (ctrl_ & (CleBit() | AleBit())) != 0) return;
  const unsigned selected = SelectedMask();
  for (int d = 0; d < 4; ++d) {
    if ((selected & (1u << d)) == 0) continue;
    NandChip* dev = devices_[static_cast<std::size_t>(d)].get();
    // route_fast_ is still false here, so the entries already filled in are not used.
    if (dev == nullptr) return;  // an empty socket: the full decode
    route_dev_[static_cast<std::size_t>(route_n_)] = dev;
    route_dut_[static_cast<std::size_t>(route_n_)] = d;
    ++route_n_;
  }
  route_mask_ = selected & 0xFu;
  // With no DUT selected the route is still fast but has no entries: writes reach nothing and
  // reads return 0.
  route_fast_ = true;
  route_all_ = route_mask_ == 0xFu;
  route_lanes_ = (lane_select_ & route_mask_) != 0;
  gang4_read_ = route_all_;
  // The four-way write hands one byte to all devices, so it is ruled out once a DUT takes its byte
  // from its lane. Reads do not depend on the lanes.
  gang4_write_ = route_all_ && !route_lanes_;
}

void FpgaModel::GangWrite(std::uint16_t value) {
  if (!route_valid_) BuildRoute();
  if (route_fast_) {
    ++route_writes_;
    for (int i = 0; i < route_n_; ++i) {
      const auto d = static_cast<std::size_t>(route_dut_[static_cast<std::size_t>(i)]);
      // With lane select 0x2, lane 1 holding 0x5A and a value of 0xFF, DUT 1 gets 0x5A and the
      // others 0xFF.
      const auto byte = static_cast<std::uint8_t>((lane_select_ & (1u << d)) ? lanes_[d] : value);
      route_dev_[static_cast<std::size_t>(i)]->DataIn(byte);
    }
    return;
  }
  GangWriteSlow(value);
}

void FpgaModel::GangWriteSlow(std::uint16_t value) {
  // Checked first, so a strobe during machine ownership is recorded as contention and goes no
  // further.
  if (MachineOwnsBus()) return;
  if (!StrobeAllowed(false)) return;
  const unsigned selected = SelectedMask();
  if (selected == 0) return;
  if (!(powered_ && signals_)) {
    for (int d = 0; d < 4; ++d) {
      if (selected & (1u << d)) ReachOf(d, true);  // records why the strobe does not arrive
    }
    return;
  }
  const bool cle = (ctrl_ & CleBit()) != 0;
  const bool ale = (ctrl_ & AleBit()) != 0;
  const Cycle cycle = cle ? Cycle::kCommand : (ale ? Cycle::kAddress : Cycle::kDataIn);
  for (int d = 0; d < 4; ++d) {
    NandChip* dev = devices_[static_cast<std::size_t>(d)].get();
    if ((selected & (1u << d)) == 0 || dev == nullptr) continue;  // deselected, or an empty socket
    const auto byte = static_cast<std::uint8_t>(
        (lane_select_ & (1u << d)) ? lanes_[static_cast<std::size_t>(d)] : value);
    ++writes_[static_cast<std::size_t>(d)];
    if (cycle == Cycle::kDataIn) {
      CountCpuData(static_cast<std::size_t>(d), true);
      dev->DataIn(byte);
    } else if (cycle == Cycle::kCommand) {
      // Every command sets this anew: data after 0x80 counts as page data, and a following 0x10
      // ends the phase. Address cycles leave it as it is.
      page_phase_[static_cast<std::size_t>(d)] = PageDataCommand(byte);
      dev->CommandCycle(byte);
    } else {
      dev->AddressCycle(byte);
    }
    if (trace_on_) Trace(d, cycle, byte);
  }
}

void FpgaModel::Trace(int dut, Cycle cycle, std::uint8_t byte) {
  trace_.push_back({dut, cycle, byte, now_});
}

std::uint8_t FpgaModel::ReadOne(int dut, Reach reach) {
  switch (reach) {
    case Reach::kDevice: {
      std::uint8_t b = devices_[static_cast<std::size_t>(dut)]->DataOut();
      ++reads_[static_cast<std::size_t>(dut)];
      CountCpuData(static_cast<std::size_t>(dut), false);
      if (trace_on_) Trace(dut, Cycle::kDataOut, b);
      return b;
    }
    case Reach::kEmpty:
      return 0xFF;
    default:
      return 0x00;
  }
}

std::uint16_t FpgaModel::GangRead() {
  if (!route_valid_) BuildRoute();
  if (route_fast_) {
    ++route_reads_;
    // A set bit in the compare mask means that bit is ignored: with 0xFF expected, a byte of 0xFE
    // raises the flag under mask 0x00 but not under mask 0x01.
    const unsigned care = ~static_cast<unsigned>(compare_mask_) & 0xFFFFu;
    const unsigned want = compare_;
    unsigned flags = 0;
    for (int i = 0; i < route_n_; ++i) {
      const auto d = static_cast<std::size_t>(route_dut_[static_cast<std::size_t>(i)]);
      const std::uint8_t b = route_dev_[static_cast<std::size_t>(i)]->DataOut();
      rdata_[d] = b;
      flags |= (((b ^ want) & care) != 0 ? 1u : 0u) << d;
    }
    return static_cast<std::uint16_t>(flags);
  }
  return GangReadSlow();
}

std::uint16_t FpgaModel::GangReadSlow() {
  // A refused read returns 0, the same value as a read on which all DUTs match; the violation
  // record tells the two apart.
  if (MachineOwnsBus()) return 0;
  if (!StrobeAllowed(true)) return 0;
  const unsigned selected = SelectedMask();
  const bool driven = powered_ && signals_;
  std::uint16_t flags = 0;
  for (int d = 0; d < 4; ++d) {
    if ((selected & (1u << d)) == 0) continue;
    NandChip* dev = devices_[static_cast<std::size_t>(d)].get();
    std::uint8_t b;
    if (driven && dev != nullptr) {
      b = dev->DataOut();
      ++reads_[static_cast<std::size_t>(d)];
      CountCpuData(static_cast<std::size_t>(d), false);
      if (trace_on_) Trace(d, Cycle::kDataOut, b);
    } else {
      b = ReadOne(d, ReachOf(d, true));
    }
    // DUTs that are not selected are skipped above and keep the byte of their previous read.
    rdata_[static_cast<std::size_t>(d)] = b;
    if (((b ^ compare_) & ~compare_mask_ & 0xFFFFu) != 0) flags = static_cast<std::uint16_t>(flags | (1u << d));
  }
  return flags;
}

std::uint16_t FpgaModel::SingleRead() {
  if ((skt_mode_ & kSktModeSingle) == 0) {
    violations_.Record(kViolationFpga, "single-socket data read outside single-socket mode");
    return 0;
  }
  if (MachineOwnsBus()) return 0;
  if (!StrobeAllowed(true)) return 0;
  // Bits 8 and 9 number the DUT to read, but it must also take part: a status of 0x4200 reads DUT
  // 2, whose own bit is 0x4000.
  const int d = (dut_status_ >> 8) & 3;
  const Reach reach = ReachOf(d, true);
  if (reach == Reach::kNone) {
    violations_.Recordf(kViolationFpga, "single-socket read of DUT %d, which is not addressed", d);
    return 0;
  }
  const std::uint8_t b = ReadOne(d, reach);
  rdata_[static_cast<std::size_t>(d)] = b;
  // Returns the data byte itself, not compare flags as the gang read does.
  return b;
}

// ---- What the host drives ----

void FpgaModel::SupplySet(int supply, std::uint16_t level, bool apply) {
  if (supply != 1) return;
  Reroute();
  const bool on = level > 0 && apply;
  // A level given without apply leaves the power as it was, while level 0 switches off whether or
  // not apply is set.
  if (level > 0 && !apply) return;
  powered_ = on;
  page_phase_ = {};  // a device out of power starts no page's data
  for (auto& d : devices_) {
    if (d) d->PowerSet(on);
  }
}

void FpgaModel::PinSet(PIN_NAME_E pin, int level) {
  Reroute();
  // Calls for other pins change no state beyond dropping the route.
  if (pin == 8) ce_high_ = level != 0;
}

void FpgaModel::SignalsEnable(bool on) {
  Reroute();
  signals_ = on;
}

void FpgaModel::SetActiveDutMask(std::uint8_t mask) {
  Reroute();
  // A mask of 0x5 gives 0x5000 in the top bits; the lower twelve, including the single-socket DUT
  // number, are kept.
  dut_status_ = static_cast<std::uint16_t>((dut_status_ & 0x0FFFu) | ((mask & 0xFu) << 12));
}

void FpgaModel::SetSingleSocketRead(bool on, int dut) {
  Reroute();
  if (on) {
    skt_mode_ = static_cast<std::uint16_t>(skt_mode_ | kSktModeSingle);
    // The number is taken modulo 4, and it stays in the status register when the mode is switched
    // off.
    dut_status_ = static_cast<std::uint16_t>((dut_status_ & ~0x0300u) | ((dut & 3) << 8));
  } else {
    skt_mode_ = static_cast<std::uint16_t>(skt_mode_ & ~kSktModeSingle);
  }
}

// Moves the tick count alone; the job time is not changed here.
void FpgaModel::AdvanceTime(std::uint32_t ticks) { now_ += ticks; }

bool FpgaModel::PinExists(PIN_NAME_E pin) const {
  if (IsAdx(pin)) return true;
  if (config_.wiring == AdapterWiring::kLegacy) return pin == 8 || (pin >= 164 && pin <= 167) || pin == 169;
  return pin == 8 || pin == 9 || pin == 10 || pin == 188 || pin == 189;
}

void FpgaModel::PinModeSet(PIN_NAME_E pin, int mode, int idle) {
  // The roles this adapter's pins can take: chip enable static idle high,
  // the strobes idle high, the latch enables (any ADX line) static idle low.
  bool ok = false;
  if (pin == 8) {
    ok = mode == 1 && idle == 1;
  } else if (config_.wiring == AdapterWiring::kStandard && (pin == 9 || pin == 10)) {
    ok = mode == 4 && idle == 1;
  } else if (IsAdx(pin)) {
    ok = (mode == 1 && idle == 0) || (mode == 4 && idle == 1);
  }
  // The call is only checked: no mode is stored, so a later strobe does not depend on it. Pin 9
  // under legacy wiring, for example, ends here with a violation.
  if (!ok) {
    violations_.Recordf(kViolationHost, "PinModeSet(%d, %d, %d) does not fit the adapter's pin roles",
                        static_cast<int>(pin), mode, idle);
  }
}

}  // namespace sim
