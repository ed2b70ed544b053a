// Classic skip; during a program operation, pages whose main and spare bytes
// are all 0xFF are not programmed.
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MLC3";

const BBMgr_SkipLayout::Policy kPolicy{.file = kFile, .lines = {.translate = 38}};

class BBMgr_Skip_MLC3 : public BBMgr_SkipLayout {
 public:
  BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_MLC3() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_MLC3>(params); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;

 private:
  std::uint8_t* m_blank = nullptr;  // a page of 0xFF, from the host
};

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {
  // A whole raw page in bytes: on a 16-bit bus the page's words are twice as
  // many bytes, and a page blank only in its first half is not blank.
  m_blank = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (!m_blank) {
    const char* text = "No enough memory for the blank page buffer";
    LM_Phapi::Post2EvtLog(text);
    Raise(EXC_RUNTIME, 27, kFile, text);
  }
  std::memset(m_blank, 0xFF, m_page_sz_bytes);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
  dbgprintf("BBMgr_Skip_MLC3: dtor\n");
  if (m_blank) m_flashapi_p->MemFree(m_blank);
  m_blank = nullptr;
}

void BBMgr_Skip_MLC3::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgr_SkipLayout::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_ALL_DUTS;
  const std::uint32_t* op = m_flashapi_p->DevOpGet();
  if (!op || *op != PROGRAM || !data[0]) return;
  if (std::memcmp(data[0], m_blank, m_page_sz_bytes) != 0) return;
  for (int d = 0; d < kSockets; ++d) data[d] = nullptr;
  dbgprintf("Page Skip on Blk = %u, Page = %u\n", block, page);
}

}  // namespace

BB_SCHEME_RECORD(0x8B, "Skip bad blocks MLC3", kFile, &BBMgr_Skip_MLC3::Construct);
