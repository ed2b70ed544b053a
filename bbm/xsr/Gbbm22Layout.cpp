#include "bbm/xsr/Gbbm22Layout.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "ecc/Hamming512.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

using bbm::xsr::ImageKind;
using bbm::xsr::kChunkBytes;
using bbm::xsr::kSectorBytes;

namespace {

constexpr const char* kKeyParts = "NumOfPartEntry";
constexpr const char* kKeyUnlocked = "Unlocked area: Start block";
constexpr const char* kKeyRbaBlocks = "RBA area: Number of blocks";
constexpr const char* kKeyRbaStart = "RBA area: Start block";
constexpr const char* kKeyUbaStart = "UBA area: Start block";
constexpr std::uint32_t kLargeMain = 2048;       // bytes of a composed page's main area
constexpr std::uint32_t kMapSectorLimit = 254;   // list entries beyond page 1 of a map block

// Work-space slot of each index, in pages of four sockets.
constexpr std::uint32_t kSlot[bbm::xsr::kMaxImages] = {0, 4, 16, 8, 12, 24, 20};

bbm::xsr::Format AreaFormat(const BBMgr_Gbbm22Layout::Policy& p, std::uint32_t main_bytes) {
  bbm::xsr::Format f{};
  f.file = p.file;
  f.special_blocks = BBMgr_Gbbm22Layout::kControlBlocks;
  f.kinds = bbm::xsr::kGbbm22Images.data();
  f.images = p.images < bbm::xsr::kMaxImages ? p.images : bbm::xsr::kMaxImages;
  f.ubmp_header = {0xFE, 0xFC, 0x01, 0x00};
  f.lbmp_header = {0xFE, 0xFC, 0x01, 0x00};
  const std::uint32_t fit = bbm::xsr::XsrControlArea::MapSectorsFor(main_bytes);
  f.map_sectors = p.map_sectors < fit ? p.map_sectors : fit;
  // What the device pages carry: two sectors at page 1 of a 2048-byte map
  // page, one sector on smaller pages.
  f.socket_limit = main_bytes >= kLargeMain ? p.large_socket_limit : bbm::xsr::kMapEntriesPerSector;
  f.partition_page = bbm::xsr::kXsrParti;
  f.lpcb_names = p.lpcb_names;
  f.large_spare = p.large_spare;
  f.large_max_index = f.images - 1;
  f.spare_writer = nullptr;
  return f;
}

}  // namespace

BBMgr_Gbbm22Layout::BBMgr_Gbbm22Layout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_XsrLayout(BB_SCHEME_CTOR_ARGS, AreaFormat(policy, page_size * (bus_bits / 8u)),
                      Epia{&m_EPIAID, &m_EPIASize, m_EPIAInfo}),
      m_EPIAID(0),
      m_EPIASize(0),
      m_EPIAInfo{},
      m_PartID{},
      m_PartAttribute{},
      m_PartStart{},
      m_PartLength{},
      m_NumOfPartEntry(0),
      m_policy(policy) {
  if (m_policy.images > bbm::xsr::kMaxImages) m_policy.images = bbm::xsr::kMaxImages;
  dbgprintf("%s::ctor\n", m_policy.name);
}

// ---------------------------------------------------------------- set-up

void BBMgr_Gbbm22Layout::InitializePartInfo() {
  SFValueGetPrivate(kKeyParts, &m_NumOfPartEntry, __LINE__, m_policy.file);
  // The records and the page have room for 31 partitions.
  if (m_NumOfPartEntry > bbm::xsr::kMaxPartitions) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, kKeyParts, __LINE__, m_policy.file);
  }
  char key[48];
  for (std::uint32_t n = 1; n <= m_NumOfPartEntry; ++n) {
    std::snprintf(key, sizeof key, "Partition %u ID", n);
    SFValueGetPrivate(key, &m_PartID[n - 1], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "Partition %u Attribute", n);
    SFValueGetPrivate(key, &m_PartAttribute[n - 1], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "Partition %u Start", n);
    SFValueGetPrivate(key, &m_PartStart[n - 1], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "Partition %u Length", n);
    SFValueGetPrivate(key, &m_PartLength[n - 1], __LINE__, m_policy.file);
  }
}

void BBMgr_Gbbm22Layout::CheckGeometry() const { m_area.CheckGeometry(true); }

void BBMgr_Gbbm22Layout::PlaceImages() {
  const std::uint32_t page = m_pcb_page_bytes;
  if (m_policy.work_space) {
    void* space = nullptr;
    const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < static_cast<std::uint64_t>(kWorkSpacePages) * page) {
      Raise(EXC_BBM_SETUP, __LINE__, m_policy.file, "Work Space not large enough, check Database !!!");
    }
    auto* base = static_cast<std::uint8_t*>(space);
    std::memset(base, 0xFF, static_cast<std::size_t>(kWorkSpacePages) * page);
    for (std::uint32_t i = 0; i < m_policy.images; ++i) {
      for (int d = 0; d < kSockets; ++d) m_pcb_page[i][d] = base + (kSlot[i] + d) * static_cast<std::size_t>(page);
    }
    return;
  }
  AllocateImages();
}

// Each field holds the text's bytes (at most 252), then zeros to its end,
// as a cleared text buffer gives; an absent text leaves the field zero.
void BBMgr_Gbbm22Layout::ReadEpiaText(const char* key, std::uint8_t* field) {
  char buffer[bbm::xsr::kEpiaFieldBytes + 5] = {};
  char* text = buffer;
  m_flashapi_p->SFStringGet(key, &text);
  const std::size_t n = text ? strnlen(text, bbm::xsr::kEpiaFieldBytes) : 0;
  std::memset(field, 0x00, bbm::xsr::kEpiaFieldBytes);
  if (n) std::memcpy(field, text, n);
}

void BBMgr_Gbbm22Layout::ReadEpia() {
  SFValueGetPrivate("EPIAID", &m_EPIAID, __LINE__, m_policy.file);
  SFValueGetPrivate("EPIASize", &m_EPIASize, __LINE__, m_policy.file);
  std::memset(m_EPIAInfo, 0xFF, sizeof m_EPIAInfo);
  ReadEpiaText("EPIAInf1", m_EPIAInfo);
  ReadEpiaText("EPIAInf2", m_EPIAInfo + bbm::xsr::kEpiaFieldBytes);
}

void BBMgr_Gbbm22Layout::CheckLayout() const { m_area.CheckDataArea(m_usUBAStartNo, m_usRBABlkAmount); }

void BBMgr_Gbbm22Layout::Initialize() {
  CheckGeometry();
  InitializePartInfo();
  SFValueGetPrivate(kKeyUnlocked, &m_UnlockedAreaStartBlk, __LINE__, m_policy.file);
  std::uint32_t rba_blocks = 0;
  SFValueGetPrivate(kKeyRbaBlocks, &rba_blocks, __LINE__, m_policy.file);
  // The bad-block limit is the RBA less its six control blocks; it sizes
  // the lists in the base's Initialize.
  if (rba_blocks < kControlBlocks || rba_blocks > m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, kKeyRbaBlocks, __LINE__, m_policy.file);
  }
  m_blk_bad_max = rba_blocks - kControlBlocks;
  BadBlockMgr::Initialize();

  PlaceImages();
  AllocatePages(true);

  char line[100];
  SFValueGetPrivate(kKeyRbaStart, &m_usRBAStartNo, __LINE__, m_policy.file);
  SFValueGetPrivate(kKeyRbaBlocks, &m_usRBABlkAmount, __LINE__, m_policy.file);
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
  LM_Phapi::Post2EvtLog(line);
  SFValueGetPrivate(kKeyUbaStart, &m_usUBAStartNo, __LINE__, m_policy.file);
  std::snprintf(line, sizeof line, "m_usUBAStartNo=%u", m_usUBAStartNo);
  LM_Phapi::Post2EvtLog(line);
  std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
  LM_Phapi::Post2EvtLog(line);

  if (m_policy.images > kEpia) ReadEpia();

  CheckLayout();
  m_usUBABlkAmount = m_usUBAStartNo < m_usRBAStartNo ? m_img_blocks - (m_usRBABlkAmount + m_usUBAStartNo)
                                                     : m_img_blocks - m_usUBAStartNo;

  // The control blocks are logical blocks N to N + 5: programmed and erased
  // whatever the image files cover.
  for (std::uint32_t k = 0; k < kControlBlocks; ++k) {
    m_flashapi_p->SectorSelectSet(1, m_usUBABlkAmount + k, 1);
    m_flashapi_p->SectorSelectSet(0, m_usUBABlkAmount + k, 1);
  }
  m_flashapi_p->SectorSelectUpdate();
}

// ---------------------------------------------------------------- layout

void BBMgr_Gbbm22Layout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical >= NumBlocksProgGet()) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  if (logical >= m_usUBABlkAmount) {
    const std::uint32_t* rows[kControlBlocks] = {m_first_blank_blk, m_second_blank_blk, m_first_UPCB_blk,
                                                 m_second_UPCB_blk, m_first_LPCB_blk,  m_second_LPCB_blk};
    const std::uint32_t* row = rows[logical - m_usUBABlkAmount];
    for (int d = 0; d < kSockets; ++d) out[d] = row[d];
    return;
  }
  std::uint64_t p = static_cast<std::uint64_t>(m_usUBAStartNo) + logical;
  if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= p) p += m_usRBABlkAmount;
  if (p >= m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "effective block number exceeds device size");
  }
  const auto block = static_cast<std::uint32_t>(p);
  for (int d = 0; d < kSockets; ++d) {
    out[d] = block;
    const std::uint32_t n = ListedCount(d);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (m_bad_blk_table[d][i].blk == block) {
        out[d] = m_bad_blk_table[d][i].repl_blk;
        break;
      }
    }
  }
}

std::uint32_t BBMgr_Gbbm22Layout::PCBBufferGenerate() {
  const std::uint32_t count =
      m_NumOfPartEntry < bbm::xsr::kMaxPartitions ? m_NumOfPartEntry : bbm::xsr::kMaxPartitions;
  for (std::uint32_t i = 0; i < count; ++i) {
    m_partition_table[i] = {m_PartID[i], m_PartAttribute[i], m_PartStart[i], m_PartLength[i]};
  }
  m_table_entries = count;
  return BuildControlPages();
}

// ---------------------------------------------------------------- page data

std::uint8_t* BBMgr_Gbbm22Layout::Compose(int d, const ComposedPage& page) {
  std::uint8_t* out = m_out_page[d];
  bbm::xsr::PageParts parts{};
  for (int i = 0; i < 4; ++i) {
    parts.sector[i] = page.sector[i];
    parts.chunk[i] = page.chunk[i];
  }
  ComposeParts(d, parts);
  for (int i = 0; i < 4; ++i) {
    if (!page.code[i]) continue;
    const auto code = ecc::EccGen3(std::span<const std::uint8_t, kSectorBytes>(page.code[i], kSectorBytes), true);
    std::memcpy(out + 4 * kSectorBytes + i * kChunkBytes + 8, code.data(), 3);
  }
  return out;
}

std::uint8_t* BBMgr_Gbbm22Layout::LargePage(std::uint32_t k, std::uint32_t p, int d) {
  // 2048 words on an 8-bit bus carry the EPIA page beside the UPCB header
  // and both UPCB blocks; 1024 words on a 16-bit bus neither.
  const bool wide_page = m_page_size == 2048;
  auto s = [](const std::uint8_t* image, std::uint32_t n) { return SectorSource{image + n * kSectorBytes, kSectorBytes}; };
  auto map_page = [&](std::uint32_t index, std::uint32_t first) {
    const std::uint8_t* m = Img(index, d);
    const std::uint8_t* a = m + first * kSectorBytes;
    const std::uint8_t* b = a + kSectorBytes;
    return Compose(d, {{s(m, first), s(m, first), s(m, first + 1), s(m, first + 1)}, {m, m, m, m}, {a, a, b, b}});
  };
  if (k == 2 || k == 3) {
    if (!wide_page && k == 3) return m_ff_page;
    if (p == 0) {
      const std::uint8_t* h = Img(k == 2 ? kUpcb1 : kUpcb2, d);
      const std::uint8_t* chunk = Img(kUpcb1, d);
      if (!wide_page) return Compose(d, {{s(h, 0), s(h, 0), {}, {}}, {chunk, chunk, nullptr, nullptr}, {h, h, nullptr, nullptr}});
      const std::uint8_t* e = Img(kEpia, d);
      return Compose(d, {{s(h, 0), s(h, 0), s(e, 0), s(e, 0)}, {chunk, chunk, chunk, chunk}, {h, h, e, e}});
    }
    if (p == 1) return map_page(kUbmp, 0);
    if (p == 2 && wide_page && ListedCount(d) > kMapSectorLimit) return map_page(kUbmp, 2);
    return m_ff_page;
  }
  if (k == 4) {
    if (p == 0) {
      const std::uint8_t* l = Img(kLpcb, d);
      const std::uint8_t* t = Img(kPart, d);
      return Compose(d, {{s(l, 0), s(l, 0), s(t, 0), s(t, 0)}, {l, l, t, t}, {l, l, t, t}});
    }
    if (p == 1) return map_page(kLbmp, 0);
    if (p == 2 && wide_page && ListedCount(d) > kMapSectorLimit) return map_page(kLbmp, 2);
  }
  return m_ff_page;
}

void BBMgr_Gbbm22Layout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  // The control pages follow the current lists whenever the first page is
  // asked for; a stop answer to a socket's report ends the job as the scan's.
  if (m_policy.rebuild_at_first_page && block == 0 && page == 0 && PCBBufferGenerate() != 0) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "unexpected number or position of bad blocks see eventlog");
  }
  if (block < m_usUBABlkAmount) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  const std::uint32_t k = block - m_usUBABlkAmount;
  if (block == 511) dbgprintf("block_num = 511, blk_num = %u\n", k);
  for (int d = 0; d < kSockets; ++d) data[d] = m_ff_page;
  mode = DATA_MODE_PER_DUT;
  if (k < 2) {
    mode = DATA_MODE_ALL_DUTS;
    return;
  }
  if (m_page_size == 256) Raise(EXC_CONFIG, __LINE__, m_policy.file, bbm::xsr::kUnderDevelopment);
  const bool large = (m_page_size == 2048 && m_dev_word_size == 1) || (m_page_size == 1024 && m_dev_word_size == 2);
  const bool small8 = m_page_size == 512 && m_dev_word_size == 1;
  const bool small16 = m_page_size == 512 && m_dev_word_size == 2;
  if (!large && !small8 && !small16) {
    dbgprintf("m_page_size = %u\n", m_page_size);
    Raise(EXC_CONFIG, __LINE__, m_policy.file, bbm::xsr::kNotDefinedSpare);
  }
  if (FfOnly(k)) return;
  for (int d = 0; d < kSockets; ++d) {
    if (large) {
      data[d] = LargePage(k, page, d);
    } else if (small8) {
      // The images as they are.
      if (k == 2) data[d] = page < 2 ? Img(kUpcb1, d) : page < 4 ? m_ff_page : Img(kUbmp, d);
      if (k == 4) data[d] = page < 2 ? Img(kLpcb, d) : page < 4 ? Img(kPart, d) : Img(kLbmp, d);
    } else {
      // The whole image with its sector 0 again at main offset 512.
      std::uint32_t index = bbm::xsr::kMaxImages;
      if (k == 2 && page == 0) index = kUpcb1;
      if (k == 2 && (page == 2 || page == 3)) index = kUbmp;
      if (k == 4 && page == 0) index = kLpcb;
      if (k == 4 && page == 1) index = kPart;
      if (k == 4 && (page == 2 || page == 3)) index = kLbmp;
      if (index == bbm::xsr::kMaxImages) continue;
      std::memcpy(m_out_page[d], Img(index, d), m_pcb_page_bytes);
      std::memcpy(m_out_page[d] + kSectorBytes, Img(index, d), kSectorBytes);
      data[d] = m_out_page[d];
    }
  }
  if (small16 && (k == 2 || k == 4) && page >= 4) mode = DATA_MODE_ALL_DUTS;
}
