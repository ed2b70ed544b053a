// The Monahans and FlashFX Pro 4.1 scheme over any block ranges the
// settings give and any bad-block lists the scan can hand it: ranges that
// do not fit are refused at set-up; otherwise no read or write past a
// table or page, every programmed logical block of a socket still taking
// part on a good block of its own inside the device, block 0's last page
// carrying that socket's table and both block-map copies the marker.
//
// A device of 1024 blocks of 4 pages. Input: byte 0 the boot area's blocks,
// byte 1 the Monahans reserve, byte 2 switches ("Spare area", force
// filling, the reserve's end and a required-good area, each read from two
// more bytes when on), byte 3 the job's bad-block limit; then per socket a
// count byte and two bytes per bad block (little-endian, modulo the
// device).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FlashFxRig.h"

namespace {

const std::uint8_t kMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// Page p of a block per socket, empty where the scheme gives a socket no
// data (a failed socket's table page).
std::vector<std::vector<std::uint8_t>> PageOrNone(ffxfuzz::Rig& rig, std::uint32_t block, std::uint32_t p) {
  std::vector<std::uint8_t> image(ffxfuzz::kPages * ffxfuzz::kPageBytes, 0xFF);
  ImagePageInfo info;
  info.buf_start = image.data();
  info.buf_end = image.data() + image.size() - 1;
  info.buf_img_offset = block * ffxfuzz::kPages * ffxfuzz::kPageBytes;
  std::vector<std::vector<std::uint8_t>> pages(4);
  const auto got = rig.host.Call(DEV_OP_NONE, [&] {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* bytes[4] = {};
    rig.scheme->PageDataGet(block, p, mode, bytes, info);
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* q = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? bytes[0] : bytes[d];
      if (q) pages[d].assign(q, q + ffxfuzz::kPageBytes);
    }
    return 0;
  });
  if (got.exception) std::abort();
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ffxfuzz::Reader in{data, size};
  const std::uint32_t boot = in.Byte() % 64;
  const std::uint32_t reserve = in.Byte() % 64;
  const std::uint32_t flags = in.Byte();
  ffxfuzz::Rig rig(1 + in.Byte() % 60);
  rig.host.SetSettingValue("Bad block handling type", 0xEC);
  rig.host.SetSettingValue("MONFX41_MIX: Monahans blocks", boot);
  rig.host.SetSettingValue("MON: Number of Reserved blocks", reserve);
  if (flags & 1) rig.host.SetSettingValue("Spare area", 1);
  if (flags & 2) rig.host.SetSettingValue("MON: Force filling FF to reserved bad block tables", 1);
  if (flags & 4) rig.host.SetSettingValue("MON: Next Block of Reserved Area", in.Le16() % 1100);
  if (flags & 8) {
    rig.host.SetSettingValue("Required good block area: Start block", in.Le16() % 1100);
    rig.host.SetSettingValue("Required good block area: Number of blocks", in.Byte());
  }
  const auto bad = in.BadLists(40);
  if (!rig.SetUpAndScan(bad)) return 0;
  rig.CheckPlaces(bad);

  const std::uint8_t taking_part = rig.host.TakingPartMask();
  const auto table = PageOrNone(rig, 0, ffxfuzz::kPages - 1);
  const std::uint32_t first = rig.scheme->NumBlocksProgGet() - 2;
  const auto copy0 = PageOrNone(rig, first, 0), copy1 = PageOrNone(rig, first + 1, 0);
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    if (table[d].empty() || table[d][0] != 'N' || table[d][1] != 'R') std::abort();
    for (const auto* copy : {&copy0, &copy1}) {
      const auto& page = (*copy)[d];
      if (page.empty() || page[0] != 0xDB || page[7] != 0x2C) std::abort();
      for (int i = 0; i < 8; ++i) {
        if (page[2048 + i] != kMarker[i]) std::abort();
      }
    }
  }
  return 0;
}
