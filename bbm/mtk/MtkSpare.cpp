#include "bbm/mtk/MtkSpare.h"

#include <array>
#include <cstring>
#include <span>

#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "include/ByteOrder.h"

namespace bbm::mtk {

namespace {

constexpr std::uint32_t kChunkBytes = 16;

bool SectorsFit(std::uint32_t sectors, std::uint32_t main_bytes) {
  return static_cast<std::uint64_t>(sectors) * kSectorBytes <= main_bytes;
}

}  // namespace

bool Fits(const SpareLayout& l, std::uint32_t main_bytes, std::uint32_t spare_bytes) {
  if (!SectorsFit(l.sectors, main_bytes)) return false;
  std::uint64_t room = spare_bytes;
  if (l.check_sum) {
    if (spare_bytes < 2 || spare_bytes % 2 != 0) return false;
    room -= 2;
  }
  if (l.sectors > 0 &&
      l.ecc_at + static_cast<std::uint64_t>(l.sectors - 1) * l.ecc_step + 4 > room) {
    return false;
  }
  return l.value_at == kNoValue || (l.value_at >= 0 && static_cast<std::uint64_t>(l.value_at) + 4 <= room);
}

bool Fits(const SpareLayoutV2& l, std::uint32_t main_bytes, std::uint32_t spare_bytes) {
  return SectorsFit(l.sectors, main_bytes) &&
         static_cast<std::uint64_t>(l.sectors) * kChunkBytes <= spare_bytes;
}

void StoreCheckSum(std::uint8_t* spare, std::uint32_t spare_bytes) {
  const std::uint32_t last = spare_bytes / 2 - 1;
  std::uint16_t sum = 0;
  for (std::uint32_t w = 0; w < last; ++w) sum = static_cast<std::uint16_t>(sum + bo::LoadLE16(spare + 2 * w));
  bo::StoreLE16(spare + 2 * last, sum);
}

bool WriteSpare(const SpareLayout& l, const std::uint8_t* main, std::uint32_t main_bytes,
                std::uint8_t* spare, std::uint32_t spare_bytes, std::uint32_t value) {
  if (!Fits(l, main_bytes, spare_bytes)) return false;
  for (std::uint32_t s = 0; s < l.sectors; ++s) {
    const std::array<std::uint8_t, 4> code =
        ecc::BBMgr_MTK::GetECCVal(std::span<const std::uint8_t, kSectorBytes>(main + s * kSectorBytes, kSectorBytes));
    std::memcpy(spare + l.ecc_at + s * l.ecc_step, code.data(), code.size());
  }
  if (l.value_at != kNoValue) bo::StoreLE32(spare + l.value_at, value);
  if (l.check_sum) StoreCheckSum(spare, spare_bytes);
  return true;
}

bool WriteSpare(const SpareLayoutV2& l, const std::uint8_t* main, std::uint32_t main_bytes,
                std::uint8_t* spare, std::uint32_t spare_bytes) {
  if (!Fits(l, main_bytes, spare_bytes)) return false;
  for (std::uint32_t s = 0; s < l.sectors; ++s) {
    std::uint8_t* chunk = spare + s * kChunkBytes;
    for (std::uint32_t half = 0; half < 2; ++half) {
      const std::uint8_t* data = main + s * kSectorBytes + half * 256;
      const std::array<std::uint8_t, 3> code =
          ecc::BBMgr_MTK_FDM45::make_ecc_256_ECC2(std::span<const std::uint8_t, 256>(data, 256));
      std::memcpy(chunk + 8 + 3 * half, code.data(), code.size());
    }
    // After the six codes are in place, as the target computes it; the code
    // covers chunk bytes 0 to 7 only.
    if (l.spare_ecc) {
      const std::array<std::uint8_t, 2> code =
          ecc::BBMgr_MTK_FDM45::make_ecc_8_ECC2(std::span<const std::uint8_t, 8>(chunk, 8));
      std::memcpy(chunk + 14, code.data(), code.size());
    }
  }
  return true;
}

}  // namespace bbm::mtk
