// The skip variants: schemes that lay the image out like the classic skip
// and differ from it in one narrow point each (a special bad-block mark
// table, pages of block 0 left unprogrammed, blank pages left unprogrammed,
// blocks that must be good, a private area, a fixed block 0, zones of 1024
// blocks). Each class sits in the source file named after it, with its
// registry record.
//
// Classes that do not derive from BBMgr_Skip carry the classic translation
// in two forms, like BBMgr_Skip: the interface's BlockNumTranslate (from
// block 0) and an added three-argument form with a lower bound; both call
// the shared translation with the class's own source file.
#pragma once

#include <cstdint>

#include "bbm/skip/SkipFamily.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/BlockMarkMaskTable.h"

// The two translation forms and the classic block counts.
#define BB_SKIP_OWN_TRANSLATION                                                                  \
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;                    \
  virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from); \
  std::uint32_t NumBlocksProgGet() override;                                                     \
  std::uint32_t NumBlocksReadGet() override

// Their definitions in the class's source file: the translation raises 40
// at that file's line of this statement.
#define BB_SKIP_OWN_TRANSLATION_DEFS(CLASS, FILE)                                                \
  void CLASS::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {                     \
    BlockNumTranslate(logical, out, 0);                                                          \
  }                                                                                              \
  void CLASS::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) { \
    SkipTranslate(logical, out, from, __LINE__, FILE);                                           \
  }                                                                                              \
  std::uint32_t CLASS::NumBlocksProgGet() { return bbm::ClassicProgBlocks(*this); }              \
  std::uint32_t CLASS::NumBlocksReadGet() { return NumBlocksProgGet(); }                         \
  static_assert(true, "")

// Skip with a 32-entry special mark table from "Bad Block Marker Offset"
// (required) and "Bad Block Mark Masks".
class BBMgr_Skip_BBMark : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  BB_SKIP_OWN_TRANSLATION;
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return table_.Codes(); }
  ~BBMgr_Skip_BBMark() override;

 private:
  bbm::BlockMarkMaskTable table_;
};

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  ~BBMgr_Skip_Monahans_ECC() override;
};

// Pages 2 to 5, 126 and 127 of logical block 0 are not programmed.
class BBMgr_Skip_MLC : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC() override;
};

// Pages 4 to 9, 126 and 127 of logical block 0 are not programmed; MLC4 and
// MLC5 are the same scheme under their own records.
class BBMgr_Skip_MLC2 : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC2() override;
};

class BBMgr_Skip_MLC4 : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC4() override;
};

class BBMgr_Skip_MLC5 : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC5() override;
};

// Pages whose main and spare bytes are all 0xFF are not programmed.
class BBMgr_Skip_MLC3 : public BadBlockMgr {
 public:
  BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  BB_SKIP_OWN_TRANSLATION;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC3() override;

 private:
  std::uint8_t* blank_ = nullptr;  // a page of 0xFF, from the host
};

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_BCH24EC() override;
};

// The classic translation in the interface's form only.
class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  ~BBMgr_Thales_Nav_Skip() override;
};

// As Thales, with a 64-entry special mark table (8-bit devices only).
class BBMgr_Magellan_Nav_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return table_.Codes(); }
  ~BBMgr_Magellan_Nav_Skip() override;

 private:
  bbm::BlockMarkMaskTable table_;
};

// Blocks 0 and 1 must be good; a 9-entry special mark table.
class BBMgr_EMP_SDKR2A : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return table_.Codes(); }
  ~BBMgr_EMP_SDKR2A() override;

 private:
  bbm::BlockMarkMaskTable table_;
  bbm::SocketFailReport fails_;
};

// Only block 0 is selected and programmed.
class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  BBMgr_Block0OnlyType(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  std::uint32_t NumBlocksProgGet() override;
  ~BBMgr_Block0OnlyType() override;
};

// Blocks 0 to 9 must be good on every socket.
class BBMgr_Skip_Inventec : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  BB_SKIP_OWN_TRANSLATION;
  int ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return false; }
  const std::uint16_t* GetSpecialBBmark() override { return table_.Codes(); }
  ~BBMgr_Skip_Inventec() override;

  std::uint32_t m_required_good_start = 0;
  std::uint32_t m_required_good_count = 0;

 private:
  bbm::BlockMarkMaskTable table_;
  bool m_stop_answered = false;  // a failure report during the scan was answered stop
};

// The required-good area from "Required good block area: Start block" and
// "Required good block area: Number of blocks", both required.
class BBMgr_Skip_RGB : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  BB_SKIP_OWN_TRANSLATION;
  int ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return false; }
  const std::uint16_t* GetSpecialBBmark() override { return table_.Codes(); }
  ~BBMgr_Skip_RGB() override;

  std::uint32_t m_required_good_start = 0;
  std::uint32_t m_required_good_count = 0;

 private:
  bbm::BlockMarkMaskTable table_;
  bool m_stop_answered = false;  // a failure report during the scan was answered stop
};

// At most "Blocks of Private Area" image blocks.
class BBMgr_Skip_PRA : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  BB_SKIP_OWN_TRANSLATION;
  ~BBMgr_Skip_PRA() override;

  std::uint32_t m_private_blocks = 33;
};

// Logical block 0 always in physical block 0; erase through the scheme.
class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override { return true; }
  ~BBMgr_Skip_with_Check_image_ECC() override;

 private:
  bbm::SocketFailReport fails_;
};

// 1001 logical blocks in zone 0 and 1000 in every further zone of 1024.
class BBMgr_1000_Logical_Block_Skip : public BadBlockMgr {
 public:
  BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_1000_Logical_Block_Skip() override;

  std::uint16_t m_zones;

 private:
  bbm::SocketFailReport fails_;
};

// 1000 logical blocks in every zone of 1024.
class BBMgr_2_1000_LogBlock_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_2_1000_LogBlock_Skip() override;

  std::uint32_t m_zones = 0;

 private:
  bbm::SocketFailReport fails_;
};
