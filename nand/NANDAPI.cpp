/*
 * Drives the NAND bus through the programmer's memory-mapped registers. Initialize binds the
 * register objects to addresses the host supplies and reads the FPGA version, which decides
 * whether the accelerated paths are used. InitPins must come next: it turns the pin numbers into
 * the CLE and ALE masks that the bus cycles raise and drop in the control register. Data then
 * moves through the shared gang register, and the compare calls return one flag bit per DUT.
 * RestoreHWDefaults, also run by the destructor, puts the programmer back.
 */
#include "nand/NANDAPI.h"

#include <bit>
#include <cstdio>
#include <new>

#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "NANDAPI";

// Raise lines of this source, as the host reports them.
constexpr std::uint16_t kLineWrongVersion = 215;
constexpr std::uint16_t kLineObsoleteAccel = 244;
constexpr std::uint16_t kLineObsoleteSB = 260;
constexpr std::uint16_t kLinePinLevel = 420;
constexpr std::uint16_t kLineLegacyPins = 561;
constexpr std::uint16_t kLineOePin = 586;
constexpr std::uint16_t kLineWePin = 606;
constexpr std::uint16_t kLineAlePinStd = 616;
constexpr std::uint16_t kLineClePinStd = 622;
constexpr std::uint16_t kLineAlePinAccel = 648;
constexpr std::uint16_t kLineClePinAccel = 666;

// Fixed programmer addresses and block-relative offsets.
constexpr hw::BusAddr kExtPinOffset = 0xA8;
// The BRAM offsets, like the kSm and kSb ones, are added to the control register's address with
// its low 16 bits cleared. The kMs values further down are complete bus addresses and take no
// base.
constexpr hw::BusAddr kBramFirstOffset = 0x10000;
constexpr hw::BusAddr kBramAddrOffset = 0x12000;
constexpr hw::BusAddr kBramSecondOffset = 0x14000;
constexpr hw::BusAddr kSbPageRamOffset = 0x18000;
constexpr hw::BusAddr kSbPageRamSize = 0x4800;
constexpr hw::BusAddr kSmCtrlOffset = 0x80;
constexpr hw::BusAddr kSmCountOffset = 0x84;
constexpr hw::BusAddr kSmStartAddrOffset = 0x88;
constexpr hw::BusAddr kSmCompQOffset = 0x8C;
constexpr hw::BusAddr kSmSwitchOffset[3] = {0x90, 0x94, 0x98};
constexpr hw::BusAddr kSmPinCfgOffset = 0xA0;
constexpr hw::BusAddr kSmBitErrOffset = 0xA4;
constexpr hw::BusAddr kSmBusyWaitOffset = 0xAC;
constexpr hw::BusAddr kSmBramAddrOffset = 0xB0;
constexpr hw::BusAddr kSbBramAddrOffset = 0x250;
constexpr hw::BusAddr kMsCtrl = 0xFA800218;
constexpr hw::BusAddr kMsFixed[8] = {0xFA800224, 0xFA800228, 0xFA800230, 0xFA800234,
                                     0xFA80023C, 0xFA800240, 0xFA800248, 0xFA80024C};

// Pins of the device adapter.
constexpr PIN_NAME_E kPinCe = 8;
// The one set of CLE, ALE, WE and OE pins that InitPins accepts on the legacy adapter.
constexpr PIN_NAME_E kLegacyCle = 164;
constexpr PIN_NAME_E kLegacyAle = 165;
constexpr PIN_NAME_E kLegacyWe = 166;
constexpr PIN_NAME_E kLegacyOe = 167;

constexpr int kPinStatic = 1;
constexpr int kPinStrobe = 4;

void PostLine(const char* text) { LM_Phapi::Post2EvtLog(text); }

}  // namespace

// Maps pins 160 to 191 to bits 0 to 31 of the control register: pin 164 gives 0x10, pin 165 gives
// 0x20. A result of 0 means the pin has no bit there, which InitPins takes as unsupported.
std::uint32_t GetAdxRegValue(PIN_NAME_E pin) {
  if (pin < 160 || pin > 191) return 0;
  return 1u << (pin - 160);
}

// The null m_pAPI marks an object that has not met its host, so destroying it then leaves the
// hardware alone. The zero masks make SetCLE and SetALE without effect until InitPins has run.
NANDHardwareAPI::NANDHardwareAPI()
    : m_SbHalfPage(0),
      m_DataMask(0),
      m_PinCfg(0),
      m_OeWeFlags(0),
      m_AleMask(0),
      m_CleMask(0),
      m_Bram2ndOffset(0),
      m_pAPI(nullptr),
      m_Pins{0, 0, 0, 0, 0},
      m_FpgaVersion(12),
      m_FpgaRevision(0),
      m_SBRevision(0),
      m_BusWidth(8),
      m_bLegacyAdapter(false),
      m_bSpeedUp(false) {}

NANDHardwareAPI::~NANDHardwareAPI() {
  // Restoring the defaults can raise; an error must not leave a destructor.
  try {
    RestoreHWDefaults();
  } catch (const HostError& e) {
    const char* file = e.file ? e.file : "";
    // An empty message gets the shorter line, so the log shows no dangling colon.
    if (e.message[0] != '\0') {
      dbgprintf("Error at %s line %d: %s\n", file, static_cast<int>(e.line), e.message);
    } else {
      dbgprintf("Error at %s line %d\n", file, static_cast<int>(e.line));
    }
  }
}

// Builds the object by placement new in a buffer from LM_Phapi, so it must be ended with DeleteObj
// and not with delete. Returns null when no buffer is to be had.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
  if (block == nullptr) return nullptr;
  return new (block) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
  // The destructor has to run before the buffer goes back, because it still reads the members to
  // restore the hardware. The pointer is dead once this method returns.
  this->~NANDHardwareAPI();
  LM_Phapi::AlignedBufFree(this);
}

void NANDHardwareAPI::ExceptionThrow(unsigned code, std::uint16_t line, const char* file,
                                     const char* message) {
  LM_Phapi::ExceptionThrow(code, line, file, message);
}

// Returns 1 only when there is no host, in which case no register is bound. An unusable FPGA is
// reported by a raise, not by the return value.
int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacy_adapter) {
  m_bLegacyAdapter = legacy_adapter;
  // Stored before the version checks, so an object whose version is refused still restores the
  // defaults when it is destroyed.
  m_pAPI = api;
  if (api == nullptr) return 1;

  m_SingleData_p = hw::Reg16(api->SingleSktBaseAddrGet());
  m_GangData_p = hw::Reg16(api->GangSktBaseAddrGet());
  m_GangCompare_p = hw::Reg16(api->CompareDataRegGet());
  m_CtrlReg_p = hw::Reg32(api->HWRegGet(4));
  // Host ids 0 to 3 are the DUTs' write registers and ids 13 to 16 their read registers, in DUT
  // order.
  for (int d = 0; d < 4; ++d) m_DutDataReg_p[d] = hw::Reg16(api->HWRegGet(d));
  for (int d = 0; d < 4; ++d) m_DutReadReg_p[d] = hw::Reg16(api->HWRegGet(13 + d));
  m_LaneSelReg_p = hw::Reg16(api->HWRegGet(7));
  m_ModeReg_p = hw::Reg16(api->HWRegGet(26));
  m_PinDrvReg_p = hw::UpperHalf(hw::Reg32(api->HWRegGet(21)));
  m_OscReg_p = hw::Reg32(api->HWRegGet(8));
  m_AuxReg_p = hw::Reg16(api->HWRegGet(9));
  m_DutModeReg_p = hw::Reg16(api->HWRegGet(5));

  // Clearing the low 16 bits gives the start of the 64 KiB block that holds the control register.
  // The offsets from 0x10000 up therefore lie beyond that block.
  const hw::BusAddr base = m_CtrlReg_p.Addr() & 0xFFFF0000u;
  m_ExtPinReg_p = hw::Reg32(base + kExtPinOffset);
  m_FPGA_BRAM_p = hw::RamWindow32(base + kBramFirstOffset);
  m_FPGA_BRAM2_p = hw::RamWindow32(base + kBramAddrOffset);
  m_FPGA_BRAM3_p = hw::RamWindow32(base + kBramSecondOffset);
  m_SM_CTRL_REG = hw::Reg32(base + kSmCtrlOffset);
  m_SM_COUNT_REG = hw::Reg32(base + kSmCountOffset);
  m_SM_START_ADDR_REG = hw::Reg32(base + kSmStartAddrOffset);
  for (int i = 0; i < 3; ++i) m_SM_SWITCH_REG[i] = hw::Reg32(base + kSmSwitchOffset[i]);
  m_SM_PINCFG_REG = hw::Reg32(base + kSmPinCfgOffset);
  m_SM_COMP_Q_REG = hw::Reg32(base + kSmCompQOffset);
  m_SM_BITERR_REG = hw::Reg32(base + kSmBitErrOffset);
  m_SM_BUSYWAIT_REG = hw::Reg32(base + kSmBusyWaitOffset);
  m_SD_MS_CTRL_REG = hw::Reg32(kMsCtrl);
  m_SB_Unused1_REG = hw::Reg32(kMsFixed[0]);
  m_SB_PAGESIZE_REG = hw::Reg32(kMsFixed[1]);
  m_SB_Unused2_REG = hw::Reg32(kMsFixed[2]);
  m_SB_Unused3_REG = hw::Reg32(kMsFixed[3]);
  m_SB_Unused4_REG = hw::Reg32(kMsFixed[4]);
  m_SB_PAGESIZE2_REG = hw::Reg32(kMsFixed[5]);
  m_SB_Unused5_REG = hw::Reg32(kMsFixed[6]);
  m_SB_Unused6_REG = hw::Reg32(kMsFixed[7]);
  m_SB_BRAM_ADDR_REG = hw::Reg32(base + kSbBramAddrOffset);
  m_SM_BRAM_ADDR_REG = hw::Reg32(base + kSmBramAddrOffset);

  const std::uint32_t ver = hw::Reg32(api->HWRegGet(12)).Read();
  // The low 16 bits are the version and the top 8 the revision; bits 16 to 23 are ignored. Reading
  // 0x0300F111 gives version 0xF111, revision 3, which is just new enough for the accelerated
  // FPGA.
  m_FpgaVersion = static_cast<std::uint16_t>(ver & 0xFFFFu);
  m_FpgaRevision = static_cast<std::uint8_t>(ver >> 24);
  char line[128];
  std::snprintf(line, sizeof line, "FPGA version (0x%X; revision %d)\n", m_FpgaVersion,
                m_FpgaRevision);
  dbgprintf("%s", line);
  PostLine(line);

  const std::uint16_t v = m_FpgaVersion;
  if (v < 0x0008) {
    std::snprintf(line, sizeof line,
                  "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n",
                  v);
    PostLine(line);
    ExceptionThrow(EXC_RUNTIME, kLineWrongVersion, kFile, "wrong FPGA version");
    return 0;
  }
  if (v <= 0x0FFF) {
    std::snprintf(line, sizeof line, "Using standard FPGA (0x%X)\n", v);
    PostLine(line);
  } else if (v == 0xF019) {
    std::snprintf(line, sizeof line, "Using Nandx16 TSOP FPGA (0x%X)\n", v);
    PostLine(line);
  } else if (v == 0xF110 || v == 0xF111) {
    m_bSpeedUp = true;
    std::snprintf(line, sizeof line, "Using Nand accelerated FPGA (0x%X; revision %d)\n", v,
                  m_FpgaRevision);
    PostLine(line);
    if (m_FpgaRevision < 3) {
      // Cleared before the raise, so that RestoreHWDefaults does not touch the state machine of an
      // obsolete revision.
      m_bSpeedUp = false;
      std::snprintf(line, sizeof line, "obsolete FPGA revision 0x%X", m_FpgaRevision);
      dbgprintf("%s\n", line);
      ExceptionThrow(EXC_ASSERT, kLineObsoleteAccel, kFile, line);
      return 0;
    }
  } else if (v == 0xF112) {
    m_bSpeedUp = true;
    // On this FPGA the revision byte counts as the SB revision, and m_FpgaRevision is set to 0.
    // Reading 0x0200F112 leaves m_SBRevision 2 and m_FpgaRevision 0.
    m_SBRevision = m_FpgaRevision;
    m_FpgaRevision = 0;
    std::snprintf(line, sizeof line, "Using Nand-SB FPGA (0x%X; revision %d)\n", v, m_SBRevision);
    PostLine(line);
    if (m_SBRevision < 2) {
      std::snprintf(line, sizeof line, "obsolete FPGA revision 0x%X", m_SBRevision);
      dbgprintf("%s\n", line);
      ExceptionThrow(EXC_ASSERT, kLineObsoleteSB, kFile, line);
      return 0;
    }
    // The page RAM sits elsewhere on this FPGA, so both data windows move: the first to base +
    // 0x18000, the second half of 0x4800 further on, at base + 0x1A400. The address window
    // m_FPGA_BRAM2_p stays where it was. This must precede the self test below.
    m_FPGA_BRAM_p = hw::RamWindow32(base + kSbPageRamOffset);
    m_FPGA_BRAM3_p = hw::RamWindow32(m_FPGA_BRAM_p.Base() + kSbPageRamSize / 2);
  }
  // Any other version (one of bits 12 to 15 set) runs as a standard FPGA.

  theLM_Phapi.SetFPGAAccessWS(-1);
  // The self tests end the job by their own raise; their result is not used.
  if (m_bSpeedUp) FPGARegisterTest();
  return 0;
}

// Call after Initialize, which binds the registers written here and sets m_bSpeedUp, the choice
// between the two ALE and CLE schemes. A refused pin raises part way through, with the settings
// for the earlier pins already made.
void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                               PIN_NAME_E cle) {
  m_Pins[0] = ce;
  m_Pins[1] = we;
  m_Pins[2] = oe;
  m_Pins[3] = ale;
  m_Pins[4] = cle;
  m_PinCfg = 0;
  m_OeWeFlags = 0;
  m_SM_PINCFG_REG.Write(0);
  // A software copy of the state machine's pin configuration; wherever bits are set in the
  // register below, the same bits are set here.
  m_SmPinCfgValue = 0;
  if (m_pAPI) m_pAPI->InitPinsNotify(16);

  if (m_bLegacyAdapter) {
    theLM_Phapi.SetNandLegacyMode(true);
    m_OscReg_p.Set(0x0F);
    m_OscReg_p.Set(0x30);
    m_OscReg_p.Clear(0x40 | 0x80);
    m_AuxReg_p.Clear(0x01 | 0x02);
    // The same bits GetAdxRegValue gives for pins 164 and 165. They can be fixed because the check
    // below accepts no other CLE and ALE pins.
    m_CleMask = 0x10;
    m_AleMask = 0x20;
    m_ModeReg_p.Set(0x100);
    m_PinCfg = 0xF0;
    m_OeWeFlags = 0;
    // The registers and legacy mode are already set when this check raises; RestoreHWDefaults
    // turns legacy mode off again.
    if (we != kLegacyWe || oe != kLegacyOe || ale != kLegacyAle || cle != kLegacyCle) {
      ExceptionThrow(EXC_ASSERT, kLineLegacyPins, kFile, nullptr);
      return;
    }
  } else {
    if (oe == 5 || oe == 9) {
      m_OeWeFlags |= 0x1;
    } else if (oe == 187) {
      // Keeps bits 12 to 15, clears the rest and sets bit 11: 0xA7FF becomes 0xA800. This also
      // clears the bit that the WE step sets, so OE has to be handled first.
      m_PinDrvReg_p.Write(static_cast<std::uint16_t>((m_PinDrvReg_p.Read() & 0xF000u) | 0x800u));
      m_PinCfg |= 0x8000000u;
      m_SM_PINCFG_REG.Set(0x400000u);
      m_SmPinCfgValue |= 0x400000u;
    } else {
      ExceptionThrow(EXC_NOT_SUPPORTED, kLineOePin, kFile, "unsupported setting for OE pin");
      return;
    }
    if (we == 6 || we == 10) {
      m_OeWeFlags |= 0x2;
    } else if (we == 186) {
      // Keeps bits 10 to 15, so the OE setting in bit 11 survives, and sets bit 8: 0xA800 becomes
      // 0xA900.
      m_PinDrvReg_p.Write(static_cast<std::uint16_t>((m_PinDrvReg_p.Read() & 0xFC00u) | 0x100u));
      m_PinCfg |= 0x4000000u;
    } else {
      ExceptionThrow(EXC_NOT_SUPPORTED, kLineWePin, kFile, "unsupported setting for WE pin");
      return;
    }

    if (!m_bSpeedUp) {
      // A standard FPGA takes any pin from 160 to 191. A zero mask is refused because SetALE would
      // then raise nothing and address cycles would go out as data.
      m_AleMask = GetAdxRegValue(ale);
      if (m_AleMask == 0) {
        ExceptionThrow(EXC_NOT_SUPPORTED, kLineAlePinStd, kFile, "unsupported setting for ALE pin");
        return;
      }
      m_CleMask = GetAdxRegValue(cle);
      if (m_CleMask == 0) {
        ExceptionThrow(EXC_NOT_SUPPORTED, kLineClePinStd, kFile, "unsupported setting for CLE pin");
        return;
      }
    } else {
      // The pins each line can use on the accelerated FPGA: the line's bit
      // in the NAND control register, and the state machine's pin
      // configuration for it (0: none).
      struct PinRole {
        std::uint32_t pin, mask, sm_pincfg;
      };
      // The masks follow the GetAdxRegValue rule, bit pin - 160: pin 188 is bit 28, 0x10000000.
      // The tables serve to limit the choice of pins and to add the state machine's setting.
      static constexpr PinRole kAle[] = {{178, 0x40000u, 0}, {188, 0x10000000u, 0x2000000u},
                                         {190, 0x40000000u, 0x20000000u}};
      static constexpr PinRole kCle[] = {{177, 0x20000u, 0}, {189, 0x20000000u, 0xC000000u}};
      // Looks a pin up and, on a match, applies its state machine setting to the register and the
      // copy together. Returns null, with nothing changed, for a pin not in the table. The
      // returned pointer stays valid because the tables are static.
      auto take = [this](const auto& roles, std::uint32_t pin) -> const PinRole* {
        for (const PinRole& r : roles) {
          if (r.pin != pin) continue;
          if (r.sm_pincfg != 0) {
            m_SM_PINCFG_REG.Set(r.sm_pincfg);
            m_SmPinCfgValue |= r.sm_pincfg;
          }
          return &r;
        }
        return nullptr;
      };
      const PinRole* ale_role = take(kAle, ale);
      if (ale_role == nullptr) {
        ExceptionThrow(EXC_NOT_SUPPORTED, kLineAlePinAccel, kFile, "unsupported setting for ALE pin");
        return;
      }
      m_AleMask = ale_role->mask;
      m_PinCfg |= m_AleMask;
      const PinRole* cle_role = take(kCle, cle);
      if (cle_role == nullptr) {
        ExceptionThrow(EXC_NOT_SUPPORTED, kLineClePinAccel, kFile, "unsupported setting for CLE pin");
        return;
      }
      m_CleMask = cle_role->mask;
      m_PinCfg |= m_CleMask;
    }

    // Reached only when all the pins were accepted. ALE and CLE idle low; CE, WE and OE idle high,
    // since those lines are active low.
    if (m_pAPI) {
      m_pAPI->PinModeSet(ale, kPinStatic, 0);
      m_pAPI->PinModeSet(cle, kPinStatic, 0);
      m_pAPI->PinModeSet(ce, kPinStatic, 1);
      m_pAPI->PinModeSet(we, kPinStrobe, 1);
      m_pAPI->PinModeSet(oe, kPinStrobe, 1);
    }
  }

  // Both latch lines start low, so that a first bus cycle is not taken as a command or an address.
  m_CtrlReg_p.Clear(m_CleMask | m_AleMask);
}

// On the legacy adapter CE is driven by control register bits 0 to 3, one per DUT. Low selects
// only the active DUTs, so a mask of 0x5 clears bits 0 and 2, while high deselects all four. Other
// pins and adapters go through the host, without the level check made here.
void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (m_bLegacyAdapter && pin == kPinCe) {
    if (level == PIN_LOW) {
      m_CtrlReg_p.Clear(theLM_Phapi.ActiveDUTMaskGet() & 0x0Fu);
    } else if (level == PIN_HIGH) {
      m_CtrlReg_p.Set(0x0Fu);
    } else {
      ExceptionThrow(EXC_RUNTIME, kLinePinLevel, kFile, nullptr);
    }
    return;
  }
  if (m_pAPI) m_pAPI->PinSet(pin, level, 0, 0);
}

// Runs one data cycle with bit 0x40 of m_OscReg_p raised around it. For a read, the access itself
// is the purpose and its value is dropped. Other adapters need none of this and return at once.
void NANDHardwareAPI::SetDataPins(std::uint16_t value, bool write) {
  if (!m_bLegacyAdapter) return;
  m_CtrlReg_p.Set(0x40);
  m_OscReg_p.Set(0x40);
  if (write) {
    m_GangData_p.Write(value);
  } else {
    (void)m_GangData_p.Read();
  }
  m_OscReg_p.Clear(0x40);
}

// m_pAPI is kept, so the destructor repeats these steps after an explicit call. The host calls may
// raise, which is why the destructor wraps this in a catch.
void NANDHardwareAPI::RestoreHWDefaults() {
  // An object whose Initialize had no host never reached the hardware.
  if (m_pAPI == nullptr) return;
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_pAPI->HWDefaultsNotify(0);
  m_ModeReg_p.Clear(0x100);
  // Only the accelerated FPGAs have a page state machine to reset.
  if (m_bSpeedUp) {
    SM_ResetSwitchMask();
    SM_Clear();
  }
}

// ---- Bus cycles ----

void NANDHardwareAPI::SetCLE(bool on) {
  // While the line is up, a write to the gang register is latched as a command, so the caller must
  // drop it again before moving data.
  if (on) {
    m_CtrlReg_p.Set(m_CleMask);
  } else {
    m_CtrlReg_p.Clear(m_CleMask);
  }
}

void NANDHardwareAPI::SetALE(bool on) {
  if (on) {
    m_CtrlReg_p.Set(m_AleMask);
  } else {
    m_CtrlReg_p.Clear(m_AleMask);
  }
}

// Sends one address cycle in which the DUTs can get different bytes: {0x10, 0x11, 0x12, 0x13}
// reaches DUTs 0 to 3 on a single strobe. The values have to be in the DUT registers before that
// strobe.
void NANDHardwareAPI::AddrWriteSet(const std::uint16_t values[4]) {
  for (int d = 0; d < 4; ++d) m_DutDataReg_p[d].Write(values[d]);
  // The lane selection is borrowed for this cycle and put back once ALE is down, so the caller's
  // setting survives.
  const std::uint16_t saved = m_LaneSelReg_p.Read();
  m_LaneSelReg_p.Write(0xFFFF);
  m_CtrlReg_p.Set(m_AleMask);
  m_GangData_p.Write(0);  // the strobe: each DUT takes its lane
  m_CtrlReg_p.Clear(m_AleMask);
  m_LaneSelReg_p.Write(saved);
  for (int d = 0; d < 4; ++d) m_DutDataReg_p[d].Write(0);
}

// The bytes go out and are compared in buffer order, whatever the
// buffer's alignment: the bus takes one byte per cycle.
void NANDHardwareAPI::DataWriteBuff8(const std::uint8_t* buf, std::uint32_t length) {
  hw::WriteEach(m_GangData_p, buf, length);
}

// The length counts 16-bit words, not bytes: a page of 2112 bytes is 1056 words.
void NANDHardwareAPI::DataWriteBuff16(const std::uint16_t* buf, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) m_GangData_p.Write(buf[i]);
}

std::uint16_t NANDHardwareAPI::DataCompareBuff8(const std::uint8_t* buf, std::uint32_t length) {
  return hw::WriteReadEach(m_GangCompare_p, m_GangData_p, buf, length);
}

// The expected word must be in the compare register before the read that is checked against it.
// The flags are ORed, so one mismatch sticks: 0x1 and later 0x4 return 0x5. The whole length is
// read even after a mismatch.
std::uint16_t NANDHardwareAPI::DataCompareBuff16(const std::uint16_t* buf, std::uint32_t length) {
  std::uint16_t flags = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    m_GangCompare_p.Write(buf[i]);
    flags = static_cast<std::uint16_t>(flags | m_GangData_p.Read());
  }
  return flags;
}

namespace {

// The bit-error compare shared by both widths.
template <class T>
std::uint16_t CountingCompare(NANDHardwareAPI& bus, const T* buf, std::uint32_t length,
                              int allowed, std::uint32_t* out, std::uint16_t bits) {
  // Bit errors per DUT. Counting stops once a DUT is past allowed, so a count ends at most 16
  // above it, and 64 bits hold that even for the largest int.
  long long count[4] = {0, 0, 0, 0};
  for (std::uint32_t i = 0; i < length; ++i) {
    bus.m_GangCompare_p.Write(buf[i]);
    const std::uint16_t flags = bus.m_GangData_p.Read();
    // A word that matches on all DUTs costs one write and one read; the slower per-DUT reads
    // happen only on a mismatch.
    if (flags == 0) continue;
    for (int d = 0; d < 4; ++d) {
      if ((flags & (1u << d)) == 0 || count[d] > allowed) continue;
      // The flags say only which DUT differs, so its own data is fetched to count the bits:
      // expected 0xF0 and got 0xF3 differ in two.
      const std::uint16_t expected = bus.m_GangCompare_p.Read();
      const std::uint16_t got = bus.m_DutReadReg_p[d].Read();
      count[d] += std::popcount(static_cast<std::uint16_t>((expected ^ got) & bits));
      if (out != nullptr && count[d] > allowed) {
        // Written once per DUT, at the word that takes it past allowed: index in the low 24 bits,
        // count above. With allowed 4, a fifth error at index 100 gives 0x05000064. Entries of
        // passing DUTs are not touched, so the caller presets them. The index must stay below
        // 0x1000000 to keep the fields apart.
        out[d] = i | (static_cast<std::uint32_t>(count[d]) << 24);
      }
    }
  }
  std::uint16_t result = 0;
  for (int d = 0; d < 4; ++d) {
    // Exactly allowed errors still pass; one more sets the DUT's bit.
    if (count[d] > allowed) result = static_cast<std::uint16_t>(result | (1u << d));
  }
  return result;
}

}  // namespace

std::uint16_t NANDHardwareAPI::DataCompareBuff8(const std::uint8_t* buf, std::uint32_t length,
                                                int allowed, std::uint32_t* out) {
  // The registers are 16 bits wide; the mask keeps the upper byte, which an 8-bit device does not
  // drive, out of the count.
  return CountingCompare(*this, buf, length, allowed, out, 0x00FF);
}

std::uint16_t NANDHardwareAPI::DataCompareBuff16(const std::uint16_t* buf, std::uint32_t length,
                                                 int allowed, std::uint32_t* out) {
  // Here the length and the index stored in out count words, and all 16 bits are compared.
  return CountingCompare(*this, buf, length, allowed, out, 0xFFFF);
}
