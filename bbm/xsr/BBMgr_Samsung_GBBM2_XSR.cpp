// Samsung GBBM2 XSR: the GBBM2 layout with a partition list from the
// settings, whose "PARTI" page the LPCB block carries in place of image
// data, an LBMP header of its own, composed pages on 512-word pages of a
// 16-bit bus, and on 1024-word pages the XSR main-area code of every sector
// in its spare chunk.
#include <array>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/xsr/Gbbm2Layout.h"
#include "ecc/XsrMainEcc.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_Gbbm2Layout::Policy kPolicy{
    .name = "BBMgr_Samsung_GBBM2_XSR",
    .file = "..\\BBMgr_Samsung_GBBM2_XSR",
    .boot_area = false,
    .os_keys = false,
    .read_control_blocks = false,
    .wide_pages = false,
    .partitions = true,
    .count_rule = bbm::xsr::PartitionCountRule::kOnePlusNonzeroStarts,
    .partition_page = bbm::xsr::kParti,
    .lbmp_header = {0xFE, 0xFC, 0x00, 0x00},
    .compose_small16 = true,
    .ff_all_duts = false,
    .large_spare = bbm::xsr::LargeSpare::kMark,
    .small_wide_spare = bbm::xsr::SmallWideSpare::kPattern,
};

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_Gbbm2Layout {
 public:
  BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS) : BBMgr_Gbbm2Layout(BB_SCHEME_CTOR_ARGS, kPolicy), m_keys{} {
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Samsung_GBBM2_XSR>(params); }

  void Initialize() override {
    dbgprintf("OK1\n");
    InitializePartInfo({&m_keys, true});
    dbgprintf("OK1\n");
    BBMgr_Gbbm2Layout::Initialize();
  }
  ~BBMgr_Samsung_GBBM2_XSR() override { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

  // The setting names of the partition keys.
  bbm::xsr::PartitionKeyNames m_keys;

 protected:
  std::uint8_t* LargePage(Role role, std::uint32_t block, std::uint32_t page, int d, ImagePageInfo& info) override {
    std::uint8_t* out = nullptr;
    if (page == 0 && role == Role::kFirstUpcb) {
      // The header page, and in sectors 2 and 3 and chunks 2 and 3 the
      // marks of the target's format.
      out = HeaderPage(d, kUpcb, nullptr);
      for (std::uint32_t s : {2u, 3u}) {
        static constexpr std::uint8_t kSectorMark[4] = {0x01, 0xF8, 0x00, 0x00};
        std::memcpy(out + s * bbm::xsr::kSectorBytes + 4, kSectorMark, sizeof kSectorMark);
        out[kMainBytes + s * bbm::xsr::kChunkBytes + 4] = 0xFE;
      }
    } else if (page == 0 && role == Role::kLpcb) {
      out = PairPage(d, kLpcb, kPart);
    } else {
      out = BBMgr_Gbbm2Layout::LargePage(role, block, page, d, info);
    }
    if (out != m_ff_page) PutCodes(out);
    return out;
  }

 private:
  static constexpr std::uint32_t kMainBytes = 4 * bbm::xsr::kSectorBytes;

  // Each sector's code in its chunk: the sector as 128 words of the bytes
  // A B C D taken as C D A B, the code's 16-bit arrangement, and chunk bytes
  // 8 to 11 then e1, e0, the chunk's byte 11, e2.
  static void PutCodes(std::uint8_t* page) {
    for (std::uint32_t s = 0; s < 4; ++s) {
      const std::uint8_t* sector = page + s * bbm::xsr::kSectorBytes;
      std::array<std::uint32_t, 128> words;
      for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t* g = sector + 4 * i;
        words[i] = static_cast<std::uint32_t>(g[2]) << 24 | static_cast<std::uint32_t>(g[3]) << 16 |
                   static_cast<std::uint32_t>(g[0]) << 8 | g[1];
      }
      const auto e = ecc::ECC_GenM(std::span<const std::uint32_t, 128>(words), 0);
      std::uint8_t* chunk = page + kMainBytes + s * bbm::xsr::kChunkBytes;
      const std::uint8_t former = chunk[11];
      chunk[8] = e[1];
      chunk[9] = e[0];
      chunk[10] = former;
      chunk[11] = e[2];
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0x106, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR", &BBMgr_Samsung_GBBM2_XSR::Construct);
