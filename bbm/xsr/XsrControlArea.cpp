#include "bbm/xsr/XsrControlArea.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/XsrMainEcc.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm::xsr {

namespace {

constexpr std::uint8_t kMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
constexpr std::uint8_t kMarkSmall[3] = {0xFE, 0xFF, 0xFF};
constexpr std::uint32_t kSmallMaxIndex = 6;

std::span<const std::uint8_t, kSectorBytes> Sector(const std::uint8_t* at) {
  return std::span<const std::uint8_t, kSectorBytes>(at, kSectorBytes);
}

}  // namespace

XsrControlArea::XsrControlArea(BadBlockMgr& scheme, const Format& format, const Members& members)
    : m_scheme(scheme), m_format(format), m_members(members), m_fail() {}

void XsrControlArea::Raise(std::uint32_t code, std::uint16_t line, const char* text) const {
  FlashProgAPI* host = m_scheme.m_flashapi_p ? m_scheme.m_flashapi_p : LM_Phapi::m_flashapi_p;
  if (host) host->ExceptionThrow(code, line, m_format.file, text);
  LM_Phapi::ExceptionThrow(code, line, m_format.file, text);
  std::abort();
}

bool XsrControlArea::Listed(int d, std::uint32_t block) const {
  const BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blk_table[d];
  const std::uint32_t n = InUse(m_scheme, d);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i].blk == block) return true;
  }
  return false;
}

// Both searches stay inside the RBA: a socket whose special blocks and
// replacements do not fit there has no room, whichever end runs out.
std::uint32_t XsrControlArea::LowestGood(int d, std::uint64_t from) const {
  for (std::uint64_t b = from; b < m_scheme.m_dev_blocks; ++b) {
    if (!Listed(d, static_cast<std::uint32_t>(b))) return static_cast<std::uint32_t>(b);
  }
  Raise(EXC_CONFIG, __LINE__, kRbaOverflow);
}

std::uint32_t XsrControlArea::HighestGood(int d, std::int64_t from) const {
  const std::int64_t floor = *m_members.rba_start;
  for (std::int64_t b = from; b >= floor && b >= 0; --b) {
    if (!Listed(d, static_cast<std::uint32_t>(b))) return static_cast<std::uint32_t>(b);
  }
  Raise(EXC_CONFIG, __LINE__, kRbaOverflow);
}

// A socket listing more than `limit` blocks gets the line (the listed count
// and the socket as d + 1) and is reported failed.
bool XsrControlArea::RefuseSocket(int d, std::uint32_t limit, const char* format) {
  const std::uint32_t n = m_scheme.m_bad_blk_listed[d];
  if (n <= limit) return false;
  char line[100];
  std::snprintf(line, sizeof line, format, n, d + 1);
  m_fail.Fail(m_scheme.m_flashapi_p, d, line);
  return true;
}

std::uint32_t XsrControlArea::ReplacementOf(int d, std::uint32_t block) const {
  const BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blk_table[d];
  const std::uint32_t n = InUse(m_scheme, d);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i].blk == block) return list[i].repl_blk;
  }
  return block;
}

std::uint32_t XsrControlArea::CalculateReplacementBlks() {
  m_fail.Clear();
  const std::uint32_t rba = *m_members.rba_start;
  const std::uint32_t unlocked = *m_members.unlocked_start;
  const std::uint32_t boot = m_format.boot_blocks;
  const bool six = m_format.special_blocks == 6;
  const SpecialBlocks& s = m_members.blocks;
  for (int d = 0; d < kSockets; ++d) {
    if (RefuseSocket(d, m_scheme.m_blk_bad_max, "Reserved block array too small, need:%u blocks on DUT%d \n")) {
      continue;
    }
    const std::uint32_t n = InUse(m_scheme, d);
    // The LPCB blocks from the device's top, the blank and UPCB blocks from
    // the RBA's bottom.
    s.first_lpcb[d] = HighestGood(d, static_cast<std::int64_t>(m_scheme.m_dev_blocks) - 1);
    std::uint32_t last_high = s.first_lpcb[d];
    std::uint64_t next_low = rba;
    if (six) {
      s.second_lpcb[d] = HighestGood(d, static_cast<std::int64_t>(last_high) - 1);
      last_high = s.second_lpcb[d];
      s.first_blank[d] = LowestGood(d, next_low);
      s.second_blank[d] = LowestGood(d, std::uint64_t{s.first_blank[d]} + 1);
      next_low = std::uint64_t{s.second_blank[d]} + 1;
    }
    s.first_upcb[d] = LowestGood(d, next_low);
    s.second_upcb[d] = LowestGood(d, std::uint64_t{s.first_upcb[d]} + 1);
    std::uint32_t last_low = s.second_upcb[d];
    BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blk_table[d];
    for (std::uint32_t i = 0; i < n && list; ++i) {
      const std::uint32_t b = list[i].blk;
      if (b < boot) {
        list[i].repl_blk = 0;  // the boot area has no replacements
      } else if (b < unlocked) {
        last_high = HighestGood(d, static_cast<std::int64_t>(last_high) - 1);
        list[i].repl_blk = last_high;
      } else if (b < rba) {
        last_low = LowestGood(d, std::uint64_t{last_low} + 1);
        list[i].repl_blk = last_low;
      } else {
        list[i].repl_blk = b;
      }
    }
    // The two ends met: a block was taken from both.
    if (last_low >= last_high) Raise(EXC_CONFIG, __LINE__, kRbaOverflow);
    if (six) {
      dbgprintf(" m_first_UPCB_blk[%d] = %u m_first_LPCB_blk[%d] = %u\n", d, s.first_upcb[d], d,
                s.first_lpcb[d]);
    }
  }
  return m_fail.StopAnswered() ? 1 : 0;
}

std::uint32_t XsrControlArea::BuildImages() {
  m_fail.Clear();
  const std::uint32_t page = PageBytes();
  for (int d = 0; d < kSockets; ++d) {
    for (std::uint32_t i = 0; i < m_format.images; ++i) {
      const ImageKind k = m_format.kinds[i];
      if (k == ImageKind::kUbmp || k == ImageKind::kLbmp || k == ImageKind::kPartition || k == ImageKind::kEpia) {
        std::memset(Image(i, d), 0xFF, page);
      }
    }
    if (RefuseSocket(d, m_format.socket_limit, "Map table is too small for %u blocks on DUT%d \n")) continue;
    for (std::uint32_t i = 0; i < m_format.images; ++i) {
      if (m_format.kinds[i] != ImageKind::kNone) BuildImage(i, d);
    }
  }
  return m_fail.StopAnswered() ? 1 : 0;
}

void XsrControlArea::BuildImage(std::uint32_t index, int d) {
  std::uint8_t* image = Image(index, d);
  const SpecialBlocks& s = m_members.blocks;
  switch (m_format.kinds[index]) {
    case ImageKind::kUpcbHeader1:
      WriteHeader(image, "ULOCKPCH", s.second_upcb[d]);
      break;
    case ImageKind::kUpcbHeader2:
      WriteHeader(image, "ULOCKPCH", s.first_upcb[d]);
      break;
    case ImageKind::kLpcbHeader:
      WriteHeader(image, "LOCKPCHD",
                  m_format.lpcb_names == LpcbCompanion::kSecondLpcb ? s.second_lpcb[d] : s.first_lpcb[d]);
      break;
    case ImageKind::kPartition:
      WritePartitionPage(image);
      break;
    case ImageKind::kUbmp:
      WriteMap(image, d, m_format.ubmp_header, *m_members.unlocked_start, *m_members.rba_start);
      break;
    case ImageKind::kLbmp:
      WriteMap(image, d, m_format.lbmp_header, m_format.boot_blocks, *m_members.unlocked_start);
      break;
    case ImageKind::kEpia:
      WriteEpia(image);
      break;
    case ImageKind::kEmptyMap:
      WriteMap(image, d, m_format.ubmp_header, 0, 0);
      break;
    case ImageKind::kNone:
      return;
  }
  (m_format.spare_writer ? m_format.spare_writer : &WriteSpare)(*this, image, index);
  SwapImage(image);
}

void XsrControlArea::WriteHeader(std::uint8_t* image, const char* signature, std::uint32_t companion) const {
  std::memcpy(image, signature, 8);
  bo::StoreLE16(image + 8, 1);
  bo::StoreLE16(image + 10, static_cast<std::uint16_t>(companion & 0xFFFFu));
  std::memset(image + 12, 0x00, 8);
  std::memset(image + 20, 0xFF, MainBytes() - 20);
}

void XsrControlArea::WritePartitionPage(std::uint8_t* image) const {
  const PartitionPageFormat& f = m_format.partition_page;
  const std::uint32_t main = MainBytes();
  std::uint32_t count = *m_members.partitions ? *m_members.partition_count : 0;
  if (count > kMaxPartitions) count = kMaxPartitions;
  if (count > (main - 16) / 16) count = (main - 16) / 16;
  std::memcpy(image, f.signature, 8);
  bo::StoreLE32(image + 8, f.version);
  bo::StoreLE32(image + 12, count);
  std::uint8_t* at = image + 16;
  for (std::uint32_t i = 0; i < count; ++i, at += 16) {
    const PartitionEntry& e = (*m_members.partitions)[i];
    bo::StoreLE32(at, e.id);
    bo::StoreLE32(at + 4, e.attribute);
    bo::StoreLE32(at + 8, e.first_block);
    bo::StoreLE32(at + 12, e.blocks);
  }
  std::memset(at, f.fill, main - (16 + 16 * count));
}

void XsrControlArea::WriteMap(std::uint8_t* image, int d, const std::array<std::uint8_t, 4>& header,
                              std::uint32_t lower, std::uint32_t upper) const {
  std::uint32_t sectors = MapSectorsFor(MainBytes());
  if (m_format.map_sectors < sectors) sectors = m_format.map_sectors;
  for (std::uint32_t s = 0; s < sectors; ++s) std::memcpy(image + s * kSectorBytes, header.data(), 4);
  const std::uint32_t most = sectors * kMapEntriesPerSector;
  const std::uint32_t rba = *m_members.rba_start;
  const BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blk_table[d];
  const std::uint32_t n = InUse(m_scheme, d);
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < n && k < most; ++i) {
    const std::uint32_t b = list[i].blk;
    if (b < lower || b >= upper) continue;
    std::uint8_t* entry = image + (k / kMapEntriesPerSector) * kSectorBytes + 4 + 4 * (k % kMapEntriesPerSector);
    bo::StoreLE16(entry, static_cast<std::uint16_t>(b & 0xFFFFu));
    bo::StoreLE16(entry + 2, static_cast<std::uint16_t>((list[i].repl_blk - rba) & 0xFFFFu));
    ++k;
  }
}

void XsrControlArea::WriteEpia(std::uint8_t* image) const {
  bo::StoreLE32(image, m_members.epia_id ? *m_members.epia_id : 0);
  bo::StoreLE32(image + 4, m_members.epia_size ? *m_members.epia_size : 0);
  if (m_members.epia_info) std::memcpy(image + 8, m_members.epia_info, 2 * kEpiaFieldBytes);
}

void XsrControlArea::SetSpareAreaValues(std::uint8_t* image, std::uint8_t* spare, std::uint32_t index) const {
  if (index > kSmallMaxIndex) {
    dbgprintf("special_block = %u\n", index);
    Raise(EXC_CONFIG, __LINE__, kNotSpecialBlock);
  }
  if (index == 1) return;
  const auto code = ecc::EccGen3(Sector(image), false);
  std::uint8_t* at = spare;
  if (index == 0 || index == 2 || index == 3) {
    const std::uint64_t pages = m_scheme.m_blk_pages;
    std::uint64_t value = 0;
    if (index == 0) value = *m_members.rba_start * pages;
    if (index == 2) value = (static_cast<std::uint64_t>(m_scheme.m_dev_blocks) - 1) * pages;
    if (index == 3) value = *m_members.rba_start * pages + 2;
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at += 3;
  }
  std::memcpy(at, kMarkSmall, 3);
  std::memcpy(at + 3, code.data(), 3);
  at[6] = 0x00;
  at[7] = 0x00;
  std::memset(at + 8, 0xFF, 5);
}

void XsrControlArea::SetSpareAreaValues16(std::uint8_t* spare, std::uint32_t index) const {
  if (index > kSmallMaxIndex) {
    dbgprintf("special_block = %u\n", index);
    Raise(EXC_CONFIG, __LINE__, kNotSpecialBlock);
  }
  std::memset(spare, 0xFF, 22);
  spare[5] = 0xFE;
  spare[21] = 0xFE;
}

void XsrControlArea::SetSpareAreaValuesLargeDW(std::uint8_t* image, std::uint8_t* spare,
                                               std::uint32_t index) const {
  if (index > m_format.large_max_index) {
    dbgprintf("special_block = %u\n", index);
    Raise(EXC_CONFIG, __LINE__, kNotSpecialBlock);
  }
  std::memcpy(spare, kMark, sizeof kMark);
  if (m_format.large_spare == LargeSpare::kMarkAndCode4) {
    const auto code = ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(Sector(image));
    std::memcpy(spare + 8, code.data(), 4);
    std::memset(spare + 12, 0xFF, 4);
  } else if (m_format.large_spare == LargeSpare::kMarkAndXsrCode) {
    // Bytes 11 to 14 0xFF; byte 15 keeps its 0xFF.
    const auto code = ecc::BBMgr_ADI_XSR::GetECC(Sector(image), m_scheme.m_dev_word_size);
    std::memcpy(spare + 8, code.data(), 3);
    std::memset(spare + 11, 0xFF, 4);
  }
}

void XsrControlArea::WriteSpare(const XsrControlArea& area, std::uint8_t* image, std::uint32_t index) {
  const BadBlockMgr& s = area.m_scheme;
  std::uint8_t* spare = image + area.MainBytes();
  switch (s.m_page_size) {
    case 1024:
    case 2048:
      area.SetSpareAreaValuesLargeDW(image, spare, index);
      return;
    case 512:
      if (s.m_dev_word_size == 1) area.SetSpareAreaValues(image, spare, index);
      if (s.m_dev_word_size != 2) return;
      switch (area.m_format.small_wide_spare) {
        case SmallWideSpare::kPattern:
          area.SetSpareAreaValues16(spare, index);
          return;
        case SmallWideSpare::kAllFf:
          std::memset(spare, 0xFF, s.m_spare_sz_bytes);
          return;
        case SmallWideSpare::kAsNarrow:
          area.SetSpareAreaValues(image, spare, index);
          return;
      }
      return;
    case 256:
      area.Raise(EXC_CONFIG, __LINE__, kUnderDevelopment);
    default:
      dbgprintf("m_page_size = %u\n", s.m_page_size);
      area.Raise(EXC_CONFIG, __LINE__, kNotDefinedSpare);
  }
}

void XsrControlArea::SwapImage(std::uint8_t* image) const {
  if (m_scheme.m_dev_word_size != 2) return;
  if (m_scheme.m_flashapi_p && m_scheme.m_flashapi_p->SysInfoGet(8) != 0) return;
  m_scheme.BBMgr_SwapEndian(image, PageBytes(), nullptr, 16);
}

void XsrControlArea::CheckGeometry(bool wide_pages) const {
  const std::uint32_t words = m_scheme.m_page_size;
  const std::uint32_t word = m_scheme.m_dev_word_size;
  const std::uint32_t spare = m_scheme.m_spare_size * word;
  // The composed pages need a 2048-byte main area and four spare chunks;
  // the small-page spare writers fill 16 bytes, or 22 with the 16-bit
  // pattern.
  bool fits = false;
  if ((words == 2048 && word == 1 && wide_pages) || (words == 1024 && word == 2)) {
    fits = words * word == 2048 && spare >= 4 * kChunkBytes;
  } else if (words == 512 && (word == 1 || word == 2)) {
    std::uint32_t needed = 16;
    if (word == 2 && m_format.small_wide_spare == SmallWideSpare::kPattern) needed = 22;
    if (word == 2 && m_format.small_wide_spare == SmallWideSpare::kAllFf) needed = 0;
    fits = spare >= needed;
  }
  if (fits) return;
  if (words == 256 || (words == 2048 && !wide_pages)) Raise(EXC_CONFIG, __LINE__, kUnderDevelopment);
  dbgprintf("m_page_size = %u\n", words);
  Raise(EXC_CONFIG, __LINE__, kNotDefinedSpare);
}

void XsrControlArea::CheckDataArea(std::uint64_t uba, std::uint64_t rba_blocks) const {
  const std::uint64_t img = m_scheme.m_img_blocks;
  const std::uint64_t dev = m_scheme.m_dev_blocks;
  const std::uint64_t rba = *m_members.rba_start;
  const std::uint64_t rba_end = rba + rba_blocks;
  const std::uint64_t unlocked = *m_members.unlocked_start;
  auto refuse = [&](const char* text) {
    bbm::mpf::RaiseRuntime(m_scheme.m_flashapi_p, text, __LINE__, m_format.file);
  };
  if (img > dev) refuse("Image blks exceed device blks");
  if (uba >= dev) refuse("UBA area exceeds device size.");
  if (rba_end > dev) refuse("RBA area exceeds device size.");
  if (rba_end != dev) refuse("RBA area is not at the end of the device");
  if (rba <= uba && uba <= rba_end) refuse("UBA start block is in RBA area.");
  if (unlocked < uba) refuse("Start of second partition is below UBA start");
  if (unlocked >= rba) refuse("Start of second partition overlaps with RBA area");
  // The data blocks would be counted below zero.
  if (uba < rba && img < rba_blocks + uba) refuse("Image blks fewer than UBA start + RBA blks");
}

std::uint8_t* XsrControlArea::AllocatePage(std::uint32_t bytes) const {
  auto* p = static_cast<std::uint8_t*>(m_scheme.m_flashapi_p->MemAlloc(bytes));
  if (!p) bbm::mpf::RaiseRuntime(m_scheme.m_flashapi_p, bbm::kNoTableMemory, __LINE__, m_format.file);
  std::memset(p, 0xFF, bytes);
  return p;
}

void XsrControlArea::ComposePage(std::uint8_t* out, std::uint32_t page_bytes, const PageParts& parts) {
  constexpr std::uint32_t kMain = 4 * kSectorBytes;
  if (parts.base) {
    std::memmove(out, parts.base, page_bytes);
  } else {
    std::memset(out, 0xFF, page_bytes);
  }
  for (std::uint32_t i = 0; i < 4; ++i) {
    const SectorSource& from = parts.sector[i];
    std::uint8_t* sector = out + i * kSectorBytes;
    if (from.from) {
      const std::uint32_t n = from.bytes < kSectorBytes ? from.bytes : kSectorBytes;
      std::memcpy(sector, from.from, n);
      std::memset(sector + n, 0xFF, kSectorBytes - n);
    }
    if (parts.chunk[i]) std::memcpy(out + kMain + i * kChunkBytes, parts.chunk[i] + kMain, kChunkBytes);
  }
}

}  // namespace bbm::xsr
