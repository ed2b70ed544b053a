#include "bbm/xsr/XsrLayout.h"

#include <cstring>

BBMgr_XsrLayout::BBMgr_XsrLayout(BB_SCHEME_CTOR_PARAMS, const bbm::xsr::Format& format, const Epia& epia)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_bus_bits(bus_bits),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_usUBABlkAmount(0),
      m_UnlockedAreaStartBlk(0),
      m_first_blank_blk{},
      m_second_blank_blk{},
      m_first_LPCB_blk{},
      m_second_LPCB_blk{},
      m_first_UPCB_blk{},
      m_second_UPCB_blk{},
      m_pcb_page_bytes(m_page_sz_bytes),
      m_pcb_page{},
      m_ff_page(nullptr),
      m_out_page{},
      m_partition_table(nullptr),
      m_table_entries(0),
      m_area(*this, format,
             bbm::xsr::Members{&m_usRBAStartNo,
                               &m_UnlockedAreaStartBlk,
                               {m_first_blank_blk, m_second_blank_blk, m_first_LPCB_blk, m_second_LPCB_blk,
                                m_first_UPCB_blk, m_second_UPCB_blk},
                               m_pcb_page,
                               &m_partition_table,
                               &m_table_entries,
                               epia.id,
                               epia.size,
                               epia.info}),
      m_own_images(false) {}

BBMgr_XsrLayout::~BBMgr_XsrLayout() {
  FlashProgAPI* host = m_flashapi_p;
  auto release = [host](std::uint8_t*& p) {
    if (p && host) host->MemFree(p);
    p = nullptr;
  };
  if (m_own_images) {
    for (auto& image : m_pcb_page) {
      // A page that all sockets share is freed once.
      for (int d = 1; d < kSockets; ++d) {
        if (image[d] == image[0]) image[d] = nullptr;
      }
      for (auto& p : image) release(p);
    }
  }
  for (auto& p : m_out_page) release(p);
  release(m_ff_page);
  if (m_partition_table && host) host->MemFree(m_partition_table);
  m_partition_table = nullptr;
}

std::uint32_t BBMgr_XsrLayout::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)page;
  return m_prog_spare != 0 || block >= m_usUBABlkAmount ? m_page_size + m_spare_size : m_page_size;
}

std::uint32_t BBMgr_XsrLayout::NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)block, (void)page;
  return m_prog_spare == 1 ? m_page_size + m_spare_size : m_page_size;
}

bool BBMgr_XsrLayout::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return PCBBufferGenerate() != 0;
}

std::uint32_t BBMgr_XsrLayout::BuildControlPages() {
  const std::uint32_t r = CalculateReplacementBlks();
  if (r != 0) return r;
  return m_area.BuildImages();
}

void BBMgr_XsrLayout::AllocateImages() {
  m_own_images = true;
  const bbm::xsr::Format& f = m_area.Fmt();
  for (std::uint32_t i = 0; i < f.images; ++i) {
    const bool shared = f.kinds[i] == bbm::xsr::ImageKind::kEmptyMap;
    if (f.kinds[i] == bbm::xsr::ImageKind::kNone) continue;
    for (int d = 0; d < kSockets; ++d) {
      std::uint8_t*& p = m_pcb_page[i][d];
      if (shared && d > 0) {
        p = m_pcb_page[i][0];
      } else if (p) {
        std::memset(p, 0xFF, m_pcb_page_bytes);
      } else {
        p = m_area.AllocatePage(m_pcb_page_bytes);
      }
    }
  }
}

void BBMgr_XsrLayout::AllocatePages(bool partition_table) {
  for (auto& p : m_out_page) {
    if (!p) p = m_area.AllocatePage(m_pcb_page_bytes);
    std::memset(p, 0xFF, m_pcb_page_bytes);
  }
  if (!m_ff_page) m_ff_page = m_area.AllocatePage(m_pcb_page_bytes);
  std::memset(m_ff_page, 0xFF, m_pcb_page_bytes);
  if (!partition_table) return;
  constexpr std::uint32_t kTable = bbm::xsr::kMaxPartitions * sizeof(bbm::xsr::PartitionEntry);
  if (!m_partition_table) {
    m_partition_table = static_cast<bbm::xsr::PartitionEntry*>(static_cast<void*>(m_area.AllocatePage(kTable)));
  }
  std::memset(static_cast<void*>(m_partition_table), 0xFF, kTable);
}

std::uint8_t* BBMgr_XsrLayout::ComposeParts(int d, const bbm::xsr::PageParts& parts) {
  bbm::xsr::XsrControlArea::ComposePage(m_out_page[d], m_pcb_page_bytes, parts);
  return m_out_page[d];
}
