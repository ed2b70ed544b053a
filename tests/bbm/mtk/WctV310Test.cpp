// The WCT V310 scheme (0xE8) on the scheme driver: the IM header and table
// checks, the indicator checks and the scheme's own bad-block information,
// the boot, code and file-system placements, and every device page against
// a reference worked out by hand from the formats (sector format, fields,
// BCH parity from the independent reference).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MtkImImage.h"
#include "MtkTestUtil.h"
#include "bbm/mtk/BBMgr_MTK_WCT_V310.h"

namespace {

using namespace imtest;
using bbmtest::SchemeDriver;

constexpr const char* kFile = "..\\BBMgr_MTK_WCT_V310";
constexpr std::uint32_t kId = 0xE8;

struct V310Job {
  SchemeDriver driver;
  Bytes image;
  explicit V310Job(const ImSpec& s, bool wide = false) : image(Build(s)) {
    driver.Opts().scheme_id = kId;
    driver.Opts().params = wide ? bbmtest::DeviceParams16(s.blocks) : bbmtest::DeviceParams(s.blocks);
    if (wide) {
      for (std::size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    }
    driver.SetImage(image);
  }
  ~V310Job() {
    if (driver.Scheme()) {
      EXPECT_FALSE(driver.Destroy().exception);
    }
  }
  sim::SimHost& host() { return driver.Host(); }
  BBMgr_MTK_WCT_V310* scheme() { return static_cast<BBMgr_MTK_WCT_V310*>(driver.Scheme()); }
  Bytes Page(std::uint32_t block, std::uint32_t page) const { return ImagePage(image, block, page); }
};

::testing::AssertionResult Raised553(const SchemeDriver::Result& r, const std::string& text) {
  if (!r.exception) return ::testing::AssertionFailure() << "no exception";
  const std::string file = r.error.file ? r.error.file : "";
  if (r.error.code != 553 || text != r.error.message || file != kFile) {
    return ::testing::AssertionFailure() << "raised " << r.error.code << " at " << file << ": \"" << r.error.message
                                         << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The four sockets' data of one page from a host buffer of that one page;
// empty where a socket gets none.
std::array<Bytes, 4> PageOf(V310Job& job, std::uint32_t block, std::uint32_t page) {
  std::array<Bytes, 4> out;
  Bytes buf = job.Page(block, page);
  const auto r = bbmtest::Call(job.driver, [&] {
    ImagePageInfo info;
    info.buf_start = buf.data();
    info.buf_end = buf.data() + buf.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(block * kBlockBytes + page * kPageBytes);
    info.start_blk = block;
    info.num_blks = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {};
    job.driver.Scheme()->PageDataGet(block, page, mode, data, info);
    for (int d = 0; d < 4; ++d) {
      if (data[d]) out[d].assign(data[d], data[d] + buf.size());
    }
  });
  EXPECT_FALSE(r.exception) << r.error.message;
  return out;
}

// Every page the driver programmed on the socket against the reference,
// and nothing else.
void ExpectSocket(V310Job& job, int d, const SocketRef& ref) {
  SCOPED_TRACE("DUT " + std::to_string(d));
  const auto& got = job.driver.Expected(d);
  const auto want = ExpectedPages(job.image, ref);
  for (const auto& [at, bytes] : want) {
    const auto it = got.find(at);
    ASSERT_NE(it, got.end()) << "block " << at.first << " page " << at.second << " not programmed";
    ASSERT_TRUE(it->second == bytes) << "block " << at.first << " page " << at.second;
  }
  EXPECT_EQ(got.size(), want.size());
}

// ---- Set-up checks ----

TEST(WctV310, HeaderChecksOneFieldAtATime) {
  const struct {
    const char* name;
    std::function<void(ImSpec&)> change;
    const char* text;
  } cases[] = {
      {"feature set 1", [](ImSpec& s) { s.feature = 1; }, "IM File is not supported"},
      {"FDM version 0x400", [](ImSpec& s) { s.fdm = 0x400; }, "IM File is not supported"},
      {"ECC version 2", [](ImSpec& s) { s.ecc = 2; }, "IM File is not supported"},
      {"extension version 2", [](ImSpec& s) { s.ext = 2; }, "IM File is not supported"},
      {"page size 4096", [](ImSpec& s) { s.page_size = 4096; }, "IM File is unmatch with device"},
      {"block size 256 KiB", [](ImSpec& s) { s.block_kib = 256; }, "IM File is unmatch with device"},
      {"I/O width 16", [](ImSpec& s) { s.io_width = 16; }, "IM File is unmatch with device"},
      {"boot image at block 0", [](ImSpec& s) { s.boot[0].first = 0; }, "DummyBlk shouldn't be programmed!"},
      {"boot table past the device", [](ImSpec& s) { s.boot_at = 0xFFFFFFF0u; },
       "Invalid parameter for GetImageData.\n"},
      {"image table past the image's end", [](ImSpec& s) { s.images_at = 32 * kBlockBytes - 8; },
       "Size unmatch.\n"},
      {"B-Image not last", [](ImSpec& s) { s.images[1].flags = kBImage; }, "B-Image is not the last code image"},
      {"U-Image without a last B-Image",
       [](ImSpec& s) {
         s.images[1].flags = kUImage;
         s.images[2].flags = 0;
       },
       "U-Image is not the last code image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImSpec s = JobFixture();
    c.change(s);
    V310Job job(s);
    EXPECT_TRUE(Raised553(job.driver.SetUp(), c.text));
  }
  // A U-Image in front of the last B-Image is accepted.
  ImSpec s = JobFixture();
  s.images[1].flags = kUImage;
  V310Job job(s);
  ASSERT_FALSE(job.driver.SetUp().exception);
  EXPECT_EQ(job.scheme()->m_u_image_index, 1);
}

// Every bound on the IM structures, at its last accepted and its first
// refused value; a refusal is 553 "IM File Error.\n" with its event-log
// line, before any block is selected for the device.
TEST(WctV310, ImStructureBoundsAtTheirEdges) {
  auto empty_boot = [](std::uint32_t n) {
    return [n](ImSpec& s) {
      while (s.boot.size() < n) s.boot.push_back({0, 0, 0, 0});
    };
  };
  auto empty_code = [](std::uint32_t n) {
    return [n](ImSpec& s) {
      while (s.images.size() < n + 1) s.images.insert(s.images.begin() + 2, Img{0, 0, 0, 0});
    };
  };
  auto ctrl = [](std::uint32_t n) {
    return [n](ImSpec& s) {
      s.ctrl.clear();
      for (std::uint32_t i = 0; i < n; ++i) s.ctrl.push_back(i);
    };
  };
  auto region_a = [](std::function<void(Region&)> f) { return [f](ImSpec& s) { f(s.regions[0][0]); }; };
  const struct {
    const char* name;
    std::function<void(ImSpec&)> change;
    const char* line;  // the event-log line; null: accepted
  } cases[] = {
      {"102 boot images", empty_boot(102), nullptr},
      {"103 boot images", empty_boot(103), "IM File Error: IM header boot images 103"},
      {"200 boot images", empty_boot(200), "IM File Error: IM header boot images 200"},
      {"126 code images", empty_code(126), nullptr},
      {"127 code images", empty_code(127), "IM File Error: IM header code images 127"},
      {"control information of 4096", ctrl(4096), nullptr},
      {"control information of 4097", ctrl(4097), "IM File Error: ctrlInfo size 4097"},
      {"control information size 10^6",
       [](ImSpec& s) { s.ctrl_size = 1000000; }, "IM File Error: ctrlInfo size 1000000"},
      {"phyBlkIdx 4095", [](ImSpec& s) { s.ctrl[5] = 4095; }, nullptr},
      {"phyBlkIdx 4096", [](ImSpec& s) { s.ctrl[5] = 4096; }, "IM File Error: ctrlInfo phyBlkIdx 4096"},
      {"image ending at the programmed blocks' end",
       [](ImSpec& s) {
         s.images.pop_back();
         s.images[2].count = 4016 - 13;
       },
       nullptr},
      {"image ending past it",
       [](ImSpec& s) {
         s.images.pop_back();
         s.images[2].count = 4017 - 13;
       },
       "IM File Error: tImage end 4017"},
      {"images overlapping", [](ImSpec& s) { s.images[1].first = 9; }, "IM File Error: tImage overlap at block 9"},
      {"boot image overlapping a code image", [](ImSpec& s) { s.boot[1].count = 5; },
       "IM File Error: tImage overlap at block 7"},
      {"GroupNum 8", region_a([](Region& r) { r.h.groups = 8; }), nullptr},
      {"GroupNum 9", region_a([](Region& r) { r.h.groups = 9; }), "IM File Error: region GroupNum 9"},
      {"GroupNum 0", region_a([](Region& r) { r.h.groups = 0; }), "IM File Error: region GroupNum 0"},
      {"RvdBlkStartAddr at DataBlknum", region_a([](Region& r) { r.h.reserved_at = 3; }), nullptr},
      {"RvdBlkStartAddr below DataBlknum", region_a([](Region& r) { r.h.reserved_at = 2; }),
       "IM File Error: region DataBlknum 3"},
      {"RvdBlkStartAddr at PhysicalBlkNum", region_a([](Region& r) { r.h.reserved_at = 8; }), nullptr},
      {"RvdBlkStartAddr past PhysicalBlkNum", region_a([](Region& r) { r.h.reserved_at = 9; }),
       "IM File Error: region RvdBlkStartAddr 9"},
      {"PhysicalBlkNum 4096",
       region_a([](Region& r) {
         r.h.entries = 4096;
         while (r.table.size() < 4096) r.table.push_back(Entry(300, 0));
       }),
       nullptr},
      {"PhysicalBlkNum 4097", region_a([](Region& r) { r.h.entries = r.h.reserved_at = 4097; }),
       "IM File Error: region PhysicalBlkNum 4097"},
      {"table of 16 + 2 DataBlknum bytes", region_a([](Region& r) { r.h.table_bytes = 22; }), nullptr},
      {"table one byte shorter", region_a([](Region& r) { r.h.table_bytes = 21; }),
       "IM File Error: region mapping_table_size 21"},
      {"regions ending at the image's end", [](ImSpec& s) { s.images[3].count = 9; }, nullptr},
      {"region past its image", [](ImSpec& s) { s.images[3].count = 8; }, "IM File Error: region end 24"},
      {"entry on block 4095", region_a([](Region& r) { r.table[7] = Entry(4095, 0); }), nullptr},
      {"entry past the device", region_a([](Region& r) { r.table[7] = Entry(4096, 0); }),
       "IM File Error: region table block 4096"},
      {"entry of group 1 of 2", region_a([](Region& r) { r.table[0] = Entry(100, 1); }), nullptr},
      {"entry of group 2 of 2", region_a([](Region& r) { r.table[0] = Entry(100, 2); }),
       "IM File Error: region table group 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImSpec s = JobFixture();
    s.blocks = 32;
    c.change(s);
    V310Job job(s);
    const auto r = job.driver.SetUp();
    if (!c.line) {
      EXPECT_FALSE(r.exception) << r.error.message;
      continue;
    }
    EXPECT_TRUE(Raised553(r, "IM File Error.\n"));
    EXPECT_TRUE(mtktest::Logged(job.host(), c.line)) << c.line;
    // Nothing of the image was selected yet.
    for (std::uint32_t b : {7u, 17u, 22u}) EXPECT_EQ(job.host().SectorSelectGet(1, b), 0) << b;
  }
}

TEST(WctV310, RemarkSettings) {
  const struct {
    const char* name;
    std::optional<std::string> text;
    std::optional<std::uint32_t> bi;
    bool refused;
  } cases[] = {
      {"defaults", std::nullopt, std::nullopt, false},
      {"own text and indicator", "FACTORY REMARK", 0xAB5678, false},
      {"512 characters", std::string(512, 'x'), std::nullopt, false},
      {"513 characters", std::string(513, 'x'), std::nullopt, true},
      {"a format-looking text", "%s%n%x REMARK", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    V310Job job(JobFixture());
    if (c.text) job.host().SetSetting("MTK: Rmark pattern", *c.text);
    if (c.bi) job.host().SetSettingValue("MTK: Rmark pattern BI", *c.bi);
    if (c.refused) {
      EXPECT_TRUE(Raised553(job.driver.SetUp(), "the value of 'MTK: Rmark pattern' is over range!"));
      continue;
    }
    ASSERT_TRUE(mtktest::Run(job.driver, {{}, {}, {}, {}}));
    SocketRef ref;
    ControlPages(job.image, ref, {});
    ref.remark = c.text.value_or("REMARKED BLOCK");
    ref.bi = static_cast<std::uint16_t>(c.bi.value_or(0x1234));
    ExpectSocket(job, 0, ref);
  }
}

// ---- Bad-block detection ----

TEST(WctV310, IndicatorQueriesOnBothBuses) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    ImSpec s = JobFixture();
    s.io_width = wide ? 16 : 8;
    V310Job job(s, wide);
    job.host().SetSettingValue("MTK: Rmark pattern BI", 0x5678);
    ASSERT_FALSE(job.driver.SetUp().exception);
    auto* v = job.scheme();
    const std::uint32_t words = wide ? 1056 : 2112;
    const std::uint32_t w = wide ? 256 : 512;
    for (int i = 0; i < 2; ++i) {
      std::vector<std::uint16_t> expected(words, 0xFFFF), mask(words, 0xFFFF);
      int page = -1;
      EXPECT_NE(v->BB_MarkQueryPage(i, 7, page, expected.data(), mask.data()), 0);
      EXPECT_EQ(page, 0);
      const std::uint16_t good = i == 0 ? 0xFFFF : 0x5678;
      if (wide) {
        EXPECT_EQ(expected[w], good);
        EXPECT_EQ(mask[w], 0);
      } else {
        EXPECT_EQ(expected[w], good & 0xFF);
        EXPECT_EQ(expected[w + 1], good >> 8);
        EXPECT_EQ(mask[w], 0xFF00);
        EXPECT_EQ(mask[w + 1], 0xFF00);
      }
      for (std::uint32_t k = 0; k < words; ++k) {
        if (k == w || (!wide && k == w + 1)) continue;
        ASSERT_EQ(mask[k], 0xFFFF) << k;
      }
    }
    // The value: the sockets whose indicator differs in either byte.
    const struct {
      std::uint16_t low, high, want;
    } results[] = {{0x0, 0x0, 0x0}, {0x1, 0x0, 0x1}, {0x0, 0x2, 0x2}, {0x5, 0x6, 0x7}};
    for (const auto& r : results) {
      std::vector<std::uint16_t> result(words, 0);
      result[w] = r.low;
      if (!wide) result[w + 1] = r.high;
      const std::uint16_t want = wide ? r.low : r.want;
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(v->BB_MarkAnalyzePageResult(i, 9, result.data()), want);
        EXPECT_EQ(v->m_bi_result[i][9], want);
      }
    }
    std::vector<std::uint16_t> result(words, 0);
    const auto r = bbmtest::Call(job.driver, [&] { v->BB_MarkAnalyzePageResult(0, 4096, result.data()); });
    EXPECT_TRUE(Raised553(r, "Parament Error"));
  }
}

// The scan of devices in the page-check style ("bad block detection" set):
// pages as the sockets' devices hold them.
TEST(WctV310, OwnBadBlockInformation) {
  auto indicator = [](std::uint8_t low, std::uint8_t high) {
    Bytes p(kPageBytes, 0xFF);
    p[512] = low;
    p[513] = high;
    return p;
  };
  const Bytes bad = indicator(0x00, 0x00);
  const Bytes remarked = indicator(0x34, 0x12);
  const Bytes half = indicator(0x00, 0xFF);  // one byte differs from 0xFFFF
  const struct {
    const char* name;
    std::uint8_t sockets;
    // per DUT: block -> page 0
    std::function<void(SchemeDriver&)> devices;
    bool scheme_info;     // BB_GetBadBlockInfo answered true
    const char* line;     // its event-log line, if any
    std::map<std::uint32_t, std::uint8_t> want;  // blocks found bad (bit d)
  } cases[] = {
      {"fresh devices", 0xF,
       [&](SchemeDriver& d) {
         d.SetDevicePage(1, 9, 0, bad);
         d.SetDevicePage(2, 10, 0, half);
       },
       false, nullptr, {{9, 0x2}, {10, 0x4}}},
      {"programmed devices", 0xF,
       [&](SchemeDriver& d) {
         for (int s = 0; s < 4; ++s) d.SetDevicePage(s, s == 1 ? 4094 : 4095, 0, remarked);
         d.SetDevicePage(1, 4095, 0, bad);
         d.SetDevicePage(3, 20, 0, bad);
         d.SetDevicePage(0, 21, 0, half);
       },
       true, nullptr, {{20, 0x8}, {21, 0x1}, {4095, 0x2}}},
      {"one fresh device beside programmed ones", 0xF,
       [&](SchemeDriver& d) {
         for (int s : {0, 1, 3}) d.SetDevicePage(s, 4095, 0, remarked);
         d.SetDevicePage(2, 30, 0, bad);
       },
       false, nullptr, {{30, 0x4}}},
      {"a device that reads neither value", 0xF,
       [&](SchemeDriver& d) {
         for (int s : {0, 1, 2}) d.SetDevicePage(s, 4095, 0, remarked);
         for (std::uint32_t b = 0; b < 4096; ++b) d.SetDevicePage(3, b, 0, bad);
       },
       false, "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 1", {}},
      {"that device not taking part", 0x7,
       [&](SchemeDriver& d) {
         for (int s : {0, 1, 2}) d.SetDevicePage(s, 4095, 0, remarked);
         for (std::uint32_t b = 0; b < 4096; ++b) d.SetDevicePage(3, b, 0, bad);
       },
       true, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    V310Job job(JobFixture());
    job.host().SetSetting("bad block detection", "1");
    job.host().SetSocketsInJob(c.sockets);
    c.devices(job.driver);
    ASSERT_FALSE(job.driver.SetUp().exception);
    EXPECT_EQ(job.driver.QueriedStyle(), BBMARK_PAGECHECK);
    const auto r = job.driver.ReportBadBlocks();
    (void)r;
    const auto& info = job.driver.BadBlockInfo();
    if (c.line) {
      EXPECT_TRUE(mtktest::Logged(job.host(), c.line));
      // The scan's own result: every block of DUT 3 bad.
      EXPECT_EQ(info[100] & 0x8, 0x8);
      EXPECT_EQ(info[4095], 0x8);
      continue;
    }
    EXPECT_FALSE(r.exception) << r.error.message;
    std::map<std::uint32_t, std::uint8_t> found;
    for (std::uint32_t b = 0; b < info.size(); ++b) {
      if (info[b]) found[b] = info[b];
    }
    EXPECT_EQ(found, c.want);
    // The re-marked block is the dummy block again.
    if (c.scheme_info) {
      EXPECT_EQ(mtktest::Translate(job.driver, 0)[0], 4095u);
      if (c.sockets & 2) {
        EXPECT_EQ(mtktest::Translate(job.driver, 0)[1], c.want.count(4095) ? 4094u : 4095u);
      }
    }
    for (const auto& l : job.host().EventLog()) EXPECT_EQ(l.find("BB_GetBadBlockInfo"), std::string::npos) << l;
  }
}

// ---- Placement and pages ----

TEST(WctV310, WholeDevicesWithAndWithoutBadBlocks) {
  V310Job job(JobFixture());
  // DUT 1: block 5 inside boot image 1; DUT 2: block 11 of code image 0;
  // DUT 3: its last block and a file-system data block of group 1.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {5}, {11}, {4095, 101}}));
  EXPECT_EQ(job.host().FailedMask(), 0);

  SocketRef clean;
  ControlPages(job.image, clean, {});
  ExpectSocket(job, 0, clean);

  // Boot image 1 passes over block 5; its room and the layout page stay.
  SocketRef dut1 = clean;
  dut1.map[6] = 6;
  ExpectSocket(job, 1, dut1);

  // Code image 0's block 8 keeps position 11 and goes behind the image
  // (position 13); everything after moves up by one.
  SocketRef dut2;
  dut2.map.insert_or_assign(8, 13);
  for (std::uint32_t l = 10; l <= 14; ++l) dut2.map[l] = l + 4;
  CodeValues v2;
  v2.code0_end = 13;
  v2.c1_start = 896;
  v2.c1_end = 1087;
  v2.c1_last_block = 16;
  v2.b_start_block = 17;
  v2.b_last_block = 18;
  v2.table = {15, 16, 17};
  ControlPages(job.image, dut2, v2);
  ExpectSocket(job, 2, dut2);
  EXPECT_EQ(job.scheme()->m_dwMapTableIndex[2][8], 11u);

  // Data block 1 of region A (group 1) moves to reserved entry 4: q = 2 at
  // table bytes 2 and 3, q + 1 = 3 at the group's trailer word (byte 50).
  SocketRef dut3 = clean;
  dut3.map[0] = 4094;
  dut3.map[18] = 111;
  Bytes table = job.Page(16, 0);
  table[2] = 2, table[3] = 0, table[50] = 3, table[51] = 0;
  dut3.pages[{16, 0}] = WithParity(Convert(table));
  ExpectSocket(job, 3, dut3);
}

TEST(WctV310, CodeImagePlacementVariants) {
  const struct {
    const char* name;
    std::function<void(ImSpec&)> change;
    std::map<std::uint32_t, std::uint32_t> map;  // changes to the fresh map
    CodeValues values;
    std::array<std::uint32_t, 3> index;  // positions of logical 10 to 12
  } cases[] = {
      // Bit 6: the first logical block ends with the last placement, every
      // other block with the one before it; the table lists positions.
      {"rotated image with a mapping table",
       [](ImSpec& s) { s.images[1].flags = kMapTable | kRotated; },
       {{10, 15}, {11, 13}, {12, 14}},
       [] {
         CodeValues v;
         v.table = {13, 14, 16};
         return v;
       }(),
       {15, 13, 14}},
      // A boot image without room: the code area follows its last block.
      {"boot image 1 without room",
       [](ImSpec& s) { s.boot[1].reserved = 0; },
       {{7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10}, {12, 11}, {13, 12}, {14, 13}},
       [] {
         CodeValues v;
         v.boot_end = 384;
         v.code_start = 6;
         v.boot_last = 5;
         v.code0_end = 8;
         v.c1_start = 576;
         v.c1_end = 767;
         v.c1_last_block = 11;
         v.b_start_block = 12;
         v.b_last_block = 13;
         v.table = {10, 11, 12};
         return v;
       }(),
       {9, 10, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImSpec s = JobFixture();
    c.change(s);
    V310Job job(s);
    ASSERT_TRUE(mtktest::Run(job.driver, {{}, {}, {}, {}}));
    SocketRef ref;
    for (const auto& [l, p] : c.map) ref.map[l] = p;
    ControlPages(job.image, ref, c.values);
    if (s.boot[1].reserved == 0) {
      // The layout page's end of room for image 1 is its last block's end.
      ref.pages[{1, 1}] = Rebuilt(job.Page(1, 1), {{0x0C, 128}, {0x10, 384}, {0x1C, 128}, {0x20, 384}});
    }
    ExpectSocket(job, 0, ref);
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(job.scheme()->m_dwMapTableIndex[0][10 + k], c.index[k]);
  }
}

TEST(WctV310, FileSystemReservedGroupsAndMappingTablePages) {
  V310Job job(JobFixture());
  // DUT 0: data block 1 of region A and its first reserved entry of group
  // 1 bad; DUT 1: region A's mapping-table block; DUT 2: data block 0 of
  // region B, whose 5000-byte table spans three pages.
  ASSERT_TRUE(mtktest::Run(job.driver, {{101, 111}, {120}, {200}, {}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  SocketRef clean;
  ControlPages(job.image, clean, {});

  SocketRef dut0 = clean;
  dut0.map[18] = 113;  // entry 6: q = 3
  Bytes a = job.Page(16, 0);
  a[2] = 3, a[3] = 0, a[50] = 4, a[51] = 0;
  dut0.pages[{16, 0}] = WithParity(Convert(a));
  ExpectSocket(job, 0, dut0);

  // No data block moved: the image's table pages; the mapping-table block
  // is the next good group-0 entry down (entry 5).
  SocketRef dut1 = clean;
  dut1.map[16] = 112;
  ExpectSocket(job, 1, dut1);

  SocketRef dut2 = clean;
  dut2.map[22] = 210;
  Bytes b0 = job.Page(21, 0);
  b0[0] = 2, b0[1] = 0;
  Bytes b2 = job.Page(21, 2);
  b2[4984 - 4096] = 3, b2[4985 - 4096] = 0;
  dut2.pages[{21, 0}] = WithParity(Convert(b0));
  dut2.pages[{21, 1}] = WithParity(Convert(job.Page(21, 1)));
  dut2.pages[{21, 2}] = WithParity(Convert(b2));
  ExpectSocket(job, 2, dut2);
  ExpectSocket(job, 3, clean);

  // One socket's table page beside the others' converted image page, the
  // same whatever was asked before: a later page of the block first, a
  // page of another region's table block in between.
  for (std::uint32_t block : {21u, 16u, 21u}) {
    for (std::uint32_t page : {2u, 0u, 3u}) {
      SCOPED_TRACE("block " + std::to_string(block) + " page " + std::to_string(page));
      const auto pages = PageOf(job, block, page);
      for (int d = 0; d < 4; ++d) {
        const SocketRef& ref = d == 0 ? dut0 : d == 2 ? dut2 : clean;
        const auto it = ref.pages.find({block, page});
        EXPECT_TRUE(pages[d] == (it != ref.pages.end() ? it->second : Convert(job.Page(block, page)))) << d;
      }
    }
  }

  // A second device set in the same job, fresh: the image's table pages.
  for (int d = 0; d < 4; ++d) job.driver.SetFactoryBad(d, {});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  for (std::uint32_t block : {16u, 21u}) {
    for (std::uint32_t page : {0u, 1u, 2u}) {
      const auto pages = PageOf(job, block, page);
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(pages[d] == Convert(job.Page(block, page))) << d;
    }
  }
  EXPECT_EQ(mtktest::Translate(job.driver, 18)[0], 101u);
}

// A search that runs out reports the socket; the socket's later tables are
// not built, the other sockets go on.
TEST(WctV310, SearchesRunningOut) {
  const struct {
    const char* name;
    std::uint32_t ctrl;  // control-information entries
    std::vector<std::vector<std::uint32_t>> bad;
    std::uint32_t unmapped;  // a logical block the failed socket leaves unmapped
  } cases[] = {
      {"boot image past its room", 200, {{}, {3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {}}, 7},
      {"code image 0's second cursor", 18, {{}, {11, 13, 14, 15, 16, 17}, {}, {}}, 10},
      {"a later code image", 18, {{}, {16}, {}, {}}, 17},
      {"reserved entries of a group", 200, {{}, {101, 111, 113}, {}, {}}, 21},
      {"mapping-table block search", 200, {{}, {220, 211, 210}, {}, {}}, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImSpec s = JobFixture();
    s.ctrl.resize(c.ctrl);
    V310Job job(s);
    ASSERT_TRUE(mtktest::Run(job.driver, c.bad));
    EXPECT_EQ(job.host().FailedMask(), 0x2);
    EXPECT_TRUE(mtktest::Logged(job.host(), "Not enough blocks on SKT 3 "));
    EXPECT_EQ(mtktest::Translate(job.driver, c.unmapped)[1], 4095u);
    // The others are laid out in full.
    SocketRef clean;
    ControlPages(job.image, clean, {});
    ExpectSocket(job, 0, clean);
  }
}

// A control information that lists one block twice would program it twice:
// every socket is failed instead.
TEST(WctV310, ABlockPlacedTwiceFailsTheSocket) {
  ImSpec s = JobFixture();
  s.ctrl[14] = 13;  // code image 1's second block on code image 1's first
  V310Job job(s);
  ASSERT_FALSE(job.driver.SetUp().exception);
  // With no socket left the host stops the job.
  const auto r = job.driver.ReportBadBlocks();
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(job.host().FailedMask(), 0xF);
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(mtktest::Logged(job.host(), "IM File Error: block 13 placed twice on SKT " + std::to_string(socket)));
  }
}

TEST(WctV310, StopAnswerAtEachReport) {
  const struct {
    const char* name;
    std::vector<std::vector<std::uint32_t>> bad;
  } cases[] = {
      {"boot", {{}, {3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {}}},
      {"file system", {{}, {101, 111, 113}, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    V310Job job(JobFixture());
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.host().AnswerZeroAtReport(1);
    for (int d = 0; d < 4; ++d) job.driver.SetFactoryBad(d, c.bad[d]);
    const auto r = job.driver.ReportBadBlocks();
    ASSERT_TRUE(r.exception);
    EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
    // The notification ended there: the sockets after it were not mapped.
    EXPECT_EQ(mtktest::Translate(job.driver, 7)[2], 4095u);
  }
}

TEST(WctV310, FailingAllocations) {
  int failures = 0;
  for (std::uint32_t n = 1; n < 100; ++n) {
    V310Job job(JobFixture());
    job.host().FailNthAllocation(n);
    const auto r = job.driver.SetUp();
    if (!r.exception) break;
    ++failures;
    EXPECT_EQ(r.error.code, 553u) << n;
  }
  // Every buffer the scheme allocates: results, tables, regions, per socket
  // maps, flags, pages, records and table buffers, blank, re-mark and text.
  EXPECT_GT(failures, 30);
}

TEST(WctV310, SixteenBitBus) {
  ImSpec s = JobFixture();
  s.io_width = 16;
  V310Job job(s, true);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {}, {}, {101}}));
  auto swapped = [](Bytes b) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
  };
  auto image_page = [&](std::uint32_t block, std::uint32_t page) { return swapped(job.Page(block, page)); };
  // Fields and parity in byte order, handed out as the bus holds them.
  EXPECT_TRUE(mtktest::At(job.driver, 0, 10, 0) == swapped(Rebuilt(image_page(7, 0), {{0x40, 10}})));
  EXPECT_TRUE(mtktest::At(job.driver, 0, 10, 1) == swapped(Convert(image_page(7, 1))));
  EXPECT_TRUE(mtktest::At(job.driver, 0, 4095, 0) == swapped(RemarkPage()));
  // The table values as bus words: little-endian in byte order.
  Bytes table = image_page(16, 0);
  table[2] = 2, table[3] = 0, table[50] = 3, table[51] = 0;
  EXPECT_TRUE(mtktest::At(job.driver, 3, 120, 0) == swapped(WithParity(Convert(table))));
  EXPECT_TRUE(mtktest::At(job.driver, 0, 120, 0) == swapped(Convert(image_page(16, 0))));
}

}  // namespace
