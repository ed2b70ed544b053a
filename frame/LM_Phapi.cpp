// Programmer services: board, sockets and registers; the object pool, the
// event log, the debug channel, the exception path, the millisecond clock,
// initialisation callbacks and the allocation bookkeeping.
#include "frame/LM_Phapi.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/hw/Cpu.h"
#include "platform/ose/ose.h"

namespace {

// Source name reported with the errors raised here. The line arguments beside it are literal
// numbers and do not follow edits to this file.
const char kFile[] = "..\\LM_Phapi";
// Key of the host setting that Initialize reads; a nonzero value sends vek_printf output to the
// event log.
const char SFDebugMsg[] = "Debug Messages in Eventlog";

constexpr std::size_t kEvtLineMax = 85;
constexpr int kMaxInitCallbacks = 10;

// Controller internal memory map: memory-controller base and option
// registers of chip selects 0 and 3.
constexpr std::uint32_t kImmrMask = 0xFFFF0000u;
constexpr std::uint32_t kBR0 = 0x100;
constexpr std::uint32_t kOR0 = 0x104;
constexpr std::uint32_t kBR3 = 0x118;
constexpr std::uint32_t kOR3 = 0x11C;
constexpr std::uint32_t kBankBaseMask = 0xFFF00000u;
constexpr std::uint32_t kFpgaBankBase = 0xFA400000u;
// Wait states sit in bits 7..4, which is why only 0 to 15 are accepted.
constexpr std::uint32_t kOrWaitStates = 0x000000F0u;
constexpr std::uint32_t kOrPatchBit = 0x00008000u;

// Register bits.
constexpr std::uint16_t kSktModeSingle = 0x0200;
constexpr std::uint16_t kSktModeGangWS = 0x0080;
constexpr std::uint16_t kSktModeOscEnable = 0x1000;
// One bit per DUT, with DUT 1 at bit 12. The field below it holds the number of the DUT being
// read, less one.
constexpr std::uint16_t kDutStatusActive = 0xF000;
constexpr std::uint16_t kDutStatusReadDut = 0x0300;
constexpr std::uint16_t kDutStatusByteSwap = 0x0800;
constexpr std::uint16_t kNandModeShift = 0x0002;
constexpr std::uint16_t kNandModeShift32 = 0x0400;
constexpr std::uint16_t kNandModeLegacy = 0x0010;
constexpr std::uint16_t kScopePinBit = 0x0080;
constexpr std::uint32_t kOscOff = 0x80000000u;
constexpr std::uint32_t kOscFreqField = 0x00FF0000u;

// The pool. Blocks are aligned for any object; a block's end is rounded up
// to that alignment. bounds[0] is the pool start, bounds[i + 1] the end of
// block i; a block freed out of order stays until the blocks above it go.
constexpr std::size_t kPoolAlign = alignof(std::max_align_t);
alignas(std::max_align_t) unsigned char PsHeapBuff[LM_Phapi::kPoolBytes];
// One entry more than there are blocks, because the end of the last block is stored as well.
std::uint32_t pPsElements[LM_Phapi::kPoolMaxBlocks + 1];
bool pPsFreed[LM_Phapi::kPoolMaxBlocks];
// Counts the blocks on the stack, including freed ones that still wait for those above them.
int pPSCurPtrNum = 0;

// vek_printf's formatting buffer.
char vek_buf[1000];

void (*InitializeCallBacks[kMaxInitCallbacks])();
int nNumInitCB = 0;

// ClockMS state.
std::uint32_t s_ClockPrev = 0;
std::uint32_t s_ClockOffsetMS = 0;

// The file name is copied, up to 100 characters, so the caller's string need not outlive the
// record.
struct MallocRecord {
  void* address;
  std::uint32_t line;
  char file[101];
};
// The list is built on first use, so it is ready even for allocations recorded while static
// objects are being constructed.
std::vector<std::unique_ptr<MallocRecord>>& MallocInfo() {
  static std::vector<std::unique_ptr<MallocRecord>> records;
  return records;
}

// Cuts a text into event-log lines of at most 85 characters and posts each.
void PostSegment(const char* text, std::size_t n) {
  char line[kEvtLineMax + 1];
  while (n > 0) {
    // A text of 200 characters goes out as pieces of 85, 85 and 30. An empty text posts nothing.
    std::size_t take = n > kEvtLineMax ? kEvtLineMax : n;
    std::memcpy(line, text, take);
    line[take] = '\0';
    if (LM_Phapi::m_flashapi_p) {
      LM_Phapi::m_flashapi_p->Post2EvtLog(line);
    } else {
      // No event log before the host is known: keep the text on the debug channel.
      dbgprintf("%s\n", line);
    }
    text += take;
    n -= take;
  }
}

}  // namespace

// Constant initialisation makes the object usable from static constructors in other source files,
// whatever order they run in.
constinit LM_Phapi theLM_Phapi;

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
bool LM_Phapi::m_initialized = false;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
MoxAlgorithm* LM_Phapi::m_MoxAlg_p = nullptr;

// ---------------------------------------------------------------- initialisation

void LM_Phapi::Initialize() {
  FlashProgAPI* api = m_flashapi_p;
  if (api == nullptr) return;  // nothing to reach the programmer through yet

  m_DutStatusReg_p = hw::Reg16(api->HWRegGet(6));
  m_SktModeReg_p = hw::Reg16(api->HWRegGet(5));
  m_NandModeReg_p = hw::Reg16(api->HWRegGet(26));
  m_FpgaVerReg_p = hw::Reg32(api->HWRegGet(12));
  // This address is not asked of the host but derived from the DUT status register: same upper
  // half, offset 0x000C. It must therefore come after that register has been set.
  m_ScopePinReg_p = hw::Reg16((m_DutStatusReg_p.Addr() & 0xFFFF0000u) | 0x000Cu);
  m_SingleSktBase_p = api->SingleSktBaseAddrGet();
  m_GangSktBase_p = api->GangSktBaseAddrGet();
  m_CompareDataReg_p = api->CompareDataRegGet();
  m_CompareMaskReg_p = api->CompareMaskRegGet();
  m_OscCtrlReg_p = hw::Reg32(api->HWRegGet(8));
  m_OscFreqReg_p = hw::Reg32(api->HWRegGet(21));

  // Board: where the memory controller maps the FPGA bank.
  const std::uint32_t immr = hw::ReadSpr638() & kImmrMask;
  const hw::Reg32 br3(immr + kBR3), or3(immr + kOR3);
  const hw::Reg32 br0(immr + kBR0), or0(immr + kOR0);
  // Chip select 3 is tested first and wins if both banks match.
  if ((br3.Read() & kBankBaseMask) == kFpgaBankBase) {
    m_BoardType = 1;
    // Kept so that SetFPGAAccessWS(-1) can restore the wait states found at start-up.
    m_SavedFpgaWS = static_cast<int>((or3.Read() & kOrWaitStates) >> 4);
  } else if ((br0.Read() & kBankBaseMask) == kFpgaBankBase) {
    m_BoardType = 2;
    m_SavedFpgaWS = static_cast<int>((or0.Read() & kOrWaitStates) >> 4);
  } else {
    m_BoardType = 0;
    // If this call returns, initialisation still completes with board type 0, and SetFPGAAccessWS
    // then refuses to work.
    ExceptionThrow(EXC_BOARD_TYPE, 240, kFile, "unable to determine Controller Board type");
  }

  std::uint32_t value = 0;
  // When the host has no such setting, the flag keeps its present value.
  if (api->SFValueGet(SFDebugMsg, &value)) m_bDebugToEvtLog = value != 0;

  SocketFailStatusClear();
  // Set before the callbacks run: a callback that uses a service calling EnsureInit would
  // otherwise enter Initialize again without end.
  m_initialized = true;

  // Callbacks run in the order of registration. The count is read anew on each pass, so one
  // registered by a running callback is called too.
  for (int i = 0; i < nNumInitCB; ++i) {
    dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
    InitializeCallBacks[i]();
  }
}

// Without a registered host Initialize returns early and the flag stays false, so the next service
// call tries again.
static inline void EnsureInit() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

// A null pointer is ignored and leaves the present host in place. Once initialised, another host
// replaces only the pointer; the register addresses stay those read from the first.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
  if (api == nullptr) return;
  m_flashapi_p = api;
  if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::RegisterAPI(BadBlockMgr* scheme) { m_BBMgr_p = scheme; }

// ---------------------------------------------------------------- board, wait states

void LM_Phapi::SetFPGAAccessWS(int ws) {
  EnsureInit();
  if (m_BoardType == 0) {
    ExceptionThrow(EXC_BOARD_TYPE, 291, kFile, "unknown Controller Board type");
    return;
  }
  // -1 means the wait states saved by Initialize.
  if (ws == -1) {
    ws = m_SavedFpgaWS;
    if (ws < 0 || ws > 15) {
      ExceptionThrow(EXC_BAD_ARGUMENT, 320, kFile, nullptr);
      return;
    }
  } else if (ws < 0 || ws > 15) {
    ExceptionThrow(EXC_BAD_ARGUMENT, 298, kFile, nullptr);
    return;
  }

  const std::uint32_t immr = hw::ReadSpr638() & kImmrMask;
  const hw::Reg32 optreg(immr + (m_BoardType == 1 ? kOR3 : kOR0));
  // Only the wait-state field changes: ws = 3 puts 0x30 there and keeps all other bits.
  optreg.Write((optreg.Read() & ~kOrWaitStates) | (static_cast<std::uint32_t>(ws) << 4));
  // The register is read back after the write, and only on boards that use chip select 3.
  if (m_BoardType == 1 && (optreg.Read() & kOrPatchBit) != 0) {
    dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
    optreg.Clear(kOrPatchBit);
  }
}

// ---------------------------------------------------------------- sockets and modes

std::uint16_t LM_Phapi::ActiveDUTMaskGet() {
  EnsureInit();
  return static_cast<std::uint16_t>((m_DutStatusReg_p.Read() >> 12) & 0x0F);
}

std::uint16_t LM_Phapi::ActiveSocketMaskGet() {
  const std::uint16_t duts = ActiveDUTMaskGet();
  std::uint16_t sockets = 0;
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    // Sockets are numbered in the opposite direction to DUTs. With four sockets, DUT mask 0x1
    // becomes socket mask 0x8, and 0x3 becomes 0xC.
    if (duts & (1u << d)) sockets |= static_cast<std::uint16_t>(1u << (MAX_SOCKET_NUM - 1 - d));
  }
  return sockets;
}

bool LM_Phapi::ActiveReadDUTGet(std::uint16_t& dut) {
  EnsureInit();
  // The two-bit field gives DUT 1 to 4. It is filled in gang mode too, so the caller needs the
  // return value to know whether single mode is on.
  dut = static_cast<std::uint16_t>(((m_DutStatusReg_p.Read() >> 8) & 0x3) + 1);
  return (m_SktModeReg_p.Read() & kSktModeSingle) != 0;
}

bool LM_Phapi::ActiveReadSocketGet(std::uint16_t& socket) {
  std::uint16_t dut = 0;
  const bool single = ActiveReadDUTGet(dut);
  // The same mirroring for a single number: DUT 1 is socket 4 and DUT 4 is socket 1.
  socket = static_cast<std::uint16_t>(5 - dut);
  return single;
}

void LM_Phapi::SetGangSktMode(std::uint16_t mask) {
  EnsureInit();
  if (mask >= 16) {
    ExceptionThrow(EXC_BAD_ARGUMENT, 438, kFile, nullptr);
    return;
  }
  m_SktModeReg_p.Clear(kSktModeSingle);
  const std::uint16_t status = m_DutStatusReg_p.Read();
  // Mask 0x5 sets the field to 0x5000 and activates DUTs 1 and 3. The read-DUT field keeps its
  // former value.
  m_DutStatusReg_p.Write(
      static_cast<std::uint16_t>((status & ~kDutStatusActive) | (mask << 12)));
}

void LM_Phapi::SetSingleSktMode(std::uint16_t n) {
  EnsureInit();
  // 0 is allowed: single mode is switched on with no DUT active.
  if (n >= 5) {
    ExceptionThrow(EXC_BAD_ARGUMENT, 402, kFile, nullptr);
    return;
  }
  m_SktModeReg_p.Set(kSktModeSingle);
  std::uint16_t status = m_DutStatusReg_p.Read();
  status = static_cast<std::uint16_t>(status & ~(kDutStatusActive | kDutStatusReadDut));
  // For n = 3 the read field becomes 0x0200 and the active bit 0x4000, together 0x4200.
  if (n >= 1) status = static_cast<std::uint16_t>(status | ((n - 1) << 8) | (1u << (12 + n - 1)));
  m_DutStatusReg_p.Write(status);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
  EnsureInit();
  if (on) {
    m_DutStatusReg_p.Set(kDutStatusByteSwap);
  } else {
    m_DutStatusReg_p.Clear(kDutStatusByteSwap);
  }
}

void LM_Phapi::EnableAddressShift(bool on) {
  EnsureInit();
  const bool swap = (m_DutStatusReg_p.Read() & kDutStatusByteSwap) != 0;
  // The meaning of the shift bit flips with byte swapping: a request for "on" sets it while
  // swapping is enabled and clears it otherwise. The swap state is sampled only here, so call
  // EnableHWByteSwap first and repeat this call after changing it.
  if (on == swap) {
    m_NandModeReg_p.Set(kNandModeShift);
  } else {
    m_NandModeReg_p.Clear(kNandModeShift);
  }
}

void LM_Phapi::Set32BitAddressShift(int mode) {
  EnsureInit();
  // Both shift bits are cleared in the copy and at most one is set again, so a mode other than 0
  // or 1 leaves both off. The single write spares the register any state in between.
  std::uint16_t v = static_cast<std::uint16_t>(m_NandModeReg_p.Read() &
                                               ~(kNandModeShift | kNandModeShift32));
  if (mode == 1) v = static_cast<std::uint16_t>(v | kNandModeShift32);
  if (mode == 0) v = static_cast<std::uint16_t>(v | kNandModeShift);
  m_NandModeReg_p.Write(v);
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  EnsureInit();
  if (on) {
    m_NandModeReg_p.Set(kNandModeLegacy);
  } else {
    m_NandModeReg_p.Clear(kNandModeLegacy);
  }
}

void LM_Phapi::SetGNGWSBit(bool on) {
  EnsureInit();
  if (on) {
    m_SktModeReg_p.Set(kSktModeGangWS);
  } else {
    m_SktModeReg_p.Clear(kSktModeGangWS);
  }
}

void LM_Phapi::ScopePinSet(bool on) {
  EnsureInit();
  if (on) {
    m_ScopePinReg_p.Set(kScopePinBit);
  } else {
    m_ScopePinReg_p.Clear(kScopePinBit);
  }
}

void LM_Phapi::OSC_Control_A31(bool on, OSC_FREQ_E freq) {
  EnsureInit();
  if (on) {
    // The off bit is cleared and the frequency programmed before the socket output is enabled;
    // switching off goes the opposite way, output first.
    m_OscCtrlReg_p.Clear(kOscOff);
    const std::uint32_t f = m_OscFreqReg_p.Read();
    // The frequency code is cut to 8 bits: 0x12 becomes 0x00120000.
    m_OscFreqReg_p.Write((f & ~kOscFreqField) |
                         ((static_cast<std::uint32_t>(freq) << 16) & kOscFreqField));
    m_SktModeReg_p.Set(kSktModeOscEnable);
  } else {
    m_SktModeReg_p.Clear(kSktModeOscEnable);
    m_OscCtrlReg_p.Set(kOscOff);
  }
}

std::uint16_t LM_Phapi::FPGAVerGet() {
  EnsureInit();
  return static_cast<std::uint16_t>(m_FpgaVerReg_p.Read() & 0xFFFF);
}

// ---------------------------------------------------------------- fail table

void LM_Phapi::SocketFailStatusSet(DEV_OP_E op, std::uint8_t dut_mask, std::uint64_t address) {
  for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
    // Bit i belongs to entry i, and a later failure overwrites an earlier one. Bits from
    // MAX_SOCKET_NUM up are ignored.
    if (dut_mask & (1u << i)) m_SktFail[i] = {op, address};
  }
}

void LM_Phapi::SocketFailStatusGet(int dut, DEV_OP_E& op, std::uint64_t& address) {
  // The index counts from 0, unlike the DUT numbers of ActiveReadDUTGet. If it is out of range, op
  // and address are left unchanged.
  if (dut < 0) {
    ExceptionThrow(EXC_ASSERT, 880, kFile, "assert failed: nDUT>=0");
    return;
  }
  if (dut >= MAX_SOCKET_NUM) {
    ExceptionThrow(EXC_ASSERT, 881, kFile, "assert failed: nDUT<MAX_SOCKET_NUM");
    return;
  }
  op = m_SktFail[dut].op;
  address = m_SktFail[dut].address;
}

void LM_Phapi::SocketFailStatusClear() {
  for (auto& e : m_SktFail) e = {DEV_OP_NONE, 0};
}

// ---------------------------------------------------------------- pool

void* LM_Phapi::AlignedBufGet(std::uint32_t size) {
  if (pPSCurPtrNum == 0) pPsElements[0] = 0;
  // Freed blocks that are still buried count against this limit as well.
  if (pPSCurPtrNum >= kPoolMaxBlocks) {
    ExceptionThrow(EXC_POOL_EXHAUSTED, 136, kFile, "too many elements allocated");
    return nullptr;  // no host to end the operation
  }
  // Every block needs some length, or the next one would start at the same address and
  // AlignedBufFree could not tell them apart.
  if (size == 0) size = 1;
  const std::uint64_t start = pPsElements[pPSCurPtrNum];
  // Rounds up to the alignment: with 16, a request for 20 bytes takes 32. The 64-bit sum keeps
  // sizes near 4 GB from wrapping past the limit check.
  const std::uint64_t end = start + ((std::uint64_t{size} + kPoolAlign - 1) & ~std::uint64_t{kPoolAlign - 1});
  if (end > kPoolBytes) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "unable to alloc %u bytes", size);
    ExceptionThrow(EXC_POOL_EXHAUSTED, 153, kFile, msg);
    return nullptr;
  }
  pPsElements[pPSCurPtrNum + 1] = static_cast<std::uint32_t>(end);
  pPsFreed[pPSCurPtrNum] = false;
  // The memory is not cleared, so a reused area still holds its former contents.
  ++pPSCurPtrNum;
  return PsHeapBuff + start;
}

void LM_Phapi::AlignedBufFree(void* block) {
  if (block == nullptr) return;
  int i = pPSCurPtrNum - 1;
  while (i >= 0 && static_cast<void*>(PsHeapBuff + pPsElements[i]) != block) --i;
  // A foreign pointer or a block already marked free is only reported, and the pool stays as it
  // is.
  if (i < 0 || pPsFreed[i]) {
    dbgprintf("LM_Phapi::AlignedBufFree: %p is not a live pool block\n", block);
    return;
  }
  // Space returns only from the top. With A, B and C held, freeing B leaves the count at 3;
  // freeing C then drops both and leaves 1.
  pPsFreed[i] = true;
  while (pPSCurPtrNum > 0 && pPsFreed[pPSCurPtrNum - 1]) --pPSCurPtrNum;
}

int LM_Phapi::PoolBlocksHeld() { return pPSCurPtrNum; }

std::uint32_t LM_Phapi::PoolBytesUsed() {
  // The end offset of the top block, so it includes alignment padding and freed blocks below the
  // top.
  return pPSCurPtrNum == 0 ? 0 : pPsElements[pPSCurPtrNum];
}

// ---------------------------------------------------------------- exceptions, event log

void LM_Phapi::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                              const char* message) {
  // The host is told first. If its call returns, the error is also written to the debug channel
  // and control goes back to the caller, which is why callers here return right after it.
  if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, message);
  if (message != nullptr) {
    dbgprintf("Error at %s line %d: %s\n", file ? file : "", static_cast<int>(line), message);
  } else {
    dbgprintf("Error at %s line %d\n", file ? file : "", static_cast<int>(line));
  }
}

void LM_Phapi::Post2EvtLog(const char* text) {
  if (text == nullptr) return;
  EnsureInit();
  // Works on a copy because vek_printf passes its shared buffer, which a nested vek_printf during
  // posting would overwrite.
  const std::string copy(text);
  const char* p = copy.c_str();
  const char* const end = p + copy.size();
  while (p < end) {
    // The line ends at the first line feed, else at the first carriage
    // return, else with the text.
    const char* term = std::strchr(p, '\n');
    // Carriage returns end a line only once no line feed remains in the rest of the text; before
    // that, one in mid-line stays part of it.
    if (term == nullptr) term = std::strchr(p, '\r');
    if (term == nullptr) term = end;
    // A carriage return right before the line feed is part of the line end.
    const char* seg_end = term;
    while (seg_end > p && (seg_end[-1] == '\r' || seg_end[-1] == '\n')) --seg_end;
    PostSegment(p, static_cast<std::size_t>(seg_end - p));
    // The whole run of line ends is skipped, so blank lines are never posted: "a\r\n\r\nb" yields
    // "a" and "b".
    p = term;
    while (p < end && (*p == '\n' || *p == '\r')) ++p;
  }
}

bool LM_Phapi::DebugToEvtLog() { return theLM_Phapi.m_bDebugToEvtLog; }

// Formats into one static buffer, so calls must not overlap. The result is the length actually
// sent, or the negative error of vsnprintf.
int vek_printf(const char* format, ...) {
  if (format == nullptr) return 0;
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(vek_buf, sizeof vek_buf, format, ap);
  va_end(ap);
  if (n < 0) return n;
  // vsnprintf returns the length it would have needed: 1500 is cut to the 999 characters that fit
  // before the terminator.
  const std::size_t len =
      static_cast<std::size_t>(n) < sizeof vek_buf ? static_cast<std::size_t>(n) : sizeof vek_buf - 1;
  if (LM_Phapi::m_initialized && LM_Phapi::DebugToEvtLog()) {
    LM_Phapi::Post2EvtLog(vek_buf);
  } else {
    dbgwrite(vek_buf, len);
  }
  return static_cast<int>(len);
}

// ---------------------------------------------------------------- clock, callbacks

std::uint32_t LM_Phapi::ClockMS() {
  const std::uint32_t now = hw::ClockMicros();
  // A reading below the previous one means the 32-bit microsecond counter has wrapped. It does so
  // about every 71.6 minutes, so ClockMS must be called at least once in each such span or a wrap
  // goes unnoticed. Rounding loses about 0.3 ms per wrap, but the result does not step back there.
  if (now < s_ClockPrev) s_ClockOffsetMS += 4294967u;  // 2^32 us in ms, rounded down
  s_ClockPrev = now;
  return now / 1000u + s_ClockOffsetMS;
}

void LM_Phapi::InitCallbackSet(void (*callback)()) {
  if (callback == nullptr) return;
  // Callbacks beyond the tenth are dropped with a debug message only. Registration just stores the
  // pointer; Initialize makes the calls.
  if (nNumInitCB >= kMaxInitCallbacks) {
    dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    return;
  }
  InitializeCallBacks[nNumInitCB++] = callback;
}

// ---------------------------------------------------------------- allocation bookkeeping

void AddMallocInfo(void* address, std::uint32_t line, const char* file) {
  auto rec = std::make_unique<MallocRecord>();
  rec->address = address;
  rec->line = line;
  std::snprintf(rec->file, sizeof rec->file, "%s", file ? file : "");
  MallocInfo().push_back(std::move(rec));
}

void RemoveMallocInfo(void* address) {
  auto& records = MallocInfo();
  for (auto it = records.begin(); it != records.end(); ++it) {
    // Removes the oldest record with this address and stops there. An address that was not
    // recorded is ignored silently.
    if ((*it)->address == address) {
      records.erase(it);
      return;
    }
  }
}

void DumpMallocInfo() {
  dbgprintf("DumpMallocInfo:\n");
  for (const auto& r : MallocInfo()) {
    dbgprintf("MALLOC: p=0x%" PRIXPTR ", %s line %d\n", reinterpret_cast<std::uintptr_t>(r->address),
              r->file, static_cast<int>(r->line));
  }
}

// ---------------------------------------------------------------- C-callable wrappers

extern "C" {

std::uint16_t ActiveSocketMaskGet() {
  EnsureInit();
  return theLM_Phapi.ActiveSocketMaskGet();
}

std::uint16_t ActiveDUTMaskGet() {
  EnsureInit();
  return theLM_Phapi.ActiveDUTMaskGet();
}

void ScopePinSet(bool on) {
  EnsureInit();
  theLM_Phapi.ScopePinSet(on);
}

hw::BusAddr SingleSktBaseAddrGet() {
  EnsureInit();
  return theLM_Phapi.SingleSktBaseAddrGet();
}

hw::BusAddr GangSktBaseAddrGet() {
  EnsureInit();
  return theLM_Phapi.GangSktBaseAddrGet();
}

int SysEvtChk() {
  EnsureInit();
  // Without a host the answer is 0.
  return LM_Phapi::m_flashapi_p ? LM_Phapi::m_flashapi_p->SysEvtChk() : 0;
}

void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message) {
  EnsureInit();
  if (LM_Phapi::m_flashapi_p != nullptr) {
    LM_Phapi::m_flashapi_p->ExceptionThrow(code, line, file, message);
  }
  // No host to end the operation: at least leave the error on the debug channel.
  LM_Phapi::ExceptionThrow(code, line, file, message);
}

}  // extern "C"
