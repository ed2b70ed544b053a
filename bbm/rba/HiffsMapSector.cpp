#include "bbm/rba/HiffsMapSector.h"

#include <cstring>

#include "ecc/Crc.h"
#include "include/ByteOrder.h"

namespace bbm::rba {

namespace {
constexpr std::uint8_t kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
}  // namespace

void HiffsMapSector::Build(std::span<std::uint8_t, kBytes> sector, std::uint32_t sequence, std::uint32_t page,
                           std::span<const std::uint32_t> entries) {
  std::uint8_t* s = sector.data();
  std::memcpy(s, kSignature, sizeof kSignature);
  bo::StoreLE32(s + kSequenceAt, sequence);
  bo::StoreLE32(s + kPageAt, page);
  for (std::uint32_t k = 0; k < kEntries; ++k) {
    bo::StoreLE32(s + kEntriesAt + 4 * k, k < entries.size() ? entries[k] : kNone);
  }
  std::memset(s + kZeroAt, 0x00, kChecksumAt - kZeroAt);
  StoreChecksum(sector, Checksum(sector));
}

std::uint32_t HiffsMapSector::Checksum(std::span<const std::uint8_t, kBytes> sector) {
  std::uint32_t sum = 0;
  // 508 bytes are whole words: the sum is never refused.
  (void)ecc::BBMgr_ADI_HiFFS::calc_checksum(sector.first(kChecksumAt), sum);
  return sum;
}

void HiffsMapSector::StoreChecksum(std::span<std::uint8_t, kBytes> sector, std::uint32_t sum) {
  bo::StoreLE32(sector.data() + kChecksumAt, sum);
}

}  // namespace bbm::rba
