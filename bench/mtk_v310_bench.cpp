// The WCT V310 scheme's page data: every page of a job leaves in the
// controller's sector format. A plain page is converted once for all four
// sockets; a rebuilt page (here code image 0's list page) is copied, given
// its fields, converted and protected with four sectors of BCH parity on
// each socket. Targets: at most 5 us and 100 us per page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "fuzz/FuzzRig.h"

namespace {

constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kBlockBytes = 64 * kPageBytes;
constexpr std::uint32_t kImageBlocks = 8;

void Put32(std::vector<std::uint8_t>& img, std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An IM image: boot image 0 on blocks 1 and 2, code image 0 on blocks 3 to
// 6, a control information of 64 blocks; pattern bytes elsewhere.
std::vector<std::uint8_t> ImImage() {
  std::vector<std::uint8_t> img(std::size_t{kImageBlocks} * kBlockBytes);
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(i * 7 + i / kPageBytes);
  std::fill(img.begin(), img.begin() + kBlockBytes, 0xFF);
  const std::uint8_t header[] = {0x00, 0x08, 0x80, 0x00, 0, 0, 0, 0, 8, 0, 0, 0, 0x00, 0x05, 0x03, 0x00, 1, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), img.begin());
  Put32(img, 32, kPageBytes);
  Put32(img, 36, 2 * kPageBytes);
  Put32(img, 40, 3 * kPageBytes);
  img[44] = 1;
  img[45] = 0;
  img[46] = 1;
  img[47] = 0;
  const std::uint32_t boot[] = {1, 2, 0, 0};
  const std::uint32_t code[] = {3, 4, 0, 0};
  for (int i = 0; i < 4; ++i) {
    Put32(img, kPageBytes + 4 * i, boot[i]);
    Put32(img, 2 * kPageBytes + 4 * i, code[i]);
  }
  Put32(img, 3 * kPageBytes, 64);
  for (std::uint32_t i = 0; i < 64; ++i) Put32(img, 3 * kPageBytes + 4 + 4 * i, i);
  return img;
}

struct Bench {
  fuzzrig::HostRig rig;
  std::vector<std::uint8_t> image = ImImage();
  BadBlockMgr* scheme = nullptr;
  Bench() {
    rig.host.SetImage(image);
    rig.host.SelectBlocks(1, 0, kImageBlocks, true);
    rig.host.SetSettingValue("Bad block handling type", 0xE8);
    const auto r = rig.host.Call(DEV_OP_NONE, [&] {
      scheme = BadBlockMgr::Construct(&rig.params);
      if (!scheme) return 1;
      scheme->Initialize();
      scheme->NewDevicesNotify();
      return scheme->BadBlocksReadNotify() ? 1 : 0;
    });
    if (r.exception || r.result != 0) {
      std::fprintf(stderr, "mtk_v310_bench: set-up failed: %s\n", r.exception ? r.error.message : "stop");
      for (const auto& line : rig.host.EventLog()) std::fprintf(stderr, "  %s\n", line.c_str());
      std::abort();
    }
  }
  ~Bench() {
    rig.host.Call(DEV_OP_NONE, [&] {
      scheme->DeleteObj();
      return 0;
    });
  }
  void Page(benchmark::State& state, std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E want) {
    ImagePageInfo info;
    info.buf_start = image.data();
    info.buf_end = image.data() + image.size() - 1;
    info.buf_img_offset = 0;
    info.start_blk = 0;
    info.num_blks = kImageBlocks;
    std::uint8_t* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    for (auto _ : state) {
      scheme->PageDataGet(block, page, mode, data, info);
      benchmark::DoNotOptimize(data[3][kMain]);
    }
    if (mode != want) state.SkipWithError("unexpected data mode");
  }
};

void BM_PlainPage(benchmark::State& state) {
  Bench b;
  b.Page(state, 4, 5, BadBlockMgr::DATA_MODE_ALL_DUTS);
}
BENCHMARK(BM_PlainPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RebuiltPageOnFourSockets(benchmark::State& state) {
  Bench b;
  b.Page(state, 3, 2, BadBlockMgr::DATA_MODE_PER_DUT);
}
BENCHMARK(BM_RebuiltPageOnFourSockets)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
