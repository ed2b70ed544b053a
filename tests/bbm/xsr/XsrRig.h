// The XSR schemes on the scheme driver: their settings (the RBA at the end
// of the device, a data area from "UBA area: Start block" or the boot area,
// partitions, the EPIA values, the GBBM2 OS settings), any geometry, and
// the scheme's core for the tests that look at its members.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "XsrReference.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "bbm/xsr/Gbbm2Layout.h"

namespace xsrtest {

constexpr std::uint32_t kAmax = 0x70;
constexpr std::uint32_t kSmd = 0x5F;
constexpr std::uint32_t kPia = 0x4D;
constexpr std::uint32_t kGbbm2 = 0x21;
constexpr std::uint32_t kUpcb = 0x1C;
constexpr std::uint32_t kGbbm2Xsr = 0x106;
constexpr std::uint32_t kAdi = 0xAC;

// A layout: the RBA [rba, rba + rba_blocks) at the end of the device.
struct Layout {
  std::uint32_t uba = 10;
  std::uint32_t rba = 4000;
  std::uint32_t rba_blocks = 96;
  std::uint32_t unlocked = 100;
};

inline BadBlockMgr::BB_SCHEME_PARAMS Geometry(std::uint32_t blocks, std::uint32_t page_words,
                                              std::uint32_t spare_words, std::uint8_t bus_bits,
                                              std::uint32_t blk_pages = 64) {
  BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams(blocks);
  p.dev_blocks = blocks;
  p.img_blocks = blocks;
  p.page_size = page_words;
  p.spare_size = spare_words;
  p.bus_bits = bus_bits;
  p.blk_pages = blk_pages;
  return p;
}

class XsrRig {
 public:
  explicit XsrRig(std::uint32_t scheme, const Layout& layout = {},
                  const BadBlockMgr::BB_SCHEME_PARAMS& params = bbmtest::DeviceParams(4096)) {
    driver.Opts().scheme_id = scheme;
    driver.Opts().params = params;
    Set("UBA area: Start block", layout.uba);
    Set("RBA area: Start block", layout.rba);
    Set("RBA area: Number of blocks", layout.rba_blocks);
    Set("Unlocked area: Start block", layout.unlocked);
    if (scheme == kGbbm2 || scheme == kUpcb) {
      Set("OS: Start block", 0);
      Set("OS: Number of blocks", 0);
      if (scheme == kUpcb) Set("LPCB location in image file", 0);
    } else if (scheme == kAdi) {
      Remove("UBA area: Start block");
      Set("BootCode SizeBlock", 2);
      Partition(1, 1, 0, 8, 100);
      Partition(2, 2, 1, 108, 200);
      Set("Partition Table Format start size", 0);
    } else if (scheme == kPia || scheme == kGbbm2Xsr) {
      Partition(1, 1, 2, 0, 100);
      Partition(2, 3, 4, 100, 200);
      Partition(3, 5, 6, 300, 50);
      Set("Partition Table Format start size", 0);
    } else {
      Set("NumOfPartEntry", 1);
      Partition(1, 1, 2, 10, 3990);
      driver.Host().SetSetting("EPIAID", "0x12345678");
      driver.Host().SetSetting("EPIASize", "0x20000");
      driver.Host().SetSetting("EPIAInf1", "first text");
      driver.Host().SetSetting("EPIAInf2", "second");
    }
  }

  void Set(const std::string& name, std::uint32_t value) { driver.Host().SetSettingValue(name, value); }
  void Remove(const std::string& name) { driver.Host().RemoveSetting(name); }
  void Partition(std::uint32_t n, std::uint32_t id, std::uint32_t attribute, std::uint32_t start,
                 std::uint32_t length) {
    const std::string p = "Partition " + std::to_string(n) + " ";
    Set(p + "ID", id);
    Set(p + "Attribute", attribute);
    Set(p + "Start", start);
    Set(p + "Length", length);
  }
  void RemovePartition(std::uint32_t n) {
    for (const char* k : {"ID", "Attribute", "Start", "Length"}) Remove("Partition " + std::to_string(n) + " " + k);
  }

  // Set-up and the scan with these bad blocks; both must pass.
  void Start(const std::map<int, std::vector<std::uint32_t>>& bad = {}) {
    for (const auto& [dut, blocks] : bad) driver.SetFactoryBad(dut, blocks);
    const auto setup = driver.SetUp();
    ASSERT_FALSE(setup.exception) << setup.error.message;
    const auto scan = driver.ReportBadBlocks();
    ASSERT_FALSE(scan.exception) << scan.error.message;
  }

  BBMgr_Gbbm22Layout& S() { return *static_cast<BBMgr_Gbbm22Layout*>(driver.Scheme()); }
  BBMgr_Gbbm2Layout& G() { return *static_cast<BBMgr_Gbbm2Layout*>(driver.Scheme()); }
  BBMgr_XsrLayout& L() { return *static_cast<BBMgr_XsrLayout*>(driver.Scheme()); }
  std::uint32_t PageBytes() { return PageBytesOf(driver.Opts().params); }
  static std::uint32_t PageBytesOf(const BadBlockMgr::BB_SCHEME_PARAMS& p) {
    return (p.page_size + p.spare_size) * (p.bus_bits / 8u);
  }
  // The image of index i of DUT d, main and spare.
  xsrref::Bytes Image(std::uint32_t i, int d) {
    const std::uint8_t* p = L().m_pcb_page[i][d];
    return xsrref::Bytes(p, p + PageBytes());
  }
  xsrref::Bytes Main(std::uint32_t i, int d) {
    auto b = Image(i, d);
    b.resize(driver.Opts().params.page_size * (driver.Opts().params.bus_bits / 8u));
    return b;
  }
  bool Logged(const std::string& line) { return LogCount(line) != 0; }
  std::size_t LogCount(const std::string& line) {
    const auto& log = driver.Host().EventLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
  }
  // PageDataGet of one page as one host call, with a host buffer of the
  // block (0x5A where the host's image has nothing).
  struct Page {
    bbmtest::SchemeDriver::Result result;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {};
  };
  Page Get(std::uint32_t block, std::uint32_t page) {
    Page out;
    ImagePageInfo info;
    const std::uint32_t pages = driver.Opts().params.blk_pages;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(pages) * PageBytes(), 0x5A);
    info.buf_start = buf.data();
    info.buf_end = buf.data() + buf.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(block) * pages * PageBytes());
    info.start_blk = block;
    info.num_blks = 1;
    std::uint8_t* fill = buf.data();
    driver.Host().ImageBufGet(info.buf_img_offset, &fill, static_cast<std::uint32_t>(buf.size()));
    out.result = driver.Host().Call(PROGRAM, [&] {
      driver.Scheme()->PageDataGet(block, page, out.mode, out.data, info);
      return 0;
    });
    // Image data points into the buffer of this call: keep only whether it did.
    for (auto& p : out.data) {
      if (p >= buf.data() && p < buf.data() + buf.size()) p = kImageData;
    }
    return out;
  }
  // The six special blocks of DUT d, from the RBA's bottom up and from the
  // device's top down.
  struct Special {
    std::uint32_t blank1, blank2, upcb1, upcb2, lpcb1, lpcb2;
  };
  void ExpectSpecialBlocks(int d, const Special& want) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    auto& s = L();
    EXPECT_EQ(s.m_first_blank_blk[d], want.blank1);
    EXPECT_EQ(s.m_second_blank_blk[d], want.blank2);
    EXPECT_EQ(s.m_first_UPCB_blk[d], want.upcb1);
    EXPECT_EQ(s.m_second_UPCB_blk[d], want.upcb2);
    EXPECT_EQ(s.m_first_LPCB_blk[d], want.lpcb1);
    EXPECT_EQ(s.m_second_LPCB_blk[d], want.lpcb2);
  }

  // Page `page` of control block `block` on every socket: the mode, and
  // per socket image data (`image_data`), the shared 0xFF page (`bytes`
  // null) or the bytes `bytes` gives.
  void ExpectControlPage(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E mode, bool image_data,
                         const std::function<xsrref::Bytes(int)>& bytes) {
    const auto got = Get(block, page);
    ASSERT_FALSE(got.result.exception) << got.result.error.message;
    EXPECT_EQ(got.mode, mode);
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      ASSERT_NE(got.data[d], nullptr);
      if (image_data) {
        EXPECT_EQ(got.data[d], kImageData);
        continue;
      }
      ASSERT_NE(got.data[d], kImageData);
      if (bytes) {
        EXPECT_EQ(Bytes(got.data[d]), bytes(d));
      } else {
        EXPECT_EQ(Bytes(got.data[d]), xsrref::FfBytes(PageBytes()));
        EXPECT_EQ(got.data[d], got.data[0]);  // the shared FF page
      }
    }
  }

  // Error 40 without a text for the first block past the control blocks and
  // for a page past the block's pages; a data block is image data for all
  // sockets.
  void ExpectPageBounds(std::uint32_t past_control, std::uint32_t control_block) {
    const std::uint32_t pages = driver.Opts().params.blk_pages;
    for (auto [block, page] : {std::pair{past_control, 0u}, std::pair{control_block, pages}}) {
      const auto r = Get(block, page);
      ASSERT_TRUE(r.result.exception);
      EXPECT_EQ(r.result.error.code, 40u);
      EXPECT_STREQ(r.result.error.message, "");
    }
    const auto data = Get(3, 5);
    EXPECT_EQ(data.mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
    EXPECT_EQ(data.data[0], kImageData);
  }
  // Set-up with the n-th allocation refused: 553, nothing selected, and
  // (at Destroy) everything taken given back.
  void ExpectAllocationRefused(std::uint32_t nth) {
    driver.Host().FailNthAllocation(nth);
    const auto r = driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_STREQ(r.error.message, "No enough memory for the table pages");
    EXPECT_TRUE(driver.Host().UpdateBatches().empty());
  }

  // What a data pointer of Get held, as bytes of one page.
  xsrref::Bytes Bytes(const std::uint8_t* p) { return xsrref::Bytes(p, p + PageBytes()); }

  static inline std::uint8_t image_marker = 0;
  static inline std::uint8_t* const kImageData = &image_marker;

  bbmtest::SchemeDriver driver;
};

}  // namespace xsrtest
