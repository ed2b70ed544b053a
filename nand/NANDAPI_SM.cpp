// The accelerated FPGA's half of the NAND bus object: its hardware defaults,
// the extended per-DUT pins, the page state machine and its block RAM.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "nand/NANDAPI.h"

namespace {

// Sets up the page state machine and runs single page operations on it. SM_InitNandParameters must
// come first, since it fills the count register and the width-dependent members (m_DataMask,
// m_Bram2ndOffset, m_SbHalfPage) that later calls use. For a page, CopyData2BRAM and
// SM_SetNandAddr load data and address, SM_DataWriteBuff8 or SM_DataCompareBuff8 sets the start
// bit, and the matching GetResult method polls for the end and returns the fail mask. SM_Clear and
// SetFPGADefaults wipe registers that this sequence relies on, so they belong before it.
constexpr const char* kFile = "NANDAPI";

constexpr std::uint16_t kLineExtPinSupport = 334;
constexpr std::uint16_t kLineExtPinName = 345;
constexpr std::uint16_t kLineExtPinLevel = 360;
constexpr std::uint16_t kLineExtPinEnable = 372;
constexpr std::uint16_t kLineDataWidth = 1459;
constexpr std::uint16_t kLineCountVerify = 1467;
constexpr std::uint16_t kLineStartVerify = 1473;
constexpr std::uint16_t kLineClearBusy = 1653;
constexpr std::uint16_t kLineClearCtrl = 1656;
constexpr std::uint16_t kLineClearCompQ = 1659;
constexpr std::uint16_t kLineClearBitErr = 1662;
constexpr std::uint16_t kLineDefaults = 1713;
constexpr std::uint16_t kLineCompQ = 2026;

constexpr const char* kExtPinAssert = "assert failed: IsDUTSpecificCESupported()==true";

constexpr hw::BusAddr kTimerCount = 0xFA20099C;
// SM_Clear waits for one timer tick; a timer that stands still must not
// hang the job, so the wait gives up after this many reads.
constexpr unsigned kTimerWaitReads = 100000;

// Poll budgets are numbers of register reads, not times.
constexpr std::uint32_t kProgPollBudget = 1000000;
constexpr std::uint32_t kVerPollBudget = 100000;

// Bits of m_SM_COUNT_REG. They share it with the address cycle count (bits 0 to 2), the width bits
// and the wait states (bits 12 to 14).
constexpr std::uint32_t kCountTwoByteRead = 0x10;
constexpr std::uint32_t kCountInterleaved = 0x20;
constexpr std::uint32_t kStartSecondBuffer = 0x20000000;
constexpr std::uint16_t kSktModeExtPins = 0x4000;

// Settings the state machine derives from the bus width.
struct WidthSettings {
  std::uint32_t width;
  std::uint32_t data_mask;
  // Both rows mean byte 4096 of the first window: 0x1000 in bytes, 0x800 in 16-bit units.
  // CopyData2BRAM places the second buffer at that same byte, so the two must change together.
  std::uint32_t bram2nd_offset_old;  // revision below 4
  std::uint32_t bram2nd_offset_new;  // revision 4 or later
  // Half of SB_PAGE_RAM_SIZE in bus units: 0x2400 bytes, or 0x1200 16-bit units.
  std::uint32_t sb_half_page;
  std::uint32_t width_bits;
};
constexpr WidthSettings kWidthTable[] = {
    {8, 0xFF, 0x1000, 0x4000, 0x2400, 0x300},
    {16, 0xFFFF, 0x800, 0x1000, 0x1200, 0x400},
};

// The 4-bit fields of the extended pin register, by pin.
struct ExtPinField {
  PIN_NAME_E pin;
  unsigned shift;
};
// Each field has one bit per DUT, so pin 226 with DUT mask 0x5 addresses bits 0x50. Pins 4 and 8
// share the field at bit 16.
constexpr ExtPinField kExtPinFields[] = {{225, 0}, {226, 4}, {227, 8}, {228, 12},
                                         {4, 16},  {8, 16},  {26, 20}};

// Socket-mode presets and the extended-pin groups they switch on.
struct ExtPinPreset {
  std::uint16_t mode_bit;
  std::uint32_t group;
};
constexpr ExtPinPreset kExtPinPresets[] = {{0x4, 0xF0000}, {0x8, 0xF},     {0x10, 0xF0},
                                           {0x20, 0xF00},  {0x40, 0xF000}, {0x8000, 0xF00000}};

void Raise(unsigned code, std::uint16_t line, const char* message) {
  NANDHardwareAPI::ExceptionThrow(code, line, kFile, message);
}

}  // namespace

// ---- Hardware defaults and extended pins ----

void NANDHardwareAPI::SetFPGADefaults() {
  // Zeroes the set-up registers, proves it by reading them back, then restores the pin
  // configuration. The count register and page size are lost, so SM_InitNandParameters has to run
  // again afterwards.
  m_SM_COUNT_REG.Write(0);
  m_SM_START_ADDR_REG.Write(0);
  for (const hw::Reg32& r : m_SM_SWITCH_REG) r.Write(0);
  m_SM_START_ADDR_REG.Write(0);
  m_SM_PINCFG_REG.Write(0);
  SM_Clear();
  // ExtPinEnable raises on hardware without per-DUT pins, even when switching off, hence the
  // guard.
  if (IsDUTSpecificCESupported()) ExtPinEnable(false);
  // The check comes before the pin configuration is restored, as that value may well be nonzero.
  const bool clean = m_SM_COUNT_REG.Read() == 0 && m_SM_START_ADDR_REG.Read() == 0 &&
                     m_SM_SWITCH_REG[0].Read() == 0 && m_SM_SWITCH_REG[1].Read() == 0 &&
                     m_SM_SWITCH_REG[2].Read() == 0 && m_SM_PINCFG_REG.Read() == 0;
  if (!clean) {
    Raise(EXC_ASSERT, kLineDefaults, "SetFPGADefaults: Register reset fail");
    return;
  }
  // The pin configuration is InitPins' work, and these defaults run again
  // before every power-up: the machine must not lose it.
  m_SM_PINCFG_REG.Write(m_SmPinCfgValue);
}

// Changes one pin for the DUTs in the low four bits of dut_mask and leaves the other DUTs and pins
// as they were. An unlisted pin or a level other than low or high raises without touching the
// register.
void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint8_t dut_mask) {
  if (!IsDUTSpecificCESupported()) {
    Raise(EXC_ASSERT, kLineExtPinSupport, kExtPinAssert);
    return;
  }
  const ExtPinField* field = nullptr;
  for (const ExtPinField& f : kExtPinFields) {
    if (f.pin == pin) field = &f;
  }
  if (field == nullptr) {
    Raise(EXC_BAD_ARGUMENT, kLineExtPinName, nullptr);
    return;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(dut_mask & 0xFu) << field->shift;
  if (level == PIN_HIGH) {
    m_ExtPinReg_p.Set(bits);
  } else if (level == PIN_LOW) {
    m_ExtPinReg_p.Clear(bits);
  } else {
    Raise(EXC_BAD_ARGUMENT, kLineExtPinLevel, nullptr);
  }
}

// Switching on replaces the whole extended pin register with levels derived from the socket mode,
// so ExtPinSet calls belong after it. Switching off only clears the mode bit.
void NANDHardwareAPI::ExtPinEnable(bool on) {
  if (!IsDUTSpecificCESupported()) {
    Raise(EXC_ASSERT, kLineExtPinEnable, kExtPinAssert);
    return;
  }
  if (!on) {
    m_DutModeReg_p.Clear(kSktModeExtPins);
    return;
  }
  const std::uint16_t mode = m_DutModeReg_p.Read();
  std::uint32_t value = 0;
  for (const ExtPinPreset& p : kExtPinPresets) {
    // Presets add up: mode bits 0x4 and 0x10 together give 0xF00F0.
    if (mode & p.mode_bit) value |= p.group;
  }
  // The levels are in place before the enable bit is set, so the pins don't come up with stale
  // ones.
  m_ExtPinReg_p.Write(value);
  m_DutModeReg_p.Set(kSktModeExtPins);
}

// ---- Page state machine ----

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms) {
  // Cleared first so that a rejected bus width leaves no mask from an earlier device.
  m_DataMask = 0;
  std::uint32_t config = parms->NumAddrBytes & 7u;
  if (parms->TwoByteReadCmd) config |= kCountTwoByteRead;
  m_BusWidth = static_cast<std::uint8_t>(parms->BusWidth);

  const WidthSettings* ws = nullptr;
  for (const WidthSettings& w : kWidthTable) {
    if (w.width == parms->BusWidth) ws = &w;
  }
  if (ws == nullptr) {
    Raise(EXC_ASSERT, kLineDataWidth, "unsupported data width");
    return;
  }
  m_DataMask = ws->data_mask;
  m_Bram2ndOffset = m_FpgaRevision >= 4 ? ws->bram2nd_offset_new : ws->bram2nd_offset_old;
  m_SbHalfPage = ws->sb_half_page;
  config |= ws->width_bits;

  config |= (parms->WaitStates << 12) & 0x7000u;
  // Example: 5 address cycles, two-byte read, 8-bit bus and 3 wait states give 0x5 + 0x10 + 0x300
  // + 0x3000 = 0x3315. Writing the whole register also turns interleaved verify off.
  m_SM_COUNT_REG.Write(config);
  // This zeroes word 0 of the page buffer, as does the second such write below, so page data must
  // be loaded after this method.
  m_FPGA_BRAM_p.Write(0, 0);
  const std::uint32_t count = m_SM_COUNT_REG.Read();
  if (count != config) {
    Raise(EXC_ASSERT, kLineCountVerify, "SM_COUNT_REG verify fail");
    return;
  }
  // The page size sits in the start register only until the next start, which writes its own byte
  // count there.
  const std::uint32_t page = parms->PageSize & 0xFFFFu;
  m_SM_START_ADDR_REG.Write(page);
  m_FPGA_BRAM_p.Write(0, 0);
  const std::uint32_t start = m_SM_START_ADDR_REG.Read();
  if (start != page) {
    Raise(EXC_ASSERT, kLineStartVerify, "m_SM_START_ADDR_REG verify fail");
    return;
  }
  vek_printf("NandAPI params: PageSize=%d NumAddrBytes=%d TwoByteReadCmd=%d WaitStates=%d\n",
             static_cast<int>(start & 0xFFFFu), static_cast<int>(count & 7u),
             static_cast<int>((count >> 4) & 1u), static_cast<int>((count >> 12) & 7u));

  const bool busy_wait = (m_FpgaVersion == 0xF110 || m_FpgaVersion == 0xF111) && m_FpgaRevision >= 6;
  if (busy_wait) {
    // 48 clocks make a microsecond: 25 microseconds become 1200. Other hardware has no such
    // register here, so a requested delay is only reported and setup carries on.
    const std::uint32_t clocks = parms->uSdelayBusyPoll * 48u;
    m_SM_BUSYWAIT_REG.Write(clocks);
    vek_printf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(clocks));
  } else if (parms->uSdelayBusyPoll != 0) {
    vek_printf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
               static_cast<int>(parms->uSdelayBusyPoll));
  }
}

// Holds the reset bit until the timer has moved, then writes the whole control register to 0 and
// checks that status, compare result and bit errors are gone. Read the results first:
// SM_BitErrorsGet has nothing left to report afterwards.
void NANDHardwareAPI::SM_Clear() {
  m_SM_CTRL_REG.Set(sm_layout::kCtrlReset);
  const hw::Reg16 timer(kTimerCount);
  const std::uint16_t start = timer.Read();
  for (unsigned i = 0; i < kTimerWaitReads; ++i) {
    const std::uint16_t now = timer.Read();
    // At 0xFFFF the next tick wraps to 0, so any other value counts as a tick. Otherwise a larger
    // value, or a smaller one after a wrap, ends the wait: from 0x1234, both 0x1235 and 0x0002 do.
    // Running out of reads is no error; the checks below decide.
    if (start == 0xFFFF) {
      if (now != 0xFFFF) break;
    } else if (now >= start + 1 || now < start) {
      break;
    }
  }
  m_SM_CTRL_REG.Write(0);
  m_SM_START_ADDR_REG.Write(0);
  // Tested ahead of the full comparison with 0 so that a machine still running gets its own
  // message.
  if (m_SM_CTRL_REG.Read() & sm_layout::kCtrlBusy) {
    Raise(EXC_ASSERT, kLineClearBusy, "Clear: SM busy fail");
    return;
  }
  if (m_SM_CTRL_REG.Read() != 0) {
    Raise(EXC_ASSERT, kLineClearCtrl, "Clear: SM reset failed");
    return;
  }
  if (m_SM_COMP_Q_REG.Read() != 0) {
    Raise(EXC_ASSERT, kLineClearCompQ, "Clear: Compare result reset failed");
    return;
  }
  if (m_SM_BITERR_REG.Read() != 0) {
    Raise(EXC_ASSERT, kLineClearBitErr, "Clear: BitError result reset failed");
  }
}

// Addresses have their own RAM window, so loading them leaves the page buffers alone. The caller
// picks which of the two sets is overwritten.
void NANDHardwareAPI::SM_SetNandAddr(const std::uint32_t addr[5], bool second_set) {
  m_FPGA_BRAM2_p.CopyIn(addr, sm_layout::kAddrWordsPerSet, second_set ? sm_layout::kAddrSet2Word : 0);
}

// Needs the m_DataMask that SM_InitNandParameters derives from the bus width. SM_ResetSwitchMask
// undoes all five settings.
void NANDHardwareAPI::SM_SetSwitchMask(int bram_mux, int data_input) {
  m_SM_SWITCH_REG[0].Write(m_DataMask);
  m_SM_SWITCH_REG[1].Write(m_PinCfg);
  m_SM_SWITCH_REG[2].Write(m_OeWeFlags);
  SB_DataInputSel(data_input);
  SB_SetBRAM_Mux(bram_mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (const hw::Reg32& r : m_SM_SWITCH_REG) r.Write(0);
  SB_DataInputSel(0);
  SB_SetBRAM_Mux(0);
}

// Call after SM_InitNandParameters, which rewrites the count register without this bit.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  if (on) {
    m_SM_COUNT_REG.Set(kCountInterleaved);
  } else {
    m_SM_COUNT_REG.Clear(kCountInterleaved);
  }
}

// The version test must stay first, because 0xF112 has 0x2400 bytes per buffer whatever its
// revision.
std::uint32_t NANDHardwareAPI::SM_BufferBytes(bool second_buffer) const {
  constexpr std::uint32_t kWindowBytes = 0x2000;  // the 8 KiB page-buffer windows
  if (m_FpgaVersion == 0xF112) return SB_PAGE_RAM_SIZE / 2;
  if (m_FpgaRevision >= 4) return kWindowBytes;
  // Below revision 4 both buffers share the first window, the second from
  // its 4096th byte.
  return second_buffer ? kWindowBytes - 4096 : 4096;
}

// Packs bytes into words with the first byte on top, so 12 34 56 78 (hex) becomes 0x12345678. Five
// bytes make two words, the second holding src[4] and three 0xFF bytes. The length check also
// keeps the local array in bounds; a length of zero writes nothing.
void NANDHardwareAPI::CopyData2BRAM(const std::uint8_t* src, bool second_buffer, std::uint32_t length) {
  if (length > SM_BufferBytes(second_buffer)) {
    char text[96];
    std::snprintf(text, sizeof text, "CopyData2BRAM: length %u does not fit the page buffer",
                  static_cast<unsigned>(length));
    Raise(EXC_ASSERT, __LINE__, text);
    return;
  }
  hw::RamWindow32 dest = m_FPGA_BRAM_p;
  std::size_t first = 0;
  if (second_buffer) {
    if (m_FpgaRevision >= 4 || m_FpgaVersion == 0xF112) {
      dest = m_FPGA_BRAM3_p;
    } else {
      first = 4096 / 4;
    }
  }
  // Whole words come from the caller's buffer; a last partial word from a
  // copy padded with 0xFF, so nothing past the buffer is read.
  std::array<std::uint32_t, SB_PAGE_RAM_SIZE / 4> words;
  const std::uint32_t whole = length / 4;
  for (std::uint32_t i = 0; i < whole; ++i) words[i] = bo::LoadBE32(src + 4 * i);
  std::uint32_t n = whole;
  if (length % 4 != 0) {
    std::uint8_t tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(tail, src + 4 * whole, length % 4);
    words[n++] = bo::LoadBE32(tail);
  }
  if (n != 0) dest.CopyIn(words.data(), n, first);
}

namespace {
std::uint32_t StartValue(std::uint32_t byte_count, bool second_buffer, std::uint32_t offset) {
  const std::uint32_t count = byte_count & 0xFFFFu;
  if (!second_buffer) return count;
  // The second buffer's offset goes in the upper half beside the flag in bit 29. Count 0x840 with
  // offset 0x4000 gives 0x60000840. The count is cut to 16 bits, so the addition can't carry into
  // the offset.
  return (count + kStartSecondBuffer) | (offset << 16);
}
}  // namespace

// Returns as soon as the start bit is set; SM_ProgData_GetResult waits for the end and gives the
// outcome.
void NANDHardwareAPI::SM_DataWriteBuff8(std::uint32_t byte_count, bool second_buffer) {
  m_SM_START_ADDR_REG.Write(StartValue(byte_count, second_buffer, m_Bram2ndOffset));
  // On 0xF112 the buffer's position in the page RAM has a register of its own, which must be right
  // before the start bit is set.
  if (m_FpgaVersion == 0xF112) m_SM_BRAM_ADDR_REG.Write(second_buffer ? m_SbHalfPage : 0);
  m_SM_CTRL_REG.Set(sm_layout::kCtrlStartProgram);
}

// The return value is always 0 and says nothing about the data; miscompares come from
// SM_VerData_GetResult.
int NANDHardwareAPI::SM_DataCompareBuff8(std::uint32_t byte_count, bool second_buffer, bool first_start) {
  m_SM_START_ADDR_REG.Write(StartValue(byte_count, second_buffer, m_Bram2ndOffset));
  if (m_FpgaVersion == 0xF112) m_SM_BRAM_ADDR_REG.Write(second_buffer ? m_SbHalfPage : 0);
  m_SM_CTRL_REG.Set(first_start ? sm_layout::kCtrlStartCompare : sm_layout::kCtrlContinueCompare);
  return 0;
}

namespace {

// The poll shared by both results: 0 when the low byte returned to 0 within
// the budget, else the time-out verdict (the fail mask to report).
bool PollDone(const hw::Reg32& ctrl, std::uint32_t budget, std::uint32_t& low) {
  // low goes back to the caller for TimeoutVerdict. The whole byte has to reach 0, so a fail bit
  // that stays set uses up the budget even when the machine is no longer busy.
  low = ctrl.Read() & 0xFFu;
  for (std::uint32_t i = 0; low != 0 && i < budget; ++i) low = ctrl.Read() & 0xFFu;
  return low == 0;
}

// Busy takes precedence and blames every DUT, since no single one can be named. Otherwise the fail
// bits are returned in both halves: 0x50 gives 0x55, meaning DUTs 0 and 2.
std::uint32_t TimeoutVerdict(std::uint32_t low, const char* who) {
  if (low & sm_layout::kCtrlBusy) {
    vek_printf("%s_GetResult: SM timeout\n", who);
    return 0xFF;
  }
  if (low & sm_layout::kCtrlDutFailMask) {
    const std::uint32_t m = low >> 4;
    vek_printf("%s_GetResult: DUT timeout, mask 0x%X\n", who, static_cast<unsigned>(m));
    return m | (low & sm_layout::kCtrlDutFailMask);
  }
  vek_printf("%s_GetResult: unexpected failure \n", who);
  return 0xFF;
}

}  // namespace

std::uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
  std::uint32_t low = 0;
  if (PollDone(m_SM_CTRL_REG, kProgPollBudget, low)) return 0;
  const std::uint32_t result = TimeoutVerdict(low, "ProgData");
  // Pulses reset only on failure. Set and Clear leave the other control bits, such as the input
  // selection, in place, unlike SM_Clear.
  m_SM_CTRL_REG.Set(sm_layout::kCtrlReset);
  m_SM_CTRL_REG.Clear(sm_layout::kCtrlReset);
  return static_cast<std::uint8_t>(result);
}

std::uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
  std::uint32_t low = 0;
  std::uint32_t result = 0;
  if (!PollDone(m_SM_CTRL_REG, kVerPollBudget, low)) {
    result = TimeoutVerdict(low, "VerData");
    // Miscompares are collected before the reset pulse, which may wipe them.
    result |= m_SM_COMP_Q_REG.Read();
    m_SM_CTRL_REG.Set(sm_layout::kCtrlReset);
    m_SM_CTRL_REG.Clear(sm_layout::kCtrlReset);
  }
  // A clean end reports the miscompares; no reset pulse, so the bit errors
  // stay readable.
  result |= m_SM_COMP_Q_REG.Read();
  // Only the low byte can carry a DUT mask, so a wider value is treated as a broken register and
  // fails every DUT.
  if (result > 0xFF) {
    vek_printf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(result));
    Raise(EXC_ASSERT, kLineCompQ, "VerData_GetResult: invalid SM_COMP_Q_REG");
    return 0xFF;
  }
  return static_cast<std::uint8_t>(result);
}

// One register holds the counts of all DUTs. Read it before the next SM_Clear.
unsigned NANDHardwareAPI::SM_BitErrorsGet(int dut) const {
  return SM_BitErrorsDecode(m_SM_BITERR_REG.Read(), dut);
}
