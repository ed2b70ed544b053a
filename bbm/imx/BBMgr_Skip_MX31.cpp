// The i.MX31 skip scheme: the classic skip from block 0 below a reserve of
// m_blk_bad_max blocks; the four top blocks each get the image's eight boot
// pages of block m_dev_blocks - 4, patched per socket, in pages 0 to 7,
// with the NAND controller's Hamming spare code in every sector of pages 0
// to 2. Every block below the reserve is selected.
#include <cstdint>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/imx/BBMgr_ImxBootSkip.h"
#include "ecc/SmartMediaHamming256.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MX31";
constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kCodedPages = 3;

constexpr BBMgr_ImxBootSkip::Policy kPolicy{kFile, 8, kSectorBytes - 512, true};

class BBMgr_Skip_MX31 : public BBMgr_ImxBootSkip {
 public:
  BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS) : BBMgr_ImxBootSkip(BB_SCHEME_CTOR_ARGS, kPolicy) {
    // 1 moves the mark to spare byte 48 on 2048-word pages.
    std::uint32_t offset = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && offset == 1) {
      if (m_page_size != 2048) Raise(EXC_RUNTIME, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
      m_bb_mark_offset = 48;
    }
  }
  ~BBMgr_Skip_MX31() override { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_MX31>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadBootArea();
    SelectBlocks();
  }

  // The i.MX31 controller's codes.
  static std::uint32_t make_ecc_512byte(std::span<const std::uint8_t, 512> data) { return ecc::make_ecc_512byte(data); }
  static std::uint32_t make_ecc_3byte(std::span<const std::uint8_t, 3> data) { return ecc::make_ecc_3byte(data); }

 protected:
  // Sector bytes 518 to 520: the code of its 512 data bytes; 521 and 522:
  // the code of spare bytes 0 to 2; least significant byte first.
  void CodeCopy(int d, std::uint8_t* copy) override {
    (void)d;
    const std::uint32_t sectors = kCodedPages * m_RawPageBytes / kSectorBytes;
    for (std::uint32_t k = 0; k < sectors; ++k) {
      std::uint8_t* sector = copy + k * kSectorBytes;
      const std::uint32_t main = make_ecc_512byte(std::span<const std::uint8_t, 512>(sector, 512));
      const std::uint32_t spare = make_ecc_3byte(std::span<const std::uint8_t, 3>(sector + 512, 3));
      for (std::uint32_t i = 0; i < 3; ++i) sector[518 + i] = static_cast<std::uint8_t>(main >> (8 * i));
      for (std::uint32_t i = 0; i < 2; ++i) sector[521 + i] = static_cast<std::uint8_t>(spare >> (8 * i));
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0x86, "Skip_MX31", kFile, &BBMgr_Skip_MX31::Construct);
