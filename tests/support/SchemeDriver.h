// Drives one bad-block scheme the way the device algorithm does, on the
// simulated host, with no device algorithm and no bus: set-up, the bad-block
// reports of a power-up scan, program, verify, read, erase, power-down and
// destruction. The result of a program is, per socket, the expected device:
// (physical block, page) -> the bytes the scheme meant to write there.
//
// Each phase runs as one host call (SimHost::Call), so a raise ends the
// phase as it would end the host's operation, and is handed back.
//
// The fixture fails the running test when two logical blocks reach one
// physical block of a socket, when a socket still taking part gets page data
// for a block outside the device, when a page is longer than the device's
// page, or when the data mode is neither 0 nor 1. Failed sockets are left out
// of those checks: they take no further part in the job. Bus or host
// violations left when the driver goes fail the test too.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostFixture.h"
#include "LayoutCheck.h"
#include "bbm/BadBlockMgr.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"
#include "include/DeviceGeometry.h"

namespace bbmtest {

// This device: 4096 blocks of 64 pages of 2048 + 64 bytes on an 8-bit bus.
BadBlockMgr::BB_SCHEME_PARAMS DeviceParams(std::uint32_t img_blocks = nanddev::kBlocks,
                                           std::uint32_t blk_bad_max = 80);

// A 16-bit device of this device's blocks and page bytes: 1024 + 32 words a
// page.
BadBlockMgr::BB_SCHEME_PARAMS DeviceParams16(std::uint32_t img_blocks = nanddev::kBlocks,
                                             std::uint32_t blk_bad_max = 80);

// (physical block, page) -> bytes, for one socket.
using ExpectedDevice = std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>;

// An image of `blocks` whole raw pages whose bytes name their place: byte i
// of page (b, p) is (b * 7 + p * 3 + i) & 0xFF, so a page in the wrong place
// shows.
std::vector<std::uint8_t> PatternImage(std::uint32_t blocks, std::uint32_t blk_pages = nanddev::kPagesPerBlock,
                                       std::uint32_t page_bytes = nanddev::kPageBytes);
std::vector<std::uint8_t> PatternPage(std::uint32_t block, std::uint32_t page,
                                      std::uint32_t page_bytes = nanddev::kPageBytes);

class SchemeDriver {
 public:
  struct Options {
    std::uint32_t scheme_id = 0;
    BadBlockMgr::BB_SCHEME_PARAMS params = DeviceParams();
    std::uint32_t blocks_per_range = 4;  // blocks of one host range
    // When set, SetUp builds the scheme with this instead of the registry
    // (a scheme class of the tests' own).
    BadBlockMgr::BB_SCHEME_CTR construct = nullptr;
  };

  // One phase's outcome: the host call's result, or the raise that ended it.
  using Result = sim::SimHost::CallResult;

  SchemeDriver();
  ~SchemeDriver();
  SchemeDriver(const SchemeDriver&) = delete;
  SchemeDriver& operator=(const SchemeDriver&) = delete;

  sim::SimHost& Host() { return rig_->host; }
  sim::PlainRegisters& Registers() { return rig_->regs; }
  // The debug channel since the driver was made.
  const std::string& DebugText() const { return rig_->DebugText(); }
  Options& Opts() { return opts_; }
  BadBlockMgr* Scheme() { return scheme_; }

  // The image, placed at logical block 0; the blocks it covers are selected
  // for data and for erasing, as the host does for an image file.
  void SetImage(std::vector<std::uint8_t> bytes);

  // ---- Set-up: Construct through the registry by ID, then
  // GetBadBlockMarkOffset, Initialize, NewImageDataNotify, and BB_QueryStyle
  // when "bad block detection" is set. Settings, image and sockets are the
  // host's (Host()) and are set before.
  Result SetUp();
  std::uint32_t MarkOffset() const { return mark_offset_; }
  std::optional<BBMARK_STYLE_E> QueriedStyle() const { return style_; }

  // ---- Bad blocks of a power-up scan, per DUT (index 0 to 3). Only sockets
  // taking part report theirs.
  void SetFactoryBad(int dut, std::vector<std::uint32_t> blocks);
  // A page of DUT d's device (main and spare bytes, as the bus reads them),
  // for the page-check and table styles; pages not given read erased.
  void SetDevicePage(int dut, std::uint32_t block, std::uint32_t page, std::vector<std::uint8_t> bytes);
  // The page-check scan gave up (a result's high byte named a socket taking
  // part): nothing was reported to the scheme.
  bool ScanEndedEarly() const { return scan_ended_early_; }
  Result ReportBadBlocks();
  const std::vector<std::uint8_t>& BadBlockInfo() const { return info_; }
  int BlocksToMarkBadAnswer() const { return mark_bad_answer_; }

  // ---- Program: the pre-programmed blocks, then the host ranges in order.
  Result Program();
  const ExpectedDevice& Expected(int dut) const { return expected_[dut]; }
  // The logical block programmed into a physical block of a socket.
  std::optional<std::uint32_t> LogicalAt(int dut, std::uint32_t physical) const;
  bool Stopped() const { return stopped_; }

  // ---- Verify with operation word 13: the pages verify compares, and the
  // answers of ErrorBitsAllowedPerSector / TotallyErrorBitsAllowedInBlock
  // per (logical block, page).
  Result Verify();
  const ExpectedDevice& Verified(int dut) const { return verified_[dut]; }
  struct Allowance {
    std::uint32_t block, page;
    int per_sector, per_block;
  };
  const std::vector<Allowance>& Allowances() const { return allowances_; }

  // ---- Read: per (logical block, page) the image byte offset that
  // PageDataGetRead points at (~0 for null), and the words to read.
  struct ReadPlacement {
    std::uint32_t block, page;
    std::uint32_t physical[4];
    std::uint64_t offset;
    std::uint32_t words;
  };
  Result Read();
  const std::vector<ReadPlacement>& ReadPlacements() const { return reads_; }

  // ---- Erase: with NeedBBMStyleErase, the physical blocks each socket would
  // erase; without it, every block of the device.
  Result Erase();
  bool ErasedWholeDevice() const { return erase_all_; }
  const std::set<std::uint32_t>& Erased(int dut) const { return erased_[dut]; }

  // ---- Power-down and destruction. Destroy checks afterwards that the pool
  // and the host's allocation ledger are back where they were before SetUp.
  Result PowerDown();
  Result Destroy();

  // Slots called, in order ("Initialize", "PageDataGet" ...).
  const std::vector<std::string>& Calls() const { return calls_; }
  std::size_t CallCount(const std::string& slot) const;

  // Pool state before SetUp.
  int PoolBlocksBefore() const { return pool_blocks_before_; }
  std::uint32_t PoolBytesBefore() const { return pool_bytes_before_; }

 private:
  using PageFn = std::function<void(std::uint32_t block, ImagePageInfo& info)>;
  void Note(const char* slot) { calls_.emplace_back(slot); }
  // Host ranges over [0, blocks): buffers of their exact size, filled from the
  // host's image.
  void ForEachRange(std::uint32_t blocks, const std::function<bool(ImagePageInfo&)>& fn);
  std::uint32_t PageBytes() const;
  void Translate(std::uint32_t block, std::uint32_t out[4]);
  // Programs one logical block from info; false when the stop request came.
  bool ProgramBlock(std::uint32_t block, ImagePageInfo& info, ExpectedDevice* into,
                    bool verify);

  std::unique_ptr<testsupport::HostRig> rig_;
  sim::SimHost* host_ = nullptr;
  LayoutCheck layout_;
  Options opts_;
  BadBlockMgr::BB_SCHEME_PARAMS params_{};
  BadBlockMgr* scheme_ = nullptr;
  std::uint32_t mark_offset_ = 0;
  std::optional<BBMARK_STYLE_E> style_;
  std::array<std::vector<std::uint32_t>, 4> factory_bad_;
  std::array<std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>, 4> device_pages_;
  bool scan_ended_early_ = false;
  // The scan of the style the scheme asked for, into info_; false when it
  // ended early.
  bool Scan(std::uint8_t taking_part);
  void FactoryMarks(std::uint8_t taking_part);
  std::uint16_t BusWord(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t word) const;
  std::vector<std::uint8_t> info_;
  int mark_bad_answer_ = 0;
  std::array<ExpectedDevice, 4> expected_;
  std::array<ExpectedDevice, 4> verified_;
  std::vector<Allowance> allowances_;
  std::vector<ReadPlacement> reads_;
  bool erase_all_ = false;
  std::array<std::set<std::uint32_t>, 4> erased_;
  bool stopped_ = false;
  std::vector<std::string> calls_;
  int pool_blocks_before_ = 0;
  std::uint32_t pool_bytes_before_ = 0;
  std::size_t live_allocations_before_ = 0;
};

// Holds devices against the expected ones: for every (block, page) of each
// socket's expected device, `read` gives the bytes found there (null: page
// not stored, i.e. erased) and they must begin with the expected bytes.
using DevicePageReader =
    std::function<std::optional<std::vector<std::uint8_t>>(int dut, std::uint32_t block,
                                                           std::uint32_t page)>;
::testing::AssertionResult DevicesMatch(const std::array<const ExpectedDevice*, 4>& expected,
                                        std::uint8_t duts, const DevicePageReader& read);

// Asserts that a phase ended with the given raise.
::testing::AssertionResult Raised(const SchemeDriver::Result& r, std::uint32_t code,
                                  std::uint16_t line, const std::string& message,
                                  const std::string& file = "");

}  // namespace bbmtest
