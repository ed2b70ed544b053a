// The MediaTek WCT layout: raw images for targets whose flash driver keeps
// code partitions with per-partition mapping tables, control pages that
// describe the partitions, an optional extended header and a file-system
// area. Each socket gets its own placement around its bad blocks, and the
// pages that carry block numbers are rebuilt per socket.
//
// Settings: "FMD Version" (0x500: FMD 5, else FMD 4), "ECC Version" (2: the
// version-2 spare), "Feature set" (low two bits: layout 1, 2 or 3), "Map
// Table Offset"; under feature set 1 "Ex-Header Block" and "Ex-Header
// Addr", under the others "FielSystem Start Block" and, with a file system,
// "FielSystem Start Physical Block" and "FileSystem Physical number of
// Blocks"; "Max Partitions" and per partition i (from 0) "MTK Partition i
// Start", "... Size", "... Attribute" (MtkWctAttributes.h) and "... Max
// Blks". Every key is required.
//
// Placement. Partition 0 starts at hdr (its Start): the image blocks in
// front of it are never programmed. Under FMD 4 the code blocks go by
// linear skip (logical b to the (b - hdr)-th good block from block 0; five
// more under feature set 1 from partition 3 on) and the reserved
// partitions (from the first index 2, or 4 under feature set 1, with Max
// Blks) each to the good blocks from a base set by the partition before;
// the file system is split into regions of 256 physical blocks, each with a
// pattern block, the data blocks spread by the image's map-table values.
// Under FMD 5 partition 0 goes by linear skip and the other code
// partitions take the good entries of the image's block table, in order;
// the file system is the regions of MtkFsRegion.h.
//
// Pages rebuilt per socket: the boot page (block hdr, page 0), the list
// header, space and list pages, the code partitions' mapping-table pages,
// the extended-header pages, the FMD 4 pattern pages and the FMD 5
// file-system mapping-table pages. Block numbers written are, per socket,
// physical blocks under FMD 4 and block-table indices under FMD 5 (the
// boot page: physical blocks under both).
//
// Outside input is checked before anything is selected: the settings
// (553), the image's map-table words, region headers and tables and the
// extended header (552). A socket whose bad blocks do not fit is reported
// and gets no more data; a block that maps nowhere gets no data on that
// socket.
//
// Schemes built on it pass a Policy; V306 also overrides the hooks below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/mtk/MtkFsRegion.h"
#include "bbm/mtk/MtkImageReader.h"

class BBMgr_MtkWctLayout : public BBMgr_Qualcomm {
 public:
  static constexpr int kPartitions = 16;
  static constexpr std::uint32_t kNoPartition = 0xFFFFFFFFu;
  static constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;
  static constexpr std::uint32_t kFmd5 = 0x500;
  static constexpr std::uint32_t kExHeaderBytes = 128;
  static constexpr std::uint32_t kRegionBlocks = 256;
  // Blocks of an FMD 4 region that may hold data: the rest is its
  // allowance for bad blocks.
  static constexpr std::uint32_t kRegionCapacity = 244;

  struct Policy {
    const char* file;           // source file name of the raises
    bool select_per_partition;  // apply the selection after each code partition and at the end only
    bool shared_ex_header;      // one extended-header buffer, 0xFF, allocated with its settings
  };

  // One remap record: a file-system data block moved to a reserved entry.
  struct RemapRecord {
    std::uint16_t region;  // counted over all file-system regions of the socket
    std::uint16_t block;   // data-block index k in the region
    std::uint8_t group;
    std::uint16_t next;    // q + 1
    std::uint16_t q;       // the reserved entry's index / GroupNum
  };
  // A region's mapping-table block and the size of its table.
  struct RemapPair {
    std::uint32_t log_blk_num;
    std::uint32_t mapping_table_size;
  };

  BBMgr_MtkWctLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_MtkWctLayout() override;

  // ---- Operations, in slot order ----
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // Each socket's map entry; an unmapped block gives the device's last block.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  // The default checks, the file-system bad-block count, then the maps.
  bool BadBlocksReadNotify() override;

  // ---- Own operations ----
  // The maps of every socket taking part; true when the host answered stop.
  bool FMD4MapBlocks();
  bool FMD5MapBlocks();
  // The FMD 5 region scan: checks every region, counts them, then records
  // each one's mapping-table block and selects it.
  void MakeFSData();
  // Entry j of the image block table; false past the image.
  bool GetBlkDataInFile(std::uint32_t j, std::uint32_t* value) const;
  // The word at raw image offset `at` + 4 j.
  bool GetPhyBlkForFS(std::uint64_t at, std::uint32_t j, std::uint32_t* value) const;
  // The extended header's 128 bytes from the image, in byte order.
  void GetExtBlkData(std::uint8_t* buffer) const;
  // Each socket's extended header from the image with its entries.
  void MakeExHeaderPage();
  void MakeListHeaderPage(std::uint8_t* buffer, int d);
  void MakeSpacePage(std::uint8_t* buffer, int d);
  void MakeListPage(std::uint8_t* buffer, int d);
  // Page `page` of region `region`'s mapping-table block.
  void MakeMappingTablePage(std::uint8_t* buffer, int d, std::uint32_t page, std::uint32_t region);
  // The spare of a rebuilt page: code or file-system layout, version 1 or 2.
  void SetSpareAreaValues(std::uint8_t* main, std::uint8_t* spare, bool fs_page, std::uint32_t value);
  void SetSpareAreaValues_Ver2(std::uint8_t* main, std::uint8_t* spare, bool fs_page, std::uint32_t value);
  static std::uint32_t SwapEndian(std::uint32_t value);
  static std::uint16_t SwapEndian(std::uint16_t value);
  // Exchanges the bytes of each 16-bit word; reverses each 4-byte group.
  // A length that is not a whole number of groups raises 39.
  void SwapBuff(std::uint8_t* buffer, std::uint32_t length);
  void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length);
  static std::array<std::uint8_t, 4> GetECCVal(std::span<const std::uint8_t, 512> sector);
  static std::array<std::uint8_t, 3> make_ecc_256_ECC2(std::span<const std::uint8_t, 256> data);
  static std::array<std::uint8_t, 2> make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data);

  // ---- Members ----
  std::uint32_t m_dwPartitionStartBlock[kPartitions];
  std::uint32_t m_dwPartitionSize[kPartitions];
  std::uint32_t m_dwPartitionAttribute[kPartitions];
  std::uint32_t m_dwPartitionMaxblocks[kPartitions];
  std::uint32_t m_ecc_version;
  std::uint32_t m_fmd_version;
  std::uint32_t m_Feature;
  std::uint32_t m_num_code_partitions;
  std::uint32_t m_num_fs_partitions;
  std::uint32_t m_map_table_offset;
  std::uint32_t* m_dwBlockMap[kSockets];
  std::uint32_t* m_dwMapTableIndex[kSockets];
  std::uint8_t* m_page_buf[kSockets];
  std::uint8_t* m_ex_header_buf[kSockets];  // one per socket, or [0] shared
  std::uint8_t* m_pattern_data;
  std::uint32_t m_FS_Start_L;
  std::uint32_t m_FS_Start_P;
  std::uint32_t m_FS_Phys_Num;
  std::uint16_t m_region_num;
  std::uint32_t m_logical_blk_num;
  std::uint32_t m_header_blocks;
  std::uint8_t m_fs_present;
  std::uint16_t m_ex_header0;
  std::uint16_t m_ex_header1;
  std::uint32_t m_ex_addr;
  std::uint32_t* m_BadBlksInRegion[kSockets];
  RemapRecord* m_remap_records[kSockets];
  RemapPair* m_logical_remap_blk;

 protected:
  // The list page's partitions: slot j describes partition first + j; the
  // listed code partitions are those below `limit`; `kept` (or -1) is a
  // partition whose slot stays as the image holds it.
  struct ListLayout {
    std::uint32_t first;
    std::uint32_t limit;
    std::int64_t count;
    std::int32_t kept;
  };
  // The space page's: records for partitions first to first + 13; the
  // listed code partitions below `limit`, but `zeroed` (or -1) has a zero
  // record; the slot holds the first and last block values of `slot_a` and
  // `slot_b` (8 bytes each, 0xFF for -1).
  struct SpaceLayout {
    std::uint32_t first;
    std::uint32_t limit;
    std::int64_t count;
    std::int32_t zeroed;
    std::int32_t slot_a;
    std::int32_t slot_b;
  };

  // ---- Hooks ----
  // The checks of the U-Image (and B-Image) partitions; raises 553.
  virtual void CheckImagePartitions();
  virtual ListLayout ListPage() const;
  virtual SpaceLayout SpacePage() const;
  // Whether code partition p (from the feature set's first index) carries
  // mapping-table pages.
  virtual bool CarriesMapTable(std::uint32_t p) const;
  // Called under FMD 5 once code partition p (from 1) is placed on socket d.
  virtual void CodePartitionPlaced(int d, std::uint32_t p) { (void)d, (void)p; }
  // The remap records of socket d emptied when its file system is mapped.
  virtual void RemapRecordsForMapping(int d) { ClearRemapRecords(d); }
  // After every socket was mapped without a stop: under feature set 1 the
  // extended headers.
  virtual void MappingDone();
  // The extended header whose XOR the boot page carries, for socket d.
  virtual const std::uint8_t* BootExHeader(int d);
  // Page `page` of an extended-header block for socket d, in byte order;
  // false when the page is not one the header lies in.
  virtual bool BuildExHeaderPage(int d, std::uint32_t page, std::uint8_t* buffer);

  // ---- For the hooks ----
  std::uint32_t FeatureSet() const { return m_Feature & 3u; }
  bool Fmd5() const { return m_fmd_version == kFmd5; }
  std::uint32_t Attribute(std::int64_t p) const;
  bool LastCodeHas(std::uint32_t bit) const;
  // The socket's block value of a logical block: its physical block under
  // FMD 4, its block-table index under FMD 5; kUnmapped outside the maps.
  std::uint32_t BlockValue(int d, std::uint64_t logical) const;
  std::uint32_t Physical(int d, std::uint64_t logical) const;
  // Writes socket d's entries into the 128 header bytes at `header`.
  void WriteExHeaderEntries(std::uint8_t* header, int d) const;
  // The header's page, offset in it and bytes in that page.
  std::uint32_t ExHeaderPage() const;
  std::uint32_t ExHeaderOffset() const;
  std::uint32_t ExHeaderFirstBytes() const;
  void ClearRemapRecords(int d);
  bool TakingPart(int d) const;
  [[noreturn]] void RaiseOverRange(const char* key, std::uint16_t line) const;
  [[noreturn]] void RaiseRuntime(const char* text, std::uint16_t line) const;
  // A host buffer of `bytes`, filled with `fill`; 553 "No enough memory
  // for <what>" when the host has none.
  void* Allocate(std::uint64_t bytes, std::uint8_t fill, const char* what, std::uint16_t line);

  Policy m_policy;
  std::uint32_t m_max_partitions;
  std::uint32_t m_pair_count;
  std::uint32_t m_remap_used[kSockets];
  bbm::SocketFailReport m_fail;
  bbm::mtk::ImageReader m_image;

 private:
  // What a page of the image becomes.
  enum class PageKind { kImage, kBoot, kListHeader, kSpace, kList, kCodeTable, kExHeader, kPattern, kFsTable };
  struct Rewrite {
    PageKind kind;
    std::uint32_t index;  // code partition, region
    std::uint32_t table_page;
  };

  void ReadSettings();
  void ReadPartitions();
  void CheckSettings();
  void CheckPartitionRun(std::uint32_t first, std::uint32_t end, bool code);
  void CheckControlCounts();
  void ReadImageStructures();
  void ReadPatternPage();
  void AllocateBuffers();
  void ChangeSelection();
  // The file-system disks: Start and block count of disk i.
  std::uint32_t DiskCount() const;
  void Disk(std::uint32_t i, std::uint32_t* start, std::uint32_t* blocks) const;
  // Each file-system region in order, loaded and checked (552 for a
  // fault): the disk's index, the region's first block and its number
  // over all disks. A visit that answers false ends the walk (false).
  using RegionVisit = std::function<bool(const bbm::mtk::FsRegionReader& reader, std::uint32_t disk,
                                         std::uint32_t first, std::uint32_t n)>;
  bool ForEachRegion(const RegionVisit& visit) const;
  [[noreturn]] void RaiseRegion(const char* format, std::uint32_t n, std::uint32_t entry) const;
  // Loads region n of a disk (`o` blocks in), raising 552 for a fault.
  void LoadRegion(bbm::mtk::FsRegionReader& reader, std::uint32_t start, std::uint32_t o, std::uint32_t n) const;
  std::uint32_t RegionEntry(const bbm::mtk::FsRegionReader& reader, std::uint32_t i, std::uint32_t n) const;
  void CountFsBadBlocks();
  // ---- Mapping, per socket; false when the socket was reported ----
  void Store(int d, std::uint64_t logical, std::uint64_t physical);
  std::uint64_t LinearSkip(int d, std::uint32_t logical, std::uint32_t extra) const;
  std::uint64_t AfterBase(int d, std::uint64_t base, std::uint32_t k) const;
  bool MapCode4(int d, std::uint64_t* compared);
  bool MapFs4(int d);
  bool MapCode5(int d);
  bool MapFs5(int d);
  bool NextTableEntry(int d, std::uint64_t* j, std::uint32_t* value);
  bool FsRemap(int d, const bbm::mtk::FsRegionReader& reader, std::uint32_t n, std::uint32_t k, std::uint32_t* cur,
               std::uint32_t* block);
  bool PlaceTableBlock(int d, const bbm::mtk::FsRegionReader& reader, std::uint32_t n, std::uint32_t cur0,
                       std::uint32_t* block);
  bool Listed(int d, std::uint32_t block) const;
  // Reports socket d with the text (one %d: the socket as the event log
  // numbers it).
  void FailSocket(int d, const char* format);
  // The last nets of a mapped socket: no block the job programs past the
  // device, no physical block twice.
  bool EachBlockOnce(int d);
  // ---- Pages ----
  Rewrite Classify(std::uint32_t block, std::uint32_t page) const;
  Rewrite CodeTable(std::uint32_t block, std::uint32_t page) const;
  Rewrite ExHeaderRewrite(std::uint32_t page) const;
  void BuildPage(const Rewrite& rw, int d, std::uint8_t* page);
  void MakeBootPage(std::uint8_t* buffer, int d);
  void MakeCodeTablePage(std::uint8_t* buffer, int d, std::uint32_t p, std::uint32_t t);
  void MakePatternPage(std::uint8_t* buffer, int d, std::uint32_t r);
  void WriteSpare(std::uint8_t* page, bool fs_page, std::uint32_t value);
  bool SparesFit() const;
  void FreeBuffers();
};
