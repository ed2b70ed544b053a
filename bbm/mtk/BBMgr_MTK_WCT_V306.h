// The second version of the WCT layout: a B-Image partition that must be
// the last code partition, a U-Image that may stand in front of it (its
// list slot left as the image holds it, its space record moved to the
// slot), partitions whose first placed block moves to their end (FMD 5),
// mapping-table pages for those under feature set 1, and an extended header
// built page by page from the page being programmed. The remap records are
// emptied for each new device set, not for each mapping.
#pragma once

#include <cstdint>

#include "bbm/mtk/BBMgr_MtkWctLayout.h"

class BBMgr_MTK_WCT_V306 : public BBMgr_MtkWctLayout {
 public:
  BBMgr_MTK_WCT_V306(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_WCT_V306() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewDevicesNotify() override;
  // Socket d's entries into the 128 header bytes at `buffer`.
  void MakeExHeaderPage(std::uint8_t* buffer, int d) const { WriteExHeaderEntries(buffer, d); }

  // Feature set 1: the U-Image in front of a B-Image, or -1.
  std::int32_t m_u_image_index;

 protected:
  void CheckImagePartitions() override;
  ListLayout ListPage() const override;
  SpaceLayout SpacePage() const override;
  bool CarriesMapTable(std::uint32_t p) const override;
  void CodePartitionPlaced(int d, std::uint32_t p) override;
  void RemapRecordsForMapping(int d) override { (void)d; }
  void MappingDone() override {}
  const std::uint8_t* BootExHeader(int d) override;
  bool BuildExHeaderPage(int d, std::uint32_t page, std::uint8_t* buffer) override;

 private:
  // The slot limit and whether the U-Image counts under it.
  std::uint32_t ListedLimit() const;
  bool UImageCounted() const;
};
