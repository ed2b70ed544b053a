// The skip family's core: the classic skip layout (each logical block in the
// next good block of its socket, counted from block 0 or from a lower bound)
// with the points in which the family's schemes differ from it, each chosen
// by the scheme's policy:
// - a special bad-block mark table for the scan, fixed marks by bus width,
// - pages of logical block 0 that are never programmed,
// - a required-good area: a bad block reported there is kept out of the list
//   and fails its socket,
// - large-page devices only,
// - zones of 1024 blocks, each laid out from its own first block.
// A scheme that is only a policy is one BB_POLICY_SCHEME line; behaviour that
// one scheme alone has (blank pages left out, a private area, a mark table
// read from the settings, a table page, ...) is a small subclass in that
// scheme's file. The raises print the scheme's own source file and the lines
// its policy gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BlockMarkMaskTable.h"

class BBMgr_SkipLayout : public BadBlockMgr {
 public:
  static constexpr std::uint32_t kZoneBlocks = 1024;  // physical blocks of a zone
  using MarkAt = bbm::BlockMarkMaskTable::MarkAt;

  // A special mark table of fixed marks.
  struct Marks {
    std::uint32_t entries = 0;           // codes in the table; 0: one per spare bus word
    std::span<const MarkAt> byte_bus{};  // the marks on an 8-bit bus
    std::span<const MarkAt> word_bus{};  // the marks on a 16-bit bus
  };

  // Where the blocks that must be good on every socket come from.
  enum class RequiredGood {
    kNone,
    kFixed,         // the policy's area_start and area_count
    kFromSettings,  // "Required good block area: Start block" and "...: Number of blocks"
  };

  // Zones of 1024 physical blocks: zone 0 holds 1000 + lead logical blocks,
  // every further zone 1000; a zone with more than `limit` listed bad blocks
  // fails its socket. A limit of 0: no zones.
  struct Zones {
    std::uint32_t lead = 0;
    std::uint32_t limit = 0;
  };

  // The source lines the raises print.
  struct Lines {
    std::uint16_t translate = 0;        // a block translated past the device
    std::uint16_t large_page = 0;       // a device without 64 spare words a page
    std::uint16_t width = 0;            // the mark table on a bus neither 8 nor 16 bits wide
    std::uint16_t area = 0;             // an area setting missing
    std::uint16_t not_initialized = 0;  // a bad block reported before Initialize
  };

  struct Policy {
    const char* file;  // source file name of the raises
    Lines lines;
    const char* init_trace = nullptr;  // debug line at the start of Initialize
    bool large_pages_only = false;
    std::span<const std::uint8_t> block0_pages{};  // pages of logical block 0 left out
    const Marks* marks = nullptr;                  // built on the first Initialize
    bool marks_announced = false;                  // HasSpecialBBmark's answer
    RequiredGood required_good = RequiredGood::kNone;
    std::uint32_t area_start = 0;
    std::uint32_t area_count = 0;
    const char* area_class = nullptr;  // the class a bad block in the area is traced with
    Zones zones{};
  };

  BBMgr_SkipLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_SkipLayout() override;

  // The policy's trace, the default set-up, the large-page check, the
  // required-good area and the mark table, in that order.
  void Initialize() override;
  // From block 0; with zones, from the first block of the logical block's zone.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  // Per socket the (logical - from + 1)-th block from `from` that is not
  // listed; a result at or past the device raises 40 for a socket still
  // taking part.
  virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from);
  // The smaller of the image and the device less its bad-block allowance
  // (unsigned, as the classic skip compares it); with zones, less 24 blocks
  // a zone and plus the lead.
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  int ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) override;
  // The default check, a stop answered during the scan, then the zones.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return m_policy.marks_announced; }
  const std::uint16_t* GetSpecialBBmark() override { return m_marks.Codes(); }

 protected:
  // Builds the policy's mark table once; a scheme whose table depends on
  // more than the bus width builds its own here.
  virtual void BuildMarks();

  Policy m_policy;
  bbm::BlockMarkMaskTable m_marks;
  std::uint32_t m_zones = 0;  // set by the zoned schemes
  std::uint32_t m_required_good_start = 0;
  std::uint32_t m_required_good_count = 0;

 private:
  void ReadRequiredGood();
  // Fails each socket with too many listed bad blocks in one zone; true when
  // the host answered stop.
  bool CheckZones();

  bool m_stop_answered = false;  // a failure report during the scan was answered stop
};

namespace bbm {

// Pages of logical block 0 that the MLC2, MLC4 and MLC5 schemes leave
// unprogrammed.
inline constexpr std::uint8_t kMlc2Block0Pages[] = {4, 5, 6, 7, 8, 9, 126, 127};

}  // namespace bbm
