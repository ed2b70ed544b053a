// Classic skip that keeps logical block 0 in physical block 0 on every
// socket, whatever the bad-block lists say; erase goes through the scheme.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_with_Check_image_ECC";
}

BB_SCHEME_RECORD(0xFE, "Skip with Check image ECC", kFile,
                 &BBMgr_Skip_with_Check_image_ECC::Construct);

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_with_Check_image_ECC>(params);
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
  dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  BlockNumTranslate(logical, out, 0);
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out,
                                                        std::uint32_t from) {
  if (logical == 0) {
    for (int d = 0; d < kSockets; ++d) out[d] = 0;
    return;
  }
  // The other blocks count a bad block 0 like any listed block.
  SkipTranslate(logical, out, from, __LINE__, kFile);
}

std::uint32_t BBMgr_Skip_with_Check_image_ECC::NumBlocksProgGet() {
  return bbm::ClassicProgBlocks(*this);
}

std::uint32_t BBMgr_Skip_with_Check_image_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
  fails_.Clear();
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t s = SocketNumChange(d + 1);
    char text[100] = {};
    if (m_bad_blk_listed[d] > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "To many bad blocks on Skt%u, need:%u blocks", s,
                    m_bad_blk_listed[d] + 1);
      m_bad_blk_listed[d] = m_blk_bad_max;
    } else {
      // Block 0 is the image's own block 0 and is not checked here.
      const std::uint32_t n = ListedCount(d);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t blk = m_bad_blk_table[d][i].blk;
        if (blk != 0 && blk >= m_needed_good_blk_start &&
            blk - m_needed_good_blk_start < m_needed_good_blk_size) {
          std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%u", s);
          break;
        }
      }
    }
    if (text[0]) fails_.Fail(m_flashapi_p, d, text, 0, 1);
  }
  const bool stop = fails_.StopAnswered();
  fails_.Clear();
  return stop;
}
