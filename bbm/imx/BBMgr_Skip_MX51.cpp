// The i.MX51 skip scheme for 4096 + 224-byte pages: as the i.MX31 scheme,
// with the four-page DPS of block m_dev_blocks - 4 in the four top blocks
// (the controller's 14-byte BCH code over its first two 538-byte sectors),
// each socket's bad-block list in the image's 'BADT' page, and a special
// mark table of 200 entries. Other page geometries are refused at set-up.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "bbm/imx/BBMgr_ImxBootSkip.h"
#include "ecc/Bch13.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_MX51";
constexpr std::uint32_t kSectorBytes = 538;  // 512 data, 12 further bytes, 14 code bytes
constexpr std::uint32_t kCovered = 524;
constexpr std::uint32_t kCodeBytes = 14;
constexpr std::uint32_t kMarkEntries = 200;
constexpr std::uint8_t kBadt[4] = {0x42, 0x41, 0x44, 0x54};
constexpr std::uint32_t kListAt = 8;
// The list ends before the code: 129 entries at most.
constexpr std::uint32_t kMostListed = (kCovered - kListAt) / 4;

constexpr BBMgr_ImxBootSkip::Policy kPolicy{kFile, 4, kSectorBytes - 512, false};

// The code of raw bytes at..at + 523 into at + 524..at + 537.
void PutCode(std::uint8_t* page, std::uint32_t at) {
  const auto code = ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(std::span<const std::uint8_t, kCovered>(page + at, kCovered));
  std::memcpy(page + at + kCovered, code.data(), kCodeBytes);
}

class BBMgr_Skip_MX51 : public BBMgr_ImxBootSkip {
 public:
  BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_ImxBootSkip(BB_SCHEME_CTOR_ARGS, kPolicy), m_BBMarkTable(), m_BadtBlock(bbm::kNoBlock) {
    dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_MainBytes), static_cast<int>(m_SpareBytes));
    // 0, 2 and 3 choose the mark position on 4096-word pages.
    static constexpr std::uint32_t kOffsets[4] = {0, 0, 96, 183};
    std::uint32_t offset = 1;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && (offset == 0 || offset == 2 || offset == 3)) {
      if (m_page_size != 4096) Raise(EXC_RUNTIME, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
      m_bb_mark_offset = kOffsets[offset];
    }
  }
  ~BBMgr_Skip_MX51() override {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    m_BBMarkTable.Free(m_flashapi_p);
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_MX51>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    if (m_MainBytes != 4096 || m_SpareBytes != 224) {
      dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
      Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    }
    ReadBootArea();
    // The record before the first record whose block is 0 names the 'BADT'
    // block; the last such pair wins.
    m_BadtBlock = bbm::kNoBlock;
    for (std::uint32_t i = 1; i < 16; ++i) {
      if (m_BootRecord[i].block == 0 && m_BootRecord[i - 1].block != 0) m_BadtBlock = m_BootRecord[i - 1].block;
    }
    BuildMarks();
    AllocatePageBuffers();
    SelectBlocks();
  }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BBMgr_ImxBootSkip::PageDataGet(block, page, mode, data, info);
    if (!HasBadtPage() || block != m_BadtBlock || page != 0) return;
    const std::uint8_t* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      std::memcpy(m_PageBuf[d], image, m_RawPageBytes);
      data[d] = m_PageBuf[d];
    }
    const std::uint16_t sockets = SocketsInPlay();
    for (int d = 0; d < kSockets; ++d) {
      const std::uint32_t listed = ListedCount(d);
      if (!(sockets & (1u << d)) || listed == 0) continue;
      std::uint8_t* p = m_PageBuf[d];
      bbm::SocketFailReport stop;
      for (std::uint32_t i = 0; i < sizeof kBadt; ++i) {
        if (p[i] == kBadt[i]) continue;
        char line[48];
        std::snprintf(line, sizeof line, "BBT Signature is not correct in SKT%d", static_cast<int>(SocketNumChange(d + 1)));
        m_failed[d] = true;
        stop.Fail(m_flashapi_p, d, line);
        // Without page data the operation cannot go on.
        if (stop.StopAnswered()) Raise(EXC_CONFIG, __LINE__, kFile, "BADT Signature missing in image.");
      }
      bo::StoreLE32(p + 4, listed);
      for (std::uint32_t j = 0; j < listed && j < kMostListed; ++j) {
        bo::StoreLE32(p + kListAt + 4 * j, m_bad_blk_table[d][j].blk);
      }
      PutCode(p, 0);
    }
  }

  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return m_BBMarkTable.Codes(); }

  std::uint32_t BadtBlock() const { return m_BadtBlock; }
  // The 'BADT' block gets its page (the four top blocks hold the DPS).
  bool HasBadtPage() const { return m_BadtBlock < m_dev_blocks - kTopBlocks; }

 protected:
  void SignatureMissing() override {
    LM_Phapi::Post2EvtLog("Wrong DPS Signature in data file");
    dbgprintf("Wrong DPS Signature.\n");
  }

  void CodeCopy(int d, std::uint8_t* copy) override {
    static constexpr std::uint8_t kVersion[4] = {0x02, 0x00, 0x00, 0xCB};
    std::memcpy(copy + 40, kVersion, sizeof kVersion);
    bo::StoreLE32(copy + 56, 1);
    bo::StoreLE32(copy + 60, 1);
    (void)d;
    PutCode(copy, 0);
    PutCode(copy, kSectorBytes);
  }

  // A socket whose list would run into the 'BADT' page's code fails.
  void AfterMaps() override {
    BBMgr_ImxBootSkip::AfterMaps();
    if (!HasBadtPage()) return;
    const std::uint16_t sockets = SocketsInPlay();
    for (int d = 0; d < kSockets; ++d) {
      if ((sockets & (1u << d)) && ListedCount(d) > kMostListed) FailSocket(d, bbm::kTableDoesNotFit);
    }
  }

 private:
  // 200 entries: the bus width's default positions, and with "Special BB
  // Mark Valid" the entry "Bad Block Marker Offset".
  void BuildMarks() {
    if (m_BBMarkTable.Built()) return;
    std::uint32_t valid = 0;
    std::uint32_t offset = 0;
    m_flashapi_p->SFValueGet("Special BB Mark Valid", &valid);
    m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset);
    std::uint16_t code = 0;
    std::uint32_t second = 0;
    if (m_dev_bus_width == 8) {
      code = bbm::kMarkByte;
      second = 512;
    } else if (m_dev_bus_width == 16) {
      code = bbm::kMarkLowByte;
      second = 256;
    } else {
      Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified neither 16 nor 8!?");
    }
    if (valid && offset >= kMarkEntries - 1) bbm::mpf::RaiseOverRange(m_flashapi_p, "Bad Block Marker Offset", __LINE__, kFile);
    bbm::BlockMarkMaskTable::MarkAt marks[3] = {{0, code}};
    std::size_t n = 1;
    if (m_page_size == second) marks[n++] = {5, code};
    if (valid) marks[n++] = {offset, code};
    m_BBMarkTable.BuildCodes(m_flashapi_p, kMarkEntries, marks, n, kFile);
  }

  bbm::BlockMarkMaskTable m_BBMarkTable;
  std::uint32_t m_BadtBlock;
};

}  // namespace

BB_SCHEME_RECORD(0xB1, "Skip_MX51", kFile, &BBMgr_Skip_MX51::Construct);
