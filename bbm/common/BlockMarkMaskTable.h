// The special bad-block mark table a scheme hands to the device algorithm:
// one 16-bit code per spare bus word that says whether a bad block is
// recognised and marked at that word, ended by the code 15.
//
// The table is allocated from the host once, on the scheme's first
// Initialize, and kept after that: a later Initialize does not read the
// settings again. The owning scheme frees it in its destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/FlashProgAPI.h"

namespace bbm {

// Codes of the table.
inline constexpr std::uint16_t kMarkNone = 0;
inline constexpr std::uint16_t kMarkByte = 3;     // 8-bit bus; 16-bit bus with masks 1
inline constexpr std::uint16_t kMarkLowByte = 1;  // 16-bit bus
inline constexpr std::uint16_t kMarkMask5 = 5;    // 16-bit bus with masks 2
inline constexpr std::uint16_t kMarkEnd = 15;

// Page layout the builders size and fill the table by.
struct MarkGeometry {
  std::uint32_t main_words;   // main-area bus words per page
  std::uint32_t spare_words;  // spare-area bus words per page
  std::uint32_t bus_bits;     // 8 or 16
};

class BlockMarkMaskTable {
 public:
  bool Built() const { return m_codes != nullptr; }
  const std::uint16_t* Codes() const { return m_codes; }
  std::uint32_t Size() const { return m_size; }
  // Gives the table back to the host; safe when none was built.
  void Free(FlashProgAPI* host);

  // A fixed mark position: the code at entry `index`.
  struct MarkAt {
    std::uint32_t index;
    std::uint16_t code;
  };
  // `entries` codes, 0 but for the given positions, the last one 15; no
  // settings. A table too short for its marks raises 553 "Not supported NAND
  // GEOMETRY ". Does nothing when the table exists already.
  void BuildCodes(FlashProgAPI* host, std::uint32_t entries, const MarkAt* marks,
                  std::size_t count, const char* file);

  // Each builder does nothing when the table exists already. Errors raise
  // 553 through the host with the given line and file:
  // "Not supported NAND GEOMETRY " for a page the builder does not size,
  // "No enough memory for the bad block mark table" when MemAlloc fails,
  // "the value of 'Bad Block Marker Offset' is over range!" for a valid mark
  // at or past the end entry, and
  // "device data width specified niether 16 nor 8!?" for another bus width
  // (the table then stays allocated with only its end entry set).

  // One entry per spare bus word; the main area must be 512, 2048 or 4096
  // bytes. Reads the three mark settings.
  void BuildPerSpareWord(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // Always 64 entries; reads the three mark settings.
  void BuildFixed64(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // By main-area bytes: 512 -> 16, 2048 -> 64, 4096 -> 224 entries; reads
  // the three mark settings.
  void BuildByPage(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // Nine entries {c, 0, 0, 0, 0, c, 15, 0, 0}, c = 3 on an 8-bit bus and 1
  // on a 16-bit bus; no settings.
  void BuildNine(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // 55 entries: 8-bit bus 3 at 0, 52 and 53, 15 at 54; 16-bit bus 1 at 0,
  // 26 and 27, 15 at 28 and every other entry 0; no settings.
  void BuildInfinion(FlashProgAPI* host, const MarkGeometry& g, const char* file);

  // 64 entries, 15 at the last; one default position (entry 5 for 512-word
  // pages on an 8-bit bus, else entry 0) and the three mark settings: on an
  // 8-bit bus 3 at the default position, and with "Special BB Mark Valid" 3
  // at "Bad Block Marker Offset"; on a 16-bit bus 1 at entry 0 (and at 5
  // for 256-word pages), 1 at the offset when valid, and with "Bad Block
  // Mark Masks" 1 or 2 the codes 3 or 5 at the offset, at 0 and (256-word
  // pages) at 5. Another bus width refuses with "device data width
  // specified nither 16 nor 8!?" before anything is allocated.
  void BuildOnePosition64(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // 64 entries, 15 at the last; the same default position and "Bad Block
  // Marker Offset" alone (preset to that position, counted in bytes): 3 at
  // both on an 8-bit bus, 1 at both (the offset halved) on a 16-bit bus.
  // Another bus width refuses with the "niether" text before anything is
  // allocated.
  void BuildFromOffset64(FlashProgAPI* host, const MarkGeometry& g, const char* file);
  // The NAND flash controller's own mark positions, 64 entries: on an 8-bit
  // bus 3 at 0 and 53, 15 at 54; on a 16-bit bus 1 at 0 and 5, 15 at 6;
  // every other entry 0 (the last one too). False for another bus width,
  // with nothing written.
  static bool FillNfcController64(std::uint16_t* codes, std::uint32_t bus_bits);
  // The same table in host memory; another bus width refuses with the
  // "niether" text before anything is allocated.
  void BuildNfcController64(FlashProgAPI* host, const MarkGeometry& g, const char* file);

  // True when every spare word the codes examine reads erased (the bits a
  // code looks at all ones), as the device algorithm's mark check sees it:
  // 1 or 2 the word (its low byte on an 8-bit bus), 3 or 4 bits 0 to 7, 5 or
  // 6 bits 8 to 15. The codes are read up to the end code, the end of the
  // table or the end of the spare words.
  static bool MarksErased(const std::uint16_t* codes, std::uint32_t entries,
                          const std::uint16_t* spare, std::uint32_t spare_words,
                          std::uint32_t bus_bits);

 private:
  // Allocates `entries` codes: all 0, the last one 15.
  void Allocate(FlashProgAPI* host, std::uint32_t entries, const char* file);
  // Reads "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
  // Mark Masks" (optional, preset 0) and sets the mark positions.
  void ApplyMarkSettings(FlashProgAPI* host, const MarkGeometry& g, const char* file);

  std::uint16_t* m_codes = nullptr;
  std::uint32_t m_size = 0;
};

}  // namespace bbm
