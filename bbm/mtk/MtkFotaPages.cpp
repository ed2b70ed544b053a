#include "bbm/mtk/MtkFotaPages.h"

#include <cstring>

#include "include/ByteOrder.h"

namespace bbm::mtk {

namespace {

constexpr char kSignature[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
constexpr std::uint32_t kSignatureBytes = 31;
static_assert(sizeof kSignature == kSignatureBytes + 1);

constexpr std::uint32_t kCount = 4;
constexpr std::uint32_t kFirstRecords = 8;
constexpr std::uint32_t kSlot = 128;
constexpr std::uint32_t kLateRecords = 144;
constexpr std::uint32_t kEarlyRecordCount = 10;
constexpr std::uint32_t kZeros = 192;
constexpr std::uint32_t kSum = 268;

}  // namespace

void WriteFotaSignature(std::uint8_t* page) { std::memcpy(page, kSignature, kSignatureBytes); }

void WriteSpacePage(std::uint8_t* page, std::uint32_t count,
                    const std::array<std::optional<SpaceRecord>, kSpaceRecords>& records,
                    const std::array<std::uint8_t, kSpaceSlotBytes>& slot) {
  bo::StoreLE32(page + kCount, count);
  for (std::uint32_t i = 0; i < kSpaceRecords; ++i) {
    std::uint8_t* at = page + (i < kEarlyRecordCount ? kFirstRecords + 12 * i
                                                     : kLateRecords + 12 * (i - kEarlyRecordCount));
    const SpaceRecord r = records[i].value_or(SpaceRecord{0, 0, 0});
    bo::StoreLE32(at, r.first);
    bo::StoreLE32(at + 4, r.last);
    bo::StoreLE32(at + 8, r.end);
  }
  std::memcpy(page + kSlot, slot.data(), slot.size());
  std::memset(page + kZeros, 0, kSum - kZeros);
  std::uint32_t sum = 0;
  for (std::uint32_t at = 0; at < kSum; at += 4) sum += bo::LoadLE32(page + at);
  bo::StoreLE32(page + kSum, sum);
}

}  // namespace bbm::mtk
