// The layout of the PAN schemes that program only the boot storage area at
// the start of the device and write no map: the area's size (A blocks, the
// last S of them spare blocks) follows from the page geometry; a bad block
// of the area's user part is programmed into a good spare block by a fixed
// rule, the k-th bad user block (from 0) into the (k + 1)-th good spare
// block counted down from A - 1.
//
// The two schemes differ in what fails a socket: more than S listed bad
// blocks anywhere on the device, or more listed bad blocks in the area than
// "# of Allowable Bad Blocks in Boot Area" (at most S). Either limit keeps
// the replacements inside the spare blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_PanBootAreaLayout : public BadBlockMgr {
 public:
  struct Policy {
    const char* file;                  // source file name of raises
    std::uint16_t geometry_line;       // the geometry missing from the table
    std::uint16_t spare_out_line;      // the spare blocks used up
    bool boot_area_allowance;          // the limit is the setting's, over the area
  };

  static constexpr const char* m_spec_func_allowed_bad = "# of Allowable Bad Blocks in Boot Area";

  BBMgr_PanBootAreaLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_PanBootAreaLayout() override;

  // Area and spare blocks of a page geometry; false for one the targets do
  // not have.
  static bool findNumBootBlocks(std::uint32_t main_words, std::uint32_t blk_pages, std::uint32_t& area,
                                std::uint32_t& spare);

  // The four maps, logical to physical block, A entries each; given back to
  // the host however the scheme ends, also when its constructor raises.
  struct BlockMaps {
    FlashProgAPI* host = nullptr;
    std::uint32_t* map[kSockets] = {};
    ~BlockMaps();
    std::uint32_t* operator[](int d) const { return map[d]; }
  };

  std::uint32_t m_BootAreaBlocks;    // A
  std::uint32_t m_SpareBlocks;       // S
  std::uint32_t m_AllowedBadBlocks;  // the setting, S when absent
  BlockMaps m_BlockMap;

 private:
  // Socket d's map: identity, the bad user blocks on their spare blocks.
  void BuildMap(int d);

  Policy m_policy;
};
