// simprog probe: builds the simulated programmer for an FPGA variant,
// creates the bus object and initialises it and its pins as the device
// algorithm does, and prints the event log. With --id it powers the sockets
// and reads their IDs; with --page it erases a block, programs one page with
// a pattern and compares it back, socket by socket. On an accelerated FPGA
// it sets up the state machine too, takes the FPGA's fault knobs (--fault),
// and programs and compares the page through the block RAM and the state
// machine (on the Nand-SB, streamed through the mass-storage controller).
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "tools/drive/DatasheetDriver.h"
#include "sim/AddressMap.h"
#include "tools/simprog/AccelFaults.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/DeviceFaults.h"
#include "tools/simprog/Options.h"
#include "include/DeviceGeometry.h"

namespace {

using simprog::SocketToDut;

// The device's pins: CE 8, WE 10, OE 9, ALE 188, CLE 189.
constexpr PIN_NAME_E kPinCe = 8;
constexpr PIN_NAME_E kPinWe = 10;
constexpr PIN_NAME_E kPinOe = 9;
constexpr PIN_NAME_E kPinAle = 188;
constexpr PIN_NAME_E kPinCle = 189;
constexpr std::uint32_t kPageBytes = nanddev::kPageBytes;

// Raw option text, bound by reference to the parser. An empty string or list means the option was
// not given, which Check tests before parsing anything.
struct ProbeArgs {
  std::string fpga;
  bool id = false;
  std::string page;
  std::string allow;
  std::string sockets;
  std::vector<std::string> bad;
  std::vector<std::string> fail;
  std::vector<std::string> empty;
  std::vector<std::string> fault;
};

// The checked form of ProbeArgs, with sockets numbered as the user types them. The masks and
// arrays in Probe are indexed by DUT instead, so every use of a socket number there goes through
// SocketToDut.
struct ProbeSpec {
  simprog::FpgaVariant fpga;
  bool id = false;
  bool page_test = false;
  std::uint32_t block = 0;
  std::uint32_t page = 0;
  // Kept apart from allow because --allow 0 is a valid request: it selects the counting compare
  // with no tolerance, while leaving the option out selects the plain compare.
  bool counting = false;
  int allow = 0;
  std::vector<int> sockets = {1, 2, 3, 4};
  std::vector<simprog::BadBlocks> bad;
  std::vector<simprog::Fault> faults;
  std::vector<int> empty;
  sim::AccelConfig accel;
};

ProbeSpec Check(const ProbeArgs& a) {
  ProbeSpec s;
  if (!a.fpga.empty()) s.fpga = simprog::ParseFpga(a.fpga);
  s.id = a.id;
  if (!a.page.empty()) {
    const std::size_t colon = a.page.find(':');
    if (colon == std::string::npos) {
      throw simprog::UsageError("--page: '" + a.page + "' is not BLOCK:PAGE");
    }
    // Blocks and pages count from zero, hence the limits one below the device's sizes. "12:3"
    // gives block 12, page 3.
    s.block = static_cast<std::uint32_t>(
        simprog::ParseNumber(a.page.substr(0, colon), "--page", simprog::kDeviceBlocks - 1));
    s.page = static_cast<std::uint32_t>(
        simprog::ParseNumber(a.page.substr(colon + 1), "--page", simprog::kPagesPerBlock - 1));
    s.page_test = true;
  }
  // Must come after the --page step, because it reads page_test. The ceiling, kPageBytes * 8, is
  // the number of bits in the whole page.
  if (!a.allow.empty()) {
    if (!s.page_test) throw simprog::UsageError("--allow: needs --page");
    s.allow = static_cast<int>(simprog::ParseNumber(a.allow, "--allow", kPageBytes * 8));
    s.counting = true;
  }
  if (!a.sockets.empty()) s.sockets = simprog::ParseSocketList(a.sockets);
  for (const auto& b : a.bad) s.bad.push_back(simprog::ParseBad(b));
  for (const auto& f : a.fail) s.faults.push_back(simprog::ParseFail(f));
  for (const auto& e : a.empty) s.empty.push_back(simprog::ParseSocket(e, "--empty"));
  for (const auto& f : a.fault) simprog::ParseAccelFault(f, s.accel);
  return s;
}

// The devices as the options describe them.
void Configure(const ProbeSpec& s, sim::FpgaConfig& c) {
  c.version = s.fpga.version;
  c.revision = s.fpga.revision;
  c.accel = s.accel;
  for (const auto& b : s.bad) {
    // The config is indexed by DUT, so socket 1 lands in entry 3 and socket 4 in entry 0. A second
    // --bad for the same socket adds to its blocks instead of replacing them.
    auto& dc = c.sockets[static_cast<std::size_t>(SocketToDut(b.socket))];
    dc.factory_bad.insert(b.blocks.begin(), b.blocks.end());
  }
  for (int n : s.empty) c.sockets[static_cast<std::size_t>(SocketToDut(n))].present = false;
  simprog::ApplyFaults(s.faults, c);
}

// The page written by --page: every byte differs from its neighbours and
// from the erased state's pattern.
std::vector<std::uint8_t> Pattern(std::uint32_t block, std::uint32_t page) {
  std::vector<std::uint8_t> v(kPageBytes);
  for (std::uint32_t i = 0; i < kPageBytes; ++i) {
    // 37 is odd, so the low byte runs through all 256 values before repeating, and the XOR with i
    // >> 8 keeps successive 256-byte runs from being identical. For block 0, page 0, byte 0 is
    // 0x5A, byte 1 is 0x7F and byte 256 is 0x5B. Block and page shift the starting value.
    v[i] = static_cast<std::uint8_t>((i * 37u + block * 11u + page * 5u + 0x5Au) ^ (i >> 8));
  }
  return v;
}

void PrintViolations() {
  for (const auto& v : sim::Violations().Snapshot()) {
    std::printf("violation [%s] %s%s\n", v.kind.c_str(), v.warning ? "warning: " : "",
                v.text.c_str());
  }
}

class Probe {
 public:
  // host_ refers into prog_, so prog_ has to be built first. Members are built in declaration
  // order, whatever order this list has.
  explicit Probe(const ProbeSpec& probe_spec) : spec_(probe_spec), prog_(MakeConfig(probe_spec)), host_(prog_.Host()) {
    // Sockets 1,2,4 are DUTs 3, 2 and 0, which gives the mask 0x0D.
    for (int n : probe_spec.sockets) job_duts_ = static_cast<std::uint8_t>(job_duts_ | (1u << SocketToDut(n)));
    host_.SetSocketsInJob(job_duts_);
  }

  int Run() {
    int status = simprog::kExitPass;
    try {
      LM_Phapi::LMRegisterAPI(&host_);
      bus_ = NANDHardwareAPI::CreateObj();
      if (bus_ == nullptr) {
        std::printf("the bus object could not be created\n");
        return simprog::kExitException;
      }
      bus_->Initialize(&host_, false);
      // PageTest asks the same question to choose its path, so the state machine has been set up
      // here whenever AccelPageTest runs.
      if (bus_->SpeedUpInstalled()) {
        // The state machine's set-up, as the device algorithm runs it.
        bus_->SetFPGADefaults();
        const NAND_API_PARMS parms = {kPageBytes, 5, 8, 0, true, {0, 0, 0}, 0};
        bus_->SM_InitNandParameters(&parms);
      }
      bus_->InitPins(kPinCe, kPinWe, kPinOe, kPinAle, kPinCle);
      // Printed now so that the initialisation messages come out ahead of the ID and page results.
      PrintEventLog();
      if (spec_.id || spec_.page_test) {
        // Creates driver_, which both tests use, so it has to run before either. Each test's
        // status goes through std::max: a failed ID check does not stop the page test, and the
        // larger exit code is returned.
        PowerUp();
        if (spec_.id) status = std::max(status, IdCheck());
        if (spec_.page_test) status = std::max(status, PageTest());
      }
      bus_->DeleteObj();
      bus_ = nullptr;
    } catch (const HostError& e) {
      // Shows the log lines that led up to the exception before the exception itself.
      PrintEventLog();
      std::string message = e.message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      // A null file is replaced by an empty string, because passing null to %s is undefined.
      std::printf("exception %u at %s line %u: %s\n", e.code, e.file != nullptr ? e.file : "",
                  static_cast<unsigned>(e.line), message.c_str());
      status = simprog::kExitException;
    }
    PrintEventLog();
    PrintViolations();
    return status;
  }

 private:
  // Static because it runs in the constructor's initialiser list, before prog_ and host_ exist. It
  // may use nothing but its argument.
  static sim::SimProgrammerConfig MakeConfig(const ProbeSpec& probe_spec) {
    sim::SimProgrammerConfig c;
    Configure(probe_spec, c.fpga);
    // The mass-storage controller's stream: the page pattern, over and over.
    auto data = std::make_shared<std::vector<std::uint8_t>>(Pattern(probe_spec.block, probe_spec.page));
    // The position is shared, so the stream outlives this function and each request carries on
    // where the last one stopped. A request of exactly one page brings it back to 0, and the next
    // page starts at the beginning of the pattern again.
    auto at = std::make_shared<std::size_t>(0);
    c.fpga.accel.stream = [data, at](std::uint8_t* bytes, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = (*data)[*at];
        *at = (*at + 1) % data->size();
      }
    };
    return c;
  }

  void PrintEventLog() {
    const auto& log = host_.EventLog();
    // printed_ survives between calls, so each call prints what was added since the last. With 5
    // lines at the first call and 8 at the second, the second prints entries 5 to 7.
    for (; printed_ < log.size(); ++printed_) std::printf("%s\n", log[printed_].c_str());
  }

  void PowerUp() {
    host_.PowerSupply1Set(330, true);
    host_.SignalsEnable(true);
    bus_->PinSet(kPinCe, PIN_LOW);
    host_.WaitLong(1000);
    driver_ = std::make_unique<drive::DatasheetDriver>(*bus_, host_);
    driver_->Reset();
  }

  // Reads all sockets' IDs once, then prints every ID line before the first verdict. Sockets
  // outside the job are not reported.
  int IdCheck() {
    const auto id = driver_->ReadId();
    bool failed = false;
    for (int n : spec_.sockets) {
      const auto& b = id[static_cast<std::size_t>(SocketToDut(n))];
      std::printf("socket %d: ID %02X %02X %02X %02X %02X\n", n, b[0], b[1], b[2], b[3], b[4]);
    }
    for (int n : spec_.sockets) {
      const auto& b = id[static_cast<std::size_t>(SocketToDut(n))];
      // The first two bytes decide, by convention the maker and device codes. The other three are
      // printed but not checked.
      const bool ok = b[0] == 0x2C && b[1] == 0xDC;
      failed = failed || !ok;
      std::printf("socket %d: %s\n", n, ok ? "PASS" : "FAIL id");
    }
    return failed ? simprog::kExitFail : simprog::kExitPass;
  }

  // Takes the failed sockets out of the job for the steps that follow.
  void Fail(std::uint8_t duts, const char* op) {
    for (int d = 0; d < 4; ++d) {
      // A DUT that is already out is skipped, so failure_ keeps the first step that failed. With
      // live_ 0x0F and duts 0x05, live_ becomes 0x0A. The op pointer is stored, not the text, so
      // callers must pass string literals.
      if ((duts & (1u << d)) == 0 || (live_ & (1u << d)) == 0) continue;
      live_ = static_cast<std::uint8_t>(live_ & ~(1u << d));
      failure_[d] = op;
      host_.DutStateSet(4, d);
    }
  }

  // The page through the state machine: the block erased on the CPU path,
  // then the page programmed and compared by the machine, from the block
  // RAM or (Nand-SB) from the page RAM the mass-storage controller filled.
  int AccelPageTest() {
    live_ = job_duts_;
    const auto rows = drive::DatasheetDriver::Same(spec_.block);
    // Same block and page as the stream built in MakeConfig, so both the block RAM path and the
    // streamed path write the same bytes.
    const auto data = Pattern(spec_.block, spec_.page);
    const bool sb = bus_->IsSBSupported();
    bus_->SM_Clear();
    bus_->SM_ResetSwitchMask();
    drive::DatasheetDriver::Result r = driver_->Erase(rows);
    Fail(static_cast<std::uint8_t>(r.failed | r.timed_out), "erase");

    std::uint32_t addr[5] = {0, 0, 0, 0, 0};
    // The first two address cycles are the column, zero for the start of the page; the other three
    // carry the row, low byte first. Row 0x1234 gives cycles 00 00 34 12 00.
    const std::uint32_t row = spec_.block * simprog::kPagesPerBlock + spec_.page;
    const std::uint8_t cycles[5] = {0, 0, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8),
                                    static_cast<std::uint8_t>(row >> 16)};
    for (int k = 0; k < 5; ++k) {
      // Every DUT gets the same address. AddrWordPut returns the updated word, so each result
      // feeds the next call until the word holds all four DUTs' bytes.
      for (int d = 0; d < 4; ++d) addr[k] = sm_layout::AddrWordPut(addr[k], d, cycles[k]);
    }
    bus_->SM_SetNandAddr(addr, false);
    // A fail mask of the machine: bit d or bit 4+d for DUT d; the sockets
    // outside the job do not count.
    auto duts = [this](std::uint8_t mask) {
      // Folds the upper four bits onto the lower. Mask 0x21 becomes 0x03, DUTs 0 and 1; if DUT 0
      // has already failed, 0x02 remains. live_ is read at the time of the call.
      return static_cast<std::uint8_t>((mask | (mask >> 4)) & live_ & 0x0F);
    };
    if (live_ != 0) {
      if (sb) {
        bus_->SB_Reset();
        bus_->SB_MassStorageSetAddrWrapMode(true);
        bus_->SB_MassStorageSetBRAMAddr(0);
        prog_.Fpga()->Write32(sim::addr::kMsPageSize0, kPageBytes);
        prog_.Fpga()->Write32(sim::addr::kMsPageSize1, kPageBytes);
        bus_->SD_MassStorageSetNumPages(1);
        bus_->SD_MassStorageLoad(false);
        // The page RAM has to be filled before the program operation below takes its data from it.
        bus_->SD_MassStorageWaitDone();
        bus_->SM_SetSwitchMask(2, 1);
        bus_->SB_StartOp(PROGRAM, kPageBytes, 0, false, true, false);
      } else {
        bus_->CopyData2BRAM(data.data(), false, kPageBytes);
        bus_->SM_SetSwitchMask(0, 0);
        bus_->SM_DataWriteBuff8(kPageBytes, false);
      }
      Fail(duts(bus_->SM_ProgData_GetResult()), "program");
    }
    std::uint8_t compare_failed = 0;
    unsigned bits[4] = {0, 0, 0, 0};
    // No data is loaded again for the compare, so nothing may overwrite the RAM between the
    // program step and this one.
    if (live_ != 0) {
      if (sb) {
        bus_->SB_StartOp(VERIFY, kPageBytes, 0, true, false, false);
      } else {
        bus_->SM_DataCompareBuff8(kPageBytes, false, true);
      }
      const std::uint8_t v = bus_->SM_VerData_GetResult();
      // The high four bits report failed reads, the low four mismatches. Fail runs first so that a
      // DUT whose read failed is not also counted as a mismatch: for v = 0x21 with all live, DUT 1
      // fails the read and compare_failed is 0x01.
      Fail(static_cast<std::uint8_t>((v >> 4) & live_), "read");
      compare_failed = static_cast<std::uint8_t>(v & live_ & 0x0F);
      for (int d = 0; d < 4; ++d) bits[d] = bus_->SM_BitErrorsGet(d);
    }
    // Outside the live_ tests, so the machine is reset even when every socket has failed.
    if (sb) {
      bus_->SB_Reset();
    } else {
      bus_->SM_ResetSwitchMask();
    }
    bus_->SM_Clear();

    bool failed = false;
    for (int n : spec_.sockets) {
      const int d = SocketToDut(n);
      // An operation that failed outranks a compare result, here and in PageTest.
      if (failure_[d] != nullptr) {
        std::printf("socket %d: FAIL %s block %u page %u\n", n, failure_[d], spec_.block, spec_.page);
        failed = true;
      } else if (compare_failed & (1u << d)) {
        const unsigned b = bits[d];
        // A saturated counter gives a lower bound, hence "at least".
        std::printf("socket %d: FAIL compare block %u page %u: %s%u bit error%s\n", n, spec_.block, spec_.page,
                    NANDHardwareAPI::SM_BitErrorsSaturated(b) ? "at least " : "", b, b == 1 ? "" : "s");
        failed = true;
      } else {
        std::printf("socket %d: PASS\n", n);
      }
    }
    std::printf("datasheet time: %.1f us\n", static_cast<double>(prog_.Fpga()->DatasheetNanos()) / 1000.0);
    return failed ? simprog::kExitFail : simprog::kExitPass;
  }

  int PageTest() {
    if (bus_->SpeedUpInstalled()) return AccelPageTest();
    live_ = job_duts_;
    const auto rows = drive::DatasheetDriver::Same(spec_.block);
    const auto data = Pattern(spec_.block, spec_.page);
    drive::DatasheetDriver::Result r = driver_->Erase(rows);
    // A timeout counts as a failure of the step, the same as a reported error.
    Fail(static_cast<std::uint8_t>(r.failed | r.timed_out), "erase");
    if (live_ != 0) {
      r = driver_->Program(rows, spec_.page, data.data(), kPageBytes);
      Fail(static_cast<std::uint8_t>(r.failed | r.timed_out), "program");
    }
    std::uint16_t mismatch = 0;
    std::uint32_t out[4] = {0, 0, 0, 0};
    if (live_ != 0) {
      // Opens the page for reading; the compare below then takes its bytes from the device.
      r = driver_->OpenPage(rows, spec_.page);
      Fail(static_cast<std::uint8_t>(r.failed | r.timed_out), "read");
    }
    if (live_ != 0) {
      mismatch = spec_.counting ? bus_->DataCompareBuff8(data.data(), kPageBytes, spec_.allow, out)
                                : bus_->DataCompareBuff8(data.data(), kPageBytes);
    }
    // The failing sockets' bit errors, from the page read back once more.
    std::array<std::vector<std::uint8_t>, 4> back;
    // The compare has already read through the page, so it is opened again to fetch the bytes from
    // the start.
    if ((mismatch & live_) != 0) {
      const std::uint8_t keep = live_;
      driver_->OpenPage(rows, spec_.page);
      back = driver_->ReadBytes(kPageBytes);
      live_ = keep;
    }
    const std::uint8_t compare_failed = static_cast<std::uint8_t>(mismatch & live_);
    bool failed = false;
    for (int n : spec_.sockets) {
      const int d = SocketToDut(n);
      if (failure_[d] != nullptr) {
        std::printf("socket %d: FAIL %s block %u page %u\n", n, failure_[d], spec_.block, spec_.page);
        failed = true;
      } else if (compare_failed & (1u << d)) {
        unsigned bits = 0;
        long first = -1;
        const auto& got = back[static_cast<std::size_t>(d)];
        // Also bounded by the size of the data read back, so a short or empty buffer is not
        // overrun.
        for (std::uint32_t i = 0; i < kPageBytes && i < got.size(); ++i) {
          const unsigned diff = static_cast<unsigned>(got[i] ^ data[i]);
          if (diff != 0 && first < 0) first = static_cast<long>(i);
          // Counts differing bits, not bytes: 0xFE read where 0x5A was written differs by 0xA4,
          // three bits. If this second read matches throughout, the socket still fails, with 0
          // bits and first at -1.
          bits += static_cast<unsigned>(__builtin_popcount(diff));
        }
        std::printf("socket %d: FAIL compare block %u page %u: %u bit error%s, first at byte %ld\n", n,
                    spec_.block, spec_.page, bits, bits == 1 ? "" : "s", first);
        failed = true;
      } else {
        std::printf("socket %d: PASS\n", n);
      }
    }
    std::printf("datasheet time: %.1f us\n", static_cast<double>(prog_.Fpga()->DatasheetNanos()) / 1000.0);
    return failed ? simprog::kExitFail : simprog::kExitPass;
  }

  ProbeSpec spec_;
  sim::SimProgrammer prog_;
  sim::SimHost& host_;
  NANDHardwareAPI* bus_ = nullptr;
  std::unique_ptr<drive::DatasheetDriver> driver_;
  // Fixed by the constructor, one bit per DUT. live_ starts as a copy in each page test and loses
  // bits through Fail.
  std::uint8_t job_duts_ = 0;
  std::uint8_t live_ = 0;
  // Indexed by DUT; null means no step has failed.
  const char* failure_[4] = {nullptr, nullptr, nullptr, nullptr};
  std::size_t printed_ = 0;
};

SIMPROG_COMMAND(simprog::Command{
    "probe", "initialise the bus object on the chosen FPGA variant and print the event log",
    [](CLI::App& sub) -> std::function<int()> {
      // Shared because the parser fills the fields after this set-up function has returned. The
      // action's copy keeps them alive until then.
      auto a = std::make_shared<ProbeArgs>();
      sub.add_option("--fpga", a->fpga, "the FPGA variant VER[:REV] (default 0x000C)");
      sub.add_flag("--id", a->id, "power up, reset and read every socket's ID");
      sub.add_option("--page", a->page, "BLOCK:PAGE: erase the block, program the page, compare it");
      sub.add_option("--allow", a->allow, "compare with this many bit errors allowed per socket");
      sub.add_option("--sockets", a->sockets, "the sockets taking part, e.g. 1,2,4 (default all)");
      // take_all lets the option be repeated: --bad 1:5 --bad 2:7 leaves two entries for Check.
      sub.add_option("--bad", a->bad, "N:B[,B...]: factory bad blocks of socket N")->take_all();
      sub.add_option("--fail", a->fail, "KIND:N:BLOCK[:PAGE]: program, erase, flip or busy")->take_all();
      sub.add_option("--empty", a->empty, "socket N has no device")->take_all();
      sub.add_option("--fault", a->fault, simprog::kAccelFaultHelp)->take_all();
      return [a]() {
        const ProbeSpec probe_spec = Check(*a);  // a usage error ends here, before any device
        Probe probe(probe_spec);
        return probe.Run();
      };
    }});

}  // namespace
