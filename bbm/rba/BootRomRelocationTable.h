// The relocation table a Marvell PXA3xx boot ROM reads from the last page of
// block 0: 'N' 'R', the entry count, then per listed bad block its number
// and its replacement (16-bit little-endian values), 0xFF up to the end of
// the table area (4 + 4R bytes), then the image's own bytes of that page and
// the spare code of the target.
//
// One object holds, per socket, the replacement of every listed block and
// the table page image, both from the host's MemAlloc. The builder runs once
// per bad-block scan, the composer on every pass that reaches the page.
//
// A socket with more listed blocks than the table holds is failed: it keeps
// no table, translates every block to itself and gets no data for the table
// page, so nothing is read past its R replacements.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"
#include "include/FlashProgAPI.h"

namespace bbm::rba {

inline constexpr std::uint32_t kNoReplacement = 0xFFFFFFFFu;

// Where the replacements of a socket are taken from.
enum class Direction : std::uint8_t {
  kDownward,  // from the area's end E down
  kUpward,    // from the area's first block F up
};

// The replacement of entry `index` of a sorted list of n blocks: the
// rank-th block of [F, E) that is not listed, counted down from E - 1 or up
// from F, where rank counts every listed block up to the entry's own,
// reserved ones included. Downward the search may run below F (for a block
// inside the area, whose entry shows 0xFFFF); kNoReplacement when it runs
// below block 0.
std::uint32_t Replacement(const BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                          std::uint32_t index, Direction dir, std::uint32_t first,
                          std::uint32_t end);

// The 6 code bytes of one 512-byte sector, given the bytes per bus word.
// False: the codec refused its arguments.
using SectorCodeFn = bool (*)(const std::uint8_t* sector, std::uint8_t* out,
                              std::uint8_t word_size);

// The spare code a scheme writes into its table page.
struct TableWriter {
  enum class Code : std::uint8_t {
    kSector6,   // six bytes per 512-byte sector at spare 40 + 6k
    kOnDieFF,   // spare 16k + 8 .. 16k + 15 left erased for the device's code
    kBch30,     // 30 BCH bytes over page bytes 0..2079, reversed into 32..61
  };
  Code code;
  SectorCodeFn sector;   // kSector6 only
  bool always;           // written whatever "Spare area" says
  bool pairs_kept_by_swap_setting;  // 16-bit bus: "ECC Byte Swap Enable" keeps e0..e5
  bool exchanged_scratch;  // 16-bit bus: BCH over a copy with every word's bytes exchanged
};

// The writers of the family.
extern const TableWriter kHamming6Writer;     // ECC_Monahans_6BYTE
extern const TableWriter kAtmelWriter;        // ECC_Monahans_2_3BByte
extern const TableWriter kOnDieWriter;        // the device's on-chip ECC
extern const TableWriter kBchWriter;          // CalBootRomEcc over an exchanged copy
extern const TableWriter kBootRomBchWriter;   // CalBootRomEcc over the buffer, always

bool Hamming6Sector(const std::uint8_t* sector, std::uint8_t* out, std::uint8_t word_size);

class BootRomRelocationTable {
 public:
  // Where the area of the R blocks given to Allocate lies and how
  // replacements are taken.
  struct Area {
    std::uint32_t first;     // F = E - R: entries of blocks at or above it show 0xFFFF
    std::uint32_t end;       // E
    Direction dir;
  };

  BootRomRelocationTable() = default;
  BootRomRelocationTable(const BootRomRelocationTable&) = delete;
  BootRomRelocationTable& operator=(const BootRomRelocationTable&) = delete;

  // Allocates the four replacement arrays (R entries) and page images
  // (page_bytes); false when the host has no memory (what was allocated
  // stays for Free).
  bool Allocate(FlashProgAPI* host, std::uint32_t reserved, std::uint32_t page_bytes);
  void Free(FlashProgAPI* host);

  // Drops every socket's table: until the next Build each socket translates
  // every block to itself and gets no table page.
  void Reset();
  // Builds every socket's replacements and table page from the scheme's
  // lists; the failed sockets of the previous scan take part again. A
  // socket with more than R listed blocks is failed (reported when it takes
  // part in the job) and keeps no table. `word_size` is the bytes per bus
  // word (1 or 2; the caller refuses other widths).
  void Build(const BadBlockMgr& scheme, const Area& area, std::uint32_t word_size,
             SocketFailReport& fails);

  // The socket's physical block of `block`: its replacement when listed,
  // else the block itself.
  std::uint32_t Translate(const BadBlockMgr& scheme, int d, std::uint32_t block) const;

  // How the composer writes the spare code.
  struct Coding {
    const TableWriter* writer;
    bool code_on;               // the scheme's "Spare area" switch
    bool swap_setting;          // "ECC Byte Swap Enable"
    std::uint32_t word_size;    // bytes per bus word, 1 or 2
    std::uint32_t main_bytes;   // main-area bytes (2048: four sectors, spare from there)
    std::uint8_t* scratch;      // a page buffer for the exchanged copy, or null
  };
  // Completes socket d's table page from the image page (page_bytes bytes)
  // and returns it; null for a socket without a table. False in `refused`
  // when a codec refused its arguments (nothing is handed out then).
  std::uint8_t* Compose(int d, const std::uint8_t* image_page, const Coding& coding,
                        bool& refused);

  bool HasTable(int d) const { return m_built[d]; }
  std::uint32_t ReplacementOf(int d, std::uint32_t index) const { return m_repl_blks[d][index]; }
  const std::uint8_t* TablePage(int d) const { return m_table_page[d]; }
  std::uint32_t TableBytes() const { return 4 + 4 * m_reserved; }

 private:
  void BuildSocket(const BadBlockMgr& scheme, int d, std::uint32_t n, const Area& area,
                   std::uint32_t word_size);

  std::uint32_t* m_repl_blks[BadBlockMgr::kSockets] = {};
  std::uint8_t* m_table_page[BadBlockMgr::kSockets] = {};
  bool m_built[BadBlockMgr::kSockets] = {};
  std::uint32_t m_reserved = 0;
  std::uint32_t m_page_bytes = 0;
};

}  // namespace bbm::rba
