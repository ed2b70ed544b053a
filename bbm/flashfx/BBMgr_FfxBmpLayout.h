// The layout shared by the FlashFX Pro 3.0 block-map schemes: a reserved
// area at the top of the device, the image's data blocks in place below
// it, each bad data block programmed into a reserved block instead, and per
// socket two copies of the block-map page, the image's two logical blocks
// just after its data area, in page 0 of two adjacent good reserved blocks.
//
// The schemes differ by the policy they hand to this class: who sets the
// reserve, how the pair and the replacements are placed (the first free
// pair from the top, or the pair below the bad top blocks with the good
// block above a bad one set aside and the replacements directly below the
// pair), the form of the replacement entries, the Marvell code of the
// block-map pages and the 16-bit special mark table.
//
// A socket whose blocks do not fit is reported failed once and takes no
// further part: its placement stops where the reserve or the map runs out,
// and the blocks left without a place translate to no block (0xFFFFFFFF).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/flashfx/FailedSockets.h"

class BBMgr_FfxBmpLayout : public BadBlockMgr {
 public:
  enum class MapRule {
    kFirstFreePair,  // the first two adjacent free reserved blocks from the top
    kBelowTopBad,    // directly below the bad top blocks, setting aside the good
                     // block above a bad one; replacements follow below the pair
  };
  enum class EntryForm {
    kA,  // 0x80000000 | bad block
    kB,  // bad block counted from the file-system area, with its parity bit
  };
  struct Policy {
    const char* file;    // source file name of the raises
    MapRule rule;
    EntryForm form;
    bool own_reserve;    // the reserve is 24/1024 of the device, not the job's limit
    bool marvell_code;   // the 6-byte Marvell code of each sector in spare 40 on
    bool mark_table;     // the special mark table on a 16-bit bus
    bool user_data_line; // "Max user data size = ..." at the end of Initialize
  };

  BBMgr_FfxBmpLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_main_blocks + 2; }
  // The block-map copies are not read back.
  std::uint32_t NumBlocksReadGet() override { return m_main_blocks; }
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
  std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return m_policy.mark_table && m_dev_word_size == 2; }
  const std::uint16_t* GetSpecialBBmark() override { return m_special_mark; }
  ~BBMgr_FfxBmpLayout() override;

  // Builds every socket's map and both block-map pages; true when the host
  // answered a failure report with stop.
  virtual bool BMPBufferGenerate();

  // Parity bit of a header word or a form-B entry; a position outside the
  // word raises 553 "parity bit location invalid".
  void InsertParityBit(std::uint16_t& word, int kind, int pos);
  void InsertParityBit(std::uint32_t& word, int kind, int pos);

  // ---- Members ----
  std::uint32_t m_rba_start;    // first block of the reserved area
  std::uint32_t m_rba_size;     // blocks of the reserved area
  std::uint32_t m_uba_start;    // first block of the data area (0)
  std::uint32_t m_main_blocks;  // N: logical blocks of the data area
  std::uint32_t m_bmp_page_bytes;
  std::uint8_t* m_bmp_buf[2 * kSockets];  // socket * 2 + copy
  std::uint8_t* m_ff_page;
  std::uint16_t* m_special_mark;
  std::uint32_t m_top_block;
  std::uint32_t m_bmp_block[kSockets];  // the lower block of each socket's copies

 protected:
  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
  static constexpr const char* kNoMemory = "Malloc is not successful.";

  // Places socket s's pair and replacements into `map`; returns the higher
  // block of the pair, or kNoBlock when the socket has none.
  virtual std::uint32_t PlaceBlocks(int s, std::uint32_t* map);
  // The first free pair from the top and the replacements from `from_top`
  // (T) or from below the pair; returns the higher block of the pair.
  std::uint32_t PlaceFirstFreePair(int s, std::uint32_t* map, bool from_top);
  // The pair below the bad top blocks and the replacements below it.
  std::uint32_t PlaceBelowTopBad(int s, std::uint32_t* map);

  // Initialize's pieces, in their order.
  void AllocatePages();
  void SetAreas();
  void SelectCopies();
  void BuildMarkTable();
  void PostUserDataSize();

  // The copy index of a block-map block (block - N); 32 through
  // ExcErrorMsg for any other.
  int CopyOf(std::uint32_t block) const;
  bool IsCopyBlock(std::uint32_t block) const {
    return block >= m_main_blocks && block - m_main_blocks < 2;
  }
  // Starts a scan's own checks: the sockets the host no longer has in the
  // job are out.
  void BeginChecks() { m_failed.TakeJobState(m_flashapi_p); }
  // Reports socket s failed with the line, once: a socket already out
  // gets neither the line nor a second report.
  void FailSocketLine(int s, const char* text) { m_failed.Fail(m_flashapi_p, s, text); }
  // The same with a line formatted from (n, s + 1).
  void FailSocket(int s, const char* format, std::uint32_t n);
  // Refuses the job: the text to the event log, then 553.
  [[noreturn]] void Refuse(std::uint16_t line, const char* text) const;

  Policy m_policy;
  // The header's fields and the first block that gets a replacement.
  std::uint32_t m_hdr_data_blocks;
  std::uint32_t m_hdr_reserve;
  std::uint32_t m_replace_from;
  bbm::flashfx::FailedSockets m_failed;

 private:
  void WriteCopies(int s, const std::uint32_t* map);
  void AddMarvellCode(std::uint8_t* page);
};
