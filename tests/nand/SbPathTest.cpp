// The streamed path on the Nand-SB FPGA: image pages reach the devices
// through the mass-storage controller and the page RAM; blocks whose data
// the scheme changes go page by page through the state machine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NandJobRig.h"
#include "SchemeDriver.h"
#include "include/SbStream.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "include/DeviceGeometry.h"

namespace nandtest {
namespace {

constexpr std::uint32_t kPageBytes = nanddev::kPageBytes;
constexpr std::uint32_t kBlockBytes = nanddev::kBlockBytes;
constexpr std::uint32_t kBlocks = 4;

// Changes page 9 of block 2 (its first byte inverted), so that block goes
// page by page.
constexpr std::uint32_t kChangeSchemeId = 0xFF0B;
class ChangeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<ChangeScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E query, void** out) {
    return bbm::AnswerSchemeQuery(query, out, "Changing scheme", "ChangeScheme", kChangeSchemeId,
                                  &ChangeScheme::Construct);
  }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t** data,
                   ImagePageInfo& info) override {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    if (block != 2 || page != 9 || data[0] == nullptr) return;
    static std::vector<std::uint8_t> changed;
    changed.assign(data[0], data[0] + kPageBytes);
    changed[0] = static_cast<std::uint8_t>(~changed[0]);
    data[0] = changed.data();
  }
};
const int kChangeRegistered = BadBlockMgr::AddBBScheme(&ChangeScheme::Query);

// One page of a raw image.
std::vector<std::uint8_t> PageOf(const std::vector<std::uint8_t>& image, std::uint32_t block, std::uint32_t page) {
  const auto at = image.begin() + block * kBlockBytes + page * kPageBytes;
  return {at, at + kPageBytes};
}

// The module on the simulated programmer with the host's own image stream,
// which the mass-storage controller reads as simprog's jobs do.
struct SbRig {
  std::unique_ptr<sim::SimProgrammer> prog;
  sim::SimHost* host = nullptr;
  ose::DebugCapture debug;
  MoxAlgorithm* alg = nullptr;
  StdNand* nand = nullptr;
  std::vector<std::uint8_t> image = bbmtest::PatternImage(kBlocks);

  explicit SbRig(const std::string& scheme, const std::function<void(sim::FpgaConfig&)>& tweak = nullptr) {
    sim::SimProgrammerConfig config;
    config.fpga.version = 0xF112;
    config.fpga.revision = 2;
    if (tweak) tweak(config.fpga);
    prog = std::make_unique<sim::SimProgrammer>(config);
    host = &prog->Host();
    host->SetSocketsInJob(0x0F);
    host->SetSetting("Bad block handling type", scheme);
    host->SetImage(image);
    host->SelectBlocks(0, 0, kBlocks, true);
    host->SelectBlocks(1, 0, kBlocks, true);
    prog->StartModule();
    alg = prog->SendApiPtr().alg;
    nand = dynamic_cast<StdNand*>(static_cast<FlashAlg*>(alg));
  }
  ~SbRig() { prog->Unload(); }
  sim::SimHost::CallResult Call(std::uint32_t op, const std::function<int()>& fn) { return host->Call(op, fn); }
  sim::SimHost::CallResult Run(DEV_OP_E op, std::uint32_t first = 0, std::uint32_t count = kBlocks) {
    ImagePageInfo info;
    info.start_blk = first;
    info.num_blks = count;
    info.buf_img_offset = first * kBlockBytes;
    info.xfer_kind = IMAGE_XFER_STREAMED;  // the range, no bytes
    auto* paged = dynamic_cast<AlgImagePaging*>(alg);
    return Call(op, [&] { return op == PROGRAM ? paged->Program(info) : paged->Verify(info); });
  }
  void Up() {
    ASSERT_NE(nand, nullptr);
    auto r = Call(sim::kHostOpNone, [&] { return alg->Initialize(); });
    ASSERT_FALSE(r.exception) << r.error.message;
    r = Call(sim::kHostOpNone, [&] { return alg->PowerUp(); });
    ASSERT_FALSE(r.exception) << r.error.message;
    ASSERT_TRUE(nand->IsSupported(ALG_QUERY_SUPERBOOST, nullptr));
  }
  // The host's stream as the module leaves it: open or closed.
  bool StreamOpen() {
    std::uint64_t state = 0, position = 0;
    EXPECT_EQ(host->SB_StreamCtrl(sb_stream::kState, &state, &position, nullptr), 0);
    return state != 0;
  }
  std::vector<std::uint8_t> ImagePage(std::uint32_t block, std::uint32_t page) const {
    return PageOf(image, block, page);
  }
};

TEST(SbPath, StreamedBlocksAndAChangedBlockPageByPage) {
  NoViolations check;
  SbRig rig(std::to_string(kChangeSchemeId));
  rig.Up();
  const auto& accel = rig.prog->Fpga()->Accel();
  auto r = rig.Run(PROGRAM);
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  // 3 streamed blocks of 64 pages, 8 pages a load.
  EXPECT_EQ(accel.MassStorageLoads(), 3u * 8u);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        auto want = rig.ImagePage(b, p);
        if (b == 2 && p == 9) want[0] = static_cast<std::uint8_t>(~want[0]);
        ASSERT_EQ(rig.prog->Fpga()->Device(d)->PageContents(b, p), want) << d << " " << b << " " << p;
      }
    }
  }
  r = rig.Run(VERIFY);
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(accel.MassStorageLoads(), 2u * 3u * 8u);
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(rig.host->FailureOf(d).has_value()) << d;
  EXPECT_FALSE(rig.StreamOpen());
  // The hardware is reset at power-down after a streamed job.
  rig.prog->Fpga()->Write32(0xFA800218, 0x00800000);  // address wrap on
  r = rig.Call(sim::kHostOpNone, [&] { return rig.alg->PowerDown(); });
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(rig.prog->Fpga()->Read32(0xFA800218) & 0x00800000u, 0u);
}

// A mass-storage error ends the operation with 553 at its line; no socket
// is reported passed.
TEST(SbPath, MassStorageErrorEndsTheOperation) {
  SbRig rig("1", [](sim::FpgaConfig& c) { c.accel.faults.ms_error_bits = 0x1000; });
  rig.Up();
  const auto r = rig.Run(PROGRAM);
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_EQ(r.error.line, 2555u);
  EXPECT_FALSE(rig.StreamOpen());
  sim::Violations().Clear();
}

// A range that starts inside the image: the host's stream is positioned at
// each block's image offset, so every block gets its own pages.
TEST(SbPath, RangeInsideTheImageStreamsFromItsBlocks) {
  NoViolations check;
  SbRig rig("1");
  rig.Up();
  auto r = rig.Run(PROGRAM, 2, 2);
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(rig.prog->Fpga()->Accel().MassStoragePagesLoaded(), 2u * 64u);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const auto want = b >= 2 ? rig.ImagePage(b, p) : std::vector<std::uint8_t>(kPageBytes, 0xFF);
        ASSERT_EQ(rig.prog->Fpga()->Device(d)->PageContents(b, p), want) << d << " " << b << " " << p;
      }
    }
  }
  r = rig.Run(VERIFY, 3, 1);
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(rig.StreamOpen());
}

// The whole job through the host's job runner: a mass-storage error ends
// it with 553 at its line, and the host reports no socket passed.
TEST(SbPath, MassStorageErrorFailsEverySocketOfTheJob) {
  struct Case {
    const char* name;
    std::vector<int> sockets;  // DUTs taking part
  };
  for (const Case& k : {Case{"all four", {0, 1, 2, 3}}, Case{"two", {1, 3}}}) {
    SCOPED_TRACE(k.name);
    sim::SimProgrammerConfig config;
    config.fpga.version = 0xF112;
    config.fpga.revision = 2;
    config.fpga.accel.faults.ms_error_bits = 0x1000;
    sim::SimProgrammer prog(config);
    sim::JobRunner runner(prog);
    sim::JobSpec job;
    job.ops = {sim::JobSpec::Op::kProgramJob};
    job.settings = {{"Bad block handling type", "1"}, {"Verify After Programming", "1"}};
    job.image = bbmtest::PatternImage(kBlocks);
    job.stream = true;
    job.duts = 0;
    for (int d : k.sockets) job.duts = static_cast<std::uint8_t>(job.duts | (1u << d));
    const sim::JobResult result = runner.Run(job);
    ASSERT_TRUE(result.exception.has_value());
    EXPECT_EQ(result.exception->code, 553u);
    EXPECT_EQ(result.exception->line, 2555u);
    EXPECT_EQ(result.streamed_ranges, 1u);
    for (int d = 0; d < 4; ++d) {
      const auto& s = result.sockets[static_cast<std::size_t>(d)];
      EXPECT_EQ(s.in_job, (job.duts >> d) & 1u) << d;
      EXPECT_FALSE(s.passed) << d;
    }
    EXPECT_FALSE(result.AllPassed());
    sim::Violations().Clear();
  }
}

// The host sends streamed program and verify ranges only when asked to and
// the module takes them; with Dodur-Udiro disabled by its setting the
// ranges are plain and the devices the same.
TEST(SbPath, HostSendsStreamedRangesOnlyWhenTheModuleTakesThem) {
  struct Case {
    const char* name;
    bool stream;
    const char* disable;  // "Disable Dodur-Udiro", when set
    bool streamed;
  };
  const std::vector<Case> cases = {
      {"streamed", true, nullptr, true},
      {"disabled by the setting", true, "1", false},
      {"not asked", false, nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    NoViolations check;
    sim::SimProgrammerConfig config;
    config.fpga.version = 0xF112;
    config.fpga.revision = 2;
    sim::SimProgrammer prog(config);
    sim::JobRunner runner(prog);
    sim::JobSpec job;
    job.ops = {sim::JobSpec::Op::kProgramJob};
    job.settings = {{"Bad block handling type", "1"}, {"Verify After Programming", "1"}};
    if (k.disable != nullptr) job.settings.emplace_back("Disable Dodur-Udiro", k.disable);
    job.image = bbmtest::PatternImage(kBlocks);
    job.stream = k.stream;
    job.range_blocks = 2;
    std::vector<std::vector<std::uint8_t>> pages;
    job.after_job = [&](sim::FpgaModel& fpga) {
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
          for (std::uint32_t p = 0; p < 64; ++p) pages.push_back(fpga.Device(d)->PageContents(b, p));
        }
      }
    };
    const sim::JobResult result = runner.Run(job);
    ASSERT_FALSE(result.exception.has_value()) << result.exception->message;
    EXPECT_TRUE(result.AllPassed());
    // Two ranges of two blocks for the program, two for the verify.
    EXPECT_EQ(result.streamed_ranges, k.streamed ? 4u : 0u);
    EXPECT_EQ(result.plain_ranges, k.streamed ? 0u : 4u);
    EXPECT_EQ(prog.Fpga()->Accel().MassStoragePagesLoaded(), k.streamed ? 2u * kBlocks * 64u : 0u);
    bool logged = false;
    for (const auto& line : result.event_log) logged = logged || line == "Disable SB as special feature disabled it";
    EXPECT_EQ(logged, k.disable != nullptr);
    ASSERT_EQ(pages.size(), 4u * kBlocks * 64u);
    std::size_t i = 0;
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b = 0; b < kBlocks; ++b) {
        for (std::uint32_t p = 0; p < 64; ++p, ++i) {
          ASSERT_EQ(pages[i], PageOf(job.image, b, p)) << d << " " << b << " " << p;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nandtest
