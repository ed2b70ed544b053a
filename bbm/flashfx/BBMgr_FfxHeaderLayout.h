// The layout shared by the FlashFX Pro 3.3 header schemes: the image block
// for block over the programming range, its top Q blocks left out as the
// reserve, each bad block programmed into a good reserved block instead,
// and one logical block near the end of the range carrying the "dBBM5.00"
// header in page 0 of a good block at the top of the device.
//
// The schemes differ by the policy they hand to this class: the default
// reserve, which logical block carries the header, and whether the header
// goes to the highest good block (the next good block below it following)
// or to the second highest. The variants that add a tag and software ECC
// to the header page's spare area use AddHeaderSpare.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/flashfx/FailedSockets.h"

class BBMgr_FfxHeaderLayout : public BadBlockMgr {
 public:
  struct Policy {
    const char* file;                // source file name of the raises
    std::uint32_t reserve_per_1024;  // default reserve: this share of the device
    std::uint32_t header_back;       // the header's logical block: m_img_blocks - this
    bool header_highest;             // the header in the highest good block
  };

  BBMgr_FfxHeaderLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_FfxHeaderLayout() override;

  // Writes every socket's header from its header blocks and replacement
  // words. Answers false.
  virtual bool BMPBufferGenerate();

  // ---- Members ----
  std::uint32_t m_header_bytes;  // H
  std::uint8_t* m_header_buf[kSockets];
  std::uint8_t* m_page_buf[kSockets];
  std::uint32_t m_ReservedAreaBlocks;
  std::uint32_t m_serial_number;
  std::uint32_t m_HeaderPhyBlock[kSockets];
  std::uint32_t m_HeaderPhyBlockNext[kSockets];

 protected:
  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

  // The tag, the C2 C2 bytes and the spare code a variant adds to the
  // header page's spare area, for one page size.
  struct HeaderSpare {
    std::uint8_t tag_at;
    std::uint8_t tag_len;
    std::uint8_t tag[6];
    int c2_at;                // -1: none
    std::uint32_t code_from;  // spare bytes the 2-byte spare code covers; 0: no code
  };

  // Between the serial number and the base initialisation.
  virtual void ReadBeforeBase();

  std::uint32_t HeaderBlock() const { return m_img_blocks - m_policy.header_back; }
  bool IsHeaderPage(std::uint32_t block, std::uint32_t page) const;
  // The default offset of the sector ECC: 32 on 2048-byte pages, 8 on 512.
  std::uint32_t DefaultEccOffset() const { return m_mainarea_sz_bytes == 512 ? 8 : 32; }
  // Spare bytes the variant needs with the sector ECC at `offset`.
  std::uint64_t SpareNeeded(const HeaderSpare& form, std::uint32_t offset) const;
  // Refuses a spare area smaller than SpareNeeded.
  void CheckSpare(const HeaderSpare& form, std::uint32_t offset) const;
  // On every socket's header page of this block and page (as PageDataGet
  // left them): the tag and C2 C2, then the complemented software ECC of
  // each 512-byte sector from `offset`, then the spare code, in the
  // target's byte order.
  void AddHeaderSpare(std::uint32_t block, std::uint32_t page, std::uint8_t* data[4],
                      const HeaderSpare& form, std::uint32_t offset);

  // Refuses the job: the text to the event log, then 553.
  [[noreturn]] void Refuse(std::uint16_t line, const char* text) const;

  Policy m_policy;
  std::uint32_t m_header_alloc;  // bytes of each header buffer
  bbm::flashfx::FailedSockets m_failed;

 private:
  void FindHeaderBlocks(int s);
  void ReplacementWords(int s);
  // Lowers *block past the listed blocks of socket s; false when a
  // lowering pass leaves it below the reserve (or at its first block, when
  // `at_first_fails`).
  bool LowerPastBad(int s, std::uint32_t& block, bool at_first_fails) const;
  std::uint32_t ReserveFirst() const { return m_dev_blocks - m_blk_bad_max; }
  void ApplySpare(std::uint8_t* page, const HeaderSpare& form, std::uint32_t offset);
};
