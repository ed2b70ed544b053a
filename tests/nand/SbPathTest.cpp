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
#include "platform/SimProgrammer.h"
#include "platform/ViolationLog.h"

namespace nandtest {
namespace {

constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kBlockBytes = 64 * kPageBytes;
constexpr std::uint32_t kBlocks = 4;

// The host with its image stream: open at a byte offset, position, state,
// close; the mass-storage controller reads from it.
class StreamHost : public sim::SimHost {
 public:
  using sim::SimHost::SimHost;
  int SB_StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position, std::uint64_t* extra) override {
    (void)extra;
    calls.push_back(cmd);
    switch (cmd) {
      case sb_stream::kOpen:
      case sb_stream::kSeek:
        if (cmd == sb_stream::kSeek && !open) return sb_stream::kRefused;
        if (*position > Image().size()) return sb_stream::kRefused;
        open = true;
        at = *position;
        return 0;
      case sb_stream::kState:
        *state = open ? 1 : 0;
        *position = at;
        return 0;
      case sb_stream::kClose:
        open = false;
        return 0;
      default:
        return sb_stream::kRefused;
    }
  }
  void Fill(std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, ++at) bytes[i] = at < Image().size() ? Image()[at] : 0xFF;
  }
  bool open = false;
  std::uint64_t at = 0;
  std::vector<int> calls;
};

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

struct SbRig {
  std::unique_ptr<sim::SimProgrammer> prog;
  std::unique_ptr<StreamHost> host;
  ose::DebugCapture debug;
  MoxAlgorithm* alg = nullptr;
  StdNand* nand = nullptr;
  std::vector<std::uint8_t> image = bbmtest::PatternImage(kBlocks);

  explicit SbRig(const std::string& scheme, const std::function<void(sim::FpgaConfig&)>& tweak = nullptr) {
    sim::SimProgrammerConfig config;
    config.fpga.version = 0xF112;
    config.fpga.revision = 2;
    config.fpga.accel.stream = [this](std::uint8_t* bytes, std::size_t n) { host->Fill(bytes, n); };
    if (tweak) tweak(config.fpga);
    prog = std::make_unique<sim::SimProgrammer>(config);
    host = std::make_unique<StreamHost>(prog->Hardware());
    host->SetSocketsInJob(0x0F);
    host->SetSetting("Bad block handling type", scheme);
    host->SetImage(image);
    host->SelectBlocks(0, 0, kBlocks, true);
    host->SelectBlocks(1, 0, kBlocks, true);
    prog->StartModule();
    alg = prog->SendApiPtr(host.get()).alg;
    nand = dynamic_cast<StdNand*>(static_cast<FlashAlg*>(alg));
  }
  ~SbRig() { prog->Unload(); }
  sim::SimHost::CallResult Call(std::uint32_t op, const std::function<int()>& fn) { return host->Call(op, fn); }
  sim::SimHost::CallResult Run(DEV_OP_E op) {
    ImagePageInfo info;
    info.start_blk = 0;
    info.num_blks = kBlocks;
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
  std::vector<std::uint8_t> ImagePage(std::uint32_t block, std::uint32_t page) const {
    const auto at = image.begin() + block * kBlockBytes + page * kPageBytes;
    return {at, at + kPageBytes};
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
  EXPECT_FALSE(rig.host->open);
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
  EXPECT_FALSE(rig.host->open);
  sim::Violations().Clear();
}

}  // namespace
}  // namespace nandtest
