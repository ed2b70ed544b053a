// What the device-algorithm tests share: the module loaded on the simulated
// programmer with its FPGA model and devices, a host that also records the
// order of the calls that matter for power-up and power-down, and a test
// scheme whose answers each test sets (registered under its own ID).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"
#include "frame/LM_Phapi.h"
#include "frame/NandDevice.h"
#include "include/DeviceGeometry.h"
#include "include/FlashAlg.h"
#include "nand/StdNand.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "platform/ose/ose.h"

namespace nandtest {

inline constexpr std::uint32_t kProbeSchemeId = 0xFF01;
inline constexpr std::uint32_t kOp = sim::kHostOpNone;

// The simulated host, with the supplies, the bus drivers and the stop and
// scan-fail calls noted in one timeline.
class OrderHost : public sim::SimHost {
 public:
  using sim::SimHost::SimHost;
  std::vector<std::string> order;
  void PowerSupply1Set(std::uint16_t level, bool apply) override {
    order.push_back("supply1 " + std::to_string(level));
    sim::SimHost::PowerSupply1Set(level, apply);
  }
  void PowerSupply2Set(std::uint16_t level, bool apply) override {
    order.push_back("supply2 " + std::to_string(level));
    sim::SimHost::PowerSupply2Set(level, apply);
  }
  void PowerSupply3Set(std::uint16_t level, bool apply) override {
    order.push_back("supply3 " + std::to_string(level));
    sim::SimHost::PowerSupply3Set(level, apply);
  }
  std::function<void()> on_init_pins;
  int InitPinsNotify(int arg) override {
    order.push_back("init pins");
    if (on_init_pins) on_init_pins();
    return sim::SimHost::InitPinsNotify(arg);
  }
  void SignalsEnable(bool on) override {
    order.push_back(on ? "signals on" : "signals off");
    sim::SimHost::SignalsEnable(on);
  }
};

// The answers of the test scheme; one per process (each test runs in its
// own).
struct ProbeConfig {
  std::uint32_t mark_offset = 0;
  BBMARK_STYLE_E style = BBMARK_DEFAULT;
  std::vector<std::uint16_t> special;  // the special mark table, when not empty
  int mark_pages = 0;
  std::function<int(int i, int block, int& page, std::uint16_t* expected, std::uint16_t* mask)> mark_query;
  std::function<std::uint16_t(int i, int block, std::uint16_t* result)> mark_analyze;
  int initial_handle = 1;
  int table_pages = 0;
  std::function<bool(int i, int& block, int& page)> table_query;
  std::function<int(int i, std::uint16_t** data)> table_analyze;
  std::function<bool(std::uint8_t* info)> get_info;
  std::vector<int> preprog_answers;  // successive answers of GetNumBlocksPreProg
  std::function<int(int block)> on_chip_ecc;
  std::function<void(std::uint8_t* info)> report_back;
  std::vector<std::string> calls;
  std::vector<std::pair<std::uint16_t, std::uint32_t>> reported;  // (mask, block)
};
inline ProbeConfig& Probe() {
  static ProbeConfig config;
  return config;
}

class ProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<ProbeScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E query, void** out);

  std::uint32_t GetBadBlockMarkOffset() override { return Probe().mark_offset; }
  BBMARK_STYLE_E BB_QueryStyle() override { return Probe().style; }
  bool HasSpecialBBmark() override { return !Probe().special.empty(); }
  const std::uint16_t* GetSpecialBBmark() override { return Probe().special.data(); }
  int BB_MarkGetNumPages(int) override { return Probe().mark_pages; }
  int BB_MarkQueryPage(int i, int block, int& page, std::uint16_t* expected, std::uint16_t* mask) override {
    return Probe().mark_query ? Probe().mark_query(i, block, page, expected, mask) : 0;
  }
  std::uint16_t BB_MarkAnalyzePageResult(int i, int block, std::uint16_t* result) override {
    return Probe().mark_analyze ? Probe().mark_analyze(i, block, result) : 0;
  }
  int BB_InitialHandleBBMark() override { return Probe().initial_handle; }
  int BB_TableGetNumPages() override { return Probe().table_pages; }
  bool BB_TableQueryPage(int i, int& block, int& page) override {
    return Probe().table_query ? Probe().table_query(i, block, page) : false;
  }
  int BB_TableAnalyzeResult(int i, std::uint16_t** data) override {
    return Probe().table_analyze ? Probe().table_analyze(i, data) : 0;
  }
  bool BB_GetBadBlockInfo(std::uint8_t* info) override {
    Probe().calls.emplace_back("BB_GetBadBlockInfo");
    return Probe().get_info ? Probe().get_info(info) : false;
  }
  int GetNumBlocksPreProg() override {
    auto& a = Probe().preprog_answers;
    if (a.empty()) return 0;
    const int v = a.front();
    if (a.size() > 1) a.erase(a.begin());
    return v;
  }
  int GetPreProgBlock(int index, std::uint32_t* block) override {
    for (int d = 0; d < 4; ++d) block[d] = 100 + static_cast<std::uint32_t>(index);
    return 100 + index;
  }
  int QueryExpOnChipECCState(int block) override {
    return Probe().on_chip_ecc ? Probe().on_chip_ecc(block) : 0;
  }
  int GetBlocksToMarkBad(int* count, std::uint32_t** blocks, std::uint8_t* info, int* flags) override {
    Probe().calls.emplace_back("GetBlocksToMarkBad");
    return BBMgr_Skip::GetBlocksToMarkBad(count, blocks, info, flags);
  }
  void NewDevicesNotify() override {
    Probe().calls.emplace_back("NewDevicesNotify");
    BBMgr_Skip::NewDevicesNotify();
  }
  int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override {
    Probe().calls.emplace_back("ReportBadBlock");
    Probe().reported.emplace_back(mask, block);
    return BBMgr_Skip::ReportBadBlock(mask, block);
  }
  int ReportBackBadBlock(std::uint8_t* info) override {
    Probe().calls.emplace_back("ReportBackBadBlock");
    if (Probe().report_back) Probe().report_back(info);
    return 0;
  }
  void PostBadBlockInfo() override {
    Probe().calls.emplace_back("PostBadBlockInfo");
    BBMgr_Skip::PostBadBlockInfo();
  }
  bool BadBlocksReadNotify() override {
    Probe().calls.emplace_back("BadBlocksReadNotify");
    return BBMgr_Skip::BadBlocksReadNotify();
  }
  void CleanUpGetBlocksToMarkBad(int* count, std::uint32_t** blocks) override {
    Probe().calls.emplace_back("CleanUpGetBlocksToMarkBad");
    BBMgr_Skip::CleanUpGetBlocksToMarkBad(count, blocks);
  }
};

inline bool ProbeScheme::Query(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, "Probe scheme", "ProbeScheme", kProbeSchemeId, &ProbeScheme::Construct);
}

// The module on a simulated programmer, driven call by call as the host
// does. The host the module sees is an OrderHost on the programmer's FPGA
// model.
class NandRig {
 public:
  explicit NandRig(const sim::FpgaConfig& fpga = {}) {
    sim::SimProgrammerConfig config;
    config.fpga = fpga;
    prog = std::make_unique<sim::SimProgrammer>(config);
    host = std::make_unique<OrderHost>(prog->Hardware());
    host->SetSocketsInJob(0x0F);
  }
  ~NandRig() {
    if (alg != nullptr) Unload();
  }

  sim::FpgaModel& Fpga() { return *prog->Fpga(); }
  sim::NandChip& Device(int dut) { return *prog->Fpga()->Device(dut); }

  void Set(const std::string& name, const std::string& value) { host->SetSetting(name, value); }

  // Loads the module and hands it this rig's host.
  void Load() {
    prog->StartModule();
    alg = prog->SendApiPtr(host.get()).alg;
    ASSERT_NE(alg, nullptr);
    nand = dynamic_cast<StdNand*>(static_cast<FlashAlg*>(alg));
    ASSERT_NE(nand, nullptr);
  }
  void Unload() {
    prog->Unload();
    alg = nullptr;
    nand = nullptr;
  }
  sim::SimHost::CallResult Call(const std::function<int()>& fn) { return host->Call(kOp, fn); }
  sim::SimHost::CallResult Initialize() {
    return Call([this] { return alg->Initialize(); });
  }
  sim::SimHost::CallResult PowerUp() {
    return Call([this] { return alg->PowerUp(); });
  }
  sim::SimHost::CallResult PowerDown() {
    return Call([this] { return alg->PowerDown(); });
  }
  // Load, Initialize and PowerUp, each expected to succeed.
  void Up() {
    Load();
    auto r = Initialize();
    ASSERT_FALSE(r.exception) << r.error.message;
    ASSERT_EQ(r.result, 0);
    r = PowerUp();
    ASSERT_FALSE(r.exception) << r.error.message;
  }
  bool Logged(const std::string& line) const {
    for (const auto& l : host->EventLog()) {
      if (l == line) return true;
    }
    return false;
  }
  bool LoggedStart(const std::string& prefix) const {
    for (const auto& l : host->EventLog()) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  std::uint64_t Strobes() {
    std::uint64_t n = 0;
    for (int d = 0; d < 4; ++d) n += Fpga().ReadStrobes(d) + Fpga().WriteStrobes(d);
    return n;
  }

  std::unique_ptr<sim::SimProgrammer> prog;
  std::unique_ptr<OrderHost> host;
  ose::DebugCapture debug;
  MoxAlgorithm* alg = nullptr;
  StdNand* nand = nullptr;
};

// The device record of a 16-bit part with this device's blocks and page
// bytes (1024 + 32 words a page), for the module loaded after it. The
// model's devices have an 8-bit bus: the upper byte of every word they
// drive reads 0, and of every word written they take the low byte.
inline void Use16BitDevice() {
  NandDevParms.DataWidth = 16;
  NandParamsPins.PageMainWords = nanddev::kPageMainBytes / 2;
  NandParamsPins.PageSpareWords = nanddev::kPageSpareBytes / 2;
}

// Fails the test on any violation the platform recorded while it ran.
struct NoViolations {
  ~NoViolations() {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
};

}  // namespace nandtest
