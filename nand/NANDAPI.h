// The NAND bus of the programmer: the device's control pins, its command,
// address and data cycles, the four per-DUT data lanes and the FPGA's compare
// engine, reached through the register pointers the host hands out. One
// object per algorithm object, placed in the services' buffer pool.
#pragma once

#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/FlashProgAPI.h"
#include "include/SmAddressLayout.h"
#include "platform/hw/Reg.h"

enum PIN_LEVEL_E : int {
  PIN_LOW = 0,
  PIN_HIGH = 1,
};

// The control-register bit of an ADX line (pins 160 to 191), else 0.
std::uint32_t GetAdxRegValue(PIN_NAME_E pin);

// What the device algorithm hands the page state machine: six 32-bit fields.
struct NAND_API_PARMS {
  std::uint32_t PageSize;      // bytes per page transfer, main plus spare (low 16 bits)
  std::uint32_t NumAddrBytes;  // address cycles (low 3 bits)
  std::uint32_t BusWidth;      // 8 or 16
  std::uint32_t WaitStates;    // 3 bits
  bool TwoByteReadCmd;         // the device reads with 0x00 ... 0x30
  std::uint8_t reserved[3];
  std::uint32_t uSdelayBusyPoll;  // delay before busy polling, microseconds
};
static_assert(sizeof(NAND_API_PARMS) == 24, "six 4-byte fields");

class NANDHardwareAPI {
 public:
  NANDHardwareAPI();
  virtual ~NANDHardwareAPI();
  NANDHardwareAPI(const NANDHardwareAPI&) = delete;
  NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

  // A new object in the services' buffer pool (null when the pool refuses
  // and no host is there to end the operation).
  static NANDHardwareAPI* CreateObj();
  // Destroys the object and returns its block to the pool.
  void DeleteObj();

  // 1 when api is null (nothing else is done), else 0.
  int Initialize(FlashProgAPI* api, bool legacy_adapter);
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  void SetDataPins(std::uint16_t value, bool write);
  void RestoreHWDefaults();

  bool SpeedUpInstalled() const { return m_bSpeedUp; }
  bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_FpgaRevision >= 5; }
  bool IsSBSupported() const { return m_SBRevision >= 2; }

  static void ExceptionThrow(unsigned code, std::uint16_t line, const char* file, const char* message);

  // ---- Accelerated FPGAs: defaults and the extended per-DUT pins ----
  void SetFPGADefaults();
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, std::uint8_t dut_mask);
  void ExtPinEnable(bool on);

  // ---- Page state machine and block RAM ----
  void SM_InitNandParameters(const NAND_API_PARMS* parms);
  void SM_Clear();
  void SM_SetNandAddr(const std::uint32_t addr[5], bool second_set);
  void SM_SetSwitchMask(int bram_mux, int data_input);
  void SM_ResetSwitchMask();
  void SM_SetInterleavedVerify(bool on);
  void CopyData2BRAM(const std::uint8_t* src, bool second_buffer, std::uint32_t length);
  void SM_DataWriteBuff8(std::uint32_t byte_count, bool second_buffer);
  int SM_DataCompareBuff8(std::uint32_t byte_count, bool second_buffer, bool first_start);
  // Per-DUT fail mask: bit d (and bit 4+d after a time-out or a reported
  // program failure) = DUT d failed; 0xFF marks every DUT.
  std::uint8_t SM_ProgData_GetResult();
  std::uint8_t SM_VerData_GetResult();
  // DUT d's bit errors of the last compare. The field stops at 15, so a
  // count of kSmBitErrSaturated means "that many or more".
  static constexpr unsigned kSmBitErrSaturated = sm_layout::kBitErrSaturated;
  unsigned SM_BitErrorsGet(int dut) const;
  static unsigned SM_BitErrorsDecode(std::uint32_t reg, int dut) {
    return sm_layout::BitErrField(reg, dut);
  }
  static bool SM_BitErrorsSaturated(unsigned count) { return count >= kSmBitErrSaturated; }
  // Bytes the chosen page buffer holds.
  std::uint32_t SM_BufferBytes(bool second_buffer) const;

  // ---- Dodur-Udiro hardware ----
  static constexpr std::uint32_t SB_PAGE_RAM_SIZE = 0x4800;
  static constexpr hw::BusAddr SB_PAGE_RAM_RING = 0xFA824000;
  void SB_StartOp(DEV_OP_E op, std::uint32_t byte_count, std::uint32_t page_ram_addr,
                  bool first_compare, bool set_page_size, bool second_buffer);
  void SB_CopyBRAMBuffer(std::uint8_t* dest, std::uint32_t byte_count, std::uint32_t byte_addr,
                         bool set_page_size);
  void SB_Reset();
  void SB_SetBRAM_Mux(int setting);
  void SB_DataInputSel(int input);
  void SB_MassStorageSetBRAMAddr(std::uint32_t addr);
  void SB_MassStorageSetAddrWrapMode(bool on);
  int SB_MassStorageGetCurrentBRAMBuffer();
  void SD_MassStorageLoad(bool buffer);
  void SD_MassStorageLoad(int pages);
  void SD_MassStorageSetNumPages(int pages);
  void SD_MassStorageWaitDone();

  // ---- FPGA self tests ----
  void FPGARegisterTest();
  void FPGATest_BRAM();

  // ---- Bus cycles ----
  void SetCLE(bool on);
  void SetALE(bool on);
  // One address cycle in which DUT d receives values[d].
  void AddrWriteSet(const std::uint16_t values[4]);
  void DataWriteBuff8(const std::uint8_t* buf, std::uint32_t length);
  void DataWriteBuff16(const std::uint16_t* buf, std::uint32_t length);
  // The OR of the per-DUT mismatch flags over every element.
  std::uint16_t DataCompareBuff8(const std::uint8_t* buf, std::uint32_t length);
  std::uint16_t DataCompareBuff16(const std::uint16_t* buf, std::uint32_t length);
  // Bit-error compare: the DUTs whose differing bits exceed allowed; out[d]
  // (when out is not null) gets the element index | count << 24 at the
  // element where DUT d first exceeded, and is left alone otherwise.
  std::uint16_t DataCompareBuff8(const std::uint8_t* buf, std::uint32_t length, int allowed,
                                 std::uint32_t* out);
  std::uint16_t DataCompareBuff16(const std::uint16_t* buf, std::uint32_t length, int allowed,
                                  std::uint32_t* out);

  // ---- Members, in the programmer's order ----
  hw::Reg16 m_SingleData_p;
  hw::Reg16 m_GangData_p;
  hw::Reg16 m_GangCompare_p;
  hw::Reg32 m_CtrlReg_p;
  hw::Reg16 m_DutDataReg_p[4];
  hw::Reg16 m_DutReadReg_p[4];
  hw::Reg16 m_LaneSelReg_p;
  hw::Reg16 m_ModeReg_p;
  hw::Reg16 m_PinDrvReg_p;
  hw::Reg32 m_OscReg_p;
  hw::Reg16 m_AuxReg_p;
  hw::Reg16 m_DutModeReg_p;
  hw::Reg32 m_ExtPinReg_p;
  hw::RamWindow32 m_FPGA_BRAM_p;
  hw::RamWindow32 m_FPGA_BRAM2_p;
  hw::RamWindow32 m_FPGA_BRAM3_p;
  hw::Reg32 m_SM_CTRL_REG;
  hw::Reg32 m_SM_COUNT_REG;
  hw::Reg32 m_SM_START_ADDR_REG;
  hw::Reg32 m_SM_SWITCH_REG[3];
  hw::Reg32 m_SM_PINCFG_REG;
  hw::Reg32 m_SM_COMP_Q_REG;
  hw::Reg32 m_SM_BITERR_REG;
  hw::Reg32 m_SM_BUSYWAIT_REG;
  hw::Reg32 m_SD_MS_CTRL_REG;
  hw::Reg32 m_SB_Unused1_REG;
  hw::Reg32 m_SB_PAGESIZE_REG;
  hw::Reg32 m_SB_Unused2_REG;
  hw::Reg32 m_SB_Unused3_REG;
  hw::Reg32 m_SB_Unused4_REG;
  hw::Reg32 m_SB_PAGESIZE2_REG;
  hw::Reg32 m_SB_Unused5_REG;
  hw::Reg32 m_SB_Unused6_REG;
  hw::Reg32 m_SB_BRAM_ADDR_REG;
  hw::Reg32 m_SM_BRAM_ADDR_REG;
  std::uint32_t m_SbHalfPage;
  std::uint32_t m_DataMask;
  std::uint32_t m_PinCfg;
  std::uint32_t m_OeWeFlags;
  std::uint32_t m_AleMask;
  std::uint32_t m_CleMask;
  std::uint32_t m_Bram2ndOffset;
  FlashProgAPI* m_pAPI;
  PIN_NAME_E m_Pins[5];  // CE, WE, OE, ALE, CLE
  std::uint16_t m_FpgaVersion;
  std::uint8_t m_FpgaRevision;
  std::uint8_t m_SBRevision;
  std::uint8_t m_BusWidth;
  bool m_bLegacyAdapter;
  bool m_bSpeedUp;
  // The pin configuration InitPins built, which SetFPGADefaults puts back.
  std::uint32_t m_SmPinCfgValue = 0;
};
