// The i.MX28 scheme's readers of pages it does not make: the DBBT pages
// its table-style scan reads back from the devices (pages 4 to 23 of block
// 4), and the image's FCB (block 0 page 0) and DBBT header pages (page 0
// of blocks 4 to 7). A page read back only posts lines and never makes a
// block bad (the marks decide); the FCB is taken exactly when its checksum
// and every parity byte are right, a DBBT header exactly when it carries
// "DBBT", and a taken header page comes out with the socket's fields,
// checksum and parity, every other byte the image's.
//
// Input: byte 0 the scan page index it stands in for, then one page
// (padded with 0xFF to 2112 bytes). DUT 0 reads the page as it is, DUT 1
// with "DBBT" put at 16.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "sim/ViolationLog.h"

namespace {

constexpr std::uint32_t kPage = 2112;
constexpr std::uint8_t kDbbt[4] = {0x44, 0x42, 0x42, 0x54};

std::uint32_t Sum(const std::uint8_t* p) {
  std::uint32_t s = 0;
  for (int i = 16; i < 524; ++i) s += p[i];
  return ~s;
}
std::uint8_t Parity(std::uint8_t d) {
  static constexpr std::uint8_t kRows[5] = {0x6C, 0xB6, 0xE3, 0x99, 0x5F};
  std::uint8_t out = 0;
  for (int k = 0; k < 5; ++k) out = static_cast<std::uint8_t>(out | (__builtin_popcount(d & kRows[k]) & 1) << k);
  return out;
}
std::uint32_t LE32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Rig : fuzzrig::HostRig {
  BadBlockMgr* scheme = nullptr;
  Rig() {
    host.SetSettingValue("Bad block handling type", 0x119);
    for (int n = 1; n <= 16; ++n) {
      const std::string key = "QMP Partition " + std::to_string(n) + " ";
      host.SetSettingValue(key + "Start", n == 1 ? 0u : 0xFFFFFFFFu);
      host.SetSettingValue(key + "End", n == 1 ? 19u : 0xFFFFFFFFu);
      host.SetSettingValue(key + "Length", n == 1 ? 12u : 0u);
    }
    host.SetSettingValue("Debug Messages in Eventlog", 3);
    const auto r = host.Call(DEV_OP_NONE, [&] {
      scheme = BadBlockMgr::Construct(&params);
      if (scheme) scheme->Initialize();
      if (scheme) scheme->NewDevicesNotify();
      if (scheme) scheme->ReportBadBlock(0x2, 9);
      if (scheme && scheme->BadBlocksReadNotify()) std::abort();
      return 0;
    });
    if (r.exception || !scheme) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  BadBlockMgr* scheme = rig.scheme;
  const int index = size > 0 ? data[0] % 20 : 0;
  std::vector<std::uint8_t> page(kPage, 0xFF);
  if (size > 1) std::memcpy(page.data(), data + 1, std::min<std::size_t>(size - 1, kPage));
  rig.host.ResetSocketStates();
  rig.host.ClearEventLog();

  // The scan: every read page is looked at, none names a bad block.
  std::vector<std::uint16_t> words[2];
  for (int d = 0; d < 2; ++d) {
    words[d].resize(kPage);
    for (std::uint32_t i = 0; i < kPage; ++i) words[d][i] = page[i];
  }
  for (int i = 0; i < 4; ++i) words[1][16 + i] = kDbbt[i];
  std::vector<std::uint16_t> erased(kPage, 0x00FF);
  std::uint16_t* bufs[4] = {words[0].data(), words[1].data(), erased.data(), erased.data()};
  std::vector<std::uint8_t> info(4096, 0);
  const auto scan = rig.host.Call(DEV_OP_NONE, [&] {
    if (scheme->BB_TableGetNumPages() != 20 || scheme->BB_InitialHandleBBMark() != 1) std::abort();
    for (int i = 0; i < 20; ++i) {
      int block = 0, p = 0;
      if (!scheme->BB_TableQueryPage(i, block, p) || block != 4 || p != i + 4) std::abort();
      std::uint16_t* none[4] = {erased.data(), erased.data(), erased.data(), erased.data()};
      if (scheme->BB_TableAnalyzeResult(i, i == index ? bufs : none) != 1) std::abort();
    }
    if (scheme->BB_TableAnalyzeResult(20, bufs) != 0) std::abort();
    if (scheme->BB_GetBadBlockInfo(info.data())) std::abort();
    return 0;
  });
  if (scan.exception) std::abort();

  // The image checks, on a block buffer holding the page at pages 0 and 4.
  std::vector<std::uint8_t> block(64 * kPage, 0x5A);
  std::memcpy(block.data(), page.data(), kPage);
  ImagePageInfo image{};
  image.buf_start = block.data();
  image.buf_end = block.data() + block.size() - 1;
  image.start_blk = 0;
  image.num_blks = 1;
  bool fcb_ok = Sum(page.data()) == LE32(page.data() + 12);
  for (int j = 0; fcb_ok && j < 512; ++j) fcb_ok = Parity(page[12 + j]) == page[524 + j];
  BadBlockMgr::DATA_MODE_E mode;
  std::uint8_t* out[4] = {};
  const auto fcb = rig.host.Call(PROGRAM, [&] {
    scheme->PageDataGet(0, 0, mode, out, image);
    return 0;
  });
  if (fcb.exception != !fcb_ok || (fcb.exception && fcb.error.code != 552)) std::abort();
  if (!fcb.exception && std::memcmp(out[0], page.data(), kPage) != 0) std::abort();

  image.buf_img_offset = 4 * 64 * kPage;
  image.start_blk = 4;
  const bool dbbt = std::memcmp(page.data() + 16, kDbbt, 4) == 0;
  // A raise fails every socket: the next page is asked of all four again.
  rig.host.ResetSocketStates();
  const auto header = rig.host.Call(PROGRAM, [&] {
    scheme->PageDataGet(4, 0, mode, out, image);
    return 0;
  });
  if (header.exception != !dbbt || (header.exception && header.error.code != 552)) std::abort();
  if (dbbt) {
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* p = out[d];
      const std::uint32_t count = d == 1 ? 1 : 0;
      if (!p || LE32(p + 24) != count || LE32(p + 28) != count * 64 || Sum(p) != LE32(p + 12)) std::abort();
      for (int j = 0; j < 512; ++j) {
        if (Parity(p[12 + j]) != p[524 + j]) std::abort();
      }
      for (std::uint32_t i = 0; i < kPage; ++i) {
        const bool written = (i >= 12 && i < 16) || (i >= 24 && i < 32) || (i >= 524 && i < 1036);
        if (!written && p[i] != page[i]) std::abort();
      }
    }
  }
  if (sim::Violations().Count() != 0) std::abort();
  return 0;
}
