// The FlashFX Pro 3.0 block-map schemes over any bad-block lists the scan
// can hand them (the device's own marks) and any X-Loader partition
// settings: no read or write past a table or page, and on every socket
// still taking part each programmed logical block on a good block of its
// own inside the device.
//
// A device of 1024 blocks. Input: byte 0 picks the scheme (0x4C, 0xD2,
// 0x8E, 0x8D), bytes 1 to 10 the five X-Loader settings (two bytes each,
// little-endian), byte 11 the job's bad-block limit; then per socket a
// count byte and two bytes per bad block (little-endian, modulo the
// device).
#include <cstdint>
#include <cstdlib>

#include "FlashFxRig.h"

namespace {

constexpr std::uint32_t kIds[4] = {0x4C, 0xD2, 0x8E, 0x8D};
const char* const kKeys[5] = {"TI Parition: 1st Image Start Block", "TI Partition: 2nd Image Start Block",
                              "TI Partition: FS Image Start Block", "TI Partition: 1st Image Code Size (blocks)",
                              "TI Partition: 2nd Image Code Size (blocks)"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ffxfuzz::Reader in{data, size};
  const std::uint32_t id = kIds[in.Byte() % 4];
  std::uint32_t settings[5];
  for (std::uint32_t& v : settings) v = in.Le16() % 200;
  ffxfuzz::Rig rig(1 + in.Byte() % 40);
  rig.host.SetSettingValue("Bad block handling type", id);
  for (int i = 0; i < 5; ++i) rig.host.SetSettingValue(kKeys[i], settings[i]);
  const auto bad = in.BadLists(48);
  if (!rig.SetUpAndScan(bad)) return 0;
  rig.CheckPlaces(bad);
  // Page 0 of both copies begins with the signature on every socket.
  const std::uint32_t first = rig.scheme->NumBlocksProgGet() - 2;
  for (std::uint32_t b = first; b < first + 2; ++b) {
    for (const auto& page : rig.Page(b, 0)) {
      if (page[0] != 0xDB || page[7] != 0x2C) std::abort();
    }
  }
  return 0;
}
