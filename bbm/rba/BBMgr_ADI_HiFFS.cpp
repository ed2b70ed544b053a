// ADI With HiFFS System (0xA3): a boot partition of 8 blocks, the user area
// and a reserved area at the end made of "HiFFS Version" map-table blocks
// and a pool of "BB: max allowed" replacement blocks. The boot code goes on
// the first good blocks of the boot partition (the rest of it is padding),
// every other bad block is replaced from the pool from the last block down,
// and the map-table blocks carry HiFFS map sectors (HiffsMapSector.h) with
// an XSR-style spare code.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/ListedBlocks.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/HiffsMapSector.h"
#include "bbm/rba/HiffsReservedArea.h"
#include "bbm/rba/RbaHostBuffers.h"
#include "ecc/ByteGroupSwap.h"
#include "ecc/XsrMainEcc.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_HiFFS_ADI";
constexpr const char* kVersionKey = "HiFFS Version";
constexpr const char* kBootCodeKey = "BootCode SizeBlock";
constexpr std::uint32_t kBootBlocks = 8;

using Sector = bbm::rba::HiffsMapSector;

class BBMgr_ADI_HiFFS : public BadBlockMgr {
 public:
  BBMgr_ADI_HiFFS(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_usRBAStart(0),
        m_usRBASize(0),
        m_UserBlocks(0),
        m_PageBytes(0),
        m_RBAEntries(0),
        m_RBAArray{},
        m_pBlankPage(nullptr),
        m_pMapPage{},
        m_BootBlockMap{},
        m_MapBlock{},
        m_BootBlocks(kBootBlocks),
        m_BootCodeBlocks(0),
        MAP_TABLE_NUM_BLOCKS(0) {
    dbgprintf("BBMgr_ADI_HiFFS::ctor\n");
  }

  ~BBMgr_ADI_HiFFS() override {
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::FreeHost(m_flashapi_p, m_RBAArray[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_pMapPage[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_BootBlockMap[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_MapBlock[d]);
    }
    bbm::rba::FreeHost(m_flashapi_p, m_pBlankPage);
    dbgprintf("BBMgr_ADI_HiFFS: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_ADI_HiFFS>(params); }

  void Initialize() override {
    dbgprintf("BBMgr_ADI_HiFFS::Initialize\n");
    BadBlockMgr::Initialize();
    std::uint32_t version = 0, boot_code = 0;
    SFValueGetPrivate(kVersionKey, &version, 232, kFile);
    SFValueGetPrivate(kBootCodeKey, &boot_code, 256, kFile);
    const std::uint32_t c = version == 0 ? 2 : version;
    // The reserved area lies above the boot partition, and the boot code
    // within it.
    const std::uint32_t n = m_dev_blocks;
    const std::uint32_t range = std::min(n, m_img_blocks);
    if (static_cast<std::uint64_t>(m_blk_bad_max) + c + kBootBlocks > range) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, kVersionKey, __LINE__, kFile);
    }
    if (boot_code > kBootBlocks) bbm::mpf::RaiseOverRange(m_flashapi_p, kBootCodeKey, __LINE__, kFile);
    MAP_TABLE_NUM_BLOCKS = c;
    m_BootCodeBlocks = boot_code;
    m_BootBlocks = kBootBlocks;
    for (auto& listed : m_bad_blk_listed) listed = 0;

    m_RBAEntries = m_blk_bad_max + c;
    m_usRBAStart = n - m_RBAEntries;
    m_usRBASize = m_RBAEntries;
    m_UserBlocks = m_img_blocks - m_RBAEntries;
    m_PageBytes = m_page_sz_bytes;

    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::AllocOnce(m_flashapi_p, m_RBAArray[d], m_RBAEntries * 4, 0xFF, "m_RBAArray", __LINE__, kFile);
    }
    bbm::rba::AllocOnce(m_flashapi_p, m_pBlankPage, m_PageBytes, 0xFF, "m_pBlankPage", __LINE__, kFile);
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::AllocOnce(m_flashapi_p, m_pMapPage[d], m_PageBytes, 0xFF, "m_pMapPage", __LINE__, kFile);
      bbm::rba::AllocOnce(m_flashapi_p, m_BootBlockMap[d], kBootBlocks * 4, 0xFF, "m_BootBlockMap", __LINE__,
                          kFile);
      bbm::rba::AllocOnce(m_flashapi_p, m_MapBlock[d], c * 4, 0xFF, "m_MapBlock", __LINE__, kFile);
    }

    if (m_img_blocks > n) Raise(EXC_RUNTIME, 300, kFile, "Image blks exceed device blks");
    if (static_cast<std::uint64_t>(m_usRBAStart) + m_RBAEntries > n) {
      Raise(EXC_RUNTIME, 303, kFile, "RBA area exceeds device size.");
    }

    for (std::uint32_t b = m_BootCodeBlocks; b < kBootBlocks; ++b) m_flashapi_p->SectorSelectSet(1, b, 0);
    m_flashapi_p->SectorSelectUpdate();
    for (std::uint32_t i = 0; i < c; ++i) {
      m_flashapi_p->SectorSelectSet(1, MapTableBlock(i), 1);
      m_flashapi_p->SectorSelectSet(0, MapTableBlock(i), 1);
      dbgprintf("%d block of Map Blocks sets enabled for program\n", static_cast<int>(MapTableBlock(i)));
    }
    m_flashapi_p->SectorSelectUpdate();
  }

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    for (int d = 0; d < kSockets; ++d) {
      if (logical < kBootBlocks) {
        out[d] = m_BootBlockMap[d][logical];
      } else if (logical >= MapTableBlock(0) && logical - MapTableBlock(0) < MAP_TABLE_NUM_BLOCKS) {
        out[d] = m_MapBlock[d][logical - MapTableBlock(0)];
        dbgprintf("map blk = %d, translated_block_nums = %d\n", static_cast<int>(logical),
                  static_cast<int>(out[d]));
      } else {
        // Listed blocks of the boot partition and the area have no replacement.
        const std::uint32_t repl = bbm::ReplacementOf(*this, d, logical, 0);
        out[d] = repl != 0 ? repl : logical;
        if (repl != 0) {
          dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", d, static_cast<int>(logical),
                    static_cast<int>(out[d]));
        }
      }
    }
  }

  std::uint32_t NumBlocksProgGet() override { return m_UserBlocks + MAP_TABLE_NUM_BLOCKS; }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override {
    (void)page;
    return block < m_UserBlocks && !m_prog_spare ? m_page_size : m_page_size + m_spare_size;
  }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    if (block < m_UserBlocks) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
      return;
    }
    const std::uint32_t copy = block - m_UserBlocks;
    if (copy >= MAP_TABLE_NUM_BLOCKS) {
      Raise(EXC_ASSERT, 781, kFile, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    }
    if (static_cast<std::uint64_t>(page) * Sector::kEntries >= m_RBAEntries) {
      mode = DATA_MODE_ALL_DUTS;
      for (int d = 0; d < kSockets; ++d) data[d] = m_pBlankPage;
      return;
    }
    const std::uint32_t sequence = page + copy * SectorsPerBlock();
    dbgprintf("map blk = %d, dwSequence = %d\n", static_cast<int>(block), static_cast<int>(sequence));
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      BuildMapPage(d, page, sequence);
      data[d] = m_pMapPage[d];
    }
  }

  bool BadBlocksReadNotify() override {
    bbm::SocketFailReport fails;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const std::uint32_t padding = kBootBlocks - m_BootCodeBlocks;
    for (int d = 0; d < kSockets; ++d) {
      std::uint32_t in_boot = 0;
      for (std::uint32_t j = 0, n = bbm::InUse(*this, d); j < n; ++j) {
        const std::uint32_t b = m_bad_blk_table[d][j].blk;
        in_boot += b >= 1 && b < kBootBlocks ? 1 : 0;
      }
      if (in_boot <= padding) continue;
      char text[120] = {};
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks in boot partition on the device need:%u blocks of padding on "
                    "DUT%u \n",
                    padding, SocketNumChange(d + 1));
      fails.Fail(m_flashapi_p, d, text, 0, 1);
    }
    if (fails.StopAnswered()) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
  }

  void NewImageDataNotify() override {}

  // The boot map: entry j of socket d is the (j + 1)-th good block from 0.
  void BootLoaderBlockMapGenerate() {
    dbgprintf("BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate()\n");
    for (std::uint32_t j = 0; j < kBootBlocks; ++j) {
      std::uint32_t out[kSockets] = {};
      BadBlockMgr::BlockNumTranslate_Skip(j, out, 0);
      for (int d = 0; d < kSockets; ++d) m_BootBlockMap[d][j] = out[d];
    }
  }

  // Each socket's area entries, map-table blocks and replacements.
  virtual bool BMPBufferGenerate() {
    dbgprintf("BBMgr_ADI_HiFFS::BMPBufferGenerate()\n");
    const bbm::rba::HiffsArea area{m_usRBAStart, m_RBAEntries, MAP_TABLE_NUM_BLOCKS, kBootBlocks};
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::LayOutHiffsArea(area, m_bad_blk_table[d], bbm::InUse(*this, d), m_RBAArray[d], m_MapBlock[d]);
    }
    return false;
  }

  std::uint32_t m_usRBAStart;
  std::uint32_t m_usRBASize;
  std::uint32_t m_UserBlocks;
  std::uint32_t m_PageBytes;
  std::uint32_t m_RBAEntries;
  std::uint32_t* m_RBAArray[kSockets];
  std::uint8_t* m_pBlankPage;
  std::uint8_t* m_pMapPage[kSockets];
  std::uint32_t* m_BootBlockMap[kSockets];
  std::uint32_t* m_MapBlock[kSockets];
  std::uint32_t m_BootBlocks;
  std::uint32_t m_BootCodeBlocks;
  std::uint32_t MAP_TABLE_NUM_BLOCKS;

 private:
  // Logical map-table block i: right behind the user blocks, where the
  // page data looks for it (the area's first block when the programming
  // range is the whole device).
  std::uint32_t MapTableBlock(std::uint32_t i) const { return m_UserBlocks + i; }
  // Map sectors of one map-table block: one per 120 entries.
  std::uint32_t SectorsPerBlock() const { return (m_RBAEntries + Sector::kEntries - 1) / Sector::kEntries; }

  // Page `page` of a map-table block for socket d: the sector of entries
  // 120 * page on, the rest of the main area 0xFF, the spare code, and on a
  // 16-bit bus the bytes of every word exchanged unless the host does it.
  void BuildMapPage(int d, std::uint32_t page, std::uint32_t sequence) {
    std::uint8_t* p = m_pMapPage[d];
    std::memset(p, 0xFF, m_PageBytes);
    const std::uint32_t from = page * Sector::kEntries;
    const std::uint32_t count = std::min(m_RBAEntries - from, Sector::kEntries);
    Sector::Build(std::span<std::uint8_t, Sector::kBytes>(p, Sector::kBytes), sequence, page,
                  std::span<const std::uint32_t>(m_RBAArray[d] + from, count));
    std::uint8_t* spare = p + m_mainarea_sz_bytes;
    const auto main_code =
        ecc::BBMgr_ADI_HiFFS::MakeECC(std::span<const std::uint8_t, 512>(p, 512), m_dev_word_size);
    std::memcpy(spare + 8, main_code.data(), 3);
    const auto spare_code = ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(std::span<const std::uint8_t, 6>(spare + 2, 6));
    spare[11] = spare_code[0];
    spare[12] = spare_code[1];
    spare[14] = spare_code[2];
    if (m_dev_word_size == 2 && m_flashapi_p->SysInfoGet(8) == 0) {
      if (ecc::BBMgr_ADI_HiFFS::SwapEndianBuff(std::span<std::uint8_t>(p, m_PageBytes), 2) != ecc::Status::ok) {
        Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
      }
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0xA3, "ADI With HiFFS System", kFile, &BBMgr_ADI_HiFFS::Construct);
