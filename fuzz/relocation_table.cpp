// The boot-ROM relocation table over any bad-block lists a scan can hand
// over and any reserved area the settings can place: the builder must give
// every block below the area a distinct good block of the area, never index
// past a socket's R replacements, and the composer must keep the image's
// bytes behind the table, leaving the main area and the spare area's first
// eight bytes as the image has them.
//
// Input: byte 0 R (1 to 64), bytes 1-2 the area's end E (little-endian,
// folded into R..4096), byte 3 bit 0 the direction, bits 1-3 the writer,
// bit 4 a 16-bit bus; then per socket a count byte (up to R + 2) and two
// bytes per listed block (sorted and made distinct here); then the image
// page (padded with 0xFF).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/rba/BootRomRelocationTable.h"
#include "include/DeviceGeometry.h"

namespace {

constexpr std::uint32_t kPage = nanddev::kPageBytes;
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kAllowance = 80;

// The lists of a scan, with nothing else of a scheme.
class Lists : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    for (int d = 0; d < 4; ++d) out[d] = logical;
  }
  std::uint32_t NumBlocksProgGet() override { return 0; }
  std::uint32_t NumBlocksReadGet() override { return 0; }
};

struct Rig : fuzzrig::HostRig {
  Lists* lists = nullptr;
  bbm::rba::BootRomRelocationTable table;
  std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(kPage);

  Rig() : HostRig(kAllowance) {
    BadBlockMgr::BB_SCHEME_PARAMS& p = params;
    const auto r = host.Call(DEV_OP_NONE, [&] {
      lists = static_cast<Lists*>(BadBlockMgr::Place<Lists>(&p));
      lists->Initialize();
      return 0;
    });
    if (r.exception || !lists) std::abort();
  }
};

const bbm::rba::TableWriter* const kWriters[] = {&bbm::rba::kHamming6Writer, &bbm::rba::kAtmelWriter,
                                                 &bbm::rba::kOnDieWriter, &bbm::rba::kBchWriter,
                                                 &bbm::rba::kBootRomBchWriter};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  if (size < 4) return 0;
  const std::uint32_t reserved = 1 + data[0] % 64;
  const std::uint32_t end = reserved + (data[1] | data[2] << 8) % (nanddev::kBlocks - reserved + 1);
  const std::uint32_t first = end - reserved;
  const bool downward = (data[3] & 1) == 0;
  const auto* writer = kWriters[((data[3] >> 1) & 7) % 5];
  const std::uint32_t word = (data[3] & 0x10) ? 2 : 1;
  std::size_t at = 4;
  std::set<std::uint32_t> listed[4];
  for (int d = 0; d < 4 && at < size; ++d) {
    const std::uint32_t n = std::min<std::uint32_t>(data[at++], reserved + 2);
    for (std::uint32_t i = 0; i < n && at + 1 < size; ++i, at += 2) listed[d].insert((data[at] | data[at + 1] << 8) % nanddev::kBlocks);
  }
  std::vector<std::uint8_t> image(kPage, 0xFF);
  if (at < size) std::memcpy(image.data(), data + at, std::min<std::size_t>(size - at, kPage));

  rig.host.ResetSocketStates();
  if (!rig.table.Allocate(&rig.host, reserved, kPage)) std::abort();
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    rig.lists->NewDevicesNotify();
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b : listed[d]) rig.lists->ReportBadBlock(static_cast<std::uint16_t>(1u << d), b);
    }
    bbm::SocketFailReport fails;
    const bbm::rba::BootRomRelocationTable::Area area{
        first, end, downward ? bbm::rba::Direction::kDownward : bbm::rba::Direction::kUpward};
    rig.table.Build(*rig.lists, area, word, fails);
    for (int d = 0; d < 4; ++d) {
      const std::vector<std::uint32_t> l(listed[d].begin(), listed[d].end());
      if (l.size() > reserved) {
        if (rig.table.HasTable(d)) std::abort();
        for (std::uint32_t b : l) {
          if (rig.table.Translate(*rig.lists, d, b) != b) std::abort();
        }
        continue;
      }
      if (!rig.table.HasTable(d)) std::abort();
      std::set<std::uint32_t> given;
      for (std::uint32_t b : l) {
        const std::uint32_t t = rig.table.Translate(*rig.lists, d, b);
        if (b >= first) continue;
        if (t < first || t >= end || listed[d].count(t) || !given.insert(t).second) std::abort();
      }
      const bbm::rba::BootRomRelocationTable::Coding coding{writer, true, false, word, kMain, rig.scratch.data()};
      bool refused = false;
      const std::uint8_t* page = rig.table.Compose(d, image.data(), coding, refused);
      if (refused || !page) std::abort();
      const std::uint32_t table = 4 + 4 * reserved;
      for (std::uint32_t i = table; i < kMain + 8; ++i) {
        if (page[i] != image[i]) std::abort();
      }
    }
    return 0;
  });
  if (r.exception) std::abort();
  return 0;
}
