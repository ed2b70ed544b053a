// The Samsung PocketMory flash file system: the device in one, two or four
// banks of seven partitions each. In every bank the image's blocks keep
// their place, except the table-of-contents block (the first good block of
// its area), partition 3 (laid out in pairs of good blocks) and the bad
// blocks of partitions 4 and 7 (replaced by blocks of the VFS reserved
// area, partition 6). Per socket and bank a VFL context record, the target's
// bookkeeping of the reserved area, goes into page 0 of the context block
// (partition 5), and a flags page into page 126 of the bank's first block.
// Image pages that are blank are not programmed.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  static constexpr int kParts = 7;
  static constexpr int kMaxBanks = 4;
  // The VFL context record and the places of its fields.
  static constexpr std::uint32_t kRecordBytes = 2012;
  static constexpr std::uint32_t kChosenAt = 140;     // (j + 3) mod 4 of the context block
  static constexpr std::uint32_t kBadCountAt = 144;
  static constexpr std::uint32_t kHalvedAt = 150;     // the count, halved for two planes
  static constexpr std::uint32_t kTableAt = 152;      // replacement table
  static constexpr std::uint32_t kTableEntries = 800;
  static constexpr std::uint32_t kGroupsAt = 1752;    // group bitmap, 256 bytes
  static constexpr std::uint32_t kFlagsAt = 2008;     // four context-area flags
  static constexpr std::uint32_t kFlagsPage = 126;
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

  BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SAMSUNG_Pocketmory() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  // Each socket's map entry; 0xFFFFFFFF for a block no bank maps.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  std::uint32_t NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // 0 when the block is in the socket's bad-block list, 1 otherwise.
  int CheckInitialBad(std::uint32_t block, int d) const;
  // The record of socket d and bank b; the count of bad blocks of
  // partitions 4 and 7 for which no reserved block was left.
  std::uint32_t MakeVFLCxtLs(int d, int b);
  // Every socket's records and map; fails the sockets whose bad blocks do
  // not fit the layout.
  void MapBlocks();
  // The spare area of a page this scheme writes; flag 1 marks the context
  // page.
  void MakeSpareData(const std::uint8_t* page, std::uint8_t* spare, int flag);
  // The reserved-area slot whose table entry holds block k of the bank, or
  // kNoSlot.
  std::uint32_t SlotOf(int d, int b, std::uint32_t k) const;

  // Settings, per partition.
  std::uint32_t m_PMStart[kParts];
  std::uint32_t m_PMEnd[kParts];
  std::uint32_t m_PMLength[kParts];
  std::uint32_t m_PMOption[kParts];
  std::uint32_t m_dwTotBankNum;  // B
  std::uint32_t m_dwPlaneNum;    // P
  std::uint32_t m_BankPhysStart[kMaxBanks];
  std::uint32_t m_BankLogStart[kMaxBanks];
  // Blocks before each partition (partition 7: after its data).
  std::uint32_t m_dwPad[kParts];
  std::uint32_t* m_BlkMap[kSockets];
  std::uint8_t* m_PageBuf[kSockets];
  std::uint8_t* m_VflCxt[kSockets][kMaxBanks];
  std::uint8_t* m_BlankPage;

 private:
  void CheckSettings();
  void ChangeSelection();
  void Allocate();
  std::uint32_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
  // Block k of bank b is listed bad on socket d.
  bool Bad(int d, int b, std::uint64_t k) const;
  // One 512-byte parity field: seven code bytes and a zero.
  void Parity(const std::uint8_t* data, std::uint8_t* out);
  // The map of one socket; the text of its first failure or null.
  const char* MapSocket(int d, int& part);

  bbm::SocketFailReport m_fail;
};
