// A plain register file behind the simulated host, with no devices: the
// programmer registers that the services touch, stored as written, and the
// controller's memory-controller registers with a board preset. For tests of
// the services and the host without the FPGA model.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sim/ViolationLog.h"
#include "sim/host/HostHardware.h"
#include "platform/hw/Reg.h"

namespace sim {

enum class BoardPreset {
  kType1,    // FPGA bank on chip select 3
  kType2,    // FPGA bank on chip select 0
  kUnknown,  // neither chip select maps the FPGA bank
};

// The controller's chip-select base and option registers at power-on, as
// the board wires the FPGA bank (wait states in the bank's option register).
struct ChipSelects {
  std::uint32_t br0 = 0, or0 = 0, br3 = 0, or3 = 0;
};
ChipSelects BoardChipSelects(BoardPreset board, int wait_states, bool or3_patch_bit);

struct PlainRegistersConfig {
  BoardPreset board = BoardPreset::kType1;
  int wait_states = 3;             // in the option register of the FPGA bank's chip select
  bool or3_patch_bit = false;      // type 1: OR3 bit 0x8000 set at power-on
  std::uint16_t fpga_version = 0x000C;
  std::uint8_t fpga_revision = 0;
  std::uint16_t skt_mode_preset = 0;  // adapter bits of the socket mode register
};

class PlainRegisters : public HostHardware, public hw::Bus {
 public:
  explicit PlainRegisters(const PlainRegistersConfig& config = {},
                          ViolationLog& violations = Violations());

  // HostHardware
  hw::Bus& RegisterBus() override { return *this; }
  void SupplySet(int supply, std::uint16_t level, bool apply) override;
  void PinSet(PIN_NAME_E pin, int level) override;
  void SignalsEnable(bool on) override;
  void SetActiveDutMask(std::uint8_t mask) override;
  void SetSingleSocketRead(bool on, int dut) override;
  void AdvanceTime(std::uint32_t ticks) override { ticks_ += ticks; }
  bool PinExists(PIN_NAME_E pin) const override { return missing_pins_.count(pin) == 0; }

  // hw::Bus
  std::uint16_t Read16(hw::BusAddr a) override;
  std::uint32_t Read32(hw::BusAddr a) override;
  void Write16(hw::BusAddr a, std::uint16_t v) override;
  void Write32(hw::BusAddr a, std::uint32_t v) override;

  // Test side: the stored value of a register, without a bus access (a
  // 16-bit register reads in the low half). Unmapped addresses give 0.
  std::uint32_t Peek(hw::BusAddr a) const;
  // Sets a stored value without a bus access (read-only registers too).
  void Poke(hw::BusAddr a, std::uint32_t v);
  void SetPinMissing(PIN_NAME_E pin) { missing_pins_.insert(pin); }

  struct SupplyState {
    std::uint16_t level = 0;
    bool apply = false;
  };
  SupplyState Supply(int n) const { return (n >= 1 && n <= 3) ? supplies_[n - 1] : SupplyState{}; }
  const std::vector<std::pair<PIN_NAME_E, int>>& PinsDriven() const { return pins_; }
  bool SignalsOn() const { return signals_on_; }
  std::uint64_t Ticks() const { return ticks_; }
  std::uint64_t Accesses() const { return accesses_; }
  // Every level the scope pin took (bit 0x80 of its register), in order.
  const std::vector<bool>& ScopePinHistory() const { return scope_history_; }

 private:
  enum class Kind { kPlain, kReadOnly, kPinCtrl };
  struct Register {
    int width;  // 16 or 32
    Kind kind;
    std::uint32_t value;
    bool halves;  // a 32-bit register that also takes 16-bit accesses at +0 / +2
  };

  Register* Find(hw::BusAddr a, int width, bool write);
  void Unmapped(const char* what, hw::BusAddr a, int width);

  ViolationLog& violations_;
  std::map<hw::BusAddr, Register> regs_;
  std::set<PIN_NAME_E> missing_pins_;
  SupplyState supplies_[3];
  std::vector<std::pair<PIN_NAME_E, int>> pins_;
  bool signals_on_ = false;
  std::uint64_t ticks_ = 0;
  std::uint64_t accesses_ = 0;
  std::vector<bool> scope_history_;
};

}  // namespace sim
