// How the accelerated FPGA's page state machine reads its address RAM and
// reports its results. The FPGA itself documents only the registers; these
// are the points the bus object, the device algorithm's address generator
// and the simulated FPGA agree on, kept in one place.
#pragma once

#include <cstdint>

namespace sm_layout {

// The address RAM holds two sets of five address words; the second set
// starts eight words after the first.
inline constexpr unsigned kAddrWordsPerSet = 5;
inline constexpr unsigned kAddrSet2Word = 8;
inline constexpr unsigned kAddrRamWords = 16;

// Address cycle k of a page operation sends, to DUT d, bits 8d to 8d+7 of
// address word k of the chosen set.
constexpr std::uint8_t AddrCycleByte(std::uint32_t word, int dut) {
  return static_cast<std::uint8_t>(word >> (8 * static_cast<unsigned>(dut & 3)));
}
constexpr std::uint32_t AddrWordPut(std::uint32_t word, int dut, std::uint8_t byte) {
  const unsigned shift = 8 * static_cast<unsigned>(dut & 3);
  return (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(byte) << shift);
}

// Control register bits of a finished operation: bit 4+d is set when DUT d
// timed out or, after a program, reported FAIL in its status.
inline constexpr std::uint32_t kCtrlBusy = 0x1;
constexpr std::uint32_t DutFailBit(int dut) { return 0x10u << static_cast<unsigned>(dut & 3); }
inline constexpr std::uint32_t kCtrlDutFailMask = 0xF0;

// Start bits: a program; a compare that sends the read command and the
// address (first start); a compare that goes on reading where the previous
// one stopped, with no command and no address.
inline constexpr std::uint32_t kCtrlStartProgram = 0x100;
inline constexpr std::uint32_t kCtrlStartCompare = 0x200;
inline constexpr std::uint32_t kCtrlContinueCompare = 0x400;
inline constexpr std::uint32_t kCtrlReset = 0x10000;
inline constexpr std::uint32_t kCtrlPageRamInput = 0x20000;

// The bit-error register gives each DUT four bits (bits 4d to 4d+3); the
// field stops at 15, which therefore means "15 or more".
inline constexpr unsigned kBitErrSaturated = 15;
constexpr unsigned BitErrField(std::uint32_t reg, int dut) {
  return (reg >> (4 * static_cast<unsigned>(dut & 3))) & 0xFu;
}

}  // namespace sm_layout
