// Samsung PocketMory file-system layout with its VFL context records.
#include "bbm/xsr/BBMgr_SAMSUNG_Pocketmory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "ecc/Bch13.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0x6F, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory",
                 &BBMgr_SAMSUNG_Pocketmory::Construct);

namespace {

constexpr const char* kFile = "..\\BBMgr_SAM_PocketMory";
constexpr std::uint32_t kEndUnused = 0xFFFFFFFFu;
constexpr std::uint32_t kContextMax = 8;  // four flag bytes of two blocks each
constexpr std::uint32_t kGroupBytes = 256;
// Partition roles, as indexes of the settings arrays.
constexpr int kToc = 1, kPairs = 2, kFourth = 3, kContext = 4, kReserved = 5, kLast = 6;

const char* const kFields[4] = {"Start", "End", "Length", "Option"};

struct Key {
  char text[40];
  Key(int n, int field) { std::snprintf(text, sizeof text, "PocketMory %d %s", n, kFields[field]); }
};

}  // namespace

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_SAMSUNG_Pocketmory>(params);
}

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_PMStart{},
      m_PMEnd{},
      m_PMLength{},
      m_PMOption{},
      m_dwTotBankNum(1),
      m_dwPlaneNum(1),
      m_BankPhysStart{},
      m_BankLogStart{},
      m_dwPad{},
      m_BlkMap{},
      m_PageBuf{},
      m_VflCxt{},
      m_BlankPage(nullptr) {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
  FlashProgAPI* host = m_flashapi_p;
  auto give_back = [host](std::uint8_t*& p) {
    if (p && host) host->MemFree(p);
    p = nullptr;
  };
  bbm::mpf::FreeMaps(host, m_BlkMap);
  for (int d = 0; d < kSockets; ++d) {
    give_back(m_PageBuf[d]);
    for (auto& record : m_VflCxt[d]) give_back(record);
  }
  give_back(m_BlankPage);
}

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(std::uint32_t block, int d) const {
  return bbm::mpf::Listed(m_bad_blk_table[d], ListedCount(d), block) ? 0 : 1;
}

bool BBMgr_SAMSUNG_Pocketmory::Bad(int d, int b, std::uint64_t k) const {
  const std::uint64_t block = m_BankPhysStart[b] + k;
  return block < m_dev_blocks && CheckInitialBad(static_cast<std::uint32_t>(block), d) == 0;
}

void BBMgr_SAMSUNG_Pocketmory::CheckSettings() {
  FlashProgAPI* host = m_flashapi_p;
  // The record must fit the context page, and the spare codes the spare
  // area; table entries are 16-bit block numbers.
  const std::uint32_t main = m_mainarea_sz_bytes;
  const std::uint32_t spare_needed = main == 2048 ? 64 : main == 4096 ? 104 : 4;
  if (main < kRecordBytes || m_spare_sz_bytes < spare_needed || m_dev_blocks > 0xFFFFu) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Not supported NAND GEOMETRY ");
  }
  for (int n = 0; n < kParts; ++n) {
    if (m_PMEnd[n] != kEndUnused && m_PMEnd[n] >= m_dev_blocks) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
  }
  const std::uint32_t option = m_PMOption[0];
  const std::uint32_t dies = (option & 0xF0000000u) ? 2 : 1;
  m_dwTotBankNum = dies * ((option & 0x0F000000u) ? 2 : 1);
  m_dwPlaneNum = (option & 0x000F0000u) ? 2 : 1;

  // Every partition lies behind the previous one's data (behind its End
  // from partition 3 on) and holds its own data, so that no gap below is
  // negative and no walk leaves its area.
  auto over = [host](int n, int field) {
    const Key key(n + 1, field);
    bbm::mpf::RaiseOverRange(host, key.text, __LINE__, kFile);
  };
  for (int n = 1; n < kParts; ++n) {
    const std::int64_t size = static_cast<std::int64_t>(m_PMEnd[n]) - m_PMStart[n] + 1;
    if (static_cast<std::int64_t>(m_PMLength[n]) > size) over(n, 2);
    const bool behind = n == 1 ? static_cast<std::uint64_t>(m_PMStart[1]) >=
                                     static_cast<std::uint64_t>(m_PMStart[0]) + m_PMLength[0]
                               : m_PMStart[n] > m_PMEnd[n - 1];
    if (!behind) over(n, 0);
    // A TOC block moves inside its area: one block of data.
    if (n == kToc && m_PMLength[n] > 1) over(n, 2);
  }
  const std::uint32_t context = m_PMStart[kReserved] - m_PMStart[kContext];
  if (context == 0 || context > kContextMax) over(kReserved, 0);
  if (m_PMStart[kLast] - m_PMStart[kReserved] > kTableEntries) over(kLast, 0);
  if (static_cast<std::uint64_t>(m_PMEnd[kLast]) + 1 > BankBlocks()) over(kLast, 1);
  if (m_img_blocks > m_dev_blocks) Raise(EXC_RUNTIME, __LINE__, kFile, "Image blks exceed device blks");
}

void BBMgr_SAMSUNG_Pocketmory::ChangeSelection() {
  FlashProgAPI* host = m_flashapi_p;
  const std::uint32_t bank_blocks = BankBlocks();
  for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    m_BankPhysStart[b] = b * bank_blocks;
    m_BankLogStart[b] = b * (m_PMEnd[kLast] + 1);
  }
  m_dwPad[0] = m_PMStart[0];
  for (int n = 1; n < kParts - 1; ++n) m_dwPad[n] = m_PMStart[n] - (m_PMStart[n - 1] + m_PMLength[n - 1]);
  m_dwPad[kLast] = m_PMEnd[kLast] - (m_PMStart[kLast] + m_PMLength[kLast]) + 1;
  // The blocks between the reserved area's data and partition 7 hold the
  // replacements: they take no image data either.
  const std::uint32_t before_last = m_PMStart[kLast] - (m_PMStart[kReserved] + m_PMLength[kReserved]);

  auto clear = [host](std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) host->SectorSelectSet(1, first + k, 0);
  };
  for (int n = kParts - 1; n >= 0; --n) {
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const std::uint32_t base = m_BankLogStart[b];
      std::uint32_t first;
      if (n == kLast) {
        first = base + m_PMStart[n] + m_PMLength[n];
        clear(base + m_PMStart[n] - before_last, before_last);
      } else {
        first = base + m_PMStart[n] - m_dwPad[n];
      }
      dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b),
                static_cast<int>(first), n, static_cast<int>(m_dwPad[n]));
      clear(first, m_dwPad[n]);
      host->SectorSelectSet(1, base + m_PMStart[kContext], 1);
      host->SectorSelectSet(1, 0, 1);
    }
  }
  host->SectorSelectUpdate();
}

void BBMgr_SAMSUNG_Pocketmory::Allocate() {
  FlashProgAPI* host = m_flashapi_p;
  bbm::mpf::AllocMaps(host, m_BlkMap, m_dev_blocks, __LINE__, kFile);
  auto take = [&](std::uint8_t*& p, std::uint32_t bytes, bool fill_always) {
    const bool fresh = p == nullptr;
    if (fresh) p = static_cast<std::uint8_t*>(host->MemAlloc(bytes));
    if (!p) Raise(EXC_RUNTIME, __LINE__, kFile, bbm::kNoTableMemory);
    if (fresh || fill_always) std::memset(p, 0xFF, bytes);
  };
  for (int d = 0; d < kSockets; ++d) {
    take(m_PageBuf[d], m_page_sz_bytes, true);
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) take(m_VflCxt[d][b], kRecordBytes, false);
  }
  take(m_BlankPage, m_page_sz_bytes, true);
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  std::uint32_t* fields[4] = {m_PMStart, m_PMEnd, m_PMLength, m_PMOption};
  for (int n = 0; n < kParts; ++n) {
    for (int f = 0; f < 4; ++f) {
      const Key key(n + 1, f);
      SFValueGetPrivate(key.text, &fields[f][n], __LINE__, kFile);
    }
  }
  CheckSettings();
  dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
  ChangeSelection();
  Allocate();
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    out[d] = m_BlkMap[d] && logical < m_dev_blocks ? m_BlkMap[d][logical] : bbm::mpf::kUnmapped;
  }
}

std::uint32_t BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs(int d, int b) {
  std::uint8_t* rec = m_VflCxt[d][b];
  const std::uint32_t* S = m_PMStart;
  bo::StoreLE32(rec, static_cast<std::uint32_t>(b));
  for (std::uint32_t j = 0; j < 10; ++j) {
    bo::StoreLE16(rec + 4 + 2 * j, static_cast<std::uint16_t>(S[kLast] / m_dwPlaneNum + j));
  }
  std::memset(rec + 24, 0xFF, 110);
  bo::StoreLE16(rec + 134, 0);
  bo::StoreLE32(rec + 136, 0xFFFFFFFFu);
  bo::StoreLE32(rec + kChosenAt, 3);
  std::memset(rec + kBadCountAt, 0, kTableAt - kBadCountAt);
  std::memset(rec + kTableAt, 0, 2 * kTableEntries);
  std::memset(rec + kGroupsAt, 0xFF, kGroupBytes);
  std::memset(rec + kFlagsAt, 0xFF, 4);

  std::uint8_t* table = rec + kTableAt;
  std::uint32_t count = 0;
  const std::uint32_t slots = S[kLast] - S[kReserved];
  for (std::uint32_t k = S[kReserved]; k < S[kLast]; ++k) {
    if (!Bad(d, b, k)) continue;
    bo::StoreLE16(table + 2 * (k - S[kReserved]), 0xFFFF);
    ++count;
  }
  // A replacement takes the next good reserved block that holds no
  // partition-6 data.
  std::uint32_t next = m_PMLength[kReserved];
  std::uint32_t shortage = 0;
  auto replace = [&](std::uint32_t k) {
    ++count;
    if (k / 64 < kGroupBytes) {
      rec[kGroupsAt + k / 64] = static_cast<std::uint8_t>(rec[kGroupsAt + k / 64] & ~(1u << (7 - (k / 8) % 8)));
    }
    while (next < slots && bo::LoadLE16(table + 2 * next) == 0xFFFF) ++next;
    if (next < slots) {
      bo::StoreLE16(table + 2 * next, static_cast<std::uint16_t>(k));
      ++next;
    } else {
      ++shortage;
    }
  };
  for (std::uint32_t k = S[kFourth]; k < S[kContext]; ++k) {
    if (Bad(d, b, k)) replace(k);
  }
  for (std::uint32_t k = S[kContext]; k < S[kReserved]; k += m_dwPlaneNum) {
    const bool bad = Bad(d, b, k);
    rec[kFlagsAt + (k - S[kContext]) / 2] = bad ? 1 : 0;
    if (bad) ++count;
  }
  for (std::uint32_t k = S[kLast]; k < BankBlocks(); ++k) {
    if (Bad(d, b, k)) replace(k);
  }
  bo::StoreLE16(rec + kBadCountAt, static_cast<std::uint16_t>(count));
  bo::StoreLE16(rec + kHalvedAt, static_cast<std::uint16_t>(m_dwPlaneNum == 2 ? (count + 1) / 2 : count));
  return shortage;
}

std::uint32_t BBMgr_SAMSUNG_Pocketmory::SlotOf(int d, int b, std::uint32_t k) const {
  const std::uint8_t* table = m_VflCxt[d][b] + kTableAt;
  const std::uint32_t slots = m_PMStart[kLast] - m_PMStart[kReserved];
  for (std::uint32_t j = m_PMLength[kReserved]; j < slots; ++j) {
    if (bo::LoadLE16(table + 2 * j) == k) return j;
  }
  return kNoSlot;
}

const char* BBMgr_SAMSUNG_Pocketmory::MapSocket(int d, int& part) {
  const std::uint32_t* S = m_PMStart;
  const std::uint32_t* E = m_PMEnd;
  const std::uint32_t* L = m_PMLength;
  std::uint32_t* map = m_BlkMap[d];
  const std::uint32_t bank_blocks = BankBlocks();
  const char* failure = nullptr;
  auto fail = [&](const char* text, int p) {
    if (!failure) failure = text, part = p;
  };
  std::uint32_t shortage[kMaxBanks] = {};
  for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) shortage[b] = MakeVFLCxtLs(d, static_cast<int>(b));

  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = bbm::mpf::kUnmapped;
  for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    for (std::uint32_t k = 0; k < bank_blocks && m_BankLogStart[b] + k < m_dev_blocks; ++k) {
      map[m_BankLogStart[b] + k] = m_BankPhysStart[b] + k;
    }
  }
  for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    const int bank = static_cast<int>(b);
    const std::uint32_t log = m_BankLogStart[b];
    const std::uint32_t phys = m_BankPhysStart[b];
    auto bad_in = [&](std::uint32_t first, std::uint32_t last) {
      std::int64_t n = 0;
      for (std::uint64_t k = first; k <= last; ++k) n += Bad(d, bank, k) ? 1 : 0;
      return n;
    };
    if (bad_in(S[kToc], E[kToc]) > static_cast<std::int64_t>(E[kToc]) - S[kToc] - L[kToc] + 1) {
      fail("Not enough blocks in TOC on DUT%d \n", 0);
    }
    if (bad_in(S[kFourth], E[kFourth]) + bad_in(S[kLast], E[kLast]) >
            static_cast<std::int64_t>(E[kReserved]) - S[kReserved] ||
        shortage[b] != 0) {
      fail("Not enough blocks in VFS reserved area on DUT%d \n", 0);
    }

    // The TOC block: the first good block of its area.
    std::uint32_t toc = E[kToc];
    for (std::uint32_t k = S[kToc]; k < E[kToc]; ++k) {
      if (!Bad(d, bank, k)) {
        toc = k;
        break;
      }
    }
    map[log + S[kToc]] = phys + toc;

    // Partition 3 in pairs of good blocks inside its area.
    std::uint32_t mapped = 0;
    for (std::uint64_t k = S[kPairs]; mapped < L[kPairs] && k + 1 <= E[kPairs]; k += 2) {
      if (Bad(d, bank, k) || Bad(d, bank, k + 1)) continue;
      map[log + S[kPairs] + mapped] = phys + static_cast<std::uint32_t>(k);
      map[log + S[kPairs] + mapped + 1] = phys + static_cast<std::uint32_t>(k + 1);
      mapped += 2;
    }
    if (mapped < L[kPairs]) fail("Not enough blocks in partition %d on DUT%d \n", 3);

    // Partitions 4 and 7: a bad block goes to the reserved block of its own
    // table entry.
    for (int n : {kFourth, kLast}) {
      const std::uint64_t last = std::min<std::uint64_t>(static_cast<std::uint64_t>(S[n]) + L[n] + 1, E[n]);
      for (std::uint64_t k = S[n]; k <= last; ++k) {
        std::uint32_t at = static_cast<std::uint32_t>(k);
        if (Bad(d, bank, k)) {
          const std::uint32_t slot = SlotOf(d, bank, at);
          if (slot != kNoSlot) at = S[kReserved] + slot;
        }
        map[log + k] = phys + at;
      }
    }

    // The context block: the first pair whose flag is clear.
    std::uint8_t* rec = m_VflCxt[d][b];
    std::uint32_t context = S[kContext];
    for (std::uint32_t j = 0; j < 4; ++j) {
      if (rec[kFlagsAt + j] != 0) continue;
      bo::StoreLE32(rec + kChosenAt, (j + 3) % 4);
      context = S[kContext] + j;
      map[log + S[kContext]] = phys + context;
      // The block the record took holds no image block of its own.
      if (j > 0) map[log + context] = bbm::mpf::kUnmapped;
      break;
    }
    if (Bad(d, bank, context)) fail("VFL context block is bad on DUT%d \n", 0);
  }
  return failure;
}

void BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  for (int d = 0; d < kSockets; ++d) {
    int part = 0;
    const char* failure = MapSocket(d, part);
    if (!failure || !m_flashapi_p->DutStateGet(d)) continue;
    const int socket = static_cast<int>(SocketNumChange(d + 1));
    char text[100] = {};
    if (part != 0) {
      std::snprintf(text, sizeof text, failure, part, socket);
    } else {
      std::snprintf(text, sizeof text, failure, socket);
    }
    m_fail.Fail(m_flashapi_p, d, text);
  }
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_fail.Clear();
  for (int d = 0; d < kSockets; ++d) {
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      // A socket already failed takes no further part.
      if (!m_flashapi_p->DutStateGet(d) || CheckInitialBad(m_BankPhysStart[b], d) != 0) continue;
      char text[100] = {};
      std::snprintf(text, sizeof text, "System block is bad, %d bad block in socket %d \n",
                    static_cast<int>(m_BankPhysStart[b]), static_cast<int>(SocketNumChange(d + 1)));
      m_fail.Fail(m_flashapi_p, d, text);
    }
  }
  if (m_fail.StopAnswered()) return true;
  MapBlocks();
  return m_fail.StopAnswered();
}

void BBMgr_SAMSUNG_Pocketmory::Parity(const std::uint8_t* data, std::uint8_t* out) {
  if (ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(512, std::span<const std::uint8_t>(data, 512),
                                             std::span<std::uint8_t, 7>(out, 7)) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
  }
  out[7] = 0x00;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const std::uint8_t* page, std::uint8_t* spare, int flag) {
  spare[0] = 0xFF;
  spare[1] = 0x00;
  spare[2] = spare[3] = 0xFF;
  const std::uint32_t main = m_mainarea_sz_bytes;
  if (main != 2048 && main != 4096) return;
  const std::uint32_t sectors = main / 512;
  const std::uint32_t parity_at = main == 2048 ? 16 : 24;
  const std::uint32_t meta_end = parity_at + 8 * sectors;
  std::memset(spare + 4, 0xFF, parity_at - 4);
  spare[8] = flag == 1 ? 0x00 : 0xFF;
  for (std::uint32_t s = 0; s < sectors; ++s) Parity(page + 512 * s, spare + parity_at + 8 * s);
  std::uint8_t block[512];
  std::memset(block, 0xFF, sizeof block);
  std::memcpy(block, spare + 4, meta_end - 4);
  Parity(block, spare + meta_end);
  std::memcpy(spare + meta_end + 8, spare + meta_end, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                           std::uint8_t* data[4], ImagePageInfo& info) {
  mode = DATA_MODE_ALL_DUTS;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  unsigned mapped = 0;
  for (int d = 0; d < kSockets; ++d) {
    if (m_BlkMap[d] && block < m_dev_blocks && m_BlkMap[d][block] != bbm::mpf::kUnmapped) mapped |= 1u << d;
  }
  const std::uint32_t main = m_mainarea_sz_bytes;
  for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    const bool flags = block == m_BankLogStart[b] && page == kFlagsPage;
    const bool context = block == m_BankLogStart[b] + m_PMStart[kContext] && page == 0;
    if (!flags && !context) continue;
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      std::uint8_t* buf = m_PageBuf[d];
      const std::uint8_t* rec = m_VflCxt[d][b];
      std::memset(buf + main, 0xFF, m_spare_sz_bytes);
      if (flags) {
        std::memset(buf, 0xFF, main);
        std::memcpy(buf, rec + kFlagsAt, 4);
      } else {
        std::memset(buf, 0x00, main);
        std::memcpy(buf, rec, kRecordBytes);
      }
      MakeSpareData(buf, buf + main, context ? 1 : 0);
      data[d] = buf;
    }
    bbm::mpf::KeepPageData(mapped, mode, data);
    return;
  }
  if (std::memcmp(data[0], m_BlankPage, m_page_sz_bytes) == 0) mapped = 0;
  bbm::mpf::KeepPageData(mapped, mode, data);
}
