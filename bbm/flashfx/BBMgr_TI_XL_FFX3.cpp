// A TI target with two boot images at the start of the device, each
// skip-mapped inside its partition (its padding blocks take its bad
// blocks), and a FlashFX 3.0 file-system area behind them: the reserve at
// the top of the device, the pair below the bad top blocks, replacements
// below it, and a block-map header that describes the file-system area,
// with form-B entries counted from its first block.
#include <cstdint>
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/flashfx/BBMgr_FfxBmpLayout.h"
#include "bbm/flashfx/DatalightBmpPage.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_TI_XL_FFX3";
// The file-system map holds this many entries.
constexpr std::uint32_t kMapTable = 1024;

const BBMgr_FfxBmpLayout::Policy kPolicy{
    kFile, BBMgr_FfxBmpLayout::MapRule::kBelowTopBad, BBMgr_FfxBmpLayout::EntryForm::kB,
    false, false, false, false,
};

class BBMgr_TI_XL_FFX3 : public BBMgr_FfxBmpLayout {
 public:
  BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_FfxBmpLayout(BB_SCHEME_CTOR_ARGS, kPolicy),
        m_xl_map{},
        m_img1_pad(0),
        m_img2_pad(0),
        m_img1_start(0),
        m_img2_start(53),
        m_fs_start(165),
        m_img1_size(52),
        m_img2_size(56),
        m_key_img1_start("TI Parition: 1st Image Start Block"),
        m_key_img2_start("TI Partition: 2nd Image Start Block"),
        m_key_fs_start("TI Partition: FS Image Start Block"),
        m_key_img1_size("TI Partition: 1st Image Code Size (blocks)"),
        m_key_img2_size("TI Partition: 2nd Image Code Size (blocks)") {}
  ~BBMgr_TI_XL_FFX3() override {
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    bbm::mpf::FreeMaps(m_flashapi_p, m_xl_map);
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_TI_XL_FFX3>(params); }

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  bool BadBlocksReadNotify() override;

  std::uint32_t* m_xl_map[kSockets];
  std::uint32_t m_img1_pad;
  std::uint32_t m_img2_pad;
  std::uint32_t m_img1_start;
  std::uint32_t m_img2_start;
  std::uint32_t m_fs_start;
  std::uint32_t m_img1_size;
  std::uint32_t m_img2_size;
  const char* m_key_img1_start;
  const char* m_key_img2_start;
  const char* m_key_fs_start;
  const char* m_key_img1_size;
  const char* m_key_img2_size;

 private:
  void CheckPartitions();
  void MapBootImages(int s);
  // Fails socket s with a line whose socket is shown as 4 - s, after a
  // count when the line has one.
  void FailShown(int s, const char* format);
  void FailShown(int s, const char* format, std::uint32_t n);
};

void BBMgr_TI_XL_FFX3::Initialize() {
  BadBlockMgr::Initialize();
  m_img1_start = 0;
  m_img2_start = 53;
  m_fs_start = 165;
  m_img1_size = 52;
  m_img2_size = 56;
  m_flashapi_p->SFValueGet(m_key_img1_start, &m_img1_start);
  m_flashapi_p->SFValueGet(m_key_img2_start, &m_img2_start);
  m_flashapi_p->SFValueGet(m_key_fs_start, &m_fs_start);
  m_flashapi_p->SFValueGet(m_key_img1_size, &m_img1_size);
  m_flashapi_p->SFValueGet(m_key_img2_size, &m_img2_size);
  char text[100];
  std::snprintf(text, sizeof text, "1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img1_start),
                static_cast<int>(m_img1_size));
  LM_Phapi::Post2EvtLog(text);
  std::snprintf(text, sizeof text, "2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_img2_start),
                static_cast<int>(m_img2_size));
  LM_Phapi::Post2EvtLog(text);
  std::snprintf(text, sizeof text, "FFX ptn, start at blk #%d\n", static_cast<int>(m_fs_start));
  LM_Phapi::Post2EvtLog(text);
  if (!(m_img1_start < m_img2_start && m_img2_start < m_fs_start)) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Image 1 followed by 2 then File System");
  }
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  if (entries > kMapTable) {
    std::snprintf(text, sizeof text, "BMP map of %u entries does not fit the table", entries);
    Refuse(__LINE__, text);
  }
  for (auto& n : m_bad_blk_listed) n = 0;
  AllocatePages();
  SetAreas();
  CheckPartitions();
  m_img1_pad = m_img2_start - m_img1_start - m_img1_size;
  m_img2_pad = m_fs_start - m_img2_start - m_img2_size;

  // Every check is made: the selection changes come last.
  for (auto& map : m_xl_map) {
    if (!map) map = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dev_blocks));
    if (!map) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  }
  for (std::uint32_t b = m_img1_start + m_img1_size; b < m_img2_start; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  for (std::uint32_t b = m_img2_start + m_img2_size; b < m_fs_start; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  SelectCopies();
}

void BBMgr_TI_XL_FFX3::CheckPartitions() {
  // Each image fits before the next partition, and the file-system area
  // lies in the data area, so no padding count and no header field wraps.
  if (static_cast<std::uint64_t>(m_img1_start) + m_img1_size > m_img2_start) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_key_img1_size, __LINE__, kFile);
  }
  if (static_cast<std::uint64_t>(m_img2_start) + m_img2_size > m_fs_start) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_key_img2_size, __LINE__, kFile);
  }
  if (m_fs_start >= m_main_blocks) bbm::mpf::RaiseOverRange(m_flashapi_p, m_key_fs_start, __LINE__, kFile);
  // The header describes the file-system area with a reserve of its own;
  // the blocks the scheme keeps for replacements must lie inside it.
  const std::uint32_t area = m_dev_blocks - m_fs_start;
  const std::uint32_t reserve = static_cast<std::uint32_t>(static_cast<std::uint64_t>(area) * 3 / 128);
  if (m_blk_bad_max > reserve) bbm::mpf::RaiseOverRange(m_flashapi_p, "BB: max allowed", __LINE__, kFile);
  m_hdr_reserve = reserve;
  m_hdr_data_blocks = area - reserve;
  m_replace_from = m_fs_start;
}

int Shown(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<std::uint32_t>(s) + 1)); }

void BBMgr_TI_XL_FFX3::FailShown(int s, const char* format) {
  char text[120];
  std::snprintf(text, sizeof text, format, Shown(s));
  FailSocketLine(s, text);
}

void BBMgr_TI_XL_FFX3::FailShown(int s, const char* format, std::uint32_t n) {
  char text[120];
  std::snprintf(text, sizeof text, format, static_cast<int>(n), Shown(s));
  FailSocketLine(s, text);
}

constexpr const char* kImage1Line =
    "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n";
constexpr const char* kImage2Line =
    "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n";

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  m_failed.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  BeginChecks();
  for (int s = 0; s < kSockets; ++s) {
    const std::uint32_t n = ListedCount(s);
    if (n > m_blk_bad_max) {
      char text[120];
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), Shown(s), static_cast<int>(m_blk_bad_max));
      FailSocketLine(s, text);
      continue;
    }
    const std::uint32_t a = bbm::mpf::CountListed(m_bad_blk_table[s], n, m_img1_start, m_img2_start - 1);
    const std::uint32_t b = bbm::mpf::CountListed(m_bad_blk_table[s], n, m_img2_start, m_fs_start - 1);
    if (a > m_img1_pad) {
      FailShown(s, kImage1Line, a);
    } else if (b > m_img2_pad) {
      FailShown(s, kImage2Line, b);
    }
  }
  if (m_failed.StopAnswered()) return true;
  for (int s = 0; s < kSockets; ++s) MapBootImages(s);
  if (m_failed.StopAnswered()) return true;
  return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBootImages(int s) {
  std::uint32_t* map = m_xl_map[s];
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
  const BadBlkTable* list = m_bad_blk_table[s];
  const std::uint32_t n = ListedCount(s);
  // The blocks before image 1 map from block 0 and must stay before it.
  if (m_img1_start > 0) {
    const bbm::mpf::Partition before{0, m_img1_start - 1, m_img1_start, m_img1_start};
    if (!bbm::mpf::MapPartition(list, n, before, map).fits) {
      FailShown(s, "There are too many bad blocks before Image 1 on DUT%d \n");
    }
  }
  // Each image in its partition; a skip result past it fails the socket.
  const struct {
    std::uint32_t start, size, next;
    const char* line;
  } images[] = {{m_img1_start, m_img1_size, m_img2_start, kImage1Line},
                {m_img2_start, m_img2_size, m_fs_start, kImage2Line}};
  for (const auto& image : images) {
    const bbm::mpf::Partition part{image.start, image.next - 1, image.size, image.next - image.start};
    const bbm::mpf::PartitionFit fit = bbm::mpf::MapPartition(list, n, part, map);
    if (!fit.fits) FailShown(s, image.line, fit.bad);
    for (std::uint32_t b = image.start + image.size; b < image.next; ++b) map[b] = 0;
  }
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical >= m_fs_start) {
    BBMgr_FfxBmpLayout::BlockNumTranslate(logical, out);
    return;
  }
  for (int s = 0; s < kSockets; ++s) {
    out[s] = m_xl_map[s] && logical < m_dev_blocks ? m_xl_map[s][logical] : kNoBlock;
  }
}

}  // namespace

BB_SCHEME_RECORD(0x8D, "TI X-Loader and FFX3.0", kFile, &BBMgr_TI_XL_FFX3::Construct);
