// The partition lists of the schemes that read them from the settings (the
// PIA-file scheme, GBBM2 XSR and XSR with ADI solution) from any partition
// settings: any key of any partition present or absent, any values, the
// byte-unit setting present or not. The list must end at the first
// incomplete partition, the partition page must list exactly the records
// the scheme's count rule allows (never one that was not read) in its own
// format, no event-log line may pass the host's 85 characters, and the
// scheme must give back everything.
//
// Input, per partition 1 to 31 while bytes last: one byte whose bits 0 to 3
// say which of ID, Attribute, Start and Length are set, then the four
// values (4 bytes each, little-endian). A partition byte with bit 7 set
// ends the list: its low bit says whether "Partition Table Format start
// size" is set, from the next 4 bytes, and its bits 1 and 2 choose the
// scheme (0 PIA file, 1 GBBM2 XSR, 2 and 3 XSR with ADI solution).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/XsrLayout.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& rig = fuzzrig::Once<fuzzrig::HostRig>();
  sim::SimHost& host = rig.host;
  host.ClearSettings();
  host.ClearEventLog();
  host.ResetSocketStates();
  host.SetSettingValue("UBA area: Start block", 10);
  host.SetSettingValue("RBA area: Start block", 4000);
  host.SetSettingValue("RBA area: Number of blocks", 96);
  host.SetSettingValue("Unlocked area: Start block", 100);
  host.SetSettingValue("BootCode SizeBlock", 2);

  // The partitions as the settings give them, and what the list must be.
  std::uint32_t start[32] = {};
  std::uint32_t read = 0;
  bool complete = true;
  bool unit = false;
  std::uint32_t scheme_id = 0x4D;
  std::size_t at = 0;
  for (std::uint32_t n = 1; n <= 31 && at < size; ++n) {
    const std::uint8_t mask = data[at++];
    if (mask & 0x80) {
      static constexpr std::uint32_t kSchemes[4] = {0x4D, 0x106, 0xAC, 0xAC};
      scheme_id = kSchemes[(mask >> 1) & 3];
      if ((mask & 1) && at + 4 <= size) {
        host.SetSettingValue("Partition Table Format start size", bo::LoadLE32(data + at));
        unit = true;
      }
      break;
    }
    static const char* const kKeys[4] = {"ID", "Attribute", "Start", "Length"};
    for (int k = 0; k < 4; ++k) {
      std::uint32_t v = 0;
      if (at + 4 <= size) v = bo::LoadLE32(data + at);
      at += 4;
      if (!(mask & (1u << k))) continue;
      host.SetSettingValue("Partition " + std::to_string(n) + " " + kKeys[k], v);
      if (k == 2) start[n] = v;
    }
    if (complete && (mask & 0x0F) == 0x0F) {
      read = n;
    } else {
      complete = false;
    }
  }
  // XSR with ADI solution lists every partition read; the others 1 plus
  // those starting above block 0, held to those read.
  std::uint32_t expected = 1;
  for (std::uint32_t n = 1; n <= read; ++n) expected += start[n] != 0 ? 1 : 0;
  if (expected > read || scheme_id == 0xAC) expected = read;
  host.SetSettingValue("Bad block handling type", scheme_id);

  BadBlockMgr::BB_SCHEME_PARAMS params = rig.params;
  // GBBM2 XSR does not build 2048-word pages: 1024 words of a 16-bit bus,
  // the image's words already swapped so that the page reads as laid out.
  host.SetImageByteSwapped(scheme_id == 0x106);
  if (scheme_id == 0x106) {
    params.page_size = 1024;
    params.spare_size = 32;
    params.bus_bits = 16;
  }
  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  BadBlockMgr* scheme = nullptr;
  const auto r = host.Call(DEV_OP_NONE, [&] {
    scheme = BadBlockMgr::Construct(&params);
    if (!scheme) std::abort();
    scheme->Initialize();
    scheme->NewDevicesNotify();
    scheme->ReportBadBlock(0x1, 500);
    if (scheme->BadBlocksReadNotify()) std::abort();
    return 0;
  });
  if (r.exception) {
    // Only the byte-unit setting is required.
    if (unit || r.error.code != 553 ||
        std::strcmp(r.error.message, "Missing parameter: Partition Table Format start size") != 0) {
      std::abort();
    }
  } else {
    auto* s = static_cast<BBMgr_XsrLayout*>(scheme);
    // Each scheme's head, version and fill.
    const char* signature = scheme_id == 0x106 ? "PARTI\0\0\0" : "XSRPARTI";
    const std::uint32_t version = scheme_id == 0xAC ? 0x00010000 : 0x00011000;
    const std::uint8_t fill = scheme_id == 0x106 ? 0x00 : 0xFF;
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* page = s->m_pcb_page[1][d];
      if (std::memcmp(page, signature, 8) != 0 || bo::LoadLE32(page + 8) != version ||
          bo::LoadLE32(page + 12) != expected) {
        std::abort();
      }
      for (std::uint32_t i = 16 + 16 * expected; i < 2048; ++i) {
        if (page[i] != fill) std::abort();
      }
    }
  }
  fuzzrig::DestroyOrAbort(host, scheme, before);
  return 0;
}
