// The MediaTek file-transfer layout: up to sixteen partitions from the "MTK
// Partition N ..." settings, the code partitions in front of a file-system
// area, and that area divided into regions of 256 blocks, each starting with
// a pattern block. The code blocks go to their good blocks by skipping from
// block 0; the image's file-system blocks are spread over the regions by the
// region table the image carries behind them. A few pages are rewritten per
// socket with physical block numbers (the boot block table in block 0, the
// partition start table, the code block tables, the region pattern pages)
// and get a new MediaTek spare; every other page goes as the image holds it.
//
// Image layout, in logical blocks: the code partitions below m_FS_Start; the
// L file-system blocks from m_FS_Start; the R pattern blocks behind them;
// then the region table (L 32-bit little-endian values), which is read and
// never programmed.
//
// The layout checks its settings before the selection changes and its
// per-socket placement while mapping: a socket whose bad blocks do not fit
// is reported and gets no page data, an image table that names an earlier
// region again ends the job with 552.
//
// Schemes built on it pass a Policy; the FDM 4.5 scheme also overrides the
// hooks below (its own keys, the fixed code partitions, the FOTA header
// pages and the version-2 spare).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_MtkFtfLayout : public BBMgr_Qualcomm {
 public:
  static constexpr int kPartitions = 16;
  static constexpr std::uint32_t kNoPartition = 0xFFFFFFFFu;
  static constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;
  static constexpr std::uint32_t kRegionBlocks = 256;
  // Blocks of a region that may hold file-system data: the rest is the
  // region's allowance for bad blocks.
  static constexpr std::uint32_t kRegionCapacity = 244;

  struct Policy {
    const char* file;  // source file name of the raises
    bool traces;       // the layout's own developer traces
  };

  BBMgr_MtkFtfLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_MtkFtfLayout() override;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // Each socket's map entry; an unmapped block gives the device's last block.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  // The image page, or the socket's rewritten page; no data for a socket
  // whose map leaves the block out.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  // The default checks, the file-system allowance, then the maps.
  bool BadBlocksReadNotify() override;

  // The four maps from the bad-block lists and the region table.
  void MapBlocks();
  // The spare of a rewritten page: the ordinary or the pattern layout.
  void SetSpareAreaValues(std::uint8_t* page, std::uint8_t* spare, bool pattern, std::uint32_t value);
  static std::array<std::uint8_t, 4> GetECCVal(std::span<const std::uint8_t, 512> sector);

  // ---- Settings and derived members ----
  std::uint32_t m_PartStart[kPartitions];
  std::uint32_t m_PartSize[kPartitions];
  std::uint32_t m_PartCodeFlag[kPartitions];
  std::uint32_t m_PartMFlag[kPartitions];
  std::uint32_t m_Codepart_num;      // index of the file-system partition
  std::uint32_t m_FS_Start;          // first block of the file-system area
  std::uint32_t m_region_num;        // R
  std::uint32_t m_logical_blk_num;   // L
  std::uint8_t m_FS_Valid;
  // ---- Per socket ----
  std::uint32_t* m_BlkMap[kSockets];           // m_dev_blocks entries
  std::uint8_t* m_PageBuf[kSockets];           // one raw page
  std::uint32_t* m_BadBlksInRegion[kSockets];  // R counters

 protected:
  // What a page of the image becomes.
  enum class PageKind { kImage, kBootTable, kStartTable, kCodeTable, kPattern, kHeader };
  struct Rewrite {
    PageKind kind;
    std::uint32_t index;  // code partition, region, or header page
    std::uint32_t page;
  };

  // ---- Hooks ----
  // Reads the keys of partition n (0-based) in the scheme's order.
  virtual void ReadPartition(int n);
  // Keys read after the sixteen partitions.
  virtual void ReadFurtherSettings() {}
  // Partition j's mark flag: 1 gives a code partition a block table and
  // "ENFB".
  virtual std::uint32_t MarkFlag(int j) const { return m_PartMFlag[j]; }
  // The mark after a start-table entry, or none (image bytes stay).
  virtual const char* MarkText(int j) const;
  // The file-system blocks of the image (L) of file-system partition j, and
  // the name of the key they come from.
  virtual std::uint32_t FsBlocksOf(int j) const { return m_PartMFlag[j]; }
  virtual const char* FsBlocksKey() const { return "MFlag"; }
  // Maps socket d's code area; false when the socket was reported.
  virtual bool MapCodeArea(int d);
  // A page of a block below m_FS_Start other than block 0 page 0.
  virtual Rewrite ClassifyCodePage(std::uint32_t block, std::uint32_t page) const;
  virtual void WriteStartTable(int d, std::uint8_t* page);
  // A header page of the scheme's own; false when it keeps the image's spare.
  virtual bool WriteHeaderPage(int d, std::uint32_t index, std::uint8_t* page);
  // A new spare for a rewritten page, and whether the scheme's spare
  // layouts fit this page.
  virtual void WriteNewSpare(std::uint8_t* page, bool pattern, std::uint32_t value);
  virtual bool SparesFit() const;

  // ---- For the hooks ----
  // A required key "MTK Partition <n+1> <what>".
  void ReadPartitionKey(int n, const char* what, std::uint32_t* into);
  // Socket d's map entry, kUnmapped outside the map.
  std::uint32_t Phys(int d, std::uint64_t logical) const;
  // Maps logical blocks [first, end) of socket d by skipping from block 0.
  void MapBySkip(int d, std::uint32_t first, std::uint32_t end);
  // Reports socket d when code partition j (first to last - 1) maps at or
  // past m_FS_Start; false when one did.
  bool CodeAreaFits(int d, std::uint32_t first, std::uint32_t last);
  // Reports socket d with the line, its map emptied: the socket gets no data.
  void FailMapping(int d, const char* line);
  // Reports socket d as one whose code area reaches the file-system area.
  void FailCodeArea(int d);
  // The first code partition below m_Codepart_num whose Start is the block
  // and that carries a block table, as a table page or the image page.
  Rewrite CodeTableSearch(std::uint32_t block, std::uint32_t page) const;
  // Ten start-table entries at bytes 8 to 87, for partitions q_first on.
  void WriteStartEntries(int d, std::uint8_t* page, std::uint32_t q_first);
  bool TakingPart(int d) const;

  Policy m_policy;
  std::uint32_t* m_RegionTable;  // the image's region table, read per scan
  std::uint32_t m_RegionTableSize;
  std::uint32_t m_CountersSize;
  bbm::SocketFailReport m_fail;

 private:
  void DeriveMembers();
  void CheckLayout();
  void AllocateBuffers();
  void ChangeSelection();
  void ReadRegionTable();
  bool MapFsArea(int d);
  // Reports socket d when two blocks the job programs share a physical
  // block, or a code-area block lies in the file-system area.
  bool EachBlockOnce(int d);
  Rewrite Classify(std::uint32_t block, std::uint32_t page) const;
  void BuildPage(const Rewrite& rw, int d, std::uint8_t* page);
  void FreeBuffers();
};
