// Programmer services: one object, theLM_Phapi, built by a static
// initialiser and initialised on first need. It knows the controller board,
// the programmer registers, the DUT masks and the per-socket fail table, and
// owns the object pool, the event log, the debug channel and the one
// exception path of the module.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/FlashProgAPI.h"
#include "platform/hw/Reg.h"

class BadBlockMgr;
class MoxAlgorithm;

class LM_Phapi {
 public:
  struct SktFailEntry {
    DEV_OP_E op = DEV_OP_NONE;
    std::uint64_t address = 0;
  };

  // Constant-initialised, so the services are usable from any static
  // initialiser.
  constexpr LM_Phapi() = default;

  // Board, sockets and registers.
  void Initialize();
  static void LMRegisterAPI(FlashProgAPI* api);
  static void RegisterAPI(BadBlockMgr* scheme);  // stores the current scheme
  void SetFPGAAccessWS(int ws);
  std::uint16_t ActiveDUTMaskGet();
  std::uint16_t ActiveSocketMaskGet();
  bool ActiveReadDUTGet(std::uint16_t& dut);
  bool ActiveReadSocketGet(std::uint16_t& socket);
  void SetGangSktMode(std::uint16_t mask);
  void SetSingleSktMode(std::uint16_t n);
  void EnableHWByteSwap(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int mode);
  void SetNandLegacyMode(bool on);
  void SetGNGWSBit(bool on);
  void ScopePinSet(bool on);
  void OSC_Control_A31(bool on, OSC_FREQ_E freq);
  std::uint16_t FPGAVerGet();
  hw::BusAddr SingleSktBaseAddrGet() const { return m_SingleSktBase_p; }
  hw::BusAddr GangSktBaseAddrGet() const { return m_GangSktBase_p; }
  void SocketFailStatusSet(DEV_OP_E op, std::uint8_t dut_mask, std::uint64_t address);
  void SocketFailStatusGet(int dut, DEV_OP_E& op, std::uint64_t& address);
  void SocketFailStatusClear();
  int BoardTypeGet() const { return m_BoardType; }

  // Buffer pool, event log, exceptions, clock, callbacks.
  // A block of at least size bytes, aligned for any object; raises 31 when
  // the pool refuses (null when no host is registered to end the operation).
  static void* AlignedBufGet(std::uint32_t size);
  // Freeing the newest block releases it and every freed block below it;
  // freeing an older block marks it, to be released when those above go.
  static void AlignedBufFree(void* block);
  static constexpr std::uint32_t kPoolBytes = 14336;
  static constexpr int kPoolMaxBlocks = 14;
  // Blocks holding pool space (freed ones not yet released included), and
  // the bytes from the pool start to the end of the newest of them.
  static int PoolBlocksHeld();
  static std::uint32_t PoolBytesUsed();
  // With a host: the host's ExceptionThrow, which does not return. Without
  // one: "Error at ..." on the debug channel, and it returns.
  static void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                             const char* message);
  static void Post2EvtLog(const char* text);
  static std::uint32_t ClockMS();
  static void InitCallbackSet(void (*callback)());
  static bool DebugToEvtLog();

  static FlashProgAPI* m_flashapi_p;
  static bool m_initialized;
  static BadBlockMgr* m_BBMgr_p;
  static MoxAlgorithm* m_MoxAlg_p;

 private:
  int m_SavedFpgaWS = 8;
  int m_BoardType = 0;
  hw::Reg16 m_DutStatusReg_p;
  hw::Reg16 m_SktModeReg_p;
  hw::Reg32 m_OscCtrlReg_p;
  hw::Reg32 m_OscFreqReg_p;
  hw::Reg16 m_NandModeReg_p;
  hw::Reg32 m_FpgaVerReg_p;
  hw::Reg16 m_ScopePinReg_p;
  hw::BusAddr m_SingleSktBase_p = 0;
  hw::BusAddr m_GangSktBase_p = 0;
  hw::BusAddr m_CompareDataReg_p = 0;
  hw::BusAddr m_CompareMaskReg_p = 0;
  bool m_bDebugToEvtLog = false;
  SktFailEntry m_SktFail[MAX_SOCKET_NUM] = {};
};

extern LM_Phapi theLM_Phapi;

// Formats into the services' buffer; the text goes to the event log when
// "Debug Messages in Eventlog" is on, else to the debug channel.
int vek_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Allocation bookkeeping.
void AddMallocInfo(void* address, std::uint32_t line, const char* file);
void RemoveMallocInfo(void* address);
void DumpMallocInfo();

// C-callable wrappers; each initialises the services first when needed.
extern "C" {
std::uint16_t ActiveSocketMaskGet();
std::uint16_t ActiveDUTMaskGet();
void ScopePinSet(bool on);
hw::BusAddr SingleSktBaseAddrGet();
hw::BusAddr GangSktBaseAddrGet();
int SysEvtChk();
// The host's ExceptionThrow directly, with no debug-channel fallback.
void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message);
}
