// PalmOne skip: the classic skip layout, with page 15 of logical block 0
// replaced on each socket by a table page listing that socket's bad blocks
// between two magic words, protected by a CRC-32 in the spare area. A socket
// with more than two bad blocks among blocks 0 to 3 fails.
#include "bbm/skip/BBMgr_Skip_PalmOne.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "ecc/Crc.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_PalmOne";

const BBMgr_SkipLayout::Policy kPolicy{.file = kFile, .lines = {.translate = 80}};
}  // namespace

BB_SCHEME_RECORD(0x27, "Skip PalmOne", kFile, &BBMgr_Skip_PalmOne::Construct);

BadBlockMgr* BBMgr_Skip_PalmOne::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_PalmOne>(params);
}

BBMgr_Skip_PalmOne::BBMgr_Skip_PalmOne(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() {
  dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
  FreeAll();
}

void BBMgr_Skip_PalmOne::FreeAll() {
  for (auto& s : m_sockets) {
    for (void** p : {reinterpret_cast<void**>(&s.page), reinterpret_cast<void**>(&s.list),
                     reinterpret_cast<void**>(&s.low), reinterpret_cast<void**>(&s.high)}) {
      if (*p) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
    s.count = 0;
    s.table_ok = false;
  }
}

std::uint32_t BBMgr_Skip_PalmOne::TableCapacity() const {
  // Two magic words and the count around 4 bytes per listed block.
  return m_mainarea_sz_bytes >= 12 ? (m_mainarea_sz_bytes - 12) / 4 : 0;
}

void BBMgr_Skip_PalmOne::Initialize() {
  m_magic_begin = 0xCEFAADBA;
  m_magic_end = 0xAFDEFECA;
  FreeAll();
  m_list_room = m_dev_blocks / 2;
  for (auto& s : m_sockets) {
    s.page = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    s.list = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(4 * m_list_room));
    s.low = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    s.high = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!s.page || !s.list || !s.low || !s.high) {
      FreeAll();
      Raise(EXC_RUNTIME, 65, kFile, bbm::kNoTableMemory);
    }
    std::memset(s.page, 0xFF, m_page_sz_bytes);
    std::memset(s.list, 0xFF, 4 * static_cast<std::size_t>(m_list_room));
    std::memset(s.low, 0, m_dev_blocks);
    std::memset(s.high, 0, m_dev_blocks);
    s.count = 0;
    s.table_ok = false;
  }
  // Places the CRC only: the scan asked for the mark offset before this.
  m_bb_mark_offset = m_page_size == 2048 ? 0 : 5;
  BBMgr_SkipLayout::Initialize();
}

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
  const bool stop = BBMgr_SkipLayout::BadBlocksReadNotify();
  bbm::SocketFailReport fails;
  for (int d = 0; d < kSockets; ++d) {
    Socket& s = m_sockets[d];
    s.table_ok = false;
    if (!s.page) continue;
    const std::uint32_t listed = bbm::InUse(*this, d);
    std::uint32_t early = 0;
    for (std::uint32_t i = 0; i < listed; ++i) {
      if (m_bad_blk_table[d][i].blk >= 4) continue;
      if (++early <= 2) continue;
      char text[60];
      std::snprintf(text, sizeof text, "Too many early bad blocks on Skt%d", d);
      fails.Fail(m_flashapi_p, d, text, 0, 1);
    }
    if (listed > TableCapacity() || listed > m_list_room) {
      bbm::FailSocket(m_flashapi_p, fails, d, bbm::kTableDoesNotFit);
      continue;
    }
    for (std::uint32_t i = 0; i < listed; ++i) {
      const std::uint32_t blk = m_bad_blk_table[d][i].blk & 0xFFFF;
      bo::StoreLE32(s.list + 4 * i, blk);
      if (i < m_dev_blocks) {
        s.low[i] = static_cast<std::uint8_t>(blk & 0xFF);
        s.high[i] = static_cast<std::uint8_t>(blk >> 8);
      }
    }
    s.count = listed;
    BuildTable(d);
    s.table_ok = true;
  }
  return stop || fails.StopAnswered();
}

void BBMgr_Skip_PalmOne::BuildTable(int d) {
  Socket& s = m_sockets[d];
  std::uint8_t* p = s.page;
  std::memset(p, 0xFF, m_page_sz_bytes);
  // The magic words as the target stores them, byte for byte.
  bo::StoreBE32(p, m_magic_begin);
  bo::StoreLE32(p + 4, s.count);
  std::uint32_t at = 8;
  for (std::uint32_t i = 0; i < s.count; ++i, at += 4) std::memcpy(p + at, s.list + 4 * i, 4);
  bo::StoreBE32(p + at, m_magic_end);

  ecc::BBMgr_Skip_PalmOne::crc32_init();
  std::uint32_t crc = 0;
  if (ecc::BBMgr_Skip_PalmOne::calc_crc(std::span<const std::uint8_t>(p, m_mainarea_sz_bytes),
                                        crc) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, 141, kFile, nullptr);
  }
  const std::uint32_t crc_at = m_mainarea_sz_bytes + (m_bb_mark_offset == 0 ? 1 : 0);
  if (crc_at + 4 <= m_page_sz_bytes) bo::StoreLE32(p + crc_at, crc);
}

void BBMgr_Skip_PalmOne::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  if (block != 0 || page != 15) {
    BBMgr_SkipLayout::PageDataGet(block, page, mode, data, info);
    return;
  }
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) data[d] = m_sockets[d].table_ok ? m_sockets[d].page : nullptr;
}
