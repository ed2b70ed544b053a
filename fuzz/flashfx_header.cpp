// The FlashFX Pro 3.3 header schemes over any bad-block lists the scan can
// hand them (the device's own marks) and any reserve, serial number and
// ECC offset settings: no read or write past a buffer, every programmed
// logical block of a socket still taking part on a good block of its own
// inside the device, and a header whose CRC holds.
//
// A device of 1024 blocks. Input: byte 0 picks the scheme (0xCE, 0xD0,
// 0x107); bytes 1 and 2 "BB: max allowed" (little-endian), byte 3 "ECC
// store from", bytes 4 to 7 the serial number; then per socket a count
// byte and two bytes per bad block (little-endian, modulo the device).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FlashFxRig.h"

namespace {

constexpr std::uint32_t kIds[3] = {0xCE, 0xD0, 0x107};

// The standard CRC-32, bit by bit.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    r ^= b;
    for (int i = 0; i < 8; ++i) r = (r & 1u) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return ~r;
}

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ffxfuzz::Rig rig(80);
  ffxfuzz::Reader in{data, size};
  const std::uint32_t id = kIds[in.Byte() % 3];
  rig.host.SetSettingValue("Bad block handling type", id);
  rig.host.SetSettingValue("BB: max allowed", in.Le16() % 1100);
  rig.host.SetSettingValue("ECC store from", in.Byte() % 70);
  const std::uint32_t serial_low = in.Le16();
  rig.host.SetSettingValue("Serial Number", serial_low | in.Le16() << 16);
  const auto bad = in.BadLists(48);
  if (!rig.SetUpAndScan(bad)) return 0;
  rig.CheckPlaces(bad);
  // The header pages, and the header's CRC over its bytes.
  const std::uint32_t header = ffxfuzz::kBlocks - (id == 0x107 ? 1 : 2);
  std::vector<std::vector<std::uint8_t>> main(4);
  for (std::uint32_t p = 0; p < ffxfuzz::kPages; ++p) {
    const auto pages = rig.Page(header, p);
    for (int d = 0; d < 4; ++d) main[d].insert(main[d].end(), pages[d].begin(), pages[d].begin() + 2048);
  }
  const std::uint8_t taking_part = rig.host.TakingPartMask();
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    std::vector<std::uint8_t>& h = main[d];
    const std::uint32_t reserved = h[20] | h[21] << 8;
    const std::size_t bytes = 4 * static_cast<std::size_t>(reserved) + 48;
    if (bytes > h.size()) continue;  // a header longer than the block's pages
    const std::uint32_t crc = Le32(h.data() + 44);
    for (int i = 44; i < 48; ++i) h[i] = 0;
    h.resize(bytes);
    if (Crc32(h) != crc) std::abort();
  }
  return 0;
}
