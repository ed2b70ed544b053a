// The i.MX skip layout: the classic skip from block 0, through one map per
// socket, for the logical blocks below the device less its bad-block
// allowance; the device's few top logical blocks (the target's boot or
// table blocks) each on its socket's good block of the same rank counted
// from the top, so they move down past bad blocks into the reserve left
// below them. The blocks between are not mapped (0xFFFFFFFF).
//
// What the core holds: the page sizes in bytes, the four maps and page
// buffers from the host, and which sockets the scheme failed on the
// current device set (a socket failed on one set takes part again on the
// next). A scheme builds its per-socket pages in AfterMaps and hands them
// out from PageDataGet.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_ImxSkipLayout : public BBMgr_Skip {
 public:
  struct Policy {
    const char* file;         // source file name of the raises
    std::uint32_t top_blocks;  // logical blocks mapped from the top down
  };

  BBMgr_ImxSkipLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);
  ~BBMgr_ImxSkipLayout() override;

  // The socket's map entry; a block past the device gives no block.
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  using BBMgr_Skip::BlockNumTranslate;
  std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // Forgets the last device set's failures, runs the default check, then
  // the maps and AfterMaps; true when the host answered stop to a report.
  bool BadBlocksReadNotify() override;

  const std::uint32_t* Map(int d) const { return m_BlockMap[d]; }
  bool SocketFailed(int d) const { return m_failed[d]; }
  // The first logical block of the reserve below the top blocks.
  std::uint32_t ReserveStart() const { return m_dev_blocks - m_blk_bad_max - m_policy.top_blocks; }

 protected:
  // 553 "the value of 'BB: max allowed' is over range!" when the allowance
  // and the top blocks do not fit the device.
  void CheckReserve();
  // The maps still absent, and the four page buffers of one raw page each;
  // a refused allocation raises 553 "No Enough memory allocated\n".
  void AllocateMaps();
  void AllocatePageBuffers();
  // Every map 0xFFFFFFFF; logical 0 up to the device less its allowance by
  // the classic skip; the top blocks downward.
  void MapBlocks();
  // Socket d's buffers and pages, once the maps are built.
  virtual void AfterMaps() {}

  // Fails socket d with `format` (one %d: the socket as the event log
  // numbers it); it takes no further part in this device set.
  void FailSocket(int d, const char* format);
  bool StopAnswered() const { return m_fail.StopAnswered(); }
  // Sockets still taking part that this scheme has not failed.
  std::uint16_t SocketsInPlay() const;

  const Policy m_policy;
  std::uint32_t m_MainBytes;
  std::uint32_t m_SpareBytes;
  std::uint32_t m_RawPageBytes;
  std::uint32_t m_BlockBytes;
  std::uint32_t* m_BlockMap[kSockets];
  std::uint32_t m_Phys[kSockets];
  std::uint8_t* m_PageBuf[kSockets];
  bbm::SocketFailReport m_fail;
  bool m_failed[kSockets];
};
