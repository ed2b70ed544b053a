#include "bbm/flashfx/DatalightBbmHeader.h"

#include <algorithm>

#include "ecc/Crc.h"
#include "include/ByteOrder.h"

namespace bbm::flashfx {

namespace {

constexpr std::uint8_t kSignature[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
constexpr std::uint32_t kCrcAt = 44;

// The smallest k >= 1 with 2^k >= bytes.
std::uint8_t PageShift(std::uint32_t bytes) {
  std::uint8_t k = 1;
  while (k < 32 && (std::uint64_t{1} << k) < bytes) ++k;
  return k;
}

}  // namespace

bool DatalightBbmHeader::Begin(std::span<std::uint8_t> header, const Fields& f) {
  const std::uint64_t size = Bytes(f.reserved_blocks);
  if (header.size() < size) return false;
  std::uint8_t* p = header.data();
  std::fill(p, p + size, std::uint8_t{0xFF});
  std::copy(std::begin(kSignature), std::end(kSignature), p);
  bo::StoreLE32(p + 8, f.serial);
  bo::StoreLE32(p + 12, 12);
  bo::StoreLE16(p + 16, static_cast<std::uint16_t>(f.pages_per_block));
  p[18] = PageShift(f.main_bytes);
  p[19] = 0;
  bo::StoreLE16(p + 20, static_cast<std::uint16_t>(f.reserved_blocks));
  bo::StoreLE16(p + 22, 0);
  bo::StoreLE32(p + 24, f.dev_blocks - f.reserved_blocks);
  bo::StoreLE32(p + 28, f.reserved_blocks);
  bo::StoreLE32(p + 32, 1);
  // Three bytes of the block, then a zero.
  bo::StoreLE32(p + 36, f.next_block & 0x00FFFFFFu);
  bo::StoreLE32(p + 40, 0);
  bo::StoreLE32(p + kCrcAt, 0);
  return true;
}

bool DatalightBbmHeader::SetEntry(std::span<std::uint8_t> header, const Fields& f, std::uint32_t block,
                                  std::uint32_t word) {
  const std::int64_t index = static_cast<std::int64_t>(f.dev_blocks) - 1 - block;
  if (index < 0 || index >= f.reserved_blocks || header.size() < Bytes(f.reserved_blocks)) return false;
  bo::StoreLE32(header.data() + 48 + 4 * index, word);
  return true;
}

void DatalightBbmHeader::Seal(std::span<std::uint8_t> header, const Fields& f) {
  const std::uint64_t size = Bytes(f.reserved_blocks);
  if (header.size() < size) return;
  bo::StoreLE32(header.data() + kCrcAt, 0);
  const std::uint32_t crc = ecc::BBMgrDatalight_v33::HeaderCrc32(header.first(size));
  bo::StoreLE32(header.data() + kCrcAt, crc);
}

}  // namespace bbm::flashfx
