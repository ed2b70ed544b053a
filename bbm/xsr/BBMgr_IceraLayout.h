// The layout of the Icera modem targets: header blocks 0 to HC - 1 in place,
// each holding a header page (page 0: where the boot code copies start) and
// the socket's bad-block bitmap (page 1), both protected by a page code in
// the spare area; then the boot code copies, skipped from block HC; then up
// to five file-system partitions, each skipped from its own start, with room
// behind it for its bad blocks. On devices that carry such header blocks the
// bad blocks are read back from the bitmap pages.
//
// The two Icera schemes are this class with a policy: the page code (a
// 2-byte code per 528-byte chunk, or the 4-bit BCH parity over the whole
// page) and whether the header also records the last block of the fourth
// boot code copy.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

// The texts of the partition keys, for each scheme's own two tables.
#define BB_ICERA_START_KEY_TEXTS                                                              \
  "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",             \
      "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block", \
      "ICERA: Filesystem 5th Partition Start Block"
#define BB_ICERA_BLOCKS_KEY_TEXTS                                                            \
  "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",        \
      "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",     \
      "ICERA: Filesystem 5th Partition Blocks"

class BBMgr_IceraLayout : public BadBlockMgr {
 public:
  enum class PageCode {
    kChunkCode,  // low 16 bits of the word code of each 528-byte chunk
    kBch4,       // 52 parity bits per chunk, over the page as programmed
  };
  static constexpr int kPartitions = 5;
  // The key texts of the partition settings; each scheme keeps its own
  // tables with these texts.
  using KeyTable = const char* const[kPartitions];

  struct Policy {
    const char* cls;   // the class, as its traces name it
    const char* file;  // source file name of the raises
    const KeyTable* start_keys;  // partitions' start blocks (entry 0 is not read)
    const KeyTable* block_keys;  // partitions' data blocks
    PageCode code;
    bool last_boot_block;  // header bytes 56 to 59
  };

  BBMgr_IceraLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_IceraLayout() override;

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  bool BB_TableQueryPage(int i, int& block, int& page) override;
  int BB_TableAnalyzeResult(int i, std::uint16_t** data) override;
  int BB_TableGetNumPages() override { return static_cast<int>(m_dwNumHeaderCpy); }
  bool BB_GetBadBlockInfo(std::uint8_t* info) override;

  // The first partition in use that holds the block, or -1.
  int FindFSPartition(std::uint32_t block) const;
  bool PartitionInUse(int i) const;

  // Settings.
  std::uint32_t m_dwNumHeaderCpy;                  // HC
  std::uint32_t m_dwBootCodeBlocks;                // BB
  std::uint32_t m_dwBootCodeCopies;                // BC
  std::uint32_t m_dwImageFSStartBlock;
  std::uint32_t m_dwMaxBBallowedWithinHeaderArea;
  // File-system partitions: first block, data blocks, room for bad blocks.
  std::uint32_t m_dwFSPartStart[kPartitions];
  std::uint32_t m_dwFSPartBlocks[kPartitions];
  std::uint32_t m_dwFSPartBBMax[kPartitions];
  std::uint32_t m_dwBootSpareBlocks;
  // The last header copy whose bitmap was accepted; -1 when none.
  std::int32_t m_dwTableIdx;
  // One byte per block, bit d set when the bitmaps mark it bad on DUT d.
  std::uint8_t* m_BadBlockInfo_p;
  // Per socket: the header page, the bitmap page and the page with its code.
  std::uint8_t* m_HeaderBuf[kSockets];
  std::uint8_t* m_BitmapBuf[kSockets];
  std::uint8_t* m_EccBuf[kSockets];

 private:
  void ReadPartitions();
  void CheckGeometry() const;
  void AllocatePages();
  // A page between the order the device holds it in and the order its
  // fields and codes are computed in (bytes of each 16-bit word exchanged on
  // a 16-bit bus; nothing on an 8-bit bus). Its own inverse.
  void Exchange(std::uint8_t* page);
  void BuildHeader(int d, const std::uint8_t* image, std::uint32_t block,
                   const std::uint32_t boot[4][kSockets], const std::uint32_t* last_boot);
  void BuildBitmap(int d);
  // The page code of a page as the device holds it.
  void SetPageCode(std::uint8_t* page);
  // The chunk codes of a page in field order: false (after the traces) at
  // the first chunk whose stored code differs from the one recomputed.
  bool ChunkCodesMatch(int d, int i, std::uint8_t* page);
  // The bitmap of a page in field order into m_BadBlockInfo_p.
  void MergeBitmap(int d, const std::uint8_t* page);
  // Posts a line that may pass one event-log line and fails the socket.
  void FailSocket(int d, const char* text);

  Policy m_policy;
  bbm::SocketFailReport m_fail;
};
