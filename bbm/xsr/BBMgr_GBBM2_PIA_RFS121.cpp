// GBBM v2.2 for images that come as PIA files: the GBBM v2.2 data area, RBA,
// special blocks and translation, with five control page images of the
// scheme's own (no EPIA page, one UPCB header page), one-sector block maps,
// the 4-byte GBBM2 code in the large-page spare, an LPCB header page that
// names its own block, a partition list that ends at the first partition
// the job does not have, partition starts and lengths optionally given in
// bytes, and the control blocks read back.
#include "bbm/BBSchemeRecord.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "bbm/xsr/XsrPartitionReader.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_GBBM2_PIA_RFS121";

const BBMgr_Gbbm22Layout::Policy kPolicy{
    "BBMgr_GBBM2_PIA_RFS121",
    kFile,
    false,
    5,
    false,
    true,
    bbm::xsr::LpcbCompanion::kOwnBlock,
    bbm::xsr::LargeSpare::kMarkAndCode4,
    1,
    127,
};

class BBMgr_GBBM2_PIA_RFS121 : public BBMgr_Gbbm22Layout {
 public:
  BBMgr_GBBM2_PIA_RFS121(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_Gbbm22Layout(BB_SCHEME_CTOR_ARGS, kPolicy), m_partition_num(0) {}
  ~BBMgr_GBBM2_PIA_RFS121() override { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_GBBM2_PIA_RFS121>(params); }

  void InitializePartInfo() override {
    const auto list = bbm::xsr::ReadPartitionList(*this, {m_PartID, m_PartAttribute, m_PartStart, m_PartLength},
                                                  bbm::xsr::PartitionCountRule::kOnePlusNonzeroStarts, kFile);
    m_partition_num = static_cast<std::uint8_t>(list.count);
  }

  std::uint32_t PCBBufferGenerate() override {
    bbm::xsr::FillPartitionTable(*this, {m_PartID, m_PartAttribute, m_PartStart, m_PartLength}, m_partition_num,
                                 m_partition_table, kFile);
    m_table_entries = m_partition_num;
    return BuildControlPages();
  }

 protected:
  // The large pages carry the images' own spare chunks, codes included;
  // page 1 holds the map's one sector twice and its header twice more.
  std::uint8_t* LargePage(std::uint32_t k, std::uint32_t p, int d) override {
    constexpr std::uint32_t kSector = bbm::xsr::kSectorBytes;
    if (k != 2 && k != 4) return m_ff_page;
    if (p == 1) {
      const std::uint8_t* m = Img(k == 2 ? kUbmp : kLbmp, d);
      return Compose(d, {{{m, kSector}, {m, kSector}, {m, 4}, {m, 4}}, {m, m, m, m}, {}});
    }
    if (p != 0) return m_ff_page;
    if (k == 2) {
      const std::uint8_t* h = Img(kUpcb1, d);
      return Compose(d, {{{h, kSector}, {h, kSector}, {}, {}}, {h, h, nullptr, nullptr}, {}});
    }
    const std::uint8_t* l = Img(kLpcb, d);
    const std::uint8_t* t = Img(kPart, d);
    return Compose(d, {{{l, kSector}, {l, kSector}, {t, kSector}, {t, kSector}}, {l, l, t, t}, {}});
  }

  std::uint8_t m_partition_num;
};

}  // namespace

BB_SCHEME_RECORD(0x4D, "Samsung GBBM2.2 For PIA File", kFile, &BBMgr_GBBM2_PIA_RFS121::Construct);
