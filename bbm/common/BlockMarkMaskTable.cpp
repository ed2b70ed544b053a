#include "bbm/common/BlockMarkMaskTable.h"

#include <cstdio>
#include <cstdlib>

#include "frame/LM_Phapi.h"

namespace bbm {
namespace {

[[noreturn]] void Fail(FlashProgAPI* host, std::uint16_t line, const char* file,
                       const char* text) {
  if (host) host->ExceptionThrow(EXC_RUNTIME, line, file, text);
  LM_Phapi::ExceptionThrow(EXC_RUNTIME, line, file, text);
  std::abort();
}

constexpr const char* kGeometryText = "Not supported NAND GEOMETRY ";
constexpr const char* kWidthText = "device data width specified niether 16 nor 8!?";

std::uint32_t MainBytes(const MarkGeometry& g) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(g.main_words) * (g.bus_bits / 8u);
  return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

}  // namespace

void BlockMarkMaskTable::Free(FlashProgAPI* host) {
  if (m_codes && host) host->MemFree(m_codes);
  m_codes = nullptr;
  m_size = 0;
}

void BlockMarkMaskTable::Allocate(FlashProgAPI* host, std::uint32_t entries, const char* file) {
  auto* codes = static_cast<std::uint16_t*>(host->MemAlloc(entries * 2u));
  if (!codes) Fail(host, __LINE__, file, "No enough memory for the bad block mark table");
  for (std::uint32_t i = 0; i + 1 < entries; ++i) codes[i] = kMarkNone;
  codes[entries - 1] = kMarkEnd;
  m_codes = codes;
  m_size = entries;
}

void BlockMarkMaskTable::ApplyMarkSettings(FlashProgAPI* host, const MarkGeometry& g,
                                           const char* file) {
  std::uint32_t valid = 0, offset = 0, masks = 0;
  host->SFValueGet("Special BB Mark Valid", &valid);
  host->SFValueGet("Bad Block Marker Offset", &offset);
  host->SFValueGet("Bad Block Mark Masks", &masks);
  // The extra position must lie before the end entry.
  auto check_offset = [&] {
    if (offset >= m_size - 1) {
      const char* text = "the value of 'Bad Block Marker Offset' is over range!";
      LM_Phapi::Post2EvtLog(text);
      Fail(host, __LINE__, file, text);
    }
  };
  // Entry 5 marks the second position of small pages; every table these
  // builders make is longer than six entries.
  if (g.bus_bits == 8) {
    m_codes[0] = kMarkByte;
    if (g.main_words == 512) m_codes[5] = kMarkByte;
    if (valid) {
      check_offset();
      m_codes[offset] = kMarkByte;
    }
  } else if (g.bus_bits == 16) {
    m_codes[0] = kMarkLowByte;
    if (g.main_words == 256) m_codes[5] = kMarkLowByte;
    if (valid) {
      check_offset();
      m_codes[offset] = kMarkLowByte;
      const std::uint16_t code = masks == 1 ? kMarkByte : masks == 2 ? kMarkMask5 : 0;
      if (code) {
        m_codes[offset] = code;
        m_codes[0] = code;
        if (g.main_words == 256) m_codes[5] = code;
      }
    }
  } else {
    Fail(host, __LINE__, file, kWidthText);
  }
}

void BlockMarkMaskTable::BuildPerSpareWord(FlashProgAPI* host, const MarkGeometry& g,
                                           const char* file) {
  if (Built()) return;
  const std::uint32_t main = MainBytes(g);
  // At least the two mark positions and the end entry; at most a spare area
  // any device has.
  if ((main != 512 && main != 2048 && main != 4096) || g.spare_words < 7 ||
      g.spare_words > 4096) {
    Fail(host, __LINE__, file, kGeometryText);
  }
  Allocate(host, g.spare_words, file);
  ApplyMarkSettings(host, g, file);
}

void BlockMarkMaskTable::BuildFixed64(FlashProgAPI* host, const MarkGeometry& g,
                                      const char* file) {
  if (Built()) return;
  Allocate(host, 64, file);
  ApplyMarkSettings(host, g, file);
}

void BlockMarkMaskTable::BuildByPage(FlashProgAPI* host, const MarkGeometry& g,
                                     const char* file) {
  if (Built()) return;
  std::uint32_t entries = 0;
  switch (MainBytes(g)) {
    case 512: entries = 16; break;
    case 2048: entries = 64; break;
    case 4096: entries = 224; break;
    default: Fail(host, __LINE__, file, kGeometryText);
  }
  Allocate(host, entries, file);
  ApplyMarkSettings(host, g, file);
}

void BlockMarkMaskTable::BuildNine(FlashProgAPI* host, const MarkGeometry& g, const char* file) {
  if (Built()) return;
  Allocate(host, 9, file);
  std::uint16_t code = 0;
  if (g.bus_bits == 8) {
    code = kMarkByte;
  } else if (g.bus_bits == 16) {
    code = kMarkLowByte;
  } else {
    Fail(host, __LINE__, file, kWidthText);
  }
  m_codes[0] = code;
  m_codes[5] = code;
  m_codes[6] = kMarkEnd;  // entries 7 and 8 are never read
}

void BlockMarkMaskTable::BuildInfinion(FlashProgAPI* host, const MarkGeometry& g,
                                       const char* file) {
  if (Built()) return;
  Allocate(host, 55, file);
  if (g.bus_bits == 8) {
    m_codes[0] = kMarkByte;
    m_codes[52] = kMarkByte;
    m_codes[53] = kMarkByte;
  } else if (g.bus_bits == 16) {
    m_codes[0] = kMarkLowByte;
    m_codes[26] = kMarkLowByte;
    m_codes[27] = kMarkLowByte;
    m_codes[28] = kMarkEnd;
    m_codes[54] = kMarkNone;  // the table ends at 28 on this bus
  } else {
    Fail(host, __LINE__, file, kWidthText);
  }
}

}  // namespace bbm

namespace bbm {

void BlockMarkMaskTable::BuildCodes(FlashProgAPI* host, std::uint32_t entries,
                                    const MarkAt* marks, std::size_t count, const char* file) {
  if (Built()) return;
  bool fits = entries >= 2 && entries <= 4096;
  for (std::size_t i = 0; fits && i < count; ++i) fits = marks[i].index + 1 < entries;
  if (!fits) Fail(host, __LINE__, file, kGeometryText);
  Allocate(host, entries, file);
  for (std::size_t i = 0; i < count; ++i) m_codes[marks[i].index] = marks[i].code;
}

}  // namespace bbm

namespace bbm {
namespace {

constexpr std::uint32_t kFixedEntries = 64;
constexpr const char* kWidthNither = "device data width specified nither 16 nor 8!?";
constexpr const char* kOffsetOverRange = "the value of 'Bad Block Marker Offset' is over range!";

// An entry taken from a setting must lie before the end entry.
void CheckSettingIndex(FlashProgAPI* host, std::uint32_t index, const char* file) {
  if (index >= kFixedEntries - 1) {
    LM_Phapi::Post2EvtLog(kOffsetOverRange);
    Fail(host, __LINE__, file, kOffsetOverRange);
  }
}

}  // namespace

void BlockMarkMaskTable::BuildOnePosition64(FlashProgAPI* host, const MarkGeometry& g,
                                            const char* file) {
  if (Built()) return;
  if (g.bus_bits != 8 && g.bus_bits != 16) Fail(host, __LINE__, file, kWidthNither);
  std::uint32_t valid = 0, offset = 0, masks = 0;
  host->SFValueGet("Special BB Mark Valid", &valid);
  host->SFValueGet("Bad Block Marker Offset", &offset);
  host->SFValueGet("Bad Block Mark Masks", &masks);
  if (valid) CheckSettingIndex(host, offset, file);
  Allocate(host, kFixedEntries, file);
  if (g.bus_bits == 8) {
    m_codes[g.main_words == 512 ? 5 : 0] = kMarkByte;
    if (valid) m_codes[offset] = kMarkByte;
    return;
  }
  m_codes[0] = kMarkLowByte;
  if (g.main_words == 256) m_codes[5] = kMarkLowByte;
  if (!valid) return;
  m_codes[offset] = kMarkLowByte;
  const std::uint16_t code = masks == 1 ? kMarkByte : masks == 2 ? kMarkMask5 : kMarkNone;
  if (code == kMarkNone) return;
  m_codes[offset] = code;
  m_codes[0] = code;
  if (g.main_words == 256) m_codes[5] = code;
}

void BlockMarkMaskTable::BuildFromOffset64(FlashProgAPI* host, const MarkGeometry& g,
                                           const char* file) {
  if (Built()) return;
  if (g.bus_bits != 8 && g.bus_bits != 16) Fail(host, __LINE__, file, kWidthText);
  const std::uint32_t position = g.bus_bits == 8 && g.main_words == 512 ? 5 : 0;
  std::uint32_t offset = position;
  host->SFValueGet("Bad Block Marker Offset", &offset);
  // The offset counts bytes: a 16-bit bus word holds two.
  const std::uint32_t index = g.bus_bits == 16 ? offset / 2 : offset;
  CheckSettingIndex(host, index, file);
  Allocate(host, kFixedEntries, file);
  const std::uint16_t code = g.bus_bits == 8 ? kMarkByte : kMarkLowByte;
  m_codes[position] = code;
  m_codes[index] = code;
}

bool BlockMarkMaskTable::FillNfcController64(std::uint16_t* codes, std::uint32_t bus_bits) {
  if (!codes || (bus_bits != 8 && bus_bits != 16)) return false;
  for (std::uint32_t i = 0; i < kFixedEntries; ++i) codes[i] = kMarkNone;
  if (bus_bits == 8) {
    codes[0] = kMarkByte;
    codes[53] = kMarkByte;
    codes[54] = kMarkEnd;
  } else {
    codes[0] = kMarkLowByte;
    codes[5] = kMarkLowByte;
    codes[6] = kMarkEnd;
  }
  return true;
}

void BlockMarkMaskTable::BuildNfcController64(FlashProgAPI* host, const MarkGeometry& g,
                                              const char* file) {
  if (Built()) return;
  if (g.bus_bits != 8 && g.bus_bits != 16) Fail(host, __LINE__, file, kWidthText);
  Allocate(host, kFixedEntries, file);
  FillNfcController64(m_codes, g.bus_bits);
}

bool BlockMarkMaskTable::MarksErased(const std::uint16_t* codes, std::uint32_t entries,
                                     const std::uint16_t* spare, std::uint32_t spare_words,
                                     std::uint32_t bus_bits) {
  if (!codes || !spare) return true;
  // Bits no code looks at on this bus: the upper byte of an 8-bit bus word.
  const std::uint16_t bus_mask = bus_bits == 8 ? 0xFF00u : 0x0000u;
  for (std::uint32_t i = 0; i < entries && i < spare_words && codes[i] != kMarkEnd; ++i) {
    std::uint16_t ignored = 0;
    switch (codes[i]) {
      case 1:
      case 2: ignored = bus_mask; break;
      case 3:
      case 4: ignored = static_cast<std::uint16_t>(bus_mask | 0xFF00u); break;
      case 5:
      case 6: ignored = static_cast<std::uint16_t>(bus_mask | 0x00FFu); break;
      default: continue;
    }
    if (((spare[i] ^ 0xFFFFu) & ~ignored & 0xFFFFu) != 0) return false;
  }
  return true;
}

}  // namespace bbm
