// Samsung GBBM2_UPCB: the GBBM2 layout whose composed pages lay both UPCB
// blocks' header pages over the image's page 0 of their own logical block,
// each header naming the other UPCB block, and the LPCB header page over
// the image's next block or over the image's last block ("LPCB location in
// image file"). It composes 2048-word pages too and reads the control
// blocks back, the LPCB block to where its image data was taken from.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/xsr/Gbbm2Layout.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_GBBM2_UPCB";

const BBMgr_Gbbm2Layout::Policy kPolicy{
    .name = "BBMgr_GBBM2_UPCB",
    .file = kFile,
    .boot_area = false,
    .os_keys = true,
    .read_control_blocks = true,
    .wide_pages = true,
    .partitions = false,
    .count_rule = bbm::xsr::PartitionCountRule::kPartitionsRead,
    .partition_page = bbm::xsr::kXsrParti,
    .lbmp_header = {0xFE, 0xFC, 0x01, 0x00},
    .compose_small16 = false,
    .ff_all_duts = true,
    .large_spare = bbm::xsr::LargeSpare::kMark,
    .small_wide_spare = bbm::xsr::SmallWideSpare::kAsNarrow,
};

class BBMgr_GBBM2_UPCB : public BBMgr_Gbbm2Layout {
 public:
  BBMgr_GBBM2_UPCB(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_Gbbm2Layout(BB_SCHEME_CTOR_ARGS, kPolicy), m_LPCB_Location(0), m_extra_page(nullptr) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_GBBM2_UPCB>(params); }

  // A read sends the LPCB block's pages to where location 1 took them from.
  void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data, ImagePageInfo& info) override {
    if (m_LPCB_Location == 1 && block == m_usUBABlkAmount + 2) {
      DATA_MODE_E mode;
      std::uint8_t* pages[4] = {};
      ExtraPage(m_dev_blocks - 1, page, mode, pages, info, true);
      data = pages[0];
      return;
    }
    BadBlockMgr::PageDataGetRead(block, page, data, info);
  }

  ~BBMgr_GBBM2_UPCB() override {
    dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
    if (m_extra_page && m_flashapi_p) m_flashapi_p->MemFree(m_extra_page);
    m_extra_page = nullptr;
  }

  // The image's page of any block of the programming range: in the host's
  // buffer, or copied from the host.
  virtual void PageDataGetExtra(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                ImagePageInfo& info) {
    ExtraPage(block, page, mode, data, info, false);
  }

  std::uint32_t m_LPCB_Location;

 protected:
  void InitializeScheme() override {
    Read("LPCB location in image file", &m_LPCB_Location);
    static const char* const kLines[3] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                          "m_LPCB_Location=1, Last block of device image",
                                          "m_LPCB_Location=2, Last block of device image (DLL handle)"};
    if (m_LPCB_Location < 3) {
      LM_Phapi::Post2EvtLog(kLines[m_LPCB_Location]);
    } else {
      char line[80];
      std::snprintf(line, sizeof line, "Error: m_LPCB_Location = %u is larger than 2", m_LPCB_Location);
      LM_Phapi::Post2EvtLog(line);
      m_LPCB_Location = 0;
    }
    if (!m_extra_page) m_extra_page = m_area.AllocatePage(m_pcb_page_bytes);
  }

  std::uint8_t* LargePage(Role role, std::uint32_t block, std::uint32_t page, int d, ImagePageInfo& info) override {
    if (role == Role::kBlank) return m_ff_page;
    if (page == 1) return MapPage(d, role == Role::kLpcb ? kLbmp : kUbmp);
    if (page != 0) return m_ff_page;
    if (role == Role::kLpcb && m_LPCB_Location != 0) {
      DATA_MODE_E mode;
      std::uint8_t* pages[4] = {};
      PageDataGetExtra(m_dev_blocks - 1, 0, mode, pages, info);
      return HeaderPage(d, kLpcb, pages[0]);
    }
    if (role == Role::kLpcb) return HeaderPage(d, kLpcb, ImageData(block, 0, info));
    std::uint8_t* out = HeaderPage(d, kUpcb, ImageData(block, 0, info));
    if (role == Role::kSecondUpcb) NameFirstUpcb(out, d);
    return out;
  }

 private:
  // The second UPCB block's header names the first one, in bus order.
  void NameFirstUpcb(std::uint8_t* page, int d) {
    const bool exchange = m_dev_word_size == 2 && m_flashapi_p->SysInfoGet(8) == 0;
    const std::uint8_t low = static_cast<std::uint8_t>(m_first_UPCB_blk[d]);
    const std::uint8_t high = static_cast<std::uint8_t>(m_first_UPCB_blk[d] >> 8);
    for (std::uint32_t sector : {0u, 1u}) {
      std::uint8_t* at = page + sector * bbm::xsr::kSectorBytes + 10;
      at[0] = exchange ? high : low;
      at[1] = exchange ? low : high;
    }
  }

  // A read must find the page in the host's buffer, which the device's data
  // goes into; a program may copy it from the host, whole.
  void ExtraPage(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                 ImagePageInfo& info, bool read) {
    mode = DATA_MODE_ALL_DUTS;
    const std::uint64_t bytes = m_pcb_page_bytes;
    const std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_blk_pages + page) * bytes;
    const std::uint64_t image_end = static_cast<std::uint64_t>(m_img_blocks) * m_blk_pages * bytes;
    if (offset >= image_end || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    std::uint8_t* p = nullptr;
    if (info.buf_start && info.buf_end && info.buf_end >= info.buf_start && offset >= info.buf_img_offset) {
      const std::uint64_t held = static_cast<std::uint64_t>(info.buf_end - info.buf_start) + 1;
      const std::uint64_t at = offset - info.buf_img_offset;
      if (at <= held && held - at >= bytes) p = info.buf_start + at;
    }
    if (!p) {
      if (read || offset > 0xFFFFFFFFu) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      p = m_extra_page;
      const std::uint32_t got = m_flashapi_p->ImageBufGet(static_cast<std::uint32_t>(offset), &p, m_pcb_page_bytes);
      if (got < m_pcb_page_bytes || !p) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    }
    for (int d = 0; d < kSockets; ++d) data[d] = p;
  }

  std::uint8_t* m_extra_page;  // a page the host copies image data into
};

}  // namespace

BB_SCHEME_RECORD(0x1C, "Samsung GBBM2_UPCB", kFile, &BBMgr_GBBM2_UPCB::Construct);
