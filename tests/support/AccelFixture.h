// The bus object on an accelerated FPGA model: the set-up the device
// algorithm runs (Initialize with the self tests, InitPins, the hardware
// defaults and the state machine's parameters for this device), the
// address words of the state machine's address RAM, and a catch helper for
// the host's raises.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nand/NANDAPI.h"
#include "support/FpgaFixture.h"
#include "include/DeviceGeometry.h"

namespace testsupport {

sim::FpgaConfig AccelVariant(std::uint16_t version, std::uint8_t revision);

// 2112-byte pages, five address cycles, 8 bits, the two-cycle read.
NAND_API_PARMS DeviceParms();

// Address words for a page operation: DUT d's five cycles (two column, three
// row bytes) in byte d of words 0 to 4.
std::array<std::uint32_t, 5> SmAddress(const std::array<std::uint32_t, 4>& blocks, std::uint32_t page,
                                       std::uint32_t column = 0);

struct Raised {
  bool raised = false;
  HostError error;
  std::string Message() const { return error.message; }
};

template <class F>
Raised Catch(F f) {
  Raised r;
  try {
    f();
  } catch (const HostError& e) {
    r.raised = true;
    r.error = e;
  }
  return r;
}

// Forwards every access to the model and records it; block moves are
// recorded as one entry with the word count and forwarded as blocks.
class RecordingBus : public hw::Bus {
 public:
  struct Access {
    bool write;
    hw::BusAddr addr;
    std::uint32_t value;  // the word count for a block move
    bool block = false;
  };
  explicit RecordingBus(hw::Bus& inner) : inner_(inner) {}
  std::uint16_t Read16(hw::BusAddr a) override;
  std::uint32_t Read32(hw::BusAddr a) override;
  void Write16(hw::BusAddr a, std::uint16_t v) override;
  void Write32(hw::BusAddr a, std::uint32_t v) override;
  void WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n) override;
  void ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n) override;
  std::vector<Access> log;
  // The writes only, in order.
  std::vector<Access> Writes() const;

 private:
  hw::Bus& inner_;
};

// Forwards single accesses only: block moves fall back to the base class's
// word-by-word form.
class WordBus : public hw::Bus {
 public:
  explicit WordBus(hw::Bus& inner) : inner_(inner) {}
  std::uint16_t Read16(hw::BusAddr a) override { return inner_.Read16(a); }
  std::uint32_t Read32(hw::BusAddr a) override { return inner_.Read32(a); }
  void Write16(hw::BusAddr a, std::uint16_t v) override { inner_.Write16(a, v); }
  void Write32(hw::BusAddr a, std::uint32_t v) override { inner_.Write32(a, v); }

 private:
  hw::Bus& inner_;
};

// Installs a bus for its scope, then the previous one again.
class BusScope {
 public:
  BusScope(hw::Bus& now, hw::Bus& after) : after_(after) { hw::SetCurrentBus(&now); }
  ~BusScope() { hw::SetCurrentBus(&after_); }
  BusScope(const BusScope&) = delete;
  BusScope& operator=(const BusScope&) = delete;

 private:
  hw::Bus& after_;
};

// MakeBus with the pins, SetFPGADefaults, SM_InitNandParameters, power-up.
NANDHardwareAPI* MakeAccelBus(FpgaRig& rig, bool power_up = true);

// A page of 2112 bytes that differs per page number.
std::vector<std::uint8_t> PagePattern(std::uint32_t seed, std::size_t n = nanddev::kPageBytes);

}  // namespace testsupport
