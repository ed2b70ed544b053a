/*
 * Holds the registers in a map by address, each with a width, a kind and a value. Bus reads and
 * writes go through Find, which counts the access and records a violation for a bad address, width
 * or direction; the access then reads 0 or writes nothing. Peek, Poke and the host's own calls go
 * to the values directly, so they are neither counted nor checked.
 */
#include "sim/host/PlainRegisters.h"

#include "sim/AddressMap.h"

namespace sim {

namespace {
constexpr std::uint32_t kFpgaBankBase = 0xFA400001;  // base 0xFA400000, valid bit
constexpr std::uint32_t kFpgaBankOption = 0xFF800000;
}  // namespace

PlainRegisters::PlainRegisters(const PlainRegistersConfig& config, ViolationLog& violations)
    : violations_(violations) {
  using namespace addr;
  auto plain16 = [this](hw::BusAddr a, std::uint32_t v = 0) { regs_[a] = {16, Kind::kPlain, v, false}; };
  auto plain32 = [this](hw::BusAddr a, std::uint32_t v = 0) { regs_[a] = {32, Kind::kPlain, v, false}; };

  plain16(kScopePin);
  plain16(kSktMode, config.skt_mode_preset);
  plain16(kDutStatus);
  plain32(kOscCtrl);
  regs_[kPinCtrl] = {16, Kind::kPinCtrl, 0, false};
  // The revision goes in the top byte above the version: revision 2 and version 0x15 read as
  // 0x02000015.
  regs_[kFpgaVer] = {32, Kind::kReadOnly,
                     (static_cast<std::uint32_t>(config.fpga_revision) << 24) | config.fpga_version,
                     false};
  // The one register here that also takes 16-bit accesses, one for each half.
  regs_[kOscFreq] = {32, Kind::kPlain, 0, true};
  plain16(kNandMode);
  plain16(kGangData);
  plain16(kSingleData);
  plain16(kCompareData);
  plain16(kCompareMask);

  const ChipSelects cs = BoardChipSelects(config.board, config.wait_states, config.or3_patch_bit);
  plain32(kBR0, cs.br0);
  plain32(kOR0, cs.or0);
  plain32(kBR3, cs.br3);
  plain32(kOR3, cs.or3);
}

ChipSelects BoardChipSelects(BoardPreset board, int wait_states, bool or3_patch_bit) {
  // Keeps the low four bits of the wait states and puts them in bits 4-7: 3 gives 0x30, and 18
  // wraps to 2 and gives 0x20.
  const std::uint32_t ws = static_cast<std::uint32_t>(wait_states & 0x0F) << 4;
  ChipSelects cs;
  switch (board) {
    case BoardPreset::kType1:
      cs.br3 = kFpgaBankBase;
      // With 3 wait states and the patch bit this is 0xFF808030. The other boards ignore the patch
      // bit.
      cs.or3 = kFpgaBankOption | ws | (or3_patch_bit ? 0x8000u : 0u);
      break;
    case BoardPreset::kType2:
      cs.br0 = kFpgaBankBase;
      cs.or0 = kFpgaBankOption | ws;
      break;
    // Here the FPGA bank is on neither chip select, and the wait states are not used.
    case BoardPreset::kUnknown:
      cs.br0 = 0xFE000001;  // boot flash on chip select 0
      cs.or0 = 0xFE000000;
      break;
  }
  return cs;
}

void PlainRegisters::Unmapped(const char* what, hw::BusAddr a, int width) {
  violations_.Recordf(kViolationBus, "%d-bit %s at unmapped address 0x%08X", width, what, a);
}

PlainRegisters::Register* PlainRegisters::Find(hw::BusAddr a, int width, bool write) {
  // Counted before the checks, so a rejected access counts as well.
  ++accesses_;
  const char* what = write ? "write" : "read";
  auto it = regs_.find(a);
  // An exact address match goes first; only a 16-bit access that finds none is tried as the lower
  // half of the register two bytes below.
  if (it == regs_.end() && width == 16) {
    // The lower half of a 32-bit register that takes 16-bit accesses.
    auto up = regs_.find(a - 2);
    if (up != regs_.end() && up->second.halves) return &up->second;
  }
  if (it == regs_.end()) {
    Unmapped(what, a, width);
    return nullptr;
  }
  Register& r = it->second;
  // A 32-bit access to a 16-bit register is refused, and so is a 16-bit one to a 32-bit register
  // without halves.
  if (r.width != width && !(r.halves && width == 16)) {
    violations_.Recordf(kViolationBus, "%d-bit %s of the %d-bit register at 0x%08X", width, what,
                        r.width, a);
    return nullptr;
  }
  if (write && r.kind == Kind::kReadOnly) {
    violations_.Recordf(kViolationBus, "write to the read-only register at 0x%08X", a);
    return nullptr;
  }
  return &r;
}

std::uint16_t PlainRegisters::Read16(hw::BusAddr a) {
  Register* r = Find(a, 16, false);
  if (!r) return 0;
  if (r->width == 32) {
    // Big-endian halves: +0 is bits 31-16, +2 bits 15-0.
    bool upper = regs_.count(a) != 0;
    return static_cast<std::uint16_t>(upper ? r->value >> 16 : r->value);
  }
  // The upper byte always reads 0xA5 and only the low byte is stored, so writing 0x1234 reads back
  // as 0xA534.
  if (r->kind == Kind::kPinCtrl) return static_cast<std::uint16_t>(0xA500 | (r->value & 0xFF));
  return static_cast<std::uint16_t>(r->value);
}

std::uint32_t PlainRegisters::Read32(hw::BusAddr a) {
  Register* r = Find(a, 32, false);
  return r ? r->value : 0;
}

void PlainRegisters::Write16(hw::BusAddr a, std::uint16_t v) {
  Register* r = Find(a, 16, true);
  if (!r) return;
  if (r->width == 32) {
    bool upper = regs_.count(a) != 0;
    // The other half is kept: 0xABCD written at +2 turns 0x11112222 into 0x1111ABCD.
    r->value = upper ? (r->value & 0x0000FFFFu) | (static_cast<std::uint32_t>(v) << 16)
                     : (r->value & 0xFFFF0000u) | v;
    return;
  }
  if (r->kind == Kind::kPinCtrl) {
    r->value = v & 0xFFu;
    return;
  }
  r->value = v;
  // Each bus write adds an entry with bit 7, even when the level does not change. Poke adds none.
  if (a == addr::kScopePin) scope_history_.push_back((v & 0x80) != 0);
}

void PlainRegisters::Write32(hw::BusAddr a, std::uint32_t v) {
  Register* r = Find(a, 32, true);
  if (r) r->value = v;
}

// Gives the value a bus read would, but by the register's own address only: the +2 half of a split
// register gives 0, as an unmapped address does.
std::uint32_t PlainRegisters::Peek(hw::BusAddr a) const {
  auto it = regs_.find(a);
  if (it == regs_.end()) return 0;
  if (it->second.kind == Kind::kPinCtrl) return 0xA500 | (it->second.value & 0xFF);
  return it->second.value;
}

// Can change a read-only register too; an unknown address is ignored and creates no register.
void PlainRegisters::Poke(hw::BusAddr a, std::uint32_t v) {
  auto it = regs_.find(a);
  if (it != regs_.end()) it->second.value = v;
}

void PlainRegisters::SupplySet(int supply, std::uint16_t level, bool apply) {
  if (supply >= 1 && supply <= 3) supplies_[supply - 1] = {level, apply};
}

void PlainRegisters::PinSet(PIN_NAME_E pin, int level) { pins_.emplace_back(pin, level); }

void PlainRegisters::SignalsEnable(bool on) { signals_on_ = on; }

void PlainRegisters::SetActiveDutMask(std::uint8_t mask) {
  Register& r = regs_[addr::kDutStatus];
  // Replaces bits 12-15 and keeps the rest, the read DUT in bits 8-9 included: status 0x0300 with
  // mask 0x5 becomes 0x5300.
  r.value = (r.value & 0x0FFFu) | (static_cast<std::uint32_t>(mask & 0x0F) << 12);
}

void PlainRegisters::SetSingleSocketRead(bool on, int dut) {
  Register& mode = regs_[addr::kSktMode];
  Register& status = regs_[addr::kDutStatus];
  if (on) {
    mode.value |= 0x200u;
    // The DUT number is cut to two bits; DUT 2 turns status 0x5300 into 0x5200.
    status.value = (status.value & ~0x0300u) | (static_cast<std::uint32_t>(dut & 3) << 8);
  } else {
    // The read DUT bits keep their last value when the mode goes off.
    mode.value &= ~0x200u;
  }
}

}  // namespace sim
