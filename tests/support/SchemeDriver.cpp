/*
 * Drives a bad-block scheme through the steps of a programming job and records its answers: the
 * bytes each device should hold, the pages seen in verify, the read placements and the erased
 * blocks. SetUp creates the scheme and stores the memory baselines, ReportBadBlocks scans the
 * simulated devices and passes on the bad blocks, and Program, Verify, Read and Erase walk the
 * blocks through the scheme's translation. Destroy deletes the scheme and compares memory use with
 * the baselines. The steps share scheme_, params_ and info_, so SetUp comes first and Destroy
 * last. Each step's body runs inside host_->Call, whose result it returns.
 */
#include "SchemeDriver.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "frame/LM_Phapi.h"
#include "platform/hw/Reg.h"

namespace bbmtest {

// Fields not named here are zero from the initializer. The host pointer stays null until SetUp
// puts the driver's host into its own copy of the parameters.
BadBlockMgr::BB_SCHEME_PARAMS DeviceParams(std::uint32_t img_blocks, std::uint32_t blk_bad_max) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = nanddev::kBlocks;
  p.img_blocks = img_blocks;
  p.blk_pages = nanddev::kPagesPerBlock;
  p.blk_bad_max = blk_bad_max;
  p.page_size = nanddev::kPageMainBytes;
  p.spare_size = nanddev::kPageSpareBytes;
  p.flashapi_p = nullptr;  // the driver's host
  p.bus_bits = 8;
  return p;
}

// Page and spare sizes count bus words, so on a 16-bit bus the same page has half the numbers;
// PageBytes multiplies them back to bytes.
BadBlockMgr::BB_SCHEME_PARAMS DeviceParams16(std::uint32_t img_blocks, std::uint32_t blk_bad_max) {
  BadBlockMgr::BB_SCHEME_PARAMS p = DeviceParams(img_blocks, blk_bad_max);
  p.page_size = nanddev::kPageMainBytes / 2;
  p.spare_size = nanddev::kPageSpareBytes / 2;
  p.bus_bits = 16;
  return p;
}

// Values wrap at 256: byte 3 of page 2 in block 1 is 7 + 6 + 3 = 16. Two pages can be alike, as
// block 3 page 0 and block 0 page 7 both start at 21.
std::vector<std::uint8_t> PatternPage(std::uint32_t block, std::uint32_t page,
                                      std::uint32_t page_bytes) {
  std::vector<std::uint8_t> bytes(page_bytes);
  for (std::uint32_t i = 0; i < page_bytes; ++i) {
    bytes[i] = static_cast<std::uint8_t>(block * 7 + page * 3 + i);
  }
  return bytes;
}

// Pages follow each other without gaps, so page p of block b starts at (b * blk_pages + p) *
// page_bytes.
std::vector<std::uint8_t> PatternImage(std::uint32_t blocks, std::uint32_t blk_pages,
                                       std::uint32_t page_bytes) {
  std::vector<std::uint8_t> image;
  image.reserve(static_cast<std::size_t>(blocks) * blk_pages * page_bytes);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    for (std::uint32_t p = 0; p < blk_pages; ++p) {
      const auto page = PatternPage(b, p, page_bytes);
      image.insert(image.end(), page.begin(), page.end());
    }
  }
  return image;
}

// host_ points into the rig, so the rig has to be built before it and live as long as the driver.
// Faults found by the layout become test failures through the callback, without ending the test.
SchemeDriver::SchemeDriver()
    : rig_(std::make_unique<testsupport::HostRig>()),
      host_(&rig_->host),
      layout_([](const std::string& fault) { ADD_FAILURE() << fault; }) {
  LM_Phapi::LMRegisterAPI(host_);
}

// The global pointer is cleared only while it still names this driver's host, so a host registered
// later by another driver stays in place.
SchemeDriver::~SchemeDriver() {
  if (LM_Phapi::m_flashapi_p == host_) LM_Phapi::m_flashapi_p = nullptr;
  testsupport::HostRig::CheckNoViolations();
}

// Gives 0 bytes per page while params_ is zero, so it is of use from SetUp on. For 1024 + 32 words
// on a 16-bit bus it gives 2112.
std::uint32_t SchemeDriver::PageBytes() const {
  return (params_.page_size + params_.spare_size) * (params_.bus_bits / 8u);
}

std::size_t SchemeDriver::CallCount(const std::string& slot) const {
  return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), slot));
}

// Uses opts_.params because params_ is not filled before SetUp; the options therefore have to be
// set before the image. A partial last block counts as a whole one, so 2.5 blocks of data select
// 3, and a zero block size gives 0 blocks instead of a division by zero.
void SchemeDriver::SetImage(std::vector<std::uint8_t> bytes) {
  const auto& p = opts_.params;
  const std::uint64_t block_bytes =
      static_cast<std::uint64_t>(p.blk_pages) * (p.page_size + p.spare_size) * (p.bus_bits / 8u);
  const std::uint64_t blocks = block_bytes ? (bytes.size() + block_bytes - 1) / block_bytes : 0;
  host_->SetImage(std::move(bytes));
  // Both selections get the same blocks: Erase asks for kind 0, Program and Verify for kind 1.
  for (int kind = 0; kind < 2; ++kind) {
    host_->SelectBlocks(kind, 0, static_cast<std::uint32_t>(blocks), true);
  }
}

// Replaces the DUT's earlier list. The list takes effect in ReportBadBlocks, and there only on the
// scan paths that end in FactoryMarks.
void SchemeDriver::SetFactoryBad(int dut, std::vector<std::uint32_t> blocks) {
  factory_bad_[dut] = std::move(blocks);
}

SchemeDriver::Result SchemeDriver::SetUp() {
  params_ = opts_.params;
  params_.flashapi_p = host_;
  layout_.SetDevice(params_.dev_blocks, PageBytes(), params_.bus_bits / 8u);
  // The baselines are taken before the scheme exists, so whatever it allocates and keeps shows up
  // in Destroy's comparison.
  pool_blocks_before_ = LM_Phapi::PoolBlocksHeld();
  pool_bytes_before_ = LM_Phapi::PoolBytesUsed();
  live_allocations_before_ = host_->LiveAllocations();
  host_->SetSettingValue("Bad block handling type", opts_.scheme_id);
  return host_->Call(DEV_OP_NONE, [this] {
    Note("Construct");
    // A construct function in the options takes the place of the library's own. A null scheme ends
    // the step with 1 before any method is called on it.
    scheme_ = opts_.construct ? opts_.construct(&params_) : BadBlockMgr::Construct(&params_);
    if (!scheme_) return 1;
    Note("GetBadBlockMarkOffset");
    mark_offset_ = scheme_->GetBadBlockMarkOffset();
    Note("Initialize");
    scheme_->Initialize();
    Note("NewImageDataNotify");
    scheme_->NewImageDataNotify();
    std::uint32_t detection = 0;
    // With the setting absent or zero, style_ stays as it was; when it holds no value, Scan falls
    // back to the default style and takes the factory marks.
    if (host_->SFValueGet("bad block detection", &detection) && detection != 0) {
      Note("BB_QueryStyle");
      style_ = scheme_->BB_QueryStyle();
    }
    return 0;
  });
}

void SchemeDriver::SetDevicePage(int dut, std::uint32_t block, std::uint32_t page, std::vector<std::uint8_t> bytes) {
  device_pages_[dut][{block, page}] = std::move(bytes);
}

// A page that was not set, or a byte past the end of a stored one, reads as 0xFF like erased
// flash.
std::uint16_t SchemeDriver::BusWord(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t word) const {
  const auto& pages = device_pages_[dut];
  const auto it = pages.find({block, page});
  const bool wide = params_.bus_bits == 16;
  auto byte = [&](std::size_t i) -> std::uint16_t {
    if (it == pages.end() || i >= it->second.size()) return 0xFF;
    return it->second[i];
  };
  // An 8-bit bus gives the device's byte in bits 0 to 7.
  if (!wide) return byte(word);
  // On a 16-bit bus the first byte goes to the upper half: bytes 12 34 give 0x1234.
  return static_cast<std::uint16_t>(byte(2 * std::size_t{word}) << 8 | byte(2 * std::size_t{word} + 1));
}

// Adds one bit per DUT to the block's info byte, so block 5 bad on DUTs 0 and 2 becomes 0x05.
// Block numbers past the device are ignored.
void SchemeDriver::FactoryMarks(std::uint8_t taking_part) {
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    for (std::uint32_t b : factory_bad_[d]) {
      if (b < info_.size()) info_[b] |= static_cast<std::uint8_t>(1u << d);
    }
  }
}

// As the device algorithm's scan: the page-check style compares each named
// page under the scheme's masks (result word w: bit d when DUT d differed),
// the table style hands each table page over per socket; the scheme may
// fill the bytes itself afterwards, and after a table scan without them the
// factory marks decide.
bool SchemeDriver::Scan(std::uint8_t taking_part) {
  // A false return means the scan had to stop, either for a page outside the device or for a
  // failure the scheme reported; ReportBadBlocks turns it into a device failure. A scan that finds
  // bad blocks still returns true.
  const BBMARK_STYLE_E style = style_.value_or(BBMARK_DEFAULT);
  const std::uint32_t words = params_.page_size + params_.spare_size;
  auto scheme_info = [&] {
    // The scheme works on a copy, so when it declines, the marks gathered so far stay untouched.
    // When it answers, its bytes replace them, cut down to the sockets taking part.
    std::vector<std::uint8_t> copy = info_;
    Note("BB_GetBadBlockInfo");
    if (!scheme_->BB_GetBadBlockInfo(copy.data())) return false;
    for (std::size_t b = 0; b < info_.size(); ++b) info_[b] = static_cast<std::uint8_t>(copy[b] & taking_part);
    return true;
  };
  if (style == BBMARK_PAGECHECK) {
    std::vector<std::uint16_t> expected(words), mask(words), result(words);
    for (std::uint32_t b = 0; b < params_.dev_blocks; ++b) {
      // Bad on a socket only when every check read flags it.
      std::uint8_t flagged = 0x0F;
      // Without this, a block whose checks were all skipped would keep the starting value 0x0F and
      // count as bad on four sockets.
      bool read_any = false;
      const int checks = scheme_->BB_MarkGetNumPages(static_cast<int>(b));
      for (int i = 0; i < checks; ++i) {
        int page = 0;
        // Both arrays are reset for every check so that nothing from the previous page carries
        // over. A mask of all ones ignores the word, so only words the scheme unmasks are
        // compared.
        std::fill(expected.begin(), expected.end(), 0xFFFF);
        std::fill(mask.begin(), mask.end(), 0xFFFF);
        if (scheme_->BB_MarkQueryPage(i, static_cast<int>(b), page, expected.data(), mask.data()) == 0) continue;
        EXPECT_TRUE(page >= 0 && static_cast<std::uint32_t>(page) < params_.blk_pages)
            << "check " << i << " of block " << b << " names page " << page;
        if (page < 0 || static_cast<std::uint32_t>(page) >= params_.blk_pages) return false;
        for (std::uint32_t w = 0; w < words; ++w) {
          std::uint16_t flags = 0;
          for (int d = 0; d < 4; ++d) {
            if (!(taking_part & (1u << d))) continue;
            const auto word = BusWord(d, b, static_cast<std::uint32_t>(page), w);
            // A set mask bit excludes that bus bit. On an 8-bit bus the upper byte reads as 0, so
            // it differs from an expected 0xFFFF unless the mask covers bits 8 to 15.
            if (((word ^ expected[w]) & ~mask[w] & 0xFFFFu) != 0) flags = static_cast<std::uint16_t>(flags | (1u << d));
          }
          result[w] = flags;
        }
        const std::uint16_t r = scheme_->BB_MarkAnalyzePageResult(i, static_cast<int>(b), result.data());
        // The upper byte of the answer carries a failure bit per DUT and ends the whole scan; the
        // lower byte carries the bad flags.
        if (((r >> 8) & taking_part) != 0) return false;
        // Two checks that answer 0x03 and 0x01 leave 0x01: DUT 1 passed one of them and is not
        // marked.
        flagged = static_cast<std::uint8_t>(flagged & r & taking_part);
        read_any = true;
      }
      if (read_any) info_[b] = static_cast<std::uint8_t>(info_[b] | flagged);
    }
    // The answer is not needed here: if the scheme declines, the page-check marks stand.
    scheme_info();
  } else if (style == BBMARK_TABLE) {
    if (scheme_->BB_InitialHandleBBMark() != 0) {
      std::vector<std::uint16_t> buffers(4 * static_cast<std::size_t>(words));
      std::uint16_t* bufs[4];
      // The four DUTs share one allocation, each with its own stretch of words. All four are
      // filled for every table page, also for sockets not taking part.
      for (int d = 0; d < 4; ++d) bufs[d] = buffers.data() + static_cast<std::size_t>(d) * words;
      const int pages = scheme_->BB_TableGetNumPages();
      for (int i = 0; i < pages; ++i) {
        int block = 0;
        int page = 0;
        if (!scheme_->BB_TableQueryPage(i, block, page)) continue;
        const bool inside = block >= 0 && static_cast<std::uint32_t>(block) < params_.dev_blocks && page >= 0 &&
                            static_cast<std::uint32_t>(page) < params_.blk_pages;
        EXPECT_TRUE(inside) << "table page " << i << " at block " << block << " page " << page;
        if (!inside) return false;
        for (int d = 0; d < 4; ++d) {
          for (std::uint32_t w = 0; w < words; ++w) {
            bufs[d][w] = BusWord(d, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(page), w);
          }
        }
        // A zero answer ends the table reading before the announced number of pages; the scheme is
        // still asked for its info afterwards.
        if (scheme_->BB_TableAnalyzeResult(i, bufs) == 0) break;
      }
    }
    if (!scheme_info()) FactoryMarks(taking_part);
  } else {
    FactoryMarks(taking_part);
  }
  return true;
}

// Builds one info byte per block with a bit for each DUT, then passes it to the scheme in a fixed
// order: blocks to mark, new devices, the single bad blocks, the whole array, and the closing
// notices.
SchemeDriver::Result SchemeDriver::ReportBadBlocks() {
  return host_->Call(DEV_OP_NONE, [this] {
    const std::uint8_t taking_part = host_->TakingPartMask();
    info_.assign(params_.dev_blocks, 0);
    scan_ended_early_ = false;
    // After an aborted scan none of the notices below reach the scheme, as the info bytes may
    // cover just part of the device.
    if (!Scan(taking_part)) {
      scan_ended_early_ = true;
      host_->ScanFailSet(true);
      return static_cast<int>(ALG_DEVICE_FAIL);
    }
    int count = 0;
    std::uint32_t* blocks = nullptr;
    int flags = 0;
    Note("GetBlocksToMarkBad");
    mark_bad_answer_ = scheme_->GetBlocksToMarkBad(&count, &blocks, info_.data(), &flags);
    Note("NewDevicesNotify");
    scheme_->NewDevicesNotify();
    // Blocks are reported in rising order, and those with no bit set on any DUT are left out.
    for (std::uint32_t b = 0; b < info_.size(); ++b) {
      if (!info_[b]) continue;
      Note("ReportBadBlock");
      scheme_->ReportBadBlock(info_[b], b);
    }
    Note("ReportBackBadBlock");
    scheme_->ReportBackBadBlock(info_.data());
    Note("PostBadBlockInfo");
    scheme_->PostBadBlockInfo();
    Note("BadBlocksReadNotify");
    if (scheme_->BadBlocksReadNotify()) {
      // The reported line is this statement's own position, so it shifts when lines above it are
      // added or removed.
      host_->ExceptionThrow(EXC_RUNTIME, __LINE__, "..\\stdnand.cpp",
                            "unexpected number or position of bad blocks see eventlog");
    }
    return 0;
  });
}

// Cuts the blocks into ranges and calls fn with a buffer for each: 10 blocks at 4 per range give 0
// to 3, 4 to 7 and 8 to 9. A false return from fn ends the walk. The buffer is freed after fn
// returns, so page pointers into it must be used or copied before then.
void SchemeDriver::ForEachRange(std::uint32_t blocks,
                                const std::function<bool(ImagePageInfo&)>& fn) {
  const std::uint32_t per = std::max<std::uint32_t>(1, opts_.blocks_per_range);
  const std::uint64_t block_bytes = static_cast<std::uint64_t>(params_.blk_pages) * PageBytes();
  for (std::uint32_t start = 0; start < blocks; start += per) {
    const std::uint32_t n = std::min(per, blocks - start);
    const std::uint64_t size = block_bytes * n;
    // Exactly the range's size, so that a read past it is caught.
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[size]);
    // Any part that the host does not fill reads as erased flash.
    std::memset(buf.get(), 0xFF, size);
    std::uint8_t* p = buf.get();
    host_->ImageBufGet(static_cast<std::uint32_t>(block_bytes * start), &p,
                       static_cast<std::uint32_t>(size));
    ImagePageInfo info;
    info.buf_start = buf.get();
    // The end pointer names the last byte of the buffer, not the one after it.
    info.buf_end = buf.get() + size - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(block_bytes * start);
    info.start_blk = start;
    info.num_blks = n;
    if (!fn(info)) return;
  }
}

// Fills one physical number per socket. A block below either count still goes to the scheme: with
// 100 blocks to program and 120 to read, block 110 is translated.
void SchemeDriver::Translate(std::uint32_t block, std::uint32_t out[4]) {
  // A block at or past both block counts keeps its number.
  if (block >= scheme_->NumBlocksProgGet() && block >= scheme_->NumBlocksReadGet()) {
    for (int d = 0; d < 4; ++d) out[d] = block;
    return;
  }
  Note("BlockNumTranslate");
  scheme_->BlockNumTranslate(block, out);
}

// Serves both Program and Verify, with the pages going to the map passed as into. Verify also
// records the error allowances and tells the layout that this is not a programming pass. A false
// return means a stop was requested.
bool SchemeDriver::ProgramBlock(std::uint32_t block, ImagePageInfo& info, ExpectedDevice* into,
                                bool verify) {
  Note("SysEvtChk");
  // Checked before the block's first page, so a stop falls between blocks and leaves no
  // half-recorded block.
  if (host_->SysEvtChk()) {
    stopped_ = true;
    return false;
  }
  std::uint32_t phys[4] = {};
  Translate(block, phys);
  layout_.BeginBlock(block, phys);
  for (std::uint32_t page = 0; page < params_.blk_pages; ++page) {
    Note("NumWordsProgPerPageGet");
    const std::uint32_t words = scheme_->NumWordsProgPerPageGet(block, page);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {};
    Note("PageDataGet");
    scheme_->PageDataGet(block, page, mode, data, info);
    if (verify) {
      Note("ErrorBitsAllowedPerSector");
      const int per_sector = scheme_->ErrorBitsAllowedPerSector(static_cast<int>(block));
      Note("TotallyErrorBitsAllowedInBlock");
      const int per_block = scheme_->TotallyErrorBitsAllowedInBlock(static_cast<int>(block));
      // The allowances are asked for anew at every page, so a scheme whose answer changes within a
      // block can be seen in the record.
      allowances_.push_back({block, page, per_sector, per_block});
    }
    layout_.Page(page, words, mode, data, host_->TakingPartMask(), !verify,
                 [&](int d, std::uint32_t physical, const std::uint8_t* p, std::uint64_t bytes) {
                   // The bytes are copied because the pointer may lead into the range buffer,
                   // which is gone after the walk. A second write to the same physical page
                   // replaces the first.
                   into[d][{physical, page}] = std::vector<std::uint8_t>(p, p + bytes);
                 });
  }
  return true;
}

SchemeDriver::Result SchemeDriver::Program() {
  return host_->Call(PROGRAM, [this] {
    // The pre-programmed blocks go first when selected.
    Note("GetNumBlocksPreProg");
    // These blocks get a buffer of their own, as they can lie anywhere and are handled before the
    // ranges are walked.
    const int pre = scheme_->GetNumBlocksPreProg();
    for (int i = 0; i < pre; ++i) {
      // The scheme fills one physical block per socket and answers the
      // logical block.
      std::uint32_t phys[4] = {};
      Note("GetPreProgBlock");
      const int answer = scheme_->GetPreProgBlock(i, phys);
      // A negative answer means there is no block for this index; the rest are still asked for.
      if (answer < 0) continue;
      const auto block = static_cast<std::uint32_t>(answer);
      if (!host_->SectorSelectGet(1, block)) continue;
      const std::uint64_t block_bytes =
          static_cast<std::uint64_t>(params_.blk_pages) * PageBytes();
      std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[block_bytes]);
      std::memset(buf.get(), 0xFF, block_bytes);
      std::uint8_t* p = buf.get();
      host_->ImageBufGet(static_cast<std::uint32_t>(block_bytes * block), &p,
                         static_cast<std::uint32_t>(block_bytes));
      ImagePageInfo info;
      info.buf_start = buf.get();
      info.buf_end = buf.get() + block_bytes - 1;
      info.buf_img_offset = static_cast<std::uint32_t>(block_bytes * block);
      info.start_blk = block;
      info.num_blks = 1;
      // The placement comes from Translate inside ProgramBlock, not from the numbers the scheme
      // filled in above.
      if (!ProgramBlock(block, info, expected_.data(), false)) return 1;
    }
    Note("NumBlocksProgGet");
    const std::uint32_t blocks = scheme_->NumBlocksProgGet();
    // The walk ends at the image's block count or the scheme's, whichever is lower; blocks not
    // selected are passed over without ending it.
    ForEachRange(params_.img_blocks, [&](ImagePageInfo& info) {
      for (std::uint32_t b = info.start_blk; b < info.start_blk + info.num_blks; ++b) {
        if (b >= blocks) return false;
        if (!host_->SectorSelectGet(1, b)) continue;
        if (!ProgramBlock(b, info, expected_.data(), false)) return false;
      }
      return true;
    });
    // The callback returns false both at the scheme's last block and on a stop, so stopped_ tells
    // a normal end from an interrupted one.
    return stopped_ ? 1 : 0;
  });
}

std::optional<std::uint32_t> SchemeDriver::LogicalAt(int dut, std::uint32_t physical) const {
  return layout_.LogicalAt(dut, physical);
}

// Takes the same path as Program but is bounded by the scheme's read count and stores into
// verified_, which leaves the pages in expected_ unchanged for comparison.
SchemeDriver::Result SchemeDriver::Verify() {
  return host_->Call(READ_VERIFY, [this] {
    Note("NumBlocksReadGet");
    const std::uint32_t blocks = scheme_->NumBlocksReadGet();
    ForEachRange(params_.img_blocks, [&](ImagePageInfo& info) {
      for (std::uint32_t b = info.start_blk; b < info.start_blk + info.num_blks; ++b) {
        if (b >= blocks) return false;
        if (!host_->SectorSelectGet(1, b)) continue;
        if (!ProgramBlock(b, info, verified_.data(), true)) return false;
      }
      return true;
    });
    return stopped_ ? 1 : 0;
  });
}

// Records where each page of data would go instead of moving bytes. Unlike Program and Verify it
// asks for neither the block selection nor a stop.
SchemeDriver::Result SchemeDriver::Read() {
  return host_->Call(READ, [this] {
    Note("NumBlocksReadGet");
    const std::uint32_t blocks = scheme_->NumBlocksReadGet();
    ForEachRange(params_.img_blocks, [&](ImagePageInfo& info) {
      for (std::uint32_t b = info.start_blk; b < info.start_blk + info.num_blks; ++b) {
        if (b >= blocks) return false;
        ReadPlacement r{};
        r.block = b;
        Translate(b, r.physical);
        for (std::uint32_t page = 0; page < params_.blk_pages; ++page) {
          r.page = page;
          std::uint8_t* p = nullptr;
          Note("PageDataGetRead");
          // The data pointer is asked for before the word count, the reverse of the order in
          // ProgramBlock.
          scheme_->PageDataGetRead(b, page, p, info);
          Note("NumWordsReadPerPageGet");
          r.words = scheme_->NumWordsReadPerPageGet(b, page);
          // Turns the pointer into an offset in the whole image. With blocks of 135168 bytes and a
          // range that starts at block 4, a pointer 2112 bytes into the buffer gives 540672 + 2112
          // = 542784. A null pointer is recorded as all ones.
          r.offset = p ? info.buf_img_offset + static_cast<std::uint64_t>(p - info.buf_start)
                       : ~0ull;
          reads_.push_back(r);
        }
      }
      return true;
    });
    return 0;
  });
}

// A scheme that needs no erase of its own sets erase_all_ and leaves the per-block record
// untouched; a test has to look at that flag before reading erased_.
SchemeDriver::Result SchemeDriver::Erase() {
  return host_->Call(ERASE, [this] {
    Note("NeedBBMStyleErase");
    if (!scheme_->NeedBBMStyleErase()) {
      erase_all_ = true;
      return 0;
    }
    Note("NumBlocksProgGet");
    const std::uint32_t blocks = scheme_->NumBlocksProgGet();
    for (std::uint32_t b = 0; b < blocks && b < params_.dev_blocks; ++b) {
      if (!host_->SectorSelectGet(0, b)) continue;
      std::uint32_t phys[4] = {};
      Translate(b, phys);
      const std::uint8_t taking_part = host_->TakingPartMask();
      for (int d = 0; d < 4; ++d) {
        // The record is kept per DUT, as the same logical block can lie elsewhere on each.
        // Physical numbers past the device are left out.
        if ((taking_part & (1u << d)) && phys[d] < params_.dev_blocks) erased_[d].insert(phys[d]);
      }
    }
    return 0;
  });
}

// The returned list is dropped; the step is there to make the scheme go through its clean-up call.
SchemeDriver::Result SchemeDriver::PowerDown() {
  return host_->Call(DEV_OP_NONE, [this] {
    int count = 0;
    std::uint32_t* blocks = nullptr;
    Note("CleanUpGetBlocksToMarkBad");
    scheme_->CleanUpGetBlocksToMarkBad(&count, &blocks);
    return 0;
  });
}

// The scheme is released through its own DeleteObj, and clearing the pointer lets a second call
// pass without another delete. The memory checks run after the host call has returned, and also
// when no scheme was created.
SchemeDriver::Result SchemeDriver::Destroy() {
  Result r = host_->Call(DEV_OP_NONE, [this] {
    if (scheme_) {
      Note("DeleteObj");
      scheme_->DeleteObj();
      scheme_ = nullptr;
    }
    return 0;
  });
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), pool_blocks_before_) << "pool blocks left after DeleteObj";
  EXPECT_EQ(LM_Phapi::PoolBytesUsed(), pool_bytes_before_) << "pool bytes left after DeleteObj";
  EXPECT_EQ(host_->LiveAllocations(), live_allocations_before_) << host_->LeakReport();
  return r;
}

::testing::AssertionResult DevicesMatch(const std::array<const ExpectedDevice*, 4>& expected,
                                        std::uint8_t duts, const DevicePageReader& read) {
  // Goes from the expected pages to the device, so pages the device holds beyond those are not
  // reported. DUTs outside the mask or without an expected device are skipped.
  for (int d = 0; d < 4; ++d) {
    if (!(duts & (1u << d)) || !expected[d]) continue;
    for (const auto& [where, bytes] : *expected[d]) {
      const auto found = read(d, where.first, where.second);
      std::vector<std::uint8_t> page = found ? *found : std::vector<std::uint8_t>();
      // An expected page of all 0xFF therefore matches one the device does not store.
      if (!found) page.assign(bytes.size(), 0xFF);  // not stored: erased
      // A longer device page is accepted and its extra bytes are not compared. A shorter one must
      // be caught here, because the comparison below reads as many bytes from it as are expected.
      if (page.size() < bytes.size()) {
        return ::testing::AssertionFailure() << "DUT " << d << " block " << where.first
                                             << " page " << where.second << ": "
                                             << page.size() << " bytes, expected "
                                             << bytes.size();
      }
      const auto diff = std::mismatch(bytes.begin(), bytes.end(), page.begin());
      if (diff.first != bytes.end()) {
        return ::testing::AssertionFailure()
               << "DUT " << d << " block " << where.first << " page " << where.second
               << ": byte " << (diff.first - bytes.begin()) << " is 0x" << std::hex
               << static_cast<int>(*diff.second) << ", expected 0x"
               << static_cast<int>(*diff.first);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Raised(const SchemeDriver::Result& r, std::uint32_t code,
                                  std::uint16_t line, const std::string& message,
                                  const std::string& file) {
  if (!r.exception) return ::testing::AssertionFailure() << "no exception";
  // The file may be null, which would not do for a string. An empty expected file name means that
  // the file is not compared.
  const std::string got_file = r.error.file ? r.error.file : "";
  if (r.error.code != code || r.error.line != line || r.error.message != message ||
      (!file.empty() && got_file != file)) {
    return ::testing::AssertionFailure()
           << "raised " << r.error.code << " at " << got_file << " line " << r.error.line
           << ": \"" << r.error.message << "\"; expected " << code << " line " << line << ": \""
           << message << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace bbmtest
