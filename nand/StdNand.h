// StdNand: the algorithm object the host drives for the NAND device. It is
// created once, in the services' buffer pool, by the device definition and
// destroyed by MoxAlgorithm::AlgorithmDestruct.
#pragma once

#include <cstdint>
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "frame/DeviceRecords.h"
#include "include/FlashAlg64.h"
#include "nand/NANDAPI.h"
#include "platform/hw/Reg.h"

class NANDHardwareAPI;

// Set by Initialize when the streamed path must not be used.
extern bool bDisable_SB;
// Highest block whose free pages were analysed; Initialize starts it again.
extern std::uint32_t s_FreeCheckBlock;

class StdNand : public FlashAlg64 {
 public:
  static constexpr const char* kFile = "..\\stdnand.cpp";
  // "Bad block handling type" of Skip_Inventec: new devices get their bad
  // blocks marked (and the scheme's special mark) before programming.
  static constexpr std::uint32_t kMarkBadBlocksHandlingType = 0x58;

  // The obsolete form without pins: legacy adapters only.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params, bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          std::uint32_t dieAvailStart, std::uint32_t dieImageStart, std::uint32_t devAvailSize,
          std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd, bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          NAND_OTP_Info* otp, std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
          std::uint32_t devAvailSize, std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd,
          bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
          std::uint32_t devAvailSize, std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd,
          bool use8BitMarking);
  // The 64-bit form. The object is always of kind 5; the kind argument is
  // kept for the callers' signature.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
          NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E kind,
          std::uint64_t dieAvailStart, std::uint64_t dieImageStart, std::uint64_t devAvailSize,
          std::uint64_t dieAvailEnd, std::uint64_t dieImageEnd, bool use8BitMarking);

  // Factories: the object in a pool block of sizeof(StdNand). Null when the
  // pool refuses or the construction failed with no host to end it; with a
  // host, its exception ends the call and the block is released.
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                            bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
                            std::uint32_t devAvailSize, std::uint32_t dieAvailEnd,
                            std::uint32_t dieImageEnd, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
                            std::uint32_t devAvailSize, std::uint32_t dieAvailEnd,
                            std::uint32_t dieImageEnd, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieAvailStart,
                            std::uint32_t dieImageStart, std::uint32_t devAvailSize,
                            std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, ALGO_TYPE_E kind, std::uint64_t dieAvailStart,
                            std::uint64_t dieImageStart, std::uint64_t devAvailSize,
                            std::uint64_t dieAvailEnd, std::uint64_t dieImageEnd, bool use8BitMarking);

  // Both forms of the paged operations and of EraseBlock stay reachable.
  using FlashAlg64::EraseBlock;
  using FlashAlg64::Program;
  using FlashAlg64::Read;
  using FlashAlg64::Verify;

  // Host side.
  int Initialize() override;
  ALGO_TYPE_E AlgoTypeGet() override;
  int PowerUp() override;
  int PowerDown() override;
  int IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;

  // Paged side.
  ~StdNand() override;
  int Program(ImagePageInfo& info) override;
  int Verify(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& info) override;
  bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) override;
  int ReadSecProt() override;

  virtual int SetUpPrePowerUp();
  virtual int SetUpPostPowerUp();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(std::uint32_t logicalBlock, const std::uint32_t* physBlocks, std::uint32_t page);
  virtual int EraseBlock(std::uint32_t logicalBlock, const std::uint32_t* physBlocks);
  virtual int ProgramBlock_Std(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks);
  virtual int ProgramBlock_SM(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks);
  virtual int VerifyBlock_Std(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks);
  virtual int VerifyBlock_SM(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks);
  virtual int PreProgVeriBlocks();
  // A block of host memory, given back however the function holding it
  // ends.
  struct HostBlock {
    explicit HostBlock(FlashProgAPI* host) : api(host) {}
    FlashProgAPI* api;
    std::uint8_t* p = nullptr;
    ~HostBlock() {
      if (p != nullptr && api != nullptr) api->MemFree(p);
    }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
  };
  // Takes `bytes` of host memory into the holder; 553 "No Enough Memory!"
  // at `line` when the host has none.
  std::uint8_t* HostBlockAlloc(HostBlock& block, std::uint32_t bytes, std::uint16_t line);
  // In a program job, after the scan: a block the host selects for data at
  // or past the scheme's NumBlocksProgGet would never be programmed; one
  // whose image bytes hold anything but 0xFF (and that the scheme does not
  // pre-program) ends the job with 553 and an event-log line naming it and
  // the count.
  int ImageBlocksProgrammedCheck();
  // True when the scheme lists the block among those it pre-programs.
  bool IsPreProgBlock(std::uint32_t block);
  // The image byte offset of a block: its word address from the device's
  // sector list, else from the 64-bit sector groups, else whole blocks
  // from 0. False when the groups do not hold the block, or the block does
  // not lie within the host's 32-bit image offsets.
  bool ImageBlockOffset(std::uint32_t block, std::uint32_t* offset);
  // True when the host's image (its size, SysInfoStrGet(18)) ends at or
  // before an image byte position; false when the host gives no size.
  bool ImageEndsBy(std::uint64_t position);
  virtual int PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP();
  virtual int VerifyOTP();
  virtual int ReadOTP();
  virtual int BlockNumTranslate(std::uint32_t logicalBlock, std::uint32_t* physBlocks,
                                std::uint32_t* dieBlocks, std::uint32_t* dies);
  virtual int MisCompare(DEV_OP_E op, std::uint8_t dutMask, std::uint32_t block, std::uint32_t page);
  virtual bool CheckDieExist(std::uint32_t die);
  virtual bool SwitchToDie(std::uint32_t die);
  virtual int GetBBMarkPages(std::uint32_t* pages, std::uint32_t maxPages);
  virtual std::uint32_t GetRealBBMarkPage(std::uint32_t page);
  // Mark page k of a block (the same pages on every block of this device).
  std::uint32_t GetRealBBMarkPage(std::uint32_t block, std::uint32_t k);

  // ---- Power-up, reset and ID check ----
  int ResetDevice();
  int ResetDie(std::uint32_t die);
  // Waits for ready on every socket taking part; a socket still busy after
  // the budget is failed with op and address. 0, or 2 when the host says
  // stop or no socket is left.
  int BusyWait(std::uint32_t budget, DEV_OP_E op, std::uint32_t address);
  // 0, or nonzero when the host says stop or no socket is left.
  int IDCheckLoop();
  // The scheme's on-chip ECC sockets for a block, limited to the sockets.
  std::uint8_t QueryExpOnChipECCState(std::uint32_t block);
  void InitAPIParams();

  // ---- Command layer ----
  void CESet(bool low);
  void CmdWrite(std::uint8_t command);
  void AddrWrite(std::uint8_t address);
  // READ STATUS, then polls until every socket taking part compares equal
  // to data under mask; the sockets that never did.
  std::uint8_t StatusPoll(std::uint16_t data, std::uint16_t mask, std::uint32_t budget);
  // Command, two column and three row cycles (rows per socket where the
  // blocks differ), with the reset first the timing flags ask for and an
  // optional busy wait. 0, or 2 when the address phase failed.
  int BlkAddSet(std::uint8_t command, bool wait, std::uint32_t logicalBlock, const std::uint32_t* physBlocks,
                std::uint32_t page, std::uint32_t timeout, std::uint32_t column = 0);
  static std::uint32_t DeviceAddrCompute(std::uint32_t block, std::uint32_t page) {
    return (block << 12) | (page & 0xFFFu);
  }
  // The failing sockets go into the fail table and to the host, are switched
  // off and remembered; returns the host's answer (0: stop).
  int MisCompareAddr(DEV_OP_E op, std::uint8_t dutMask, std::uint32_t address, std::uint16_t expected);
  // Switches on the sockets of the job that have not failed.
  void SetDutsState();
  // Sockets still taking part.
  std::uint8_t ActiveDuts();
  DEV_OP_E HostOp();

  // ---- The bad-block scan and its report to the scheme ----
  int BadBlockMemUpdate();
  // Bit d: the block's mark does not read erased on DUT d (sockets taking
  // part only). Sets *stopped when the scan must end.
  std::uint8_t IsBlockBad(std::uint32_t block, bool* stopped);
  int AddNewBadBlocksToTable();
  // Sockets whose spare words fail the special mark table on the page just
  // read into the data register (column at the spare area's start).
  std::uint8_t SpecialBBmarkCompare(const std::uint16_t* table);
  int ReportBadBlocksToScheme();

  static void Spin(int n);

  // ---- Block addressing and socket control ----
  // Sockets with data: mode 0 all four or none, mode 1 one bit per non-null
  // buffer.
  static std::uint8_t CheckDutlife(int mode, std::uint8_t* const* buffers);
  // Only the given sockets of the job that have not failed take part.
  void SetDutsState(std::uint8_t mask);
  void DisableAllDutsExcept(int dut, std::uint8_t* saved);
  void EnableDutsExcept(int dut, const std::uint8_t* saved);

  // ---- Erase and blank check ----
  int EraseFullDevice();
  int EraseUsingBBM();
  int BlankCheck_Std();
  int BlankCheck_SM();
  // READ of one page into the data registers of the sockets taking part
  // (two-cycle or one-cycle by DevFlags). 0 or 2.
  int PageRead(std::uint32_t logicalBlock, const std::uint32_t* physBlocks, std::uint32_t page);

  // ---- On-chip ECC and the OTP area ----
  int SetChipECC(std::uint8_t duts);
  // GET FEATURES at the address; per-DUT first parameter byte.
  void GetDutsValue(std::uint8_t address, std::uint8_t* values);

  // ---- Path choice of program, verify and blank check ----
  // The plain CPU paths: AlgFlags bit 2 set, or no accelerated FPGA.
  bool UsesCpuPaths();
  // A request the Dodur-Udiro path takes: a streamed image on a bus that
  // supports it.
  bool UsesStreamedPath(const ImagePageInfo& info);
  // Program or verify on the path chosen above, then the OTP area and a
  // reset.
  int RunChosenPath(ImagePageInfo& info, DEV_OP_E op);

  // ---- Program ----
  int Program_Std(ImagePageInfo& info);
  int Program_SM(ImagePageInfo& info);
  int PV_SB(ImagePageInfo& info, DEV_OP_E op);
  int CheckBlockFreePages(ImagePageInfo& info, std::uint32_t block);
  // The scheme's length of a page in bus words; one past the device's page
  // raises 40.
  std::uint32_t PageWordsGet(std::uint32_t block, std::uint32_t page);
  // One page's length (as PageWordsGet) and data of the program and verify
  // loops: the scheme's, or the request's own page while the erased
  // pre-programmed block is under way.
  std::uint32_t PageGet(ImagePageInfo& info, std::uint32_t block, std::uint32_t page,
                        BadBlockMgr::DATA_MODE_E& mode, std::uint8_t** data);
  bool SkipPageAsFree(std::uint32_t block, std::uint32_t page);
  int CheckPageFree(const std::uint8_t* data, std::uint32_t block, std::uint32_t page, std::uint32_t length);
  int PageProgramDut(int dut, std::uint32_t logicalBlock, const std::uint32_t* physBlocks, std::uint32_t page,
                     const std::uint8_t* data, std::uint32_t length);
  // The status poll of GetProgResult (withDelay) and ProgStatusCheck.
  int ProgStatusPoll(std::uint32_t logicalBlock, std::uint32_t page, bool withDelay);
  void PageProgramGang(const std::uint8_t* data, std::uint32_t length);
  void PageProgramSet(std::uint8_t* const* buffers, std::uint32_t length);
  // Zeros into every page of each bad block (zeroFill), and the main area
  // of the mark pages of initial bad blocks when that is asked for.
  int FillBadBlock(bool zeroFill = true);
  // Raw erase of one block on the sockets taking part; failures ignored.
  void EraseBlockQuiet(std::uint32_t block);
  int MarkBadBlock();
  int WriteNewBadBlocks();
  int CheckImageBadBlkmark(std::uint32_t length, std::uint8_t* const* buffers, int mode, std::uint32_t block,
                           std::uint32_t page, const std::uint16_t* table);

  // The block walk of program, verify, the streamed path and read: the
  // request's blocks below `end` that are selected for data, in order.
  // Each is translated and its on-chip ECC state set (a failure ends the
  // walk with `ecc_fail`); then step(block, die blocks) runs on every die
  // present, or once on the current die when `per_die` is false, and a
  // result other than ALG_OK ends the walk with that result. A stop
  // request ends it with ALG_STOPPED; it is asked for every block before
  // the selection when `stop_first`, else for the selected ones only.
  template <class Step>
  int WalkSelectedBlocks(const ImagePageInfo& info, std::uint32_t end, int ecc_fail, bool stop_first, bool per_die,
                         Step&& step);

  // ---- State-machine paths ----
  // The plain and state-machine loops, which differ only in the page step.
  int ProgramBlocks(ImagePageInfo& info, bool sm);
  int ProgramPages(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks, bool sm);
  int VerifyBlocks(ImagePageInfo& info, bool sm);
  int VerifyPages(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks, bool sm);
  int BlankCheckWalk(bool sm);
  // The five address words of a page: two column cycles of 0, then the
  // three row cycles of each socket's block, each socket's byte where the
  // machine takes it. 0, or 2 when a socket's block is past the device.
  int GenerateDevAddr(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                      std::uint32_t* addr);
  // A page of this many bus words goes through the state machine.
  bool SmPageFits(std::uint32_t words);
  // One page on the sockets taking part: program (0 or 6), compare (0 or
  // 11, with the allowances) and blank compare (0 or 6).
  int PageProgramSM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                    const std::uint8_t* data, std::uint32_t words);
  int PageVerifySM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                   const std::uint8_t* data, std::uint32_t words);
  int PageBlankSM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page);
  // The machine's fail mask of one page at the address words GenerateDevAddr
  // gave (time-outs in bits 4 to 7).
  std::uint8_t SmPageRun(const std::uint32_t* addr, const std::uint8_t* data, std::uint32_t bytes, bool program);
  // A mask folded onto the DUTs and limited to the sockets taking part.
  std::uint8_t SmFailSockets(std::uint8_t raw);
  // DUT d's bit errors on the page just compared, counted on the CPU.
  unsigned RecountBitErrors(int dut);

  // ---- Streamed path ----
  // One block streamed through the page RAM, or page by page when the
  // scheme's data for it is not the image's own.
  int SbBlock(DEV_OP_E op, std::uint32_t logicalBlock, std::uint32_t* physBlocks);
  // Positions the host's stream at an image byte offset.
  void SB_Seek(std::uint32_t offset);
  // A one-block request holding the block's image bytes (0 or 553).
  int CreatePseudoImagePageInfo(std::uint32_t block, ImagePageInfo& info);
  void DestroyPseudoImagePageInfo(ImagePageInfo& info);

  // ---- Verify and read ----
  int Verify_Std(ImagePageInfo& info);
  int Verify_SM(ImagePageInfo& info);
  int PageVerifyGang(std::uint32_t block, std::uint32_t page, const std::uint8_t* data, std::uint32_t length);
  int PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const* buffers, std::uint32_t length);
  std::uint8_t ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page, std::uint8_t failMask,
                                    const std::uint32_t* counts);

  // The default 16-bit small-page mark table.
  static constexpr std::uint32_t kSmallPageMarkEntries = 32;
  const std::uint16_t* SmallPageMarkTable() const { return m_SmallPageMarkTable; }

 protected:
  void CtorInit();
  // The constructors that take the parameter set with its pins and the
  // die layout.
  void CtorWithDies(StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, std::uint64_t dieAvailStart,
                    std::uint64_t dieImageStart, std::uint64_t devAvailSize, std::uint64_t dieAvailEnd,
                    std::uint64_t dieImageEnd, bool use8BitMarking);

  // Refuses an operation this build does not provide yet (exception 33).
  static int NotBuilt(std::uint16_t line);

  BadBlockMgr* m_bb_mgr_p = nullptr;
  NANDHardwareAPI* m_NandAPI_p = nullptr;
  std::uint32_t m_AleStyle = 0;
  std::uint32_t m_DevBlocks = 0;
  std::uint32_t ImageBlocks = 0;
  std::uint32_t m_BlkBadMax = 0;
  std::uint64_t m_DieAvailStart = 0;
  std::uint64_t m_DieImageStart = 0;
  std::uint64_t m_DevAvailSize = 0;
  std::uint64_t m_DieAvailEnd = 0;
  std::uint64_t m_DieImageEnd = 0;
  std::uint32_t BlockIndexOffset = 0;
  NAND_OTP_Info* m_OTPInfo_p = nullptr;
  std::uint32_t PagesPerBlock = 0;
  std::uint32_t PageMainWords = 0;
  std::uint32_t PageSpareWords = 0;
  std::uint32_t m_PageWords = 0;
  std::uint32_t m_PageBytes = 0;
  std::uint32_t m_read_timeout = 0;
  std::uint32_t m_reset_timeout = 0;
  std::uint32_t m_ParamsFlags = 0;
  std::uint32_t m_ErrBitsAllowed = 0;
  std::uint32_t m_ErrBitsAllowedPage = 0;
  PIN_NAME_E m_pinCE = 0;
  PIN_NAME_E m_pinWE = 0;
  PIN_NAME_E m_pinOE = 0;
  PIN_NAME_E m_pinALE = 0;
  PIN_NAME_E m_pinCLE = 0;
  PIN_NAME_E m_pinSE = 0;
  char* SchemeOptionName = nullptr;
  std::uint16_t m_IDCompMask = 0;
  std::uint16_t m_ReadyBitMask = 0x40;
  std::uint8_t m_DataWidth = 0;
  std::uint32_t m_BadBlkmarkOffset = 0;
  std::uint16_t m_BBMarkCompMask = 0;
  std::uint8_t m_VerifyPageStep = 1;
  bool m_bUse8BitBadBlockMarking = false;
  bool m_bLegacyAdapterMode = false;
  bool m_bCheckBBMarkInImage = false;
  bool m_bInitialized = false;
  bool m_bVerifyAfterProg = false;
  bool m_bResetBeforeProg = false;  // timing flags bit 0
  bool m_bResetBeforeRead = false;  // timing flags bit 2
  bool m_bForceOTPBlankCheck = false;
  bool m_bSkipLastFreeSpace = false;
  std::uint8_t* m_PrimaryBadBlockInfo_p = nullptr;
  std::uint8_t* m_SecondaryBadBlockInfo_p = nullptr;
  hw::Reg16 m_DutReadReg_p[4];  // host registers 13 to 16
  std::unique_ptr<std::uint32_t[]> m_ProgScratch_p;
  std::unique_ptr<std::uint32_t[]> m_VerifyScratch_p;
  // One page of bus words for the wide bus's compare.
  std::unique_ptr<std::uint16_t[]> m_VerifyWords_p;
  std::uint8_t* m_BlankPage_p = nullptr;
  std::uint32_t m_ExtraIDCount = 0;
  NandDieInfo* m_DieInfo_p = nullptr;
  std::uint32_t m_BBHandlingType = 0;
  bool m_bFill00InitialBB = false;
  std::uint8_t* m_pPageFreeStatus = nullptr;
  std::uint16_t* m_pBlockLastFreeSpaceBgnPage = nullptr;
  bool m_bSkipFreePages = false;
  std::uint32_t m_uSdelayBusyPoll = 0;
  std::uint32_t m_BBMarkStyle = 0;
  std::uint32_t m_BBDetection = 0;
  std::uint8_t* m_PreProgFlags_p = nullptr;
  bool m_bHardwareECC = false;
  bool m_bSafetyIDCheckOff = false;
  std::uint16_t m_ExtraID[10] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

  // Power-up and the scan.
  std::uint8_t m_NewDevFlags = 0;
  int m_MarkBadQuery = 2;
  int m_MarkBadCount = 0;
  std::uint32_t* m_MarkBadBlocks_p = nullptr;
  std::uint8_t* m_ScanInfoCopy_p = nullptr;  // the bytes as the scan left them
  std::uint32_t m_PreProgFlagsSize = 0;
  std::uint8_t m_JobDuts = 0;     // sockets in the job at power-up
  std::uint8_t m_FailedDuts = 0;  // failed since, switched off for good
  hw::Reg16 m_CompareMaskReg_p;
  NAND_API_PARMS m_NandApiParms{};
  std::uint32_t m_DieCount = 1;
  // The default die: device-ID word, CE pin, first and last block.
  struct DefaultDie {
    std::uint32_t id = 0;
    PIN_NAME_E ce = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  } m_DefaultDie;
  // Entries 0 to 31 and the end entry (15) at index 32.
  std::uint16_t m_SmallPageMarkTable[kSmallPageMarkEntries + 1] = {};

  // Program and verify.
  bool m_bProgramPassed = false;
  std::uint8_t m_ChipEccState = 0;  // sockets whose on-die ECC is on
  // The page whose program status is still to be read, and its sockets.
  bool m_ProgPending = false;
  std::uint32_t m_ProgPendingBlock = 0;
  std::uint32_t m_ProgPendingPage = 0;
  std::uint8_t m_ProgPendingDuts = 0;
  std::uint32_t m_PageAllowance = 0;
  std::uint32_t m_BlockAllowance[4] = {0, 0, 0, 0};
  // The page the state machine compared last, for a count on the CPU.
  struct SmComparedPage {
    bool valid = false;
    std::uint32_t block = 0;
    const std::uint32_t* blocks = nullptr;
    std::uint32_t page = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t words = 0;
  } m_SmPage;
  // The page-RAM address of a streamed page, -1 for block-RAM pages.
  std::int64_t m_SbPageAddr = -1;
  bool m_bUsedSB = false;  // the job streamed: PowerDown resets the hardware
  // Set while a pre-programmed block outside the image is programmed and
  // verified: its pages are the request's erased pages.
  bool m_bErasedPreProgBlock = false;
  // Image pages reported with a bad block mark in this program run.
  static constexpr std::uint32_t kImageMarkLines = 5;
  std::uint32_t m_ImageMarkReports = 0;

 private:
  template <class... Args>
  static StdNand* Place(Args&&... args);
  // The steps of Initialize, in their order; each answers ALG_OK or the
  // failure that ends it.
  int InitBadBlockInfo();
  int InitBusObject();
  int InitMarkSettings();
  int InitBusTiming();
  int InitScheme();
  int InitJobSettings();
  int InitStatusReads();
  int InitVerifySettings();
  int InitPageBuffers();
  int InitMarkStyle();
  int InitDies();
  int InitPreProgFlags();
  int InitSafetySettings();
  int InitStreamedPath();
  int InitExtraIDs();
  void CopyParams(const StdNandParamsPins& p);
  void RaiseConfig(std::uint16_t line, const char* message);
  void CheckK417Pin();

  // Set when a construction step refused with no host to end it; the
  // factory then destroys the object and releases its block.
  bool m_bConstructFailed = false;
};
