// The accelerated half of the programmer's FPGA: the page state machine with
// its registers, the block RAM windows (page buffers, address RAM, the
// Nand-SB page RAM and its ring window), the mass-storage controller that
// streams image pages into the page RAM, and the fault knobs for all of
// them. The FPGA model owns one and hands it the accesses its own register
// map does not decode; the machine drives the model's devices itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/hw/Reg.h"

namespace sim {

class FpgaModel;

enum class BramWindow : std::uint8_t { kFirst, kAddrRam, kSecond, kPageRam };

struct AccelFaults {
  // Reads of the register at this bus address give this value (16-bit
  // registers give its low half); writes are taken as usual.
  std::map<std::uint32_t, std::uint32_t> stuck_registers;
  // Bit `bit` of word `word` of a block-RAM window always reads `level`.
  struct RamBit {
    BramWindow window = BramWindow::kFirst;
    std::uint32_t word = 0;
    unsigned bit = 0;
    bool level = true;
  };
  std::vector<RamBit> ram_bits;
  bool sm_stuck_busy = false;         // the control register's busy bit never clears
  std::uint32_t comp_q_extra = 0;     // ORed into every compare-result read (e.g. 0x100)
  std::uint32_t ms_error_bits = 0;    // 0x800, 0x1000, 0x2000: shown by the mass-storage control
  bool ms_stuck_busy = false;         // mass storage never leaves busy
  std::uint32_t sb_bram_addr_xor = 0; // the page-RAM address read-back differs by these bits
};

struct AccelConfig {
  unsigned sm_busy_polls = 2;          // CPU reads of the control register that still show busy
  unsigned ms_busy_polls = 2;          // the same for a mass-storage load
  std::uint64_t sm_ready_limit = 2000; // ticks the machine waits for a DUT's ready
  std::uint16_t timer_start = 0;
  bool timer_frozen = false;
  // The mass-storage controller's stream: fills n bytes at each load step.
  // Without one the stream gives 0xFF.
  std::function<void(std::uint8_t* bytes, std::size_t n)> stream;
  AccelFaults faults;
};

class AccelUnit {
 public:
  static constexpr std::size_t kBufferWords = 2048;    // 8 KiB windows
  static constexpr std::size_t kAddrRamWords = 16;
  static constexpr std::size_t kPageRamBytes = 0x4800;
  static constexpr std::uint32_t kExpectedPinCfg = 0x0E000000;

  AccelUnit(FpgaModel& fpga, const AccelConfig& config);

  // True on the accelerated variants, where the machine is mapped.
  bool Enabled() const { return enabled_; }
  bool StuckRead(hw::BusAddr a, std::uint32_t& value) const;
  // Decodes a 32-bit access of the accelerated map; false when the address
  // is not one of its registers or windows (or the variant has none).
  bool Read32(hw::BusAddr a, std::uint32_t& value);
  bool Write32(hw::BusAddr a, std::uint32_t value);
  bool WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n);
  bool ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n);
  // Any switch mask loaded: the machine owns the bus.
  bool MasksLoaded() const { return enabled_ && (masks_[0] | masks_[1] | masks_[2]) != 0; }
  bool AnyStuck() const { return !config_.faults.stuck_registers.empty(); }
  std::uint16_t Stuck16(hw::BusAddr a, std::uint16_t v) const {
    std::uint32_t s;
    return StuckRead(a, s) ? static_cast<std::uint16_t>(s) : v;
  }
  // The extended per-DUT pin register and whether the socket mode switched
  // it on are the model's; this is the register's value.
  std::uint32_t ExtPins() const { return ext_pins_; }

  // ---- Knobs and inspection ----
  AccelConfig& Knobs() { return config_; }
  std::uint32_t Word(BramWindow w, std::size_t i) const;
  std::uint8_t PageRamByte(std::size_t byte) const;
  void PokePageRam(std::size_t byte, std::uint8_t value);
  // Block-RAM accesses (single or block) since the start.
  std::uint64_t RamAccesses() const { return ram_accesses_; }
  std::uint64_t RamWordsMoved() const { return ram_words_; }
  std::uint64_t BlockCalls() const { return block_calls_; }
  std::uint64_t MachineStarts() const { return starts_; }
  std::uint64_t MassStorageLoads() const { return loads_; }
  // Machine starts by the buffer their page came from: the block RAM the
  // CPU fills, or the page RAM the mass-storage controller fills.
  std::uint64_t StartsFromBlockRam() const { return starts_block_ram_; }
  std::uint64_t StartsFromPageRam() const { return starts_page_ram_; }
  // Whole pages the mass-storage controller put into the page RAM.
  std::uint64_t MassStoragePagesLoaded() const { return pages_loaded_; }
  std::uint32_t CtrlStored() const { return ctrl_stored_; }
  std::uint32_t Count() const { return count_; }
  std::uint32_t StartAddr() const { return start_; }
  std::uint32_t SwitchMask(int i) const { return masks_[static_cast<std::size_t>(i % 3)]; }
  std::uint32_t CompareResult() const { return comp_q_; }
  std::uint32_t BitErrors() const { return bit_errors_; }
  std::uint32_t BusyWait() const { return busy_wait_; }
  std::uint32_t SmBramAddr() const { return sm_bram_addr_; }
  std::uint32_t MsCtrlStored() const { return ms_ctrl_; }
  std::uint32_t PageSize(int i) const { return page_size_[static_cast<std::size_t>(i & 1)]; }
  std::uint32_t SbBramAddrWritten() const { return sb_bram_addr_; }

 private:
  bool ReadMapped(hw::BusAddr a, std::uint32_t& value);
  bool Locate(hw::BusAddr a, BramWindow& w, std::size_t& index) const;
  std::uint32_t* WindowWords(BramWindow w, std::size_t& size);
  std::uint32_t Faulted(BramWindow w, std::size_t index, std::uint32_t v) const;
  bool HasRamFault(BramWindow w) const;
  std::uint32_t ReadCtrl();
  void WriteCtrl(std::uint32_t v);
  std::uint32_t ReadMsCtrl();
  void WriteMsCtrl(std::uint32_t v);
  void Load();
  void Start(std::uint32_t kind);
  bool CheckStart(std::uint32_t kind);
  std::uint32_t SecondOffsetFor(unsigned width) const;
  unsigned Width() const;
  std::uint8_t SourceByte(std::size_t j) const;
  void SendAddress(int dut, int cycles, std::size_t set);
  void WaitReady(const std::array<bool, 4>& dut, std::array<bool, 4>& ready);

  FpgaModel& fpga_;
  AccelConfig config_;
  bool enabled_ = false;
  bool sb_ = false;
  unsigned revision_ = 0;

  std::vector<std::uint32_t> first_, addr_ram_, second_, page_ram_;

  std::uint32_t ctrl_stored_ = 0;  // the reset and page-RAM input bits
  std::uint32_t result_low_ = 0;
  unsigned busy_polls_left_ = 0;
  std::uint32_t count_ = 0, start_ = 0, comp_q_ = 0, bit_errors_ = 0;
  std::array<std::uint32_t, 3> masks_{};
  std::uint32_t ext_pins_ = 0, busy_wait_ = 0, sm_bram_addr_ = 0;
  // Where the current compare reads from, for a continued compare.
  bool source_page_ram_ = false;
  std::size_t source_base_ = 0;
  std::array<unsigned, 4> errors_{};
  std::vector<std::uint8_t> source_;  // the page of the current start

  std::uint32_t ms_ctrl_ = 0;
  unsigned ms_busy_left_ = 0;
  unsigned current_buffer_ = 0;
  std::array<std::uint32_t, 2> page_size_{};
  std::uint32_t sb_bram_addr_ = 0;
  std::uint32_t rng_ = 0x2545F491u;

  std::uint64_t ram_accesses_ = 0, ram_words_ = 0, block_calls_ = 0, starts_ = 0, loads_ = 0;
  std::uint64_t starts_block_ram_ = 0, starts_page_ram_ = 0, pages_loaded_ = 0;
};

}  // namespace sim
