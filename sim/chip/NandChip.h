// One simulated Micron 29F4G08ABADA on a programmer socket: 4096 blocks of 64
// pages of 2048 + 64 bytes on an 8-bit bus. The FPGA model hands it every bus
// strobe it sees (command, address, data in, data out); the device follows
// the datasheet command set, keeps only pages that are not erased, and
// records every protocol error it notices.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "include/DeviceGeometry.h"
#include "sim/chip/PageArray.h"

namespace sim {

// Busy times in model ticks (one tick per register access, plus the host's
// wait counts).
struct NandBusyTicks {
  std::uint64_t reset = 5;
  std::uint64_t read = 5;       // tR
  std::uint64_t program = 20;   // tPROG
  std::uint64_t erase = 50;     // tBERS
  std::uint64_t features = 5;   // tFEAT
  std::uint64_t power_on = 5;
};

// Typical datasheet times, for the time a job would take on real devices.
struct NandDatasheetTimes {
  std::uint64_t cycle_ns = 20;        // tWC / tRC
  std::uint64_t read_ns = 25000;      // tR
  std::uint64_t program_ns = 200000;  // tPROG
  std::uint64_t erase_ns = 700000;    // tBERS
};

// Faults injected into one socket's device.
struct NandFaults {
  struct ProgramFail {
    std::uint32_t block = 0;
    std::uint32_t page = 0;
    bool always = true;  // false: only the first program of the page fails
  };
  struct BitFlip {
    std::uint32_t block = 0;
    std::uint32_t page = 0;
    std::uint32_t byte = 0;  // column, 0..2111
    std::uint8_t mask = 0x01;
    bool stored = false;  // true: the programmed page keeps the flip; false: reads only
  };
  enum class BusyOp { kProgram, kErase, kRead };
  struct StuckBusy {
    BusyOp op = BusyOp::kProgram;
    std::uint32_t block = 0;
    std::optional<std::uint32_t> page;  // none: every page of the block
  };
  std::vector<ProgramFail> program_fail;
  std::vector<std::uint32_t> erase_fail;  // blocks
  std::vector<BitFlip> flips;
  std::vector<StuckBusy> stuck_busy;
};

struct NandChipConfig {
  bool present = true;  // false: an empty socket (the bus reads 0xFF)
  std::array<std::uint8_t, 5> id = {0x2C, 0xDC, 0x90, 0x95, 0x56};
  std::set<std::uint32_t> factory_bad;               // blocks
  std::vector<std::uint32_t> bad_mark_pages = {0, 1};  // pages whose spare byte 0 reads 0x00
  // Factory bad blocks whose mark sits at another spare byte than 0 (as a
  // target's own earlier marking leaves it): block, spare byte (0 to 63).
  std::map<std::uint32_t, std::uint8_t> bad_mark_byte;
  std::uint8_t bad_main_fill = 0x00;                 // main data of a factory bad block
  bool bad_block_erase_fails = true;
  unsigned partial_program_limit = 4;  // NOP: programs of one page between erases
  bool out_of_order_is_error = false;  // a program below the block's highest page
  bool failed_program_changes_page = false;
  bool failed_erase_changes_block = false;
  // On-die ECC (array-operation-mode feature 0x90, P1 bit 0x08): bits it
  // corrects per sector (512 main bytes and their 16 spare bytes), and the
  // corrected-bit count from which the status shows "rewrite recommended".
  unsigned on_die_ecc_bits = 4;
  unsigned on_die_ecc_rewrite = 3;
  NandFaults faults;
  // Where the device's pages are kept (a stored device's file); null: in
  // memory. A new array gets the factory marks when the device is made.
  std::shared_ptr<PageArray> array;
};

class NandChip {
 public:
  enum class Severity { kViolation, kWarning };
  using Report = std::function<void(Severity, const std::string&)>;

  // clock: the model's tick counter, read at every strobe.
  NandChip(int dut, const NandChipConfig& config, const NandBusyTicks& ticks,
             const std::uint64_t* clock, Report report);

  int Dut() const { return dut_; }
  bool Present() const { return config_.present; }
  bool Powered() const { return powered_; }
  void PowerSet(bool on);

  // Bus strobes from the FPGA (only on a powered, present device).
  void CommandCycle(std::uint8_t command);
  void AddressCycle(std::uint8_t address);
  // Data in and out. Page data moves through the data register's window:
  // once a strobe of the full decode has found the device in a page's data
  // phase (reading while ready, or taking program data), the next strobes
  // each move one byte of the register until another call comes or the
  // page ends.
  void DataIn(std::uint8_t data) {
    if (in_next_ != in_end_) {
      *in_next_++ = data;
      return;
    }
    DataInSlow(data);
  }
  std::uint8_t DataOut() {
    if (out_next_ != out_end_) return *out_next_++;
    return DataOutSlow();
  }
  // One gang strobe that reaches four devices, each in its data window:
  // every device takes the byte (or gives its next one). False, with
  // nothing moved, when one of them is outside its window.
  static bool GangIn(NandChip& a, NandChip& b, NandChip& c, NandChip& d, std::uint8_t data) {
    std::uint8_t* const pa = a.in_next_;
    std::uint8_t* const pb = b.in_next_;
    std::uint8_t* const pc = c.in_next_;
    std::uint8_t* const pd = d.in_next_;
    if (!((pa != a.in_end_) & (pb != b.in_end_) & (pc != c.in_end_) & (pd != d.in_end_))) return false;
    a.in_next_ = pa + 1;
    b.in_next_ = pb + 1;
    c.in_next_ = pc + 1;
    d.in_next_ = pd + 1;
    *pa = data;
    *pb = data;
    *pc = data;
    *pd = data;
    return true;
  }
  // The four bytes in one word, device a's in the low byte.
  static bool GangOut(NandChip& a, NandChip& b, NandChip& c, NandChip& d, std::uint32_t& bytes) {
    std::uint8_t* const pa = a.out_next_;
    std::uint8_t* const pb = b.out_next_;
    std::uint8_t* const pc = c.out_next_;
    std::uint8_t* const pd = d.out_next_;
    if (!((pa != a.out_end_) & (pb != b.out_end_) & (pc != c.out_end_) & (pd != d.out_end_))) return false;
    a.out_next_ = pa + 1;
    b.out_next_ = pb + 1;
    c.out_next_ = pc + 1;
    d.out_next_ = pd + 1;
    bytes = std::uint32_t{*pa} | std::uint32_t{*pb} << 8 | std::uint32_t{*pc} << 16 | std::uint32_t{*pd} << 24;
    return true;
  }

  // Inspection, for tests and the tool: the stored page (2112 bytes) or all
  // 0xFF when erased; factory marks and main data of bad blocks included.
  std::vector<std::uint8_t> PageContents(std::uint32_t block, std::uint32_t page) const;
  // Replaces a stored page without any bus protocol (start states, dumps).
  void StorePage(std::uint32_t block, std::uint32_t page, const std::vector<std::uint8_t>& bytes);
  std::size_t StoredPageCount() const;
  bool IsStored(std::uint32_t block, std::uint32_t page) const;
  bool Busy();
  std::uint8_t StatusByte();
  // Datasheet time of the cycles and operations this device has seen.
  std::uint64_t DatasheetNanos() const { return (cycles_ + WindowCycles()) * times_.cycle_ns + datasheet_ns_; }
  void SetDatasheetTimes(const NandDatasheetTimes& t) { times_ = t; }
  // The programmer's job time line (nanoseconds): an operation ends no
  // earlier than its datasheet time after the moment it started.
  void SetJobClock(std::uint64_t* job_ns) { job_ns_ = job_ns; }
  PageArray& Array() const { return *array_; }
  const std::array<std::uint8_t, 4>& Features(std::uint8_t address);
  unsigned ProgramCount(std::uint32_t block, std::uint32_t page) const;

 private:
  enum class Phase {
    kIdle,
    kReadAddr,     // 0x00 seen, collecting the address
    kReadData,     // data output from the data register
    kProgAddr,     // 0x80 seen, collecting the address
    kProgData,     // data input into the data register
    kEraseAddr,    // 0x60 seen, collecting the row
    kIdAddr,       // 0x90 seen
    kIdData,
    kStatus,       // 0x70: every read gives the status
    kSetFeatAddr,
    kSetFeatData,
    kGetFeatAddr,
    kGetFeatData,
  };
  enum class Pending { kNone, kRead, kProgram, kErase, kSetFeatures, kGetFeatures, kReset, kPowerOn };

  // The commands, each as the device takes it when it is accepted.
  void Reset();
  void ReadStatus();
  void StartRead();
  void ConfirmRead();
  void StartProgram();
  void ConfirmProgram();
  void CheckProgramLimits(std::uint32_t block, std::uint32_t page);
  void ConfirmErase();
  void StartAddress(Phase phase);
  void DataInSlow(std::uint8_t data);
  // The data register all 0xFF (kept so when it is already: an erased page
  // read after an erased page costs nothing more).
  void EraseRegister() {
    if (!reg_erased_) reg_.fill(0xFF);
    reg_erased_ = true;
  }
  // The window of page data in or out: closing it brings the column and
  // the cycle count up to date.
  void OpenOutWindow() {
    window_start_ = out_next_ = reg_.data() + column_;
    out_end_ = reg_.data() + nanddev::kPageBytes;
  }
  void OpenInWindow() {
    window_start_ = in_next_ = reg_.data() + column_;
    in_end_ = reg_.data() + nanddev::kPageBytes;
  }
  void CloseWindow() {
    if (window_start_ == nullptr) return;
    const std::uint8_t* at = out_end_ != nullptr ? out_next_ : in_next_;
    cycles_ += static_cast<std::uint64_t>(at - window_start_);
    column_ = static_cast<std::uint32_t>(at - reg_.data());
    out_next_ = out_end_ = in_next_ = in_end_ = window_start_ = nullptr;
  }
  std::uint64_t WindowCycles() const {
    if (window_start_ == nullptr) return 0;
    return static_cast<std::uint64_t>((out_end_ != nullptr ? out_next_ : in_next_) - window_start_);
  }
  std::uint8_t DataOutSlow();
  void Settle();
  void Violation(const std::string& text);
  void Warning(const std::string& text);
  void CountCycle();
  void StartBusy(Pending op, std::uint64_t ticks, std::uint64_t datasheet_ns);
  void Complete();
  bool StuckFor(NandFaults::BusyOp op, std::uint32_t block, std::uint32_t page) const;
  // Decodes the collected address; false (with a violation) when malformed.
  bool DecodeFull(std::uint32_t& column, std::uint32_t& block, std::uint32_t& page);
  bool DecodeRow(std::uint32_t& block, std::uint32_t& page, std::size_t first);
  void LoadPageForRead(std::uint32_t block, std::uint32_t page);
  void FinishProgram();
  bool OnDieEccOn() const;
  // The 8 check bytes on-die ECC writes for sector k of a page.
  static void OnDieParity(const std::vector<std::uint8_t>& page, std::uint32_t k, std::uint8_t* out);
  void FinishErase();
  bool FactoryBad(std::uint32_t block) const { return config_.factory_bad.count(block) != 0; }
  std::uint32_t RowKey(std::uint32_t block, std::uint32_t page) const {
    return block * nanddev::kPagesPerBlock + page;
  }

  int dut_;
  NandChipConfig config_;
  NandBusyTicks ticks_;
  NandDatasheetTimes times_;
  const std::uint64_t* clock_;
  Report report_;

  bool powered_ = false;
  bool needs_reset_ = false;
  Phase phase_ = Phase::kIdle;
  bool resume_possible_ = false;  // 0x00 after a status read may resume output
  bool array_data_valid_ = false;
  std::vector<std::uint8_t> addr_;
  std::array<std::uint8_t, nanddev::kPageBytes> reg_{};
  bool reg_erased_ = false;  // reg_ is all 0xFF
  std::uint32_t column_ = 0;
  std::uint8_t* out_next_ = nullptr;
  std::uint8_t* out_end_ = nullptr;
  std::uint8_t* in_next_ = nullptr;
  std::uint8_t* in_end_ = nullptr;
  std::uint8_t* window_start_ = nullptr;
  std::uint32_t op_block_ = 0;
  std::uint32_t op_page_ = 0;
  std::size_t id_pos_ = 0;
  std::uint8_t feat_addr_ = 0;
  std::array<std::uint8_t, 4> feat_in_{};
  std::size_t feat_pos_ = 0;
  Pending pending_ = Pending::kNone;
  std::uint64_t busy_until_ = 0;
  bool fail_ = false;
  bool ecc_rewrite_ = false;  // status bit 3 after the last read

  std::shared_ptr<PageArray> array_;  // the pages and their programs since erase
  std::set<std::uint32_t> failed_once_;  // rows whose once-fault fired
  std::vector<std::uint8_t> work_;  // a page being programmed
  std::uint64_t* job_ns_ = nullptr;
  std::uint64_t ready_ns_ = 0;  // when the operation under way ends
  std::map<std::uint8_t, std::array<std::uint8_t, 4>> features_;
  std::uint64_t datasheet_ns_ = 0;  // the operations' times
  std::uint64_t cycles_ = 0;        // bus cycles outside busy times
};

}  // namespace sim
