// The host programming API object of the programmer's firmware, as the
// algorithm sees it. The host hands it over with the start-up signal; the
// algorithm never owns it. The operations are in the host's table order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "platform/hw/Reg.h"

// What the host's ExceptionThrow raises. It never returns: the error unwinds
// to the host's call site (or to the catch at the root of the module's
// process). Product code catches it only where a scheme reader expects the
// "missing setting" error, and in destructors.
struct HostError {
  std::uint32_t code = 0;
  std::uint16_t line = 0;
  const char* file = "";     // static text of the raising source
  char message[256] = {};    // copied, NUL-terminated (may be cut)
};

// One operation's image range and data buffer, from the host or built by the
// device algorithm for a block of its own.
struct ImagePageInfo {
  std::uint8_t* buf_start = nullptr;  // first image byte held
  std::uint8_t* buf_end = nullptr;    // last valid byte held
  std::uint32_t buf_img_offset = 0;   // image byte offset of *buf_start
  std::uint32_t start_blk = 0;        // first logical block of the range
  std::uint32_t num_blks = 0;         // number of blocks in the range
  std::uint32_t xfer_kind = 0;        // transfer kind; 4 = streamed image
};
inline constexpr std::uint32_t IMAGE_XFER_STREAMED = 4;

class FlashProgAPI {
 public:
  virtual ~FlashProgAPI() = default;

  virtual void PowerSupply1Set(std::uint16_t level, bool apply) = 0;
  virtual void PowerSupply2Set(std::uint16_t level, bool apply) = 0;
  virtual void PowerSupply3Set(std::uint16_t level, bool apply) = 0;
  virtual void PinSet(PIN_NAME_E pin, int level, int a, int b) = 0;
  virtual int SysEvtChk() = 0;  // nonzero: stop requested
  virtual void PinModeSet(PIN_NAME_E pin, int mode, int idle) = 0;  // mode 1 static, 4 strobe
  virtual void WaitLong(std::uint32_t count) = 0;
  virtual void WaitShort(std::uint32_t count) = 0;
  virtual hw::BusAddr SktBaseAddrGet() = 0;
  virtual hw::BusAddr GangSktBaseAddrGet() = 0;
  virtual hw::BusAddr CompareDataRegGet() = 0;
  virtual hw::BusAddr CompareMaskRegGet() = 0;
  virtual const char* SysInfoStrGet(int id) = 0;  // 18: image size, decimal
  virtual std::uint32_t SysInfoGet(int id) = 0;   // 8: image words byte-swapped
  virtual hw::BusAddr SingleSktBaseAddrGet() = 0;
  virtual int InitPinsNotify(int arg) = 0;
  virtual int HWDefaultsNotify(int arg) = 0;
  // Nonzero: go on with the other sockets. Bits 0-3 of the mask count.
  virtual int MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                               std::uint16_t expected) = 0;
  virtual int SectorSelectGet(int kind, std::uint32_t block) = 0;  // kind 0 erase, 1 data
  virtual void SectorSelectSet(int kind, std::uint32_t block, int selected) = 0;
  virtual void SectorSelectUpdate() = 0;
  virtual void* MemAlloc(std::uint32_t bytes) = 0;
  virtual void MemFree(void* block) = 0;
  // Nonzero when the setting exists; *value is written only then.
  virtual int SFValueGet(const char* name, std::uint32_t* value) = 0;
  // Nonzero when the setting exists; *text then points to a NUL-terminated
  // copy that stays valid for the job. Outside input: never a format string.
  virtual int SFStringGet(const char* name, char** text) = 0;
  virtual void Post2EvtLog(const char* line) = 0;
  virtual bool PinExists(PIN_NAME_E pin) = 0;
  [[noreturn]] virtual void ExceptionThrow(std::uint32_t code, std::uint16_t line,
                                           const char* file, const char* message) = 0;
  virtual void DutStateSet(int state, int dut) = 0;  // 4 off, 1 on; DUT index 0-3
  virtual int DutStateGet(int dut) = 0;              // 1: taking part
  virtual std::uint32_t* DevOpGet() = 0;             // the host's operation word
  virtual std::uint32_t WorkSpaceGet(void** space) = 0;
  // Copies up to length image bytes from offset into *buffer (the caller's
  // own buffer, preset); returns how many it copied.
  virtual std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** buffer,
                                    std::uint32_t length) = 0;
  virtual void SktModeSet(int mode) = 0;  // 1 gang, 2 single-socket read
  virtual hw::BusAddr HWRegGet(int id) = 0;
  virtual void ScanFailSet(bool failed) = 0;
  virtual void SignalsEnable(bool on) = 0;
  virtual int JobTypeGet() = 0;  // 1 program job
  virtual int SB_StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position,
                            std::uint64_t* extra) = 0;
};

using ProgAPI = FlashProgAPI;
