// The layout of the LG and Hyundai reserved-block-area (RBA) schemes: a
// user area, one or two table blocks and a reserved area at the top of the
// device. Every bad block of the user area is replaced, per socket, by a
// good block of the reserved area taken from the top down; the socket's
// replacements go into page 0 of the table blocks as its RBA table page.
// The user area is programmed from the image unchanged, spare bytes
// included.
//
// This core does what the schemes share: the layout checks and the
// allowance clamp, the maps and pages, the selection, the replacement walk,
// the block map, the socket reports, the translation and the table blocks'
// page data. Each scheme gives its constants (Initialize), its policy, the
// place of its table blocks and its table page format:
//
//   BBMgrRBALGE25  big-endian table, BCH parity per spare slice, filler page
//   BBMgrRBALGE22  BBMgrRBALGE25 with a larger user area
//   BBMgrRBALGE14  little-endian table in four 528-byte chunks, Reed-Solomon
//   BBMgrHYUNDAI   16-bit entries, XSR code, tables on the last two blocks
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_RbaLgeLayout : public BadBlockMgr {
 public:
  struct Policy {
    std::uint32_t signature;      // dwSignature
    std::uint32_t header_bytes;   // table content before the entries
    std::uint32_t slot_bytes;     // one (bad, replacement) entry
    std::uint8_t page_fill;       // table pages as allocated
    bool filler;                  // the table blocks' other pages get the filler page
    bool set_first;               // the table blocks are selected before the area is cleared
    const char* set_trace;        // "%d devices set enabled for BBT program\n"
    const char* dup_set_trace;    // the same for the duplicate
    bool reports_block0;          // MapBlocks reports a listed block 0 once more
    // The walk: false replaces listed blocks below m_usRBAStart from
    // candidates at or above it; true replaces listed blocks up to and
    // including m_usRBAStart from candidates above it.
    bool walk_above_start;
    // dwBadBlkCnt: false starts from the listed blocks below m_count_below
    // and adds the blocks the walk passes over; true counts the blocks the
    // walk passes over and the replacements it makes.
    bool counts_replacements;
    bool redirect;                // the header holds dwReDirectBlkIdx
    const char* alloc_trace;      // block map trace of a replaced block
    std::uint16_t filler_alloc_line;  // line of the filler page's allocation failure, 0: none given
  };

  // A scheme's constants for a device of m_dev_blocks blocks, handed to
  // InitializeLayout by its Initialize.
  struct Constants {
    const char* file;             // source file of the checks and allocations
    std::uint16_t check_lines[4];  // the four layout checks
    std::uint32_t uba_start;
    std::uint32_t uba_size;
    std::uint32_t bbt_block;      // logical table block
    std::uint32_t bbt_dup_block;  // logical duplicate, kNoDup for none
    std::uint32_t rba_start;
    std::uint32_t rba_size;
    std::uint32_t clear_from, clear_to;  // blocks taken out of the data selection
    std::uint32_t walk_from;      // the walk's first candidate
    std::uint32_t count_below;    // dwBadBlkCnt starts with the listed blocks below this
  };

  static constexpr std::uint32_t kNoDup = 0xFFFFFFFFu;
  static constexpr const char* kBadMaxKey = "BB: max allowed";
  static constexpr const char* kNotEnoughReserved = "Not enough blocks in reserved area on DUT%d \n";

  // The table header as a page carries it.
  struct BadBlkInfo {
    std::uint32_t dwSignature;
    std::uint32_t dwBadBlkCnt;
    std::uint32_t dwReDirectBlkIdx;
  };

  BBMgr_RbaLgeLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_RbaLgeLayout() override;

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // Per socket: the header, the replacements (in the list's repl_blk word,
  // 0 for none), the block map and the table blocks.
  void MapBlocks();
  // Per socket: the table page from the header and the entries.
  void BMPBufferGenerate();

  const Policy& SchemePolicy() const { return m_policy; }
  // The physical table blocks of socket d (kNoDup where there is none).
  std::uint32_t TableBlock(int d) const { return m_table_block[d]; }
  std::uint32_t TableDupBlock(int d) const { return m_table_dup_block[d]; }

  std::uint32_t m_usRBAStart;
  std::uint32_t m_usRBASize;
  std::uint32_t m_usUBAStart;
  std::uint32_t m_usUBASize;
  std::uint8_t* m_pBBTPage[kSockets];
  BadBlkInfo m_stBadBlkInfo[kSockets];
  std::uint32_t* dwBlockMap[kSockets];
  std::uint32_t m_usBBTBlock;
  std::uint32_t m_usBBTDupBlock;
  std::uint8_t* m_PBankpage;

 protected:
  // Steps 1 to 5 of every scheme's Initialize, with its constants.
  void InitializeLayout(const Constants& constants);
  // MapBlocks and BMPBufferGenerate after the bad-block checks; true when a
  // report of theirs was answered with stop.
  bool BuildTables();
  // The scheme's table blocks of socket d: dwBlockMap entries of the
  // logical table blocks, m_table_block and m_table_dup_block.
  virtual void PlaceTableBlocks(int d) = 0;
  // The table page of socket d, from its content run (TableContent).
  virtual void BuildTablePage(int d) = 0;
  // The filler page (only with Policy::filler).
  virtual void BuildFiller() {}
  // The header of socket d into the content run.
  virtual void PutHeader(int d, std::uint8_t* at) const = 0;
  // One entry into the content run.
  virtual void PutEntry(std::uint8_t* at, std::uint32_t bad, std::uint32_t replacement) const = 0;
  // Fill byte of the slots the entries do not use.
  virtual std::uint8_t SlotFill() const { return 0x00; }

  // The content run of socket d: the header, then one slot per listed
  // block, filled from the front with the entries of the listed blocks below
  // entry_limit. Returns its length (at most `room`, which the allowance
  // check keeps it within).
  std::uint32_t TableContent(int d, std::uint8_t* run, std::uint32_t room,
                             std::uint32_t entry_limit) const;
  // Listed blocks of socket d in use.
  std::uint32_t Listed(int d) const;
  bool IsListed(int d, std::uint32_t block) const;
  // Fails socket d with a text of the scheme's (posted, then reported).
  void FailSocket(int d, const char* format, ...) __attribute__((format(printf, 3, 4)));

  bbm::SocketFailReport m_fails;
  const char* m_file;  // the scheme file of the checks
  std::uint32_t m_count_below;
  std::uint32_t m_walk_from;
  std::uint32_t m_clear_from, m_clear_to;
  std::uint32_t m_table_block[kSockets];
  std::uint32_t m_table_dup_block[kSockets];

 private:
  void CheckLayout(const Constants& c);
  void Select();
  void Walk(int d);

  Policy m_policy;
};
