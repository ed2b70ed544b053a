// The MediaTek Android writer for the 6516: the image skip-mapped, and one
// block of the scheme's own, the logical block just past the data blocks,
// written into the device's last block on every socket. Its pages 0, 1,
// P - 4 and P - 2 carry the re-mark text with a zero byte in the spare at
// the "BB: mark position"; its last page carries the socket's bad-block
// list (32-bit big-endian values, zeros after them); every other page is
// 0xFF. The erase goes block by block through the translation.
//
// A socket is failed, and takes no further part, when its last block is
// bad, when its data blocks reach the last block, or when its list does
// not fit the table page.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
 public:
  BBMgr_MTK6516(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // ---- Operations, in slot order ----
  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  // The data blocks (the image, at most the device less its allowance) and
  // the marker block.
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override { return true; }
  ~BBMgr_MTK6516() override;
  // The marker block goes to the device's last block; any other block is
  // skipped from `from`, 40 for a result past the device on a socket still
  // taking part.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) override;
  // Swaps the bytes of each pair whose first offset is below the length.
  virtual void SwapBuff(std::uint8_t* buffer, std::uint32_t length);

  // 40 characters and the terminating zero.
  static constexpr char MARK[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  static constexpr std::uint32_t kMarkBytes = sizeof MARK;

  std::uint16_t m_MarkerBlk;
  std::uint8_t m_bSetBBTable;
  std::uint32_t m_BBMarkPos;
  std::uint8_t* m_BBTableBuf[kSockets];
  std::uint8_t* m_MarkerPage;  // the marker and 0xFF pages, for all sockets

 private:
  void FreeBuffers();
  void BuildMarkerPage(std::uint32_t page);
  bool TableFits(int d) const;
  bbm::SocketFailReport m_fail;
};
