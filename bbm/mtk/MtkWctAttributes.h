// The partition attribute bits of the MediaTek WCT layouts ("MTK Partition
// i Attribute"). Which bits a scheme honours, and from which partition
// index on, is the scheme's; this is what each bit means where it is used.
#pragma once

#include <cstdint>

namespace bbm::mtk::wct {

// The partition's first block carries the partition's mapping table: the
// block values of its blocks Start + 1 on.
inline constexpr std::uint32_t kMapTable = 0x01;
// The partition is tagged "RESB" on the list page (a mapping table tags it
// "ENFB" instead).
inline constexpr std::uint32_t kReserved = 0x02;
// A file-system partition (feature set 1): it and the partitions after it
// form the file system; the partitions in front are the code partitions.
inline constexpr std::uint32_t kFileSystem = 0x04;
// The partition's first block is also entered in the first slot of the
// list page (feature set 1).
inline constexpr std::uint32_t kFirstSlot = 0x08;
// The U-Image partition.
inline constexpr std::uint32_t kUImage = 0x10;
// The mapping table starts at page 1 of the block, page 0 keeps the
// image's (feature set 1).
inline constexpr std::uint32_t kTableAtPage1 = 0x20;
// The partition's first placed block moves to its end (FMD 5); under
// feature set 1 the partition also carries mapping-table pages.
inline constexpr std::uint32_t kRotated = 0x40;
// The B-Image partition, which must be the last code partition.
inline constexpr std::uint32_t kBImage = 0x80;

constexpr bool Has(std::uint32_t attribute, std::uint32_t bit) { return (attribute & bit) != 0; }

}  // namespace bbm::mtk::wct
