/*
 * Models one NAND device cycle by cycle: command, address and data bytes drive a phase machine,
 * and a confirm command starts an operation that stays pending until the shared clock reaches its
 * end. Nothing runs in the background; a bus cycle on a powered device first settles an operation
 * whose time is up, and Complete then carries out its effect. A read moves a page from the array
 * to the register and on to data output, a program goes the other way. Protocol misuse goes to the
 * report callback, while configured faults make operations fail, hang or flip bits.
 */
#include "sim/chip/NandChip.h"

#include <bit>

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {
// Marks a busy time that does not end by itself: Settle passes over it, so only RESET or a power
// change frees the device.
constexpr std::uint64_t kForever = ~std::uint64_t{0};
constexpr std::uint8_t kStatusReady = 0xE0;
constexpr std::uint8_t kStatusBusy = 0x80;
constexpr std::uint8_t kStatusFail = 0x01;

std::string Hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

}  // namespace

NandChip::NandChip(int dut, const NandChipConfig& config, const NandBusyTicks& ticks,
                       const std::uint64_t* clock, Report report)
    : dut_(dut), config_(config), ticks_(ticks), clock_(clock), report_(std::move(report)) {
  EraseRegister();
  array_ = config_.array ? config_.array : std::make_shared<MemoryPageArray>();
  // The chip's own copy of the configuration gives up its reference, leaving array_ as the one
  // this object holds.
  config_.array.reset();
  if (!array_->IsNew()) return;  // a stored device: its marks are in its pages
  // Factory bad blocks: main data as configured, the mark byte 0x00 on the
  // mark pages (spare byte 0 unless the block's mark sits elsewhere).
  for (std::uint32_t block : config_.factory_bad) {
    if (block >= nanddev::kBlocks) continue;
    std::size_t mark = 0;
    if (auto at = config_.bad_mark_byte.find(block); at != config_.bad_mark_byte.end()) {
      // The offset counts from the first spare byte and is held to the last one, so the mark
      // cannot land outside the page.
      mark = std::min<std::size_t>(at->second, nanddev::kPageBytes - nanddev::kPageMainBytes - 1);
    }
    for (std::uint32_t page = 0; page < nanddev::kPagesPerBlock; ++page) {
      std::vector<std::uint8_t> bytes(nanddev::kPageBytes, 0xFF);
      std::fill(bytes.begin(), bytes.begin() + nanddev::kPageMainBytes, config_.bad_main_fill);
      if (std::find(config_.bad_mark_pages.begin(), config_.bad_mark_pages.end(), page) !=
          config_.bad_mark_pages.end()) {
        bytes[nanddev::kPageMainBytes + mark] = 0x00;
      }
      StorePage(block, page, bytes);
    }
  }
}

void NandChip::Violation(const std::string& text) {
  if (report_) report_(Severity::kViolation, "DUT " + std::to_string(dut_) + ": " + text);
}

void NandChip::Warning(const std::string& text) {
  if (report_) report_(Severity::kWarning, "DUT " + std::to_string(dut_) + ": " + text);
}

// Switching to the state the device is already in changes nothing. Power-on starts a busy time of
// its own and sets needs_reset_, so commands other than RESET are refused until one has come.
void NandChip::PowerSet(bool on) {
  CloseWindow();
  if (on == powered_) return;
  powered_ = on;
  // The data register and every operation in progress are lost; stored pages
  // stay.
  EraseRegister();
  array_data_valid_ = false;
  resume_possible_ = false;
  phase_ = Phase::kIdle;
  addr_.clear();
  pending_ = Pending::kNone;
  fail_ = false;
  busy_until_ = 0;
  if (on) {
    needs_reset_ = true;
    pending_ = Pending::kPowerOn;
    busy_until_ = *clock_ + ticks_.power_on;
  }
}

// Operations end lazily: one started at clock 100 with 50 ticks completes in the first call made
// at clock 150 or later. Code that looks at pending_ has to settle first, or it sees an operation
// that is already over.
void NandChip::Settle() {
  if (pending_ != Pending::kNone && busy_until_ != kForever && *clock_ >= busy_until_) Complete();
}

bool NandChip::Busy() {
  CloseWindow();
  if (!powered_) return true;
  Settle();
  return pending_ != Pending::kNone;
}

// A ready device gives 0xE0 plus its flags: 0xE1 after a failed program or erase, 0xE8 when the
// last array read asked for a rewrite. Without power the byte is 0x00, although Busy answers true.
std::uint8_t NandChip::StatusByte() {
  CloseWindow();
  if (!powered_) return 0x00;
  if (Busy()) return kStatusBusy;
  return static_cast<std::uint8_t>(kStatusReady | (fail_ ? kStatusFail : 0) | (ecc_rewrite_ ? 0x08 : 0));
}

void NandChip::CountCycle() {
  // Cycles during an operation (status polls) overlap its busy time.
  if (pending_ == Pending::kNone) ++cycles_;
}

// Two time scales run side by side: ticks decide when the device turns ready, datasheet
// nanoseconds only feed the time accounts. With the job at 1000 ns and an operation of 25000 ns,
// ready_ns_ is 26000; Complete lifts a job clock of 10000 to 26000 but leaves one of 30000 alone,
// since the waiting was overlapped by other work.
void NandChip::StartBusy(Pending op, std::uint64_t ticks, std::uint64_t datasheet_ns) {
  pending_ = op;
  busy_until_ = ticks == kForever ? kForever : *clock_ + ticks;
  datasheet_ns_ += datasheet_ns;
  ready_ns_ = (job_ns_ != nullptr ? *job_ns_ : 0) + datasheet_ns;
}

bool NandChip::StuckFor(NandFaults::BusyOp op, std::uint32_t block, std::uint32_t page) const {
  for (const auto& s : config_.faults.stuck_busy) {
    // An entry without a page holds for the whole block.
    if (s.op == op && s.block == block && (!s.page || *s.page == page)) return true;
  }
  return false;
}

void NandChip::Complete() {
  Pending op = pending_;
  pending_ = Pending::kNone;
  busy_until_ = 0;
  // Whoever sees the device ready has waited for it.
  if (job_ns_ != nullptr && *job_ns_ < ready_ns_) *job_ns_ = ready_ns_;
  switch (op) {
    case Pending::kRead:
      LoadPageForRead(op_block_, op_page_);
      break;
    case Pending::kProgram:
      FinishProgram();
      break;
    case Pending::kErase:
      FinishErase();
      break;
    case Pending::kSetFeatures:
      // New feature values take effect only here, at the end of the busy time; a RESET before that
      // discards them.
      features_[feat_addr_] = feat_in_;
      break;
    case Pending::kGetFeatures:
      break;
    case Pending::kReset:
    case Pending::kPowerOn:
    case Pending::kNone:
      break;
  }
}

// Three cycles, low byte first, form an 18-bit row: the low six bits are the page, the rest the
// block. Cycles 0x45, 0x01, 0x00 give row 325, which is block 5, page 5. The caller must make sure
// that addr_ holds three bytes from first on.
bool NandChip::DecodeRow(std::uint32_t& block, std::uint32_t& page, std::size_t first) {
  std::uint8_t r3 = addr_[first + 2];
  if (r3 & ~0x03u) {
    Violation("row address cycle 3 " + Hex(r3) + " has bits above 1");
    return false;
  }
  std::uint32_t row = addr_[first] | (static_cast<std::uint32_t>(addr_[first + 1]) << 8) |
                      (static_cast<std::uint32_t>(r3 & 0x03) << 16);
  page = row & (nanddev::kPagesPerBlock - 1);
  block = row >> 6;
  return true;
}

bool NandChip::DecodeFull(std::uint32_t& column, std::uint32_t& block, std::uint32_t& page) {
  if (addr_.size() != 5) {
    Violation(std::to_string(addr_.size()) + " address cycles where 5 are needed");
    return false;
  }
  // The column takes 12 bits, and the upper four bits of the second cycle are ignored. Cycles 0x10
  // and 0x08 give column 2064.
  column = addr_[0] | (static_cast<std::uint32_t>(addr_[1] & 0x0F) << 8);
  if (column >= nanddev::kPageBytes) {
    Violation("column " + std::to_string(column) + " beyond the page");
    return false;
  }
  return DecodeRow(block, page, 2);
}

void NandChip::LoadPageForRead(std::uint32_t block, std::uint32_t page) {
  if (const std::uint8_t* held = array_->Page(RowKey(block, page))) {
    std::copy(held, held + nanddev::kPageBytes, reg_.begin());
    reg_erased_ = false;
  } else {
    EraseRegister();
  }
  // With on-die ECC on, flips of a sector up to its strength are corrected.
  std::array<unsigned, 4> sector_bits{};
  const bool ecc = OnDieEccOn();
  // Maps a byte to one of four sectors, each with 512 main bytes and 16 spare bytes: main byte 600
  // and spare byte 20 both belong to sector 1.
  auto sector_of = [](std::uint32_t byte) {
    return byte < nanddev::kPageMainBytes ? byte / 512 : (byte - nanddev::kPageMainBytes) / 16;
  };
  // The flips are summed per sector before any is applied, because correction depends on the
  // sector's total. With a strength of 4 bits, masks 0x03 and 0x10 in one sector make 3 bits and
  // both vanish; a total of 5 leaves all of them in the data.
  if (ecc) {
    for (const auto& f : config_.faults.flips) {
      if (!f.stored && f.block == block && f.page == page && f.byte < nanddev::kPageBytes) {
        sector_bits[sector_of(f.byte)] += static_cast<unsigned>(std::popcount(f.mask));
      }
    }
  }
  ecc_rewrite_ = false;
  for (const auto& f : config_.faults.flips) {
    if (!f.stored && f.block == block && f.page == page && f.byte < nanddev::kPageBytes) {
      const unsigned bits = sector_bits[sector_of(f.byte)];
      if (ecc && bits <= config_.on_die_ecc_bits) {
        // Corrected data can still raise the rewrite flag, which StatusByte shows as 0x08.
        if (bits >= config_.on_die_ecc_rewrite) ecc_rewrite_ = true;
        continue;
      }
      reg_[f.byte] ^= f.mask;
      reg_erased_ = false;
    }
  }
  array_data_valid_ = true;
}

// Bit 3 of the first parameter at feature address 0x90 switches the ECC; an address never set
// means off. The lookup uses find, so that asking does not add an entry.
bool NandChip::OnDieEccOn() const {
  auto it = features_.find(0x90);
  return it != features_.end() && (it->second[0] & 0x08) != 0;
}

void NandChip::OnDieParity(const std::vector<std::uint8_t>& page, std::uint32_t k, std::uint8_t* out) {
  // A fixed function of the sector's main bytes: byte i is the complement
  // of the XOR of every eighth byte from i, turned by the sector number.
  for (std::uint32_t i = 0; i < 8; ++i) {
    std::uint8_t x = 0;
    for (std::uint32_t j = i; j < 512; j += 8) x = static_cast<std::uint8_t>(x ^ page[512 * k + j]);
    // An all-0xFF sector does not get 0xFF parity: its 64 bytes per lane XOR to 0, so sector 0
    // gets 0xEE and sector 1 gets 0xDD.
    out[i] = static_cast<std::uint8_t>(~(x ^ static_cast<std::uint8_t>(0x11 * (k + 1))));
  }
}

void NandChip::FinishProgram() {
  const std::uint32_t key = RowKey(op_block_, op_page_);
  bool fails = false;
  for (const auto& f : config_.faults.program_fail) {
    if (f.block == op_block_ && f.page == op_page_) {
      // The insert succeeds only the first time for a page, so an entry without always fails one
      // program and lets later ones through.
      if (f.always || failed_once_.insert(key).second) fails = true;
    }
  }
  fail_ = fails;
  if (fails && !config_.failed_program_changes_page) return;

  std::vector<std::uint8_t>& page = work_;
  page.resize(nanddev::kPageBytes);
  if (const std::uint8_t* held = array_->Page(key)) {
    // Programming can only clear bits, so old and new data are ANDed: 0xF0 in the array and 0x3C
    // in the register leave 0x30.
    for (std::size_t i = 0; i < nanddev::kPageBytes; ++i) page[i] = static_cast<std::uint8_t>(held[i] & reg_[i]);
  } else {
    std::copy(reg_.begin(), reg_.end(), page.begin());
  }
  for (const auto& f : config_.faults.flips) {
    if (f.stored && f.block == op_block_ && f.page == op_page_ && f.byte < nanddev::kPageBytes) {
      // Stored flips become part of the array contents here, which is why LoadPageForRead skips
      // them.
      page[f.byte] ^= f.mask;
    }
  }
  if (OnDieEccOn() && !fails) {
    // Parity comes last, since it covers the merged page. It replaces the upper 8 of each sector's
    // 16 spare bytes, so sector 2 writes spare bytes 40 to 47.
    for (std::uint32_t k = 0; k < 4; ++k) OnDieParity(page, k, page.data() + nanddev::kPageMainBytes + 16 * k + 8);
  }
  array_->Write(key, page.data());
}

void NandChip::FinishErase() {
  bool fails = std::find(config_.faults.erase_fail.begin(), config_.faults.erase_fail.end(),
                         op_block_) != config_.faults.erase_fail.end();
  if (FactoryBad(op_block_) && config_.bad_block_erase_fails) fails = true;
  fail_ = fails;
  // A failed erase normally leaves both the data and the program counts as they were, unless the
  // configuration says otherwise.
  if (fails && !config_.failed_erase_changes_block) return;
  const std::uint32_t first = RowKey(op_block_, 0);
  array_->EraseBlock(op_block_);
  // Cleared counts let the limit and page order checks of CheckProgramLimits start afresh for the
  // block.
  for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) array_->SetPrograms(first + p, 0);
}

// The order of the tests sets the priorities: RESET passes in any powered state, then a missing
// power-on RESET blocks everything else, status reads included, and a busy device takes only 0x70.
// Settling first means an operation whose time has just run out no longer counts as busy.
void NandChip::CommandCycle(std::uint8_t command) {
  CloseWindow();
  if (!powered_) return;
  Settle();
  CountCycle();
  const bool busy = pending_ != Pending::kNone;
  if (command == 0xFF) {
    Reset();
    return;
  }
  if (needs_reset_) {
    Violation("command " + Hex(command) + " before the power-on RESET");
    return;
  }
  if (busy && command != 0x70) {
    Violation("command " + Hex(command) + " while busy");
    return;
  }
  switch (command) {
    case 0x70: return ReadStatus();
    case 0x00: return StartRead();
    case 0x30: return ConfirmRead();
    case 0x80: return StartProgram();
    case 0x10: return ConfirmProgram();
    case 0x60: return StartAddress(Phase::kEraseAddr);
    case 0xD0: return ConfirmErase();
    case 0x90: return StartAddress(Phase::kIdAddr);
    case 0xEF: return StartAddress(Phase::kSetFeatAddr);
    case 0xEE: return StartAddress(Phase::kGetFeatAddr);
    default:
      Violation("unknown command " + Hex(command));
      phase_ = Phase::kIdle;
      return;
  }
}

// RESET is accepted in any state; an operation in progress is aborted and
// leaves the array as it was.
void NandChip::Reset() {
  needs_reset_ = false;
  phase_ = Phase::kIdle;
  addr_.clear();
  array_data_valid_ = false;
  resume_possible_ = false;
  // Dropping the pending operation without Complete is what keeps its effect from the array. The
  // RESET then has a busy time of its own.
  pending_ = Pending::kNone;
  StartBusy(Pending::kReset, ticks_.reset, 0);
}

void NandChip::ReadStatus() {
  // Remembers that the status read interrupted data output, and repeated 0x70 commands keep the
  // memory alive. A host can thus confirm a read, poll the status, send 0x00 and go on to fetch
  // the data.
  resume_possible_ = (phase_ == Phase::kReadData) || (phase_ == Phase::kStatus && resume_possible_);
  phase_ = Phase::kStatus;
}

void NandChip::StartRead() {
  // Whether this 0x00 resumes output or begins a new read is still open; the first address cycle
  // settles it by clearing resume_possible_.
  resume_possible_ = phase_ == Phase::kStatus && resume_possible_ && array_data_valid_;
  phase_ = Phase::kReadAddr;
  addr_.clear();
}

void NandChip::ConfirmRead() {
  if (phase_ != Phase::kReadAddr) {
    Violation("READ confirm 0x30 without a preceding 0x00");
    phase_ = Phase::kIdle;
    return;
  }
  resume_possible_ = false;
  std::uint32_t column = 0, block = 0, page = 0;
  if (!DecodeFull(column, block, page)) {
    phase_ = Phase::kIdle;
    return;
  }
  column_ = column;
  op_block_ = block;
  op_page_ = page;
  // The phase is set ahead of the data, and DataOutSlow refuses output until the read is no longer
  // pending.
  phase_ = Phase::kReadData;  // after busy
  array_data_valid_ = false;
  StartBusy(Pending::kRead,
            StuckFor(NandFaults::BusyOp::kRead, block, page) ? kForever : ticks_.read,
            times_.read_ns);
}

void NandChip::StartProgram() {
  // Columns the host does not send stay erased in the register, so the AND in FinishProgram leaves
  // those bytes of the array unchanged.
  EraseRegister();
  array_data_valid_ = false;
  resume_possible_ = false;
  phase_ = Phase::kProgAddr;
  addr_.clear();
}

void NandChip::ConfirmProgram() {
  // Confirming straight after the address, with no data sent, is accepted too.
  if (phase_ != Phase::kProgAddr && phase_ != Phase::kProgData) {
    Violation("PROGRAM confirm 0x10 without a preceding 0x80");
    phase_ = Phase::kIdle;
    return;
  }
  std::uint32_t column = 0, block = 0, page = 0;
  if (!DecodeFull(column, block, page)) {
    phase_ = Phase::kIdle;
    return;
  }
  phase_ = Phase::kIdle;
  op_block_ = block;
  op_page_ = page;
  // The program is counted at its confirm, so one that later fails or is cut off by RESET counts
  // as well. Exceeding a limit is only reported; the program still runs.
  CheckProgramLimits(block, page);
  StartBusy(Pending::kProgram,
            StuckFor(NandFaults::BusyOp::kProgram, block, page) ? kForever : ticks_.program,
            times_.program_ns);
}

// The programs of a page since its erase (NOP) and the order of pages in
// the block.
void NandChip::CheckProgramLimits(std::uint32_t block, std::uint32_t page) {
  const std::uint32_t key = RowKey(block, page);
  // The highest page programmed in the block before this one.
  std::optional<std::uint32_t> highest;
  // Searches downwards, so the first page with a count is the highest. With pages 0 to 3
  // programmed, page 2 is then reported as out of order; page 3 again is not, but it does count
  // towards the partial program limit.
  for (std::uint32_t p = nanddev::kPagesPerBlock; p-- > 0;) {
    if (array_->Programs(RowKey(block, p)) != 0) {
      highest = p;
      break;
    }
  }
  const unsigned count = array_->Programs(key) + 1u;
  // The stored count stops at 255 instead of wrapping to 0, which would make the page look
  // unprogrammed.
  array_->SetPrograms(key, static_cast<std::uint8_t>(std::min(count, 255u)));
  if (count > config_.partial_program_limit) {
    Violation("block " + std::to_string(block) + " page " + std::to_string(page) +
              " programmed " + std::to_string(count) + " times since its erase (limit " +
              std::to_string(config_.partial_program_limit) + ")");
  }
  if (highest && page < *highest) {
    std::string text = "block " + std::to_string(block) + " page " + std::to_string(page) +
                       " programmed below page " + std::to_string(*highest);
    if (config_.out_of_order_is_error) {
      Violation(text);
    } else {
      Warning(text);
    }
  }
}

void NandChip::ConfirmErase() {
  if (phase_ != Phase::kEraseAddr) {
    Violation("ERASE confirm 0xD0 without a preceding 0x60");
    phase_ = Phase::kIdle;
    return;
  }
  phase_ = Phase::kIdle;
  if (addr_.size() != 3) {
    Violation(std::to_string(addr_.size()) + " address cycles where 3 are needed");
    return;
  }
  std::uint32_t block = 0, page = 0;
  // An erase address is the row alone, without column cycles. Its page bits do not affect which
  // pages are erased.
  if (!DecodeRow(block, page, 0)) return;
  op_block_ = block;
  op_page_ = 0;
  array_data_valid_ = false;
  StartBusy(Pending::kErase,
            StuckFor(NandFaults::BusyOp::kErase, block, page) ? kForever : ticks_.erase,
            times_.erase_ns);
}

// ERASE, READ ID, SET and GET FEATURES: the address cycles come next.
void NandChip::StartAddress(Phase phase) {
  phase_ = phase;
  resume_possible_ = false;
  addr_.clear();
}

void NandChip::AddressCycle(std::uint8_t address) {
  CloseWindow();
  if (!powered_) return;
  Settle();
  CountCycle();
  if (pending_ != Pending::kNone) {
    Violation("address cycle while busy");
    return;
  }
  switch (phase_) {
    case Phase::kReadAddr:
    case Phase::kProgAddr:
      if (addr_.size() >= 5) {
        Violation("more than 5 address cycles");
        return;
      }
      resume_possible_ = false;
      addr_.push_back(address);
      // The column is needed as soon as the fifth cycle is in, because data may follow at once.
      // After a bad address data goes in from column 0, but ConfirmProgram decodes the address
      // again and refuses it.
      if (phase_ == Phase::kProgAddr && addr_.size() == 5) {
        std::uint32_t column = 0, block = 0, page = 0;
        if (DecodeFull(column, block, page)) {
          column_ = column;
        } else {
          column_ = 0;
        }
      }
      return;
    case Phase::kEraseAddr:
      if (addr_.size() >= 3) {
        Violation("more than 3 address cycles for ERASE");
        return;
      }
      addr_.push_back(address);
      return;
    case Phase::kIdAddr:
      // A different address is reported, yet the same ID bytes follow.
      if (address != 0x00) Violation("READ ID address " + Hex(address));
      phase_ = Phase::kIdData;
      id_pos_ = 0;
      return;
    case Phase::kSetFeatAddr:
      feat_addr_ = address;
      feat_pos_ = 0;
      phase_ = Phase::kSetFeatData;
      return;
    case Phase::kGetFeatAddr:
      feat_addr_ = address;
      feat_pos_ = 0;
      phase_ = Phase::kGetFeatData;
      StartBusy(Pending::kGetFeatures, ticks_.features, 0);
      return;
    default:
      Violation("address cycle " + Hex(address) + " without a command that takes one");
      return;
  }
}

void NandChip::DataInSlow(std::uint8_t data) {
  CloseWindow();
  if (!powered_) return;
  Settle();
  CountCycle();
  if (pending_ != Pending::kNone) {
    Violation("data input while busy");
    return;
  }
  // The first data byte after a full address opens the data phase; with fewer than five cycles it
  // ends in the violation at the bottom.
  if (phase_ == Phase::kProgAddr && addr_.size() == 5) phase_ = Phase::kProgData;
  if (phase_ == Phase::kProgData) {
    if (column_ >= nanddev::kPageBytes) {
      Violation("data input past the end of the page");
      return;
    }
    reg_[column_++] = data;
    // A write into reg_ must clear this flag, as LoadPageForRead also does after its copy and its
    // flips.
    reg_erased_ = false;
    OpenInWindow();
    return;
  }
  if (phase_ == Phase::kSetFeatData) {
    feat_in_[feat_pos_++] = data;
    // The fourth parameter byte starts the operation without a confirm command, and leaving the
    // phase keeps a fifth byte from running past feat_in_.
    if (feat_pos_ == 4) {
      phase_ = Phase::kIdle;
      StartBusy(Pending::kSetFeatures, ticks_.features, 0);
    }
    return;
  }
  Violation("data input " + Hex(data) + " without a preceding PROGRAM 0x80 and address");
}

std::uint8_t NandChip::DataOutSlow() {
  CloseWindow();
  if (!powered_) return 0x00;
  Settle();
  CountCycle();
  // Status is answered before the busy test, since polling a busy device is its purpose.
  if (phase_ == Phase::kStatus) return StatusByte();
  if (pending_ != Pending::kNone) {
    Violation("data output while busy");
    return 0xFF;
  }
  switch (phase_) {
    case Phase::kReadAddr:
      // Only a 0x00 with no address cycle after it resumes the output, from the column where it
      // stopped.
      if (addr_.empty() && resume_possible_) {
        // 0x00 after a status read: back to data output, no new array read.
        phase_ = Phase::kReadData;
        resume_possible_ = false;
        break;
      }
      Violation("data output without READ confirm 0x30");
      return 0xFF;
    case Phase::kReadData:
      break;
    case Phase::kIdData: {
      // Reading past the configured ID gives 0x00 and no violation.
      std::uint8_t b = id_pos_ < config_.id.size() ? config_.id[id_pos_] : 0x00;
      ++id_pos_;
      return b;
    }
    case Phase::kGetFeatData: {
      const auto& f = Features(feat_addr_);
      std::uint8_t b = feat_pos_ < 4 ? f[feat_pos_] : 0x00;
      ++feat_pos_;
      return b;
    }
    default:
      Violation("data output without a preceding READ 0x00 ... 0x30");
      return 0xFF;
  }
  if (column_ >= nanddev::kPageBytes) {
    Violation("data output past the end of the page");
    return 0xFF;
  }
  const std::uint8_t b = reg_[column_++];
  OpenOutWindow();
  return b;
}

const std::array<std::uint8_t, 4>& NandChip::Features(std::uint8_t address) {
  CloseWindow();
  // An address never set gets an entry of four zero bytes here, so the reference stays valid to
  // return.
  return features_[address];
}

// Looks straight into the array, without bus cycles or time passing, so read flips do not show.
// Pages not held, and addresses out of range, read as 0xFF.
std::vector<std::uint8_t> NandChip::PageContents(std::uint32_t block, std::uint32_t page) const {
  if (block >= nanddev::kBlocks || page >= nanddev::kPagesPerBlock) {
    return std::vector<std::uint8_t>(nanddev::kPageBytes, 0xFF);
  }
  const std::uint8_t* held = array_->Page(RowKey(block, page));
  if (held == nullptr) return std::vector<std::uint8_t>(nanddev::kPageBytes, 0xFF);
  return std::vector<std::uint8_t>(held, held + nanddev::kPageBytes);
}

void NandChip::StorePage(std::uint32_t block, std::uint32_t page,
                           const std::vector<std::uint8_t>& bytes) {
  // A bad address or a wrong length is ignored without a report. Otherwise the bytes replace the
  // page as given, with no AND against the old contents.
  if (block >= nanddev::kBlocks || page >= nanddev::kPagesPerBlock || bytes.size() != nanddev::kPageBytes) return;
  array_->Write(RowKey(block, page), bytes.data());
}

bool NandChip::IsStored(std::uint32_t block, std::uint32_t page) const {
  if (block >= nanddev::kBlocks || page >= nanddev::kPagesPerBlock) return false;
  return array_->Page(RowKey(block, page)) != nullptr;
}

std::size_t NandChip::StoredPageCount() const {
  // The memory array knows its own count; for other kinds each row has to be asked.
  if (const auto* memory = dynamic_cast<const MemoryPageArray*>(array_.get())) return memory->StoredPages();
  std::size_t n = 0;
  for (std::uint32_t row = 0; row < PageArray::kRows; ++row) n += array_->Page(row) != nullptr ? 1 : 0;
  return n;
}

unsigned NandChip::ProgramCount(std::uint32_t block, std::uint32_t page) const {
  if (block >= nanddev::kBlocks || page >= nanddev::kPagesPerBlock) return 0;
  return array_->Programs(RowKey(block, page));
}

}  // namespace sim
