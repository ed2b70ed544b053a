// Skip with an HCC EFFS bad-block page in the last page of logical block 0.
#include "bbm/skip/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "ecc/Crc.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xA6, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS", &BBMgr_Skip_HCC_EFFS::Construct);

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_HCC_EFFS";
constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint8_t kMagic[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr std::uint8_t kSpareMagic[4] = {0x53, 0x74, 0x98, 0x78};
}  // namespace

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_HCC_EFFS>(params);
}

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(
    BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_page_bytes_hcc(m_dev_word_size * (m_page_size + m_spare_size)) {
  // The page is written at fixed offsets up to byte 2059.
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < 12) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Not supported NAND GEOMETRY ");
  }
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
  dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
  FreePages();
}

void BBMgr_Skip_HCC_EFFS::FreePages() {
  for (auto& page : m_pages) {
    if (page) m_flashapi_p->MemFree(page);
    page = nullptr;
  }
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
  BBMgr_Skip::Initialize();
  FreePages();
  for (int d = 0; d < kSockets; ++d) {
    m_table_ok[d] = false;
    m_pages[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_bytes_hcc));
    if (!m_pages[d]) {
      FreePages();
      Raise(EXC_RUNTIME, __LINE__, kFile, bbm::kNoTableMemory);
    }
    std::memset(m_pages[d], 0xFF, m_page_bytes_hcc);
  }
}

void BBMgr_Skip_HCC_EFFS::BuildPage(int d, std::uint32_t listed) {
  std::uint8_t* p = m_pages[d];
  std::memset(p, 0xFF, m_page_bytes_hcc);
  std::memcpy(p, kMagic, 4);
  bo::StoreLE16(p + 8, static_cast<std::uint16_t>(listed));
  for (std::uint32_t i = 0; i < listed; ++i) {
    bo::StoreLE16(p + 10 + 2 * i, static_cast<std::uint16_t>(m_bad_blk_table[d][i].blk & 0xFFFF));
  }
  // The CRC covers the list; the spare code then covers the CRC.
  std::uint8_t crc[4];
  ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(
      crc, std::span<const std::uint8_t>(p + 8, kMainBytes - 8));
  std::memcpy(p + 4, crc, 4);
  const auto code =
      ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(std::span<const std::uint8_t>(p, kMainBytes));
  std::memcpy(p + 2052, code.data(), 4);
  std::memcpy(p + 2056, kSpareMagic, 4);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  bbm::SocketFailReport fails;
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    m_table_ok[d] = false;
    if (!m_pages[d]) continue;
    const std::uint32_t listed = bbm::InUse(*this, d);
    if (listed > kTableCapacity) {
      if (active & (1u << d)) {
        bbm::FailSocket(m_flashapi_p, fails, d, bbm::kTableDoesNotFit);
      }
      continue;
    }
    BuildPage(d, listed);
    m_table_ok[d] = true;
  }
  return stop || fails.StopAnswered();
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(std::uint32_t block, std::uint32_t page,
                                      DATA_MODE_E& mode, std::uint8_t* data[4],
                                      ImagePageInfo& info) {
  if (block != 0 || page + 1 != m_blk_pages) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) data[d] = m_table_ok[d] ? m_pages[d] : nullptr;
}
