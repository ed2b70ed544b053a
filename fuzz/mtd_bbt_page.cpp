// The flash bad-block table pages read back from a device, through the
// table-style scan of the i.MX35 scheme (the gapped table) and of the
// Hamming scheme (the linear table, and the mark pages after it), over any
// page: the page comes from the device, so its bytes may only be decoded,
// never used to index anything, and a block is taken as bad only where the
// page is a main table whose pair for that block is 00.
//
// Input: byte 0 picks the scheme (even: i.MX35, odd: Hamming), byte 1 the
// scan page index, then the page (padded with 0xFF to 2112 bytes). DUT 0
// reads the page as it is, DUT 1 with the main pattern put in its place,
// DUT 2 an erased page and DUT 3 the page with the pattern in its place but
// another version. The upper byte of every read word is noise the 8-bit bus
// leaves.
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
constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint8_t kMain[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

struct Rig : fuzzrig::HostRig {
  BadBlockMgr* imx35 = nullptr;
  BadBlockMgr* hamming = nullptr;

  BadBlockMgr* Build(std::uint32_t id, std::uint32_t top_length) {
    host.SetSettingValue("Bad block handling type", id);
    for (int n = 1; n <= 16; ++n) {
      const std::string key = "QMP Partition " + std::to_string(n) + " ";
      host.SetSettingValue(key + "Start", n == 1 ? 0u : n == 2 ? 4088u : 0xFFFFFFFFu);
      host.SetSettingValue(key + "End", n == 1 ? 99u : n == 2 ? 4095u : 0xFFFFFFFFu);
      host.SetSettingValue(key + "Length", n == 1 ? 90u : n == 2 ? top_length : 0u);
    }
    BadBlockMgr* scheme = nullptr;
    const auto r = host.Call(DEV_OP_NONE, [&] {
      scheme = BadBlockMgr::Construct(&params);
      if (scheme) scheme->Initialize();
      return 0;
    });
    if (r.exception || !scheme) std::abort();
    return scheme;
  }

  Rig() {
    // Level 0: the scan posts no line per page.
    host.SetSettingValue("Debug Messages in Eventlog", 0);
    imx35 = Build(0xDC, 2);
    hamming = Build(0xAD, 4);
  }
};

// The raw byte of table byte t, and how many table bytes a reader looks at.
std::uint32_t Raw(bool linear, std::uint32_t t) { return linear ? t : t + 16 * (t / 512); }
std::uint32_t TableBytes(bool linear) { return linear ? 512 : kBlocks / 4; }
// W / 4 for the linear table: this device's 2048-word pages put it where
// the gapped table has it.
std::uint32_t PatternAt(bool linear) { return (void)linear, 512; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  const bool linear = size > 0 && (data[0] & 1);
  BadBlockMgr* scheme = linear ? rig.hamming : rig.imx35;
  const int pages = linear ? 4 + 2 * (kBlocks - 2048) : 4;
  const int index = size > 1 ? data[1] % 4 : 3;
  std::vector<std::uint8_t> page(kPage, 0xFF);
  if (size > 2) std::memcpy(page.data(), data + 2, std::min<std::size_t>(size - 2, kPage));

  // The four sockets' pages.
  std::vector<std::uint8_t> bytes[4] = {page, page, std::vector<std::uint8_t>(kPage, 0xFF), page};
  std::memcpy(bytes[1].data() + PatternAt(linear), kMain, sizeof kMain);
  std::memcpy(bytes[3].data() + PatternAt(linear), kMain, sizeof kMain);
  bytes[3][PatternAt(linear) + 4] = 0x02;
  std::vector<std::uint16_t> words[4];
  std::uint16_t* bufs[4];
  for (int d = 0; d < 4; ++d) {
    words[d].resize(kPage);
    for (std::uint32_t i = 0; i < kPage; ++i) {
      words[d][i] = static_cast<std::uint16_t>(bytes[d][i] | ((bytes[d][i] ^ 0x5A ^ i) & 0xFF) << 8);
    }
    bufs[d] = words[d].data();
  }

  std::vector<std::uint8_t> info(kBlocks, 0);
  bool filled = false;
  rig.host.ResetSocketStates();
  rig.host.ClearEventLog();
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    if (scheme->BB_TableGetNumPages() != pages || scheme->BB_InitialHandleBBMark() != 1) std::abort();
    for (int i = 0; i < 4; ++i) {
      int block = -1, p = -1;
      if (!scheme->BB_TableQueryPage(i, block, p) || block != static_cast<int>(kBlocks) - 4 + i || p != 0) std::abort();
      // Every page reads erased but the one chosen.
      std::uint16_t* erased[4];
      std::vector<std::uint16_t> ff(kPage, 0x00FF);
      for (int d = 0; d < 4; ++d) erased[d] = ff.data();
      if (scheme->BB_TableAnalyzeResult(i, i == index ? bufs : erased) != 1) std::abort();
    }
    // The marks of the Hamming table's blocks past it, from the same page.
    if (linear) {
      for (int i = 4; i < 12; ++i) {
        int block = -1, p = -1;
        if (scheme->BB_TableQueryPage(i, block, p) && scheme->BB_TableAnalyzeResult(i, bufs) != 1) std::abort();
      }
    }
    if (scheme->BB_TableAnalyzeResult(pages, bufs) != 0) std::abort();
    filled = scheme->BB_GetBadBlockInfo(info.data());
    return 0;
  });
  if (r.exception || sim::Violations().Count() != 0) std::abort();

  // Only a main table marks blocks, and only through its 00 pairs; the
  // table's own block never. DUT 1 always holds a main table, DUT 2 never.
  const std::uint32_t table_block = kBlocks - 4 + static_cast<std::uint32_t>(index);
  if (!filled) std::abort();
  for (int d = 0; d < 4; ++d) {
    const bool table = std::memcmp(bytes[d].data() + PatternAt(linear), kMain, sizeof kMain) == 0;
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      bool bad = false;
      if (table && b / 4 < TableBytes(linear) && b != table_block) {
        bad = ((bytes[d][Raw(linear, b / 4)] >> (2 * (b % 4))) & 3u) == 0;
      }
      const bool got = (info[b] >> d) & 1u;
      // The Hamming scheme adds the blocks it finds marked past its table.
      if (linear && b >= 2048 && b < 2052) {
        if (!got && bad) std::abort();
        continue;
      }
      if (got != bad) std::abort();
    }
  }
  return 0;
}
