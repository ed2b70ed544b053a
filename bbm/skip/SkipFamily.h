// Shared pieces of the skip-style schemes that lay the image out like
// BBMgr_Skip without deriving from it: the classic block counts, the rule
// that leaves pages of logical block 0 unprogrammed, the listing of bad
// blocks around a required-good area, and the per-zone bad-block check.
//
// The classic translation itself is BadBlockMgr::SkipTranslate: each scheme
// calls it with its own line and file, so a block translated past the device
// raises 40 from the scheme that asked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/common/SocketFailReport.h"
#include "bbm/BadBlockMgr.h"

namespace bbm {

// min(image blocks, device blocks less the bad-block allowance), unsigned as
// BBMgr_Skip compares it.
std::uint32_t ClassicProgBlocks(const BadBlockMgr& s);

// Pages of logical block 0 that the MLC2, MLC4 and MLC5 schemes leave
// unprogrammed.
inline constexpr std::uint8_t kMlc2Block0Pages[] = {4, 5, 6, 7, 8, 9, 126, 127};

// Nulls the four page pointers of logical block 0's listed pages, so nothing
// is programmed there; the data mode becomes 0.
void NullBlock0Pages(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                     std::uint8_t* data[4], const std::uint8_t* pages, std::size_t count);

// Lists a reported bad block as the default does (found counted for every
// report, listed while the list has room), except on sockets where it lies
// in [start, start + count): there it is kept out of the list, traced as
// "<cls>::ReportBadBlock() ERROR: ..." and the socket fails with the page
// field 2048 of the block's fail address. The scheme must be initialised.
void ListOutsideArea(BadBlockMgr& s, std::uint16_t dut_mask, std::uint32_t block,
                     std::uint32_t start, std::uint32_t count, const char* cls,
                     SocketFailReport& fails);

// Fails every socket that lists more than `limit` bad blocks in one zone of
// 1024 blocks (zones 0 to zones - 1), with "Too many bad blocks in DUT%d
// (Zone %d: %d blks)" for its first such zone. True when the host answered
// stop to one of those failures; `fails` is left clear.
bool CheckZones(BadBlockMgr& s, std::uint32_t zones, std::uint32_t limit, SocketFailReport& fails);

}  // namespace bbm
