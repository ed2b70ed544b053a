/*
 * Models the FPGA's program/compare state machine and its mass-storage loader, which share block
 * RAMs with the CPU bus. A start bit written to the control register runs the whole operation on
 * the devices inside that one write; later reads only count down busy polls before they show the
 * result. Buffer, address RAM, count, start and mask registers must therefore be set before the
 * start. A mass-storage load likewise fills the page RAM at once, and the machine can take its
 * data from there. The FpgaModel members at the end record bus cycles, derive chip enables and
 * offer block transfers to this unit first.
 */
#include "sim/fpga/AccelUnit.h"

#include <algorithm>
#include <bit>

#include "include/SmAddressLayout.h"
#include "sim/AddressMap.h"
#include "sim/fpga/FpgaModel.h"

namespace sim {

namespace a = sim::addr;

namespace {
constexpr std::uint32_t kMsBusy = 0x400;
constexpr std::uint32_t kMsErrors = 0x800 | 0x1000 | 0x2000;
constexpr std::uint32_t kMsBuffer = 0x4000;
constexpr std::uint32_t kMsLoad = 0x20000;
constexpr std::uint32_t kMsWrap = 0x800000;
// Holds the page count less one, so 0 loads one page and 0x3F loads 64.
constexpr std::uint32_t kMsPages = 0x3F000000;
constexpr std::uint32_t kMsMux = 0xC0000000;
constexpr std::uint32_t kCountInterleaved = 0x20;
// Selects the second address set as well as the second data buffer.
constexpr std::uint32_t kStartSecond = 0x20000000;

// Buffers are big-endian within a word: byte 1 of 0x11223344 is shifted down by 16 and gives 0x22.
std::uint8_t ByteOf(const std::vector<std::uint32_t>& words, std::size_t byte) {
  return static_cast<std::uint8_t>(words[byte / 4] >> (24 - 8 * (byte % 4)));
}
}  // namespace

// RAMs a version does not have stay empty, and Locate never matches an empty window. On a disabled
// unit every access is declined, so FpgaModel handles it elsewhere.
AccelUnit::AccelUnit(FpgaModel& fpga, const AccelConfig& config) : fpga_(fpga), config_(config) {
  const std::uint16_t v = fpga.Config().version;
  enabled_ = v == 0xF110 || v == 0xF111 || v == 0xF112;
  sb_ = v == 0xF112;
  revision_ = fpga.Config().revision;
  if (!enabled_) return;
  first_.assign(kBufferWords, 0);
  addr_ram_.assign(kAddrRamWords, 0);
  if (!sb_ && revision_ >= 4) second_.assign(kBufferWords, 0);
  if (sb_) page_ram_.assign(kPageRamBytes / 4, 0);
}

bool AccelUnit::StuckRead(hw::BusAddr addr, std::uint32_t& value) const {
  if (config_.faults.stuck_registers.empty()) return false;
  const auto it = config_.faults.stuck_registers.find(addr);
  if (it == config_.faults.stuck_registers.end()) return false;
  value = it->second;
  return true;
}


// ---- Block RAM ----

bool AccelUnit::Locate(hw::BusAddr addr, BramWindow& w, std::size_t& index) const {
  // On false neither w nor index is set, so callers must test the result before using them. The
  // index counts 32-bit words, not bytes.
  if (addr % 4 != 0) return false;
  auto in = [addr](hw::BusAddr base, std::size_t words) {
    return addr >= base && addr < base + 4 * words;
  };
  if (in(a::kBramFirst, first_.size())) {
    w = BramWindow::kFirst;
    index = (addr - a::kBramFirst) / 4;
  } else if (in(a::kBramAddrRam, addr_ram_.size())) {
    w = BramWindow::kAddrRam;
    index = (addr - a::kBramAddrRam) / 4;
  } else if (in(a::kBramSecond, second_.size())) {
    w = BramWindow::kSecond;
    index = (addr - a::kBramSecond) / 4;
  } else if (in(a::kPageRam, page_ram_.size())) {
    w = BramWindow::kPageRam;
    index = (addr - a::kPageRam) / 4;
  } else if (in(a::kPageRamRing, page_ram_.size())) {
    w = BramWindow::kPageRam;  // one RAM behind both addresses
    index = (addr - a::kPageRamRing) / 4;
  } else {
    return false;
  }
  return true;
}

// Gives the stored words with no faults applied; a reader that must see faults passes each word
// through Faulted.
std::uint32_t* AccelUnit::WindowWords(BramWindow w, std::size_t& size) {
  std::vector<std::uint32_t>* v = &first_;
  switch (w) {
    case BramWindow::kFirst: v = &first_; break;
    case BramWindow::kAddrRam: v = &addr_ram_; break;
    case BramWindow::kSecond: v = &second_; break;
    case BramWindow::kPageRam: v = &page_ram_; break;
  }
  size = v->size();
  return v->data();
}

std::uint32_t AccelUnit::Faulted(BramWindow w, std::size_t index, std::uint32_t v) const {
  for (const auto& f : config_.faults.ram_bits) {
    // A bit number above 31 is skipped because the shift below would be undefined. When two faults
    // name the same bit, the later entry in the list wins.
    if (f.window != w || f.word != index || f.bit > 31) continue;
    const std::uint32_t bit = 1u << f.bit;
    v = f.level ? (v | bit) : (v & ~bit);
  }
  return v;
}

// Asks about the window as a whole: one faulty word anywhere in it keeps block transfers and the
// fast source copy from being used.
bool AccelUnit::HasRamFault(BramWindow w) const {
  return std::any_of(config_.faults.ram_bits.begin(), config_.faults.ram_bits.end(),
                     [w](const AccelFaults::RamBit& f) { return f.window == w; });
}

// Reads the stored word without faults, access counts or time; an index past the end gives 0.
std::uint32_t AccelUnit::Word(BramWindow w, std::size_t i) const {
  const std::vector<std::uint32_t>* v = &first_;
  switch (w) {
    case BramWindow::kFirst: v = &first_; break;
    case BramWindow::kAddrRam: v = &addr_ram_; break;
    case BramWindow::kSecond: v = &second_; break;
    case BramWindow::kPageRam: v = &page_ram_; break;
  }
  return i < v->size() ? (*v)[i] : 0;
}

// The offset wraps at the RAM's size, so a page that starts near the end continues at byte 0.
// Without a page RAM the byte reads 0.
std::uint8_t AccelUnit::PageRamByte(std::size_t byte) const {
  if (page_ram_.empty()) return 0;
  return ByteOf(page_ram_, byte % kPageRamBytes);
}

void AccelUnit::PokePageRam(std::size_t byte, std::uint8_t value) {
  if (page_ram_.empty()) return;
  byte %= kPageRamBytes;
  // Same byte order as ByteOf: byte 0 goes to bits 31 to 24, byte 3 to bits 7 to 0. The other
  // three bytes of the word are kept.
  const unsigned shift = 24 - 8 * static_cast<unsigned>(byte % 4);
  std::uint32_t& w = page_ram_[byte / 4];
  w = (w & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
}

// Returns false before anything is copied or counted, so the caller can send the full range down
// the ordinary path without doing any word twice.
bool AccelUnit::WriteBlock32(hw::BusAddr addr, const std::uint32_t* words, std::size_t n) {
  BramWindow w;
  std::size_t first;
  if (!enabled_ || n == 0 || !Locate(addr, w, first)) return false;
  std::size_t size;
  std::uint32_t* mem = WindowWords(w, size);
  // A range that leaves the window, or a window with a fault, goes word by
  // word through the ordinary path.
  if (first + n > size || HasRamFault(w)) return false;
  std::copy(words, words + n, mem + first);
  // A block transfer takes one tick per word and counts as n accesses, but as a single block call.
  fpga_.now_ += n;
  ram_accesses_ += n;
  ram_words_ += n;
  ++block_calls_;
  return true;
}

bool AccelUnit::ReadBlock32(hw::BusAddr addr, std::uint32_t* words, std::size_t n) {
  BramWindow w;
  std::size_t first;
  if (!enabled_ || n == 0 || !Locate(addr, w, first)) return false;
  std::size_t size;
  std::uint32_t* mem = WindowWords(w, size);
  if (first + n > size || HasRamFault(w)) return false;
  std::copy(mem + first, mem + first + n, words);
  fpga_.now_ += n;
  ram_accesses_ += n;
  ram_words_ += n;
  ++block_calls_;
  return true;
}

// ---- Register map ----

bool AccelUnit::Read32(hw::BusAddr addr, std::uint32_t& value) {
  // The mapped read runs first even for a stuck register, so its side effects, such as using up a
  // busy poll, still happen; only the value is replaced.
  if (!ReadMapped(addr, value)) return false;
  std::uint32_t stuck;
  if (StuckRead(addr, stuck)) value = stuck;
  return true;
}

bool AccelUnit::ReadMapped(hw::BusAddr addr, std::uint32_t& value) {
  if (!enabled_) return false;
  BramWindow w;
  std::size_t i;
  if (Locate(addr, w, i)) {
    std::size_t size;
    const std::uint32_t* mem = WindowWords(w, size);
    // Faults are applied on the way out while the RAM keeps what was written, so the stored data
    // is not altered by a fault.
    value = Faulted(w, i, mem[i]);
    ++ram_accesses_;
    ++ram_words_;
    return true;
  }
  switch (addr) {
    case a::kSmCtrl: value = ReadCtrl(); return true;
    case a::kSmCount: value = count_; return true;
    case a::kSmStartAddr: value = start_; return true;
    case a::kSmCompQ: value = comp_q_ | config_.faults.comp_q_extra; return true;
    case a::kSmSwitchMask0: value = masks_[0]; return true;
    case a::kSmSwitchMask1: value = masks_[1]; return true;
    case a::kSmSwitchMask2: value = masks_[2]; return true;
    case a::kSmBitErr: value = bit_errors_; return true;
    case a::kSmExtPins: value = ext_pins_; return true;
    case a::kSmBusyWait: value = busy_wait_; return true;
    case a::kSmBramAddr: value = sm_bram_addr_; return true;
    case a::kMsCtrl: value = ReadMsCtrl(); return true;
    case a::kMsPageSize0: value = page_size_[0]; return true;
    case a::kMsPageSize1: value = page_size_[1]; return true;
    case a::kSbBramAddr:
      // The low three bits read back as changing noise from a linear congruential generator, so
      // software cannot rely on them: 0x1234 written reads as 0x1230 to 0x1237 before the fault
      // XOR. The stored address is unaffected.
      rng_ = rng_ * 1103515245u + 12345u;
      value = ((sb_bram_addr_ & ~7u) | ((rng_ >> 16) & 7u)) ^ config_.faults.sb_bram_addr_xor;
      return true;
    default:
      break;
  }
  // These accesses are claimed (true) after the violation is logged, so they are not passed on as
  // unmapped addresses.
  for (const hw::BusAddr never : a::kMsNeverAccessed) {
    if (addr == never) {
      fpga_.violations_.Recordf(kViolationBus, "read of the mass-storage register 0x%08X, which is never accessed",
                                static_cast<unsigned>(addr));
      value = 0;
      return true;
    }
  }
  return false;
}

bool AccelUnit::Write32(hw::BusAddr addr, std::uint32_t value) {
  if (!enabled_) return false;
  BramWindow w;
  std::size_t i;
  if (Locate(addr, w, i)) {
    std::size_t size;
    std::uint32_t* mem = WindowWords(w, size);
    // Stored as given even where a fault exists; ReadMapped applies the fault when the word is
    // read.
    mem[i] = value;
    ++ram_accesses_;
    ++ram_words_;
    return true;
  }
  switch (addr) {
    case a::kSmCtrl: WriteCtrl(value); return true;
    case a::kSmCount: count_ = value; return true;
    case a::kSmStartAddr: start_ = value; return true;
    case a::kSmSwitchMask0: masks_[0] = value; return true;
    case a::kSmSwitchMask1: masks_[1] = value; return true;
    case a::kSmSwitchMask2: masks_[2] = value; return true;
    case a::kSmExtPins: ext_pins_ = value; return true;
    case a::kSmBusyWait: busy_wait_ = value; return true;
    case a::kSmBramAddr: sm_bram_addr_ = value; return true;
    case a::kMsCtrl: WriteMsCtrl(value); return true;
    case a::kMsPageSize0: page_size_[0] = value; return true;
    case a::kMsPageSize1: page_size_[1] = value; return true;
    case a::kSbBramAddr: sb_bram_addr_ = value; return true;
    case a::kSmCompQ:
    case a::kSmBitErr:
      fpga_.BusViolation("write to a read-only register", addr, 32);
      return true;
    default:
      break;
  }
  for (const hw::BusAddr never : a::kMsNeverAccessed) {
    if (addr == never) {
      fpga_.violations_.Recordf(kViolationBus, "write of the mass-storage register 0x%08X, which is never accessed",
                                static_cast<unsigned>(addr));
      return true;
    }
  }
  return false;
}

// ---- The state machine ----

std::uint32_t AccelUnit::ReadCtrl() {
  std::uint32_t low = result_low_;
  if (busy_polls_left_ > 0) {
    --busy_polls_left_;
    low = sm_layout::kCtrlBusy;
  }
  if (config_.faults.sm_stuck_busy) low |= sm_layout::kCtrlBusy;
  return ctrl_stored_ | low;
}

void AccelUnit::WriteCtrl(std::uint32_t v) {
  // Start bits are not kept, so they do not read back and each write that carries one is a new
  // start. The page RAM bit is stored before Start runs because Start reads it from here.
  ctrl_stored_ = v & (sm_layout::kCtrlReset | sm_layout::kCtrlPageRamInput);
  // Reset wins over start bits in the same write. It is also what clears comp_q_ and errors_,
  // which otherwise build up from one compare to the next.
  if (v & sm_layout::kCtrlReset) {
    // Reset clears the result, the compare result and the bit errors and
    // aborts what runs.
    result_low_ = 0;
    busy_polls_left_ = 0;
    comp_q_ = 0;
    bit_errors_ = 0;
    errors_ = {};
    return;
  }
  const std::uint32_t starts =
      v & (sm_layout::kCtrlStartProgram | sm_layout::kCtrlStartCompare | sm_layout::kCtrlContinueCompare);
  if (starts != 0) Start(starts);
}

// The field in bits 8 to 10 of the count register selects the width: 0x415 means 16 bits with five
// address cycles, 0x015 means 8 bits with five.
unsigned AccelUnit::Width() const { return ((count_ >> 8) & 7u) == 4 ? 16 : 8; }

// The offset is in units of the bus width. Below revision 4 both values name byte 0x1000 of the
// first buffer: 0x1000 single bytes, or 0x800 units of two bytes. The version with a page RAM is
// treated as revision 0.
std::uint32_t AccelUnit::SecondOffsetFor(unsigned width) const {
  const unsigned rev = sb_ ? 0 : revision_;
  if (width == 16) return rev >= 4 ? 0x1000 : 0x800;
  return rev >= 4 ? 0x4000 : 0x1000;
}

// Any refusal logs one violation and leaves the previous result, compare bits and error counts in
// place, so a refused start does not show up in the control register.
bool AccelUnit::CheckStart(std::uint32_t kind) {
  auto& log = fpga_.violations_;
  if (std::popcount(kind) != 1) {
    log.Recordf(kViolationFpga, "state machine: several start bits at once (0x%X)", kind);
    return false;
  }
  // Polls are only used up by reading the control register, so software must read it until busy
  // ends, or reset, before starting again.
  if (busy_polls_left_ > 0 || config_.faults.sm_stuck_busy) {
    log.Record(kViolationFpga, "state machine started while busy");
    return false;
  }
  const std::uint32_t cycles = count_ & 7u;
  // A continued compare sends no address, so its cycle count is not checked.
  if (kind != sm_layout::kCtrlContinueCompare && (cycles < 3 || cycles > 5)) {
    log.Recordf(kViolationFpga, "state machine started with %u address cycles", static_cast<unsigned>(cycles));
    return false;
  }
  if (count_ & kCountInterleaved) {
    log.Record(kViolationFpga, "state machine started with the interleaved-verify bit set");
    return false;
  }
  const bool legacy = fpga_.config_.wiring == AdapterWiring::kLegacy;
  // Legacy wiring expects zero both here and in the third switch mask.
  const std::uint32_t want_pincfg = legacy ? 0u : kExpectedPinCfg;
  if (fpga_.sm_pincfg_ != want_pincfg) {
    log.Recordf(kViolationFpga, "state machine: pin configuration 0x%08X does not fit the wiring (0x%08X)",
                static_cast<unsigned>(fpga_.sm_pincfg_), static_cast<unsigned>(want_pincfg));
    return false;
  }
  if (!MasksLoaded()) {
    log.Record(kViolationFpga, "state machine started without its switch masks");
    return false;
  }
  const std::uint32_t data_mask = Width() == 16 ? 0xFFFFu : 0xFFu;
  const std::uint32_t pins = fpga_.CleBit() | fpga_.AleBit();
  const std::uint32_t oe_we = legacy ? 0u : 0x3u;
  // The data and third masks must match exactly, while the second only has to include CLE and ALE
  // and may have further bits set.
  if (masks_[0] != data_mask || (masks_[1] & pins) != pins || masks_[2] != oe_we) {
    log.Recordf(kViolationFpga,
                "state machine: switch masks 0x%X 0x%08X 0x%X do not fit the wiring (0x%X, CLE|ALE 0x%08X, 0x%X)",
                static_cast<unsigned>(masks_[0]), static_cast<unsigned>(masks_[1]),
                static_cast<unsigned>(masks_[2]), static_cast<unsigned>(data_mask),
                static_cast<unsigned>(pins), static_cast<unsigned>(oe_we));
    return false;
  }
  const bool second = (start_ & kStartSecond) != 0;
  // For 8-bit data below revision 4, 2112 bytes from the second buffer are started with
  // 0x30000840: the second-buffer bit, offset 0x1000 and length 0x840.
  const std::uint32_t offset = (start_ & ~kStartSecond) >> 16;
  if (second) {
    const std::uint32_t want = SecondOffsetFor(Width());
    // The page RAM version also accepts offset 0, as its data position comes from the state
    // machine's RAM address register and the second-buffer bit then only picks the address set.
    if (offset != want && !(sb_ && offset == 0)) {
      log.Recordf(kViolationFpga, "state machine: second-buffer offset 0x%X, this revision needs 0x%X",
                  static_cast<unsigned>(offset), static_cast<unsigned>(want));
      return false;
    }
  } else if (offset != 0) {
    log.Recordf(kViolationFpga, "state machine: offset 0x%X without the second-buffer bit",
                static_cast<unsigned>(offset));
    return false;
  }
  return true;
}

std::uint8_t AccelUnit::SourceByte(std::size_t j) const {
  // The page RAM must be ruled out first: its base can be 0x10000 or more, which for block RAM
  // marks the second window.
  if (source_page_ram_) return PageRamByte(source_base_ + j);
  const bool in_second = source_base_ >= 0x10000;  // marker for the second window
  const std::vector<std::uint32_t>& mem = in_second ? second_ : first_;
  const std::size_t byte = (in_second ? source_base_ - 0x10000 : source_base_) + j;
  const BramWindow w = in_second ? BramWindow::kSecond : BramWindow::kFirst;
  const std::uint32_t word = Faulted(w, byte / 4, mem[byte / 4]);
  return static_cast<std::uint8_t>(word >> (24 - 8 * (byte % 4)));
}

// Each address RAM word carries one address cycle for all DUTs, and AddrCycleByte picks this DUT's
// byte, so DUTs driven together can receive different rows.
void AccelUnit::SendAddress(int dut, int cycles, std::size_t set) {
  NandChip& dev = *fpga_.devices_[static_cast<std::size_t>(dut)];
  for (int k = 0; k < cycles; ++k) {
    const std::uint8_t b =
        sm_layout::AddrCycleByte(addr_ram_[set + static_cast<std::size_t>(k)], dut);
    fpga_.Emit(dut, FpgaModel::Cycle::kAddress, b);
    dev.AddressCycle(b);
  }
}

// Time advances one tick per round for all DUTs together, so the wait lasts as long as the slowest
// one. A DUT seen ready stays marked. At the limit the rest keep ready false, which Start turns
// into fail bits; a limit of 3 means four looks and three ticks.
void AccelUnit::WaitReady(const std::array<bool, 4>& dut, std::array<bool, 4>& ready) {
  for (std::uint64_t t = 0;; ++t) {
    bool all = true;
    for (int d = 0; d < 4; ++d) {
      const auto i = static_cast<std::size_t>(d);
      if (!dut[i] || ready[i]) continue;
      if (!fpga_.devices_[i]->Busy()) {
        ready[i] = true;
      } else {
        all = false;
      }
    }
    if (all || t >= config_.sm_ready_limit) return;
    ++fpga_.now_;
  }
}

// Carries out the complete operation before returning. It fixes the data source, copies the page
// to source_, drives each reachable device, and finally sets the result and the number of reads
// that will still show busy.
void AccelUnit::Start(std::uint32_t kind) {
  if (!CheckStart(kind)) return;
  const std::size_t n = start_ & 0xFFFFu;
  const bool second = (start_ & kStartSecond) != 0;
  const bool continued = kind == sm_layout::kCtrlContinueCompare;
  // A continued compare reads on from where the device stopped, from the
  // buffer its own start register names.
  source_page_ram_ = sb_ || (ctrl_stored_ & sm_layout::kCtrlPageRamInput) != 0;
  if (source_page_ram_) {
    // The register counts bus-width units, so 0x400 is byte 0x400 at 8 bits and byte 0x800 at 16.
    source_base_ = static_cast<std::size_t>(sm_bram_addr_) * (Width() / 8);
  } else {
    std::size_t limit;
    if (second && revision_ >= 4) {
      source_base_ = 0x10000;  // the second window
      limit = 4 * second_.size();
    } else {
      source_base_ = second ? 0x1000 : 0;
      limit = 4 * first_.size() - source_base_;
    }
    // Checked before any device sees a command, so an oversized start leaves the devices alone and
    // is not counted in starts_.
    if (n > limit) {
      fpga_.violations_.Recordf(kViolationFpga, "state machine: %zu bytes do not fit the chosen buffer", n);
      return;
    }
  }

  std::array<bool, 4> dut{};
  // Empty sockets matter only to a compare, where they read as 0xFF; a program skips them and sets
  // no fail bit for them.
  std::array<bool, 4> empty{};
  for (int d = 0; d < 4; ++d) {
    const auto r = fpga_.ReachOf(d, true);
    dut[static_cast<std::size_t>(d)] = r == FpgaModel::Reach::kDevice;
    empty[static_cast<std::size_t>(d)] = r == FpgaModel::Reach::kEmpty;
  }
  const int cycles = static_cast<int>(count_ & 7u);
  const std::size_t set = second ? sm_layout::kAddrSet2Word : 0;
  // The page as the machine reads it from its buffer, once for every DUT.
  ++starts_;
  ++(source_page_ram_ ? starts_page_ram_ : starts_block_ram_);
  source_.resize(n);
  const BramWindow window = source_page_ram_                 ? BramWindow::kPageRam
                            : source_base_ >= 0x10000 ? BramWindow::kSecond
                                                      : BramWindow::kFirst;
  if (HasRamFault(window) || source_page_ram_) {
    for (std::size_t j = 0; j < n; ++j) source_[j] = SourceByte(j);
  } else {
    // The common case: whole buffer words, most significant byte first.
    const std::vector<std::uint32_t>& mem = window == BramWindow::kSecond ? second_ : first_;
    const std::size_t base = window == BramWindow::kSecond ? source_base_ - 0x10000 : source_base_;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t byte = base + j;
      source_[j] = static_cast<std::uint8_t>(mem[byte / 4] >> (24 - 8 * (byte % 4)));
    }
  }
  std::uint32_t fail = 0;
  std::array<bool, 4> ready{};

  // The machine drives the addressed DUTs at once, each through its lane.
  const std::uint64_t address_cycles = static_cast<std::uint64_t>(cycles);
  if (kind == sm_layout::kCtrlStartProgram) {
    // Charged once however many DUTs take part, since they run in parallel. Five address cycles
    // and 2112 bytes cost 1 + 5 + 2112 + 1 = 2119 cycles.
    fpga_.ChargeMachineCycles(1 + address_cycles + n + 1);
    for (int d = 0; d < 4; ++d) {
      if (!dut[static_cast<std::size_t>(d)]) continue;
      NandChip& dev = *fpga_.devices_[static_cast<std::size_t>(d)];
      fpga_.Emit(d, FpgaModel::Cycle::kCommand, 0x80);
      dev.CommandCycle(0x80);
      SendAddress(d, cycles, set);
      // Both branches raise writes_ by n: Emit counts each byte itself, and without a trace the
      // sum is added in one step. The devices get the same bytes either way.
      if (fpga_.trace_on_) {
        for (std::size_t j = 0; j < n; ++j) fpga_.Emit(d, FpgaModel::Cycle::kDataIn, source_[j]);
      } else {
        fpga_.writes_[static_cast<std::size_t>(d)] += n;
      }
      for (std::size_t j = 0; j < n; ++j) dev.DataIn(source_[j]);
      fpga_.Emit(d, FpgaModel::Cycle::kCommand, 0x10);
      dev.CommandCycle(0x10);
    }
    WaitReady(dut, ready);
    fpga_.ChargeMachineCycles(2);
    for (int d = 0; d < 4; ++d) {
      const auto i = static_cast<std::size_t>(d);
      if (!dut[i]) continue;
      // A DUT that never became ready is failed without a status read.
      if (!ready[i]) {
        fail |= sm_layout::DutFailBit(d);
        continue;
      }
      NandChip& dev = *fpga_.devices_[i];
      fpga_.Emit(d, FpgaModel::Cycle::kCommand, 0x70);
      dev.CommandCycle(0x70);
      const std::uint8_t status = dev.DataOut();
      fpga_.Emit(d, FpgaModel::Cycle::kDataOut, status);
      // Bit 0 of the NAND status byte is the fail bit of the last program.
      if (status & 0x01) fail |= sm_layout::DutFailBit(d);
    }
  } else {
    if (!continued) {
      fpga_.ChargeMachineCycles(1 + address_cycles + ((count_ & 0x10) ? 1 : 0));
      for (int d = 0; d < 4; ++d) {
        if (!dut[static_cast<std::size_t>(d)]) continue;
        NandChip& dev = *fpga_.devices_[static_cast<std::size_t>(d)];
        fpga_.Emit(d, FpgaModel::Cycle::kCommand, 0x00);
        dev.CommandCycle(0x00);
        SendAddress(d, cycles, set);
        // Bit 4 of the count register adds the 0x30 command that begins the page read. Without it
        // the device gets only 0x00 and the address.
        if (count_ & 0x10) {
          fpga_.Emit(d, FpgaModel::Cycle::kCommand, 0x30);
          dev.CommandCycle(0x30);
        }
      }
      WaitReady(dut, ready);
    } else {
      // The devices are already putting out data from the earlier compare, so there is nothing to
      // address or wait for.
      ready = dut;
    }
    // Only the low eight data lines are compared, also at 16-bit width, as each device delivers
    // one byte per cycle.
    const std::uint32_t mask = masks_[0] & 0xFFu;
    fpga_.ChargeMachineCycles(n);
    for (int d = 0; d < 4; ++d) {
      const auto i = static_cast<std::size_t>(d);
      if (!dut[i] && !empty[i]) continue;
      if (dut[i] && !ready[i]) {
        fail |= sm_layout::DutFailBit(d);
        continue;
      }
      unsigned bits = 0;
      if (dut[i]) {
        NandChip& dev = *fpga_.devices_[i];
        const bool trace = fpga_.trace_on_;
        if (!trace) fpga_.reads_[i] += n;
        for (std::size_t j = 0; j < n; ++j) {
          const std::uint8_t got = dev.DataOut();
          if (trace) fpga_.Emit(d, FpgaModel::Cycle::kDataOut, got);
          const unsigned diff = (got ^ source_[j]) & mask;
          if (diff != 0) bits += static_cast<unsigned>(std::popcount(diff));
        }
      } else {
        // An empty socket: the pull-ups read 0xFF.
        for (std::size_t j = 0; j < n; ++j) {
          // A source byte of 0xFF matches an empty socket, while 0x0F adds four bit errors.
          bits += static_cast<unsigned>(std::popcount(static_cast<unsigned>((0xFFu ^ source_[j]) & mask)));
        }
      }
      // Data mismatches are reported here and in the error counts; the fail bits of a compare only
      // mean that a DUT was not ready.
      if (bits != 0) comp_q_ |= 1u << d;
      // One compare adds at most 15 to a DUT's count, and the sum is capped again, so a page
      // compared in parts adds up its errors without wrapping round.
      errors_[i] = std::min(sm_layout::kBitErrSaturated, errors_[i] + std::min(bits, 15u));
    }
    bit_errors_ = 0;
    // Each DUT has four bits, DUT 0 lowest: three errors on DUT 2 alone give 0x300. A DUT left out
    // of this compare keeps its earlier count.
    for (int d = 0; d < 4; ++d) bit_errors_ |= errors_[static_cast<std::size_t>(d)] << (4 * d);
  }
  result_low_ = fail;
  // The work is already done; this only sets how many control reads still report busy.
  busy_polls_left_ = config_.sm_busy_polls;
}

// ---- Mass storage ----

std::uint32_t AccelUnit::ReadMsCtrl() {
  // The buffer bit reads back the buffer chosen by the last load, not the bit last written, so a
  // write without a load does not change it.
  std::uint32_t v = (ms_ctrl_ & ~kMsBuffer) | (current_buffer_ ? kMsBuffer : 0u);
  if (ms_busy_left_ > 0) {
    --ms_busy_left_;
    v |= kMsBusy;
  }
  if (config_.faults.ms_stuck_busy) v |= kMsBusy;
  return v | (config_.faults.ms_error_bits & kMsErrors);
}

void AccelUnit::WriteMsCtrl(std::uint32_t v) {
  // Stored before Load runs, because Load takes page count, wrap and buffer from here. The load
  // bit itself is not kept.
  ms_ctrl_ = v & (kMsBuffer | kMsWrap | kMsPages | kMsMux);
  if (v & kMsLoad) Load();
}

// Copies whole pages from the configured stream into consecutive page RAM bytes, using only the
// first page size register. The address register is not advanced, so a second load without a new
// address begins at the same place.
void AccelUnit::Load() {
  ++loads_;
  const std::size_t pages = ((ms_ctrl_ & kMsPages) >> 24) + 1;
  const std::size_t size = page_size_[0];
  const bool wrap = (ms_ctrl_ & kMsWrap) != 0;
  // The register counts half bytes here: 0x1000 starts the load at byte 0x800.
  std::size_t at = sb_bram_addr_ / 2;
  std::vector<std::uint8_t> chunk(size);
  for (std::size_t p = 0; p < pages; ++p) {
    bool whole = true;
    if (config_.stream) {
      config_.stream(chunk.data(), chunk.size());
    } else {
      std::fill(chunk.begin(), chunk.end(), 0xFF);
    }
    for (std::size_t j = 0; j < size; ++j, ++at) {
      if (at >= kPageRamBytes) {
        if (!wrap) {
          fpga_.violations_.Recordf(kViolationFpga,
                                    "mass storage: load runs past the page RAM's end (page %zu of %zu) without wrap",
                                    p + 1, pages);
          whole = false;
          // Ends the outer loop as well, so no further pages are taken from the stream. Bytes
          // stored before the end stay, but the cut-off page is not counted as loaded.
          p = pages;
          break;
        }
        at = 0;
      }
      PokePageRam(at, chunk[j]);
    }
    if (whole && size > 0) ++pages_loaded_;
  }
  current_buffer_ = (ms_ctrl_ & kMsBuffer) ? 1 : 0;
  ms_busy_left_ = config_.ms_busy_polls;
}

}  // namespace sim

// ---- The model's side of the machine ----

namespace sim {

void FpgaModel::Emit(int dut, Cycle cycle, std::uint8_t byte) {
  const auto d = static_cast<std::size_t>(dut & 3);
  // Every command updates the DUT's page phase, with or without a trace, so each command sent to a
  // device has to pass through here.
  if (cycle == Cycle::kCommand) page_phase_[d] = PageDataCommand(byte);
  if (cycle == Cycle::kDataOut) {
    ++reads_[d];
  } else {
    ++writes_[d];
  }
  if (trace_on_) trace_.push_back({dut, cycle, byte, now_});
}

unsigned FpgaModel::CeLowMask() const {
  constexpr std::uint16_t kExtPinsOn = 0x4000;
  // The upper half of the register holds the CE levels, where a low level selects: 0xFFFE0000
  // gives mask 1, DUT 0 alone. Without external pins ce_high_ switches all four together.
  if (accel_->Enabled() && (skt_mode_ & kExtPinsOn) != 0) return ~(accel_->ExtPins() >> 16) & 0xFu;
  return ce_high_ ? 0u : 0xFu;
}

bool FpgaModel::ContentionViolation() {
  ++contentions_;
  violations_.Record(kViolationFpga, "bus contention: CPU strobe while the state machine's switch masks are loaded");
  return true;
}

void FpgaModel::WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n) {
  Reroute();
  if (accel_->WriteBlock32(a, words, n)) {
    // Only transfers inside the FPGA bank are charged bus time here, at bus_ns_ per word.
    if (a - kFpgaBankFirst < kFpgaBankBytes) job_ns_ += n * bus_ns_;
    return;
  }
  hw::Bus::WriteBlock32(a, words, n);
}

void FpgaModel::ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n) {
  Reroute();
  if (accel_->ReadBlock32(a, words, n)) {
    if (a - kFpgaBankFirst < kFpgaBankBytes) job_ns_ += n * bus_ns_;
    return;
  }
  // Reached when the unit declined the range; it copied nothing, so the base class reads it from
  // the first word.
  hw::Bus::ReadBlock32(a, words, n);
}

}  // namespace sim
