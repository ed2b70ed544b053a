// The Nand-SB FPGA's Dodur-Udiro hardware as the bus object drives it: the
// mass-storage controller that loads image pages into the page RAM, the
// page RAM read as a ring, and the start of one streamed page operation.
#include <algorithm>
#include <array>
#include <cstdio>

#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "nand/NANDAPI.h"

namespace {

// Drives the hardware mainly through two control registers: m_SD_MS_CTRL_REG holds the load
// strobe, page count, buffer choice, wrap bit and mux field, and m_SM_CTRL_REG starts the page
// operation. Setters read the register and write it back with only their own bits changed, so
// earlier settings survive. A load is begun by one of the SD_MassStorageLoad overloads and awaited
// with SD_MassStorageWaitDone. SB_StartOp sets the start bit and returns without waiting for the
// page operation to end.
constexpr const char* kFile = "NANDAPI";

// Fixed codes for the line argument of ExceptionThrow. Where Raise passes a null message, as for
// the three error bits in SD_MassStorageWaitDone, this code is what tells the failures apart, so
// the values must stay distinct.
constexpr std::uint16_t kLineStartBusy = 1798;
constexpr std::uint16_t kLineCopyCount = 1866;
constexpr std::uint16_t kLineCopyAddr = 1867;
constexpr std::uint16_t kLineLoadBusy = 2506;
constexpr std::uint16_t kLineWaitTimeout = 2543;
constexpr std::uint16_t kLineWaitErr800 = 2550;
constexpr std::uint16_t kLineWaitErr1000 = 2555;
constexpr std::uint16_t kLineWaitErr2000 = 2560;
constexpr std::uint16_t kLineMux = 2580;
constexpr std::uint16_t kLineAddrBusy = 2615;
constexpr std::uint16_t kLineAddrBusyPoll = 2628;
constexpr std::uint16_t kLineAddrReadBack = 2638;
constexpr std::uint16_t kLineInputSel = 2657;

constexpr std::uint32_t kMsBusy = 0x400;
constexpr std::uint32_t kMsBuffer = 0x4000;
constexpr std::uint32_t kMsLoad = 0x20000;
constexpr std::uint32_t kMsWrap = 0x800000;
// Bits 24 to 29 hold pages - 1, so 64 pages give 0x3F000000, ending just below the mux field in
// bits 30 and 31.
constexpr std::uint32_t kMsPagesShift = 24;
constexpr std::uint32_t kMsPagesField = 0x3Fu << kMsPagesShift;
constexpr std::uint32_t kMsMuxField = 0xC0000000;
constexpr std::uint32_t kMsMux2 = 0x80000000;
constexpr std::uint32_t kMsWaitBudget = 750000;
constexpr int kMsMaxPages = 64;

void Raise(unsigned code, std::uint16_t line, const char* message) {
  NANDHardwareAPI::ExceptionThrow(code, line, kFile, message);
}

// The pages-per-load field holds pages - 1 in six bits.
void CheckPages(int pages, const char* who) {
  if (pages >= 1 && pages <= kMsMaxPages) return;
  char text[96];
  std::snprintf(text, sizeof text, "%s: page count %d outside 1 to 64", who, pages);
  Raise(EXC_BAD_ARGUMENT, __LINE__, text);
}

}  // namespace

// Count, buffer flag, ring position and optional page size are written first and the start bit
// last, so the machine starts with its parameters in place. A blank check takes the compare
// branch, like a verify.
void NANDHardwareAPI::SB_StartOp(DEV_OP_E op, std::uint32_t byte_count, std::uint32_t page_ram_addr,
                                 bool first_compare, bool set_page_size, bool second_buffer) {
  // Only a program, a verify or a blank check can be started; anything
  // else would leave the caller polling an idle machine.
  if (op != PROGRAM && op != VERIFY && op != BLANK_CHECK) {
    char text[64];
    std::snprintf(text, sizeof text, "SB_StartOp: unsupported operation %u", static_cast<unsigned>(op));
    Raise(EXC_ASSERT, __LINE__, text);
    return;
  }
  // Refused before the first register write, so a running operation keeps its count and address.
  if (m_SM_CTRL_REG.Read() & sm_layout::kCtrlBusy) {
    Raise(EXC_ASSERT, kLineStartBusy, "SB_StartOp: SM is busy!");
    return;
  }
  const bool wide = m_BusWidth == 16;
  if (set_page_size) {
    const std::uint32_t size = wide ? 2 * byte_count : byte_count;
    m_SB_PAGESIZE_REG.Write(size);
    m_SB_PAGESIZE2_REG.Write(size);
  }
  m_SM_START_ADDR_REG.Write((byte_count & 0xFFFFu) | (second_buffer ? 0x20000000u : 0u));
  const std::uint32_t at = page_ram_addr % SB_PAGE_RAM_SIZE;
  // The position is a byte offset that wraps: 0x4900 becomes 0x100, and a 16-bit bus gets 0x80
  // because the register then counts 16-bit units.
  m_SM_BRAM_ADDR_REG.Write(wide ? at / 2 : at);
  if (op == PROGRAM) {
    m_SM_CTRL_REG.Set(sm_layout::kCtrlStartProgram);
  } else {
    m_SM_CTRL_REG.Set(first_compare ? sm_layout::kCtrlStartCompare : sm_layout::kCtrlContinueCompare);
  }
}

// Reads the ring in at most two runs and stores each word most significant byte first, the reverse
// of the packing in CopyData2BRAM. dest must have room for byte_count bytes; a count of zero
// copies nothing.
void NANDHardwareAPI::SB_CopyBRAMBuffer(std::uint8_t* dest, std::uint32_t byte_count, std::uint32_t byte_addr,
                                        bool set_page_size) {
  // The RAM is read in whole words; a remainder would be lost in the division by 4 below.
  if (byte_count % 4 != 0) {
    Raise(EXC_ASSERT, kLineCopyCount, "assert failed: (nBytes%4)==0");
    return;
  }
  if (byte_addr % 4 != 0) {
    Raise(EXC_ASSERT, kLineCopyAddr, "assert failed: (byte_addr%4)==0");
    return;
  }
  // More than the page RAM would read the ring twice over.
  if (byte_count > SB_PAGE_RAM_SIZE) {
    char text[80];
    std::snprintf(text, sizeof text, "SB_CopyBRAMBuffer: byte count %u exceeds the page RAM",
                  static_cast<unsigned>(byte_count));
    Raise(EXC_ASSERT, __LINE__, text);
    return;
  }
  if (set_page_size) {
    m_SB_PAGESIZE_REG.Write(byte_count);
    m_SB_PAGESIZE2_REG.Write(byte_count);
  }
  const hw::RamWindow32 ring(SB_PAGE_RAM_RING);
  std::array<std::uint32_t, SB_PAGE_RAM_SIZE / 4> words;
  const std::uint32_t n = byte_count / 4;
  const std::uint32_t start = (byte_addr % SB_PAGE_RAM_SIZE) / 4;
  const std::uint32_t ring_words = SB_PAGE_RAM_SIZE / 4;
  // A read may cross the end of the ring. With byte_addr 0x4700 and byte_count 0x200, start is
  // word 0x11C0, 0x40 words remain before the end at 0x1200, and the other 0x40 come from word 0.
  const std::uint32_t before_wrap = std::min(n, ring_words - start);
  if (before_wrap != 0) ring.CopyOut(words.data(), before_wrap, start);
  if (n > before_wrap) ring.CopyOut(words.data() + before_wrap, n - before_wrap, 0);
  for (std::uint32_t i = 0; i < n; ++i) bo::StoreBE32(dest + 4 * i, words[i]);
}

void NANDHardwareAPI::SB_Reset() {
  SB_MassStorageSetAddrWrapMode(false);
  SM_ResetSwitchMask();
  SD_MassStorageSetNumPages(16);
}

// Accepts 0 or 2. The field is cleared first, so going from 2 back to 0 really drops bit 31.
void NANDHardwareAPI::SB_SetBRAM_Mux(int setting) {
  if (setting != 0 && setting != 2) {
    Raise(EXC_ASSERT, kLineMux, "assert failed: false");
    return;
  }
  std::uint32_t v = m_SD_MS_CTRL_REG.Read() & ~kMsMuxField;
  if (setting == 2) v |= kMsMux2;
  m_SD_MS_CTRL_REG.Write(v);
}

// The choice lives in m_SM_CTRL_REG, which SM_Clear writes to 0, so input 1 has to be selected
// again after a clear.
void NANDHardwareAPI::SB_DataInputSel(int input) {
  if (input == 0) {
    m_SM_CTRL_REG.Clear(sm_layout::kCtrlPageRamInput);
  } else if (input == 1) {
    m_SM_CTRL_REG.Set(sm_layout::kCtrlPageRamInput);
  } else {
    Raise(EXC_ASSERT, kLineInputSel, "assert failed: false");
  }
}

// addr must be a multiple of 4: the register takes 2 * addr and is compared with its low three
// bits masked off. 0x1200 is written as 0x2400 and can match; 2 is written as 4 and can't.
void NANDHardwareAPI::SB_MassStorageSetBRAMAddr(std::uint32_t addr) {
  if (m_SD_MS_CTRL_REG.Read() & kMsBusy) {
    Raise(EXC_RUNTIME, kLineAddrBusy, "SM_BUSY\n");
    return;
  }
  const std::uint32_t value = 2 * addr;
  m_SB_BRAM_ADDR_REG.Write(value);
  char text[32];
  for (int i = 0; i < 10; ++i) {
    if (m_SD_MS_CTRL_REG.Read() & kMsBusy) {
      std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
      Raise(EXC_RUNTIME, kLineAddrBusyPoll, text);
      return;
    }
  }
  // The value has to hold for all 10000 reads; a single deviation raises, with the read's index in
  // the message.
  for (int i = 0; i < 10000; ++i) {
    if ((m_SB_BRAM_ADDR_REG.Read() & ~7u) != value) {
      std::snprintf(text, sizeof text, "i=%03d\n", i);
      Raise(EXC_RUNTIME, kLineAddrReadBack, text);
      return;
    }
  }
}

void NANDHardwareAPI::SB_MassStorageSetAddrWrapMode(bool on) {
  if (on) {
    m_SD_MS_CTRL_REG.Set(kMsWrap);
  } else {
    m_SD_MS_CTRL_REG.Clear(kMsWrap);
  }
}

int NANDHardwareAPI::SB_MassStorageGetCurrentBRAMBuffer() {
  return static_cast<int>((m_SD_MS_CTRL_REG.Read() >> 14) & 1u);
}

// Picks the buffer and strobes the load in one write, keeping the page count set earlier. The
// argument type selects the overload: true means this one, while a literal 1 means one page in the
// int overload.
void NANDHardwareAPI::SD_MassStorageLoad(bool buffer) {
  std::uint32_t v = m_SD_MS_CTRL_REG.Read();
  v = buffer ? (v | kMsBuffer) : (v & ~kMsBuffer);
  m_SD_MS_CTRL_REG.Write(v | kMsLoad);
}

// Keeps the buffer bit as it stands and refuses to start over a running load.
void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
  CheckPages(pages, "SD_MassStorageLoad");
  const std::uint32_t v = m_SD_MS_CTRL_REG.Read();
  if (v & kMsBusy) {
    Raise(EXC_RUNTIME, kLineLoadBusy, nullptr);
    return;
  }
  m_SD_MS_CTRL_REG.Write((v & ~kMsPagesField) | (static_cast<std::uint32_t>(pages - 1) << kMsPagesShift) |
                         kMsLoad);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
  CheckPages(pages, "SD_MassStorageSetNumPages");
  const std::uint32_t v = m_SD_MS_CTRL_REG.Read();
  m_SD_MS_CTRL_REG.Write((v & ~kMsPagesField) | (static_cast<std::uint32_t>(pages - 1) << kMsPagesShift));
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  std::uint32_t v = m_SD_MS_CTRL_REG.Read();
  // The budget counts register reads, not time, so its real length depends on bus speed.
  for (std::uint32_t i = 0; (v & kMsBusy) && i < kMsWaitBudget; ++i) v = m_SD_MS_CTRL_REG.Read();
  if (v & kMsBusy) {
    Raise(EXC_RUNTIME, kLineWaitTimeout, nullptr);
    return;
  }
  // Error bits are judged only once busy has dropped. The first match wins: 0x1800 is reported as
  // the 0x800 error alone.
  if (v & 0x800) {
    Raise(EXC_RUNTIME, kLineWaitErr800, nullptr);
  } else if (v & 0x1000) {
    Raise(EXC_RUNTIME, kLineWaitErr1000, nullptr);
  } else if (v & 0x2000) {
    Raise(EXC_RUNTIME, kLineWaitErr2000, nullptr);
  }
}
