// simprog jobs on the i.MX28, i.MX31 and i.MX51 schemes (0x119, 0x86,
// 0xB1, 0xC5), run as a user runs them: every socket's page store is
// compared page by page with the layout around its bad blocks and with the
// boot and table pages worked out in tests/bbm/imx/BootRef.h from the
// pages' layouts and the reference codes; image and settings refusals end
// the job with nothing written.
#include <gtest/gtest.h>

#include "SimprogPages.h"
#include "bbm/imx/BootRef.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::Hex;
using simprog_test::kBlockBytes;
using simprog_test::kPageBytes;
using simprog_test::Layout;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::PatternPage;
using simprog_test::SameBytes;
using simprog_test::Slurp;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::WriteFile;
using Blocks = std::vector<std::uint32_t>;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

// The source names an exception must carry, passed to ExceptionIs. They tell the schemes' refusals
// apart where the exception number is the same, as 552 is for 0x119 and 0x86.
constexpr const char* k28File = "..\\BBMgr_GMPF_NFC_IMX28_BBT";
constexpr const char* k31File = "..\\BBMgr_Skip_MX31";
constexpr const char* k51File = "..\\BBMgr_Skip_MX51";
constexpr const char* k2KFile = "..\\BBMgr_Skip_iMX51_2Kpage";
const std::string kErased(kPageBytes, static_cast<char>(0xFF));

// The page store and the pattern helpers work on strings, the bootref functions on byte vectors;
// Str and Bytes copy the bytes across unchanged, so expected pages can be built with one and
// compared with the other.
std::string Str(const bootref::Page& p) { return std::string(p.begin(), p.end()); }
bootref::Page Bytes(const std::string& s) { return bootref::Page(s.begin(), s.end()); }

// Image blocks first to first + count - 1 from physical block first on,
// past the bad blocks.
void Skipped(Layout& layout, std::uint32_t first, std::uint32_t count, const Blocks& bad) {
  // The physical block moves on with each image block and once more for each bad one, so the shift
  // grows along the range. With first 0, count 12 and bad blocks 5 and 9, image blocks 0 to 4
  // stay, 5 to 7 go to 6 to 8, and 8 to 11 go to 10 to 13.
  std::uint32_t phys = first;
  for (std::uint32_t b = first; b < first + count; ++b, ++phys) {
    while (std::find(bad.begin(), bad.end(), phys) != bad.end()) ++phys;
    // The key is the physical block and the value the image block it holds; PhysOf has to search
    // for the other direction.
    layout[phys] = b;
  }
}
std::uint32_t PhysOf(const Layout& layout, std::uint32_t image_block) {
  for (const auto& [phys, img] : layout) {
    if (img == image_block) return phys;
  }
  // The image block is not in the layout. The value lies far above the highest block, 4095, so it
  // can't be taken for a real place.
  return 0xFFFFFFFF;
}

class Workspace : public ToolWorkspace {
 public:
  // The name given to the base marks this suite's working directory; Path() then gives the job's
  // files and device directories.
  Workspace() : ToolWorkspace("simprog-imx-boot") {}
  // Reads the log below the directory given to the job as --out. The Job builders here pass "job",
  // so the default fits them.
  std::string Log(const std::string& out = "job") const { return Slurp(Path(out + "/eventlog.txt")); }
  PageStore Store(int socket, const std::string& devices = "dev") const {
    return simprog_test::SocketStore(Path(devices), socket);
  }
  // Lines of the log that begin with prefix.
  static int Count(const std::string& log, const std::string& prefix) {
    int n = 0;
    std::istringstream in(log);
    // rfind with position 0 can match at the start of the line and nowhere else, so text further
    // along a line isn't counted. The comparison adds 1 or 0.
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }
  // No socket holds anything: the job touched no device.
  void ExpectUntouched(const std::string& devices = "dev") const {
    for (int socket = 1; socket <= 4; ++socket) {
      // A store file that doesn't exist counts as untouched, as does one that exists but holds no
      // blocks.
      if (!fs::exists(fs::path(Path(devices)) / ("socket-" + std::to_string(socket) + ".nand"))) continue;
      EXPECT_TRUE(StoredBlocks(Store(socket, devices)).empty()) << socket;
    }
  }
};

// ---- 0x119 ----

// Block 0 page 0: the pattern page with the checksum of 16 to 523 at 12
// and the parity of 12 to 523 at 524.
std::string Fcb() {
  bootref::Page p = Bytes(PatternPage(0, 0));
  // The parity covers bytes 12 to 523 and so the checksum at 12 as well: the checksum has to be in
  // place before the parity is worked out.
  bootref::SealBootPage(p);
  return Str(p);
}
std::string DbbtImagePage() {
  std::string p = kErased;
  // The signature takes bytes 16 to 19. The count fields at 24 and 28 stay 0xFF in the image; each
  // socket's own numbers are expected there on the device.
  p.replace(16, 4, "DBBT");
  return p;
}
// The 40 blocks of boot28.bin.
std::string Boot28(const std::string& fcb = Fcb(), std::uint32_t unsigned_block = 0) {
  std::string img = PatternImage(0, 40);
  // The replacement is exactly one page long, so the image keeps its size and the block offsets
  // used below stay right.
  img.replace(0, kPageBytes, fcb);
  for (std::uint32_t b = 4; b <= 7; ++b) {
    // Block 0 lies outside 4 to 7, so the default leaves all four blocks signed. With 5, page 0 of
    // block 5 is erased instead and has no signature.
    img.replace(b * kBlockBytes, kPageBytes, b == unsigned_block ? kErased : DbbtImagePage());
  }
  return img;
}

struct Imx28 : Workspace {
  // Each partition is given as first block, last block and number of data blocks. The first has 20
  // blocks for 12 of data and the second 20 for 10, which leaves room to skip bad blocks.
  Imx28() {
    WriteFile(Path("boot28.bin"), Boot28());
    WriteFile(Path("imx28.txt"), simprog_test::PartitionKeys("QMP", {{0, 19, 12}, {20, 39, 10}}));
  }
  std::vector<std::string> Job(const std::vector<std::string>& extra, const std::string& devices = "dev",
                               const std::string& keys = "imx28.txt", const std::string& image = "boot28.bin") const {
    std::vector<std::string> args = {"job",        "program",  "--set",      "Bad block handling type=0x119",
                                     "--settings", Path(keys), "--set",      "Verify After Programming=1",
                                     "--image-at", "0:" + Path(image), "--devices", Path(devices),
                                     "--out",      Path("job")};
    // The test's own arguments follow the common ones. A job without "--bad" among them works with
    // the bad blocks its devices already have.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // What a socket with these bad blocks holds: partition 1's 12 and
  // partition 2's 10 image blocks skipped around them, its own DBBT header
  // and list in pages 0 and 4 of image blocks 4 to 7.
  void ExpectDevice(int socket, const Blocks& bad, const std::string& devices = "dev") const {
    Layout data;
    Skipped(data, 0, 12, bad);
    // The second partition starts at block 20 again however far the first one was shifted: bad
    // blocks 5 and 9 move image block 11 to 13 but leave image block 20 on 20.
    Skipped(data, 20, 10, bad);
    Replaced pages;
    for (std::uint32_t b = 4; b <= 7; ++b) {
      // The table pages move with their image blocks. With bad blocks 5 and 9, image blocks 4, 5,
      // 6 and 7 sit on physical 4, 6, 7 and 8, and pages 0 and 4 are replaced there.
      const std::uint32_t phys = PhysOf(data, b);
      pages[{phys, 0}] = Str(bootref::DbbtHeader(Bytes(DbbtImagePage()), bad));
      // The starting content is the pattern of the image block b, not of the physical block it
      // ends up on.
      pages[{phys, 4}] = Str(bootref::DbbtList(Bytes(PatternPage(b, 4)), bad));
    }
    pages[{PhysOf(data, 0), 0}] = Fcb();
    const PageStore store = Store(socket, devices);
    // The bad blocks are passed apart from the layout: they hold their marks but no image block.
    ExpectLayoutWith(store, data, std::set<std::uint32_t>(bad.begin(), bad.end()), pages, socket);
    const std::string header = StoredPage(store, PhysOf(data, 4), 0);
    char count[24];
    // Two literal checks beside the computed pages: the number of bad blocks at 24 and 64 times
    // that number at 28, low byte first. Two bad blocks give 02 00 00 00 and 80 00 00 00. One
    // printed byte is enough for up to three bad blocks, as 3 * 64 is 0xC0.
    std::snprintf(count, sizeof count, "%02X 00 00 00", static_cast<unsigned>(bad.size()));
    EXPECT_EQ(Hex(header, 24, 4), count);
    std::snprintf(count, sizeof count, "%02X 00 00 00", static_cast<unsigned>(bad.size() * 64));
    EXPECT_EQ(Hex(header, 28, 4), count);
  }
};

TEST(SimprogImxBoot, TheI28SchemeWritesEachSocketsDbbtPages) {
  Imx28 ws;
  ToolResult r = ws.Run(ws.Job({"--bad", "1:5,9"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The set names the sockets expected to fail; empty means that all of them pass.
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_EQ(ws.Count(log, "BBMgr_GMPF_NFC_IMX28_BBT was built on "), 1) << log;
  EXPECT_TRUE(Has(log, "\nFCB  Blk:0 P:0 S:840 ECC: Verified with image.\n")) << log;
  EXPECT_EQ(ws.Count(log, "DBBT Blk:4 P:0 S:840 Chksum32: "), 1) << log;
  // Together with the count above: a single DBBT line in the whole log, and it is block 4's,
  // although blocks 4 to 7 on four sockets get such pages.
  EXPECT_EQ(ws.Count(log, "DBBT Blk:"), 1) << log;
  ws.ExpectDevice(1, {5, 9});
  for (int socket = 2; socket <= 4; ++socket) ws.ExpectDevice(socket, {});

  // "BBT Enabled" changes nothing.
  for (const char* enabled : {"0", "1"}) {
    SCOPED_TRACE(enabled);
    // Each value gets devices of its own, so that "dev" keeps the result of the first job to
    // compare with.
    const std::string devices = std::string("dev-") + enabled;
    r = ws.Run(ws.Job({"--bad", "1:5,9", "--set", std::string("BBT Enabled=") + enabled}, devices));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int socket = 1; socket <= 4; ++socket) {
      const std::string name = "socket-" + std::to_string(socket) + ".nand";
      // The store files themselves are compared, which is stricter than comparing the pages read
      // from them.
      EXPECT_EQ(Slurp(fs::path(ws.Path(devices)) / name), Slurp(fs::path(ws.Path("dev")) / name)) << socket;
    }
  }

  // Again on the same devices with the table-style scan: the DBBT pages are
  // looked for, the marks give the bad blocks, the devices come out alike.
  r = ws.Run(ws.Job({"--set", "bad block detection=1", "--nop", "1"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string again = ws.Log();
  for (int i = 0; i < 20; ++i) {
    char line[64];
    // The index is printed in hex without leading zeros: 9 is followed by A, and the last of the
    // 20 lines has 13.
    std::snprintf(line, sizeof line, "\nTableQuery  pI, bchkI, pchkI  %X 0 0\n", static_cast<unsigned>(i));
    EXPECT_TRUE(Has(again, line)) << line;
  }
  // With the 20 different lines found above, a total of 20 means each appears once.
  EXPECT_EQ(ws.Count(again, "TableQuery  "), 20);
  EXPECT_TRUE(Has(again, "\nSkt1 bad blocks= < 2> 5, 9,\n")) << again;
  ws.ExpectDevice(1, {5, 9});
  for (int socket = 2; socket <= 4; ++socket) ws.ExpectDevice(socket, {});
}

TEST(SimprogImxBoot, TheI28PartitionsLimitsFailOnlyTheirSocket) {
  // Two different limits. With blocks 2 to 5 bad, 16 good blocks remain for 12 of data, so it is
  // the number of bad blocks that is refused and not the room. With 5, 9 and 13 bad, 17 good
  // blocks remain for 18 of data.
  const struct {
    const char* what;
    std::vector<simprog_test::PartitionKeyRange> parts;
    const char* bad;
    const char* line;
    // The first partition's data blocks; first_length - 1 is the last image block, checked on the
    // sockets that pass.
    std::uint32_t first_length;
  } cases[] = {
      {"four bad blocks", {{0, 19, 12}, {20, 39, 10}}, "1:2-5", "\nNot enough good blocks in partition 0 on DUT1 \n", 12},
      {"three bad blocks, two spare", {{0, 19, 18}, {20, 39, 10}}, "1:5,9,13", "\nNot enough blocks in partition 0 on DUT1 \n",
       18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx28 ws;
    WriteFile(ws.Path("keys.txt"), simprog_test::PartitionKeys("QMP", c.parts));
    const ToolResult r = ws.Run(ws.Job({"--bad", c.bad, "--nop", "1"}, "dev", "keys.txt"));
    // Status 1 stands for a job that ran to its end with a failed socket. A job ended by an
    // exception gives 2.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ExpectSocketResults(r, {1});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(ws.Log(), c.line)) << ws.Log();
    // The failed socket holds nothing but its bad blocks; on the others
    // block 20 is the second partition's first block, programmed once.
    const PageStore failed = ws.Store(1);
    // The bad blocks of both cases in one list. A data block such as 0 or 20 in the failed
    // socket's store would break the check.
    for (std::uint32_t b : StoredBlocks(failed)) EXPECT_TRUE(b == 2 || b == 3 || b == 4 || b == 5 || b == 9 || b == 13) << b;
    for (int socket = 2; socket <= 4; ++socket) {
      SCOPED_TRACE(socket);
      const PageStore store = ws.Store(socket);
      // Page 3 is a plain pattern page in every block, unlike pages 0 and 4, which hold table data
      // in some. These sockets have no bad blocks, so physical and image block are the same.
      EXPECT_TRUE(SameBytes(StoredPage(store, 20, 3), PatternPage(20, 3)));
      EXPECT_TRUE(SameBytes(StoredPage(store, c.first_length - 1, 3), PatternPage(c.first_length - 1, 3)));
    }
  }
}

TEST(SimprogImxBoot, TheI28ImageChecksEndTheJob) {
  std::string bad_sum = Fcb();
  // Byte 14 belongs to the checksum at 12 to 15, which the parity covers too, so neither matches
  // any longer. The text expected is the checksum's: it is checked before the parity.
  bad_sum[14] = static_cast<char>(bad_sum[14] ^ 0x01);
  std::string bad_parity = Fcb();
  // Byte 524 is the first parity byte and lies outside the checksum's range of 16 to 523, so the
  // checksum still holds and the parity alone is wrong.
  bad_parity[524] = static_cast<char>(bad_parity[524] ^ 0x01);
  const struct {
    const char* what;
    std::string image;
    const char* text;
    // The blocks each socket holds when the job ends. The FCB is checked before anything is
    // programmed, but a missing DBBT signature is met when its block's turn comes: blocks 0 to 4
    // are written by then.
    std::set<std::uint32_t> written;
  } cases[] = {
      {"a wrong FCB checksum", Boot28(bad_sum), "FCB CheckSum32 error in Image!", {}},
      {"a wrong parity for byte 12", Boot28(bad_parity), "FCB ECC error in Image!", {}},
      {"block 5 without its signature", Boot28(Fcb(), 5), "DBBT Signature missing in image.", {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx28 ws;
    WriteFile(ws.Path("this.bin"), c.image);
    const ToolResult r = ws.Run(ws.Job({}, "dev", "imx28.txt", "this.bin"));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 552, k28File, c.text)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) EXPECT_EQ(StoredBlocks(ws.Store(socket)), c.written) << socket;
  }
}

// ---- 0x86 ----

// Page 0 of boot31.bin: 0xFF but for the signature and record 0 (kind 1,
// block 10); records 1 to 15 have kind 255.
std::string Boot31Page(std::uint32_t record3_block = 0xFFFFFFFF, bool signed_page = true) {
  std::vector<bootref::Record> records(16, bootref::Record{255, 0xFFFFFFFF});
  // Block 10 is an image block number. A socket with a bad block below it must get the physical
  // number instead, for instance 11 with block 5 bad.
  records[0] = {1, 10};
  // 0xFFFFFFFF keeps record 3 unused like its neighbours. Any other number puts it in use, so that
  // 5000 is checked against the device's 4096 blocks.
  if (record3_block != 0xFFFFFFFF) records[3] = {1, record3_block};
  bootref::Page p = bootref::BootPage(bootref::Page(kPageBytes, 0xFF), 16, records);
  // Changed after BootPage has built the page, so everything but the signature is as in the signed
  // page.
  if (!signed_page) p[3] = 0x41;
  return Str(p);
}
std::string Boot31(const std::string& page0 = Boot31Page()) {
  // The four blocks carry the patterns of 4092 to 4095, where the job places the file. Only page 0
  // of the first is a boot page.
  std::string img = PatternImage(4092, 4);
  img.replace(0, kPageBytes, page0);
  return img;
}

struct Imx31 : Workspace {
  Imx31() {
    WriteFile(Path("a.bin"), PatternImage(0, 100));
    WriteFile(Path("boot31.bin"), Boot31());
  }
  std::vector<std::string> Job(const std::vector<std::string>& extra, const std::string& boot = "boot31.bin") const {
    // No partition settings here: a.bin fills from block 0 and the boot file is addressed at 4092,
    // the first of the device's last four blocks.
    std::vector<std::string> args = {"job",        "erase,program",         "--set",      "Bad block handling type=0x86",
                                     "--set",      "Skip Free Pages=1",     "--image-at", "0:" + Path("a.bin"),
                                     "--image-at", "4092:" + Path(boot),    "--devices",  Path("dev"),
                                     "--out",      Path("job")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // A socket with these bad blocks: a.bin skipped around them, the four
  // top logical blocks on its four highest good blocks, their pages 0 to
  // 7 the socket's boot copy.
  void ExpectDevice(int socket, const Blocks& bad) const {
    Layout data;
    Skipped(data, 0, 100, bad);
    std::vector<std::uint32_t> tops;
    for (std::uint32_t t = 1; t <= 4; ++t) {
      tops.push_back(bootref::TopRef(bad, 4096, t));
      // The t-th highest good block takes logical block 4096 - t. With 4094 bad, logical 4095,
      // 4094, 4093 and 4092 sit on 4095, 4093, 4092 and 4091.
      data[tops.back()] = 4096 - t;
    }
    bootref::Page area = Bytes(Boot31Page());
    for (std::uint32_t p = 1; p < 8; ++p) {
      const std::string page = PatternPage(4092, p);
      // Eight pages in one buffer, page 0 first: the boot page and pages 1 to 7 of image block
      // 4092. From page 8 on, the top blocks keep the pages of their own image blocks.
      area.insert(area.end(), page.begin(), page.end());
    }
    const Layout& map = data;
    // Needs the finished layout, as the records' image blocks are turned into physical ones
    // through PhysOf. SkipRef gives the block that 4012 moves to: 4013 with one bad block below
    // it.
    bootref::PatchBoot(area, 16, bootref::SkipRef(bad, 4012), static_cast<std::uint32_t>(bad.size()),
                       [&](std::uint32_t b) { return PhysOf(map, b); });
    // After the patch, because the codes have to match the bytes as this socket gets them.
    bootref::Mx31Codes(area);
    Replaced pages;
    for (std::uint32_t phys : tops) {
      for (std::uint32_t p = 0; p < 8; ++p) {
        // The same eight pages are expected in each of the four top blocks, whichever image block
        // it otherwise holds.
        pages[{phys, p}] = std::string(area.begin() + p * kPageBytes, area.begin() + (p + 1) * kPageBytes);
      }
    }
    const PageStore store = Store(socket);
    ExpectLayoutWith(store, data, std::set<std::uint32_t>(bad.begin(), bad.end()), pages, socket);
    const std::string page0 = StoredPage(store, tops[0], 0);
    for (std::uint32_t phys : tops) {
      for (std::uint32_t p = 0; p < 8; ++p) EXPECT_EQ(StoredPage(store, phys, p), StoredPage(store, tops[0], p));
    }
    // Three patched fields read straight from the device. With bad blocks 5 and 4094 they are
    // 4013, 2 and 11.
    EXPECT_EQ(bootref::LE32(Bytes(page0), 52), bootref::SkipRef(bad, 4012));
    EXPECT_EQ(bootref::LE32(Bytes(page0), 68), bad.size());
    EXPECT_EQ(bootref::LE32(Bytes(page0), 104), PhysOf(data, 10));
  }
};

TEST(SimprogImxBoot, TheI31SchemePutsTheBootCopiesInTheFourTopGoodBlocks) {
  Imx31 ws;
  const ToolResult r = ws.Run(ws.Job({"--bad", "2:5,4094"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ws.ExpectDevice(2, {5, 4094});
  for (int socket : {1, 3, 4}) ws.ExpectDevice(socket, {});
  const PageStore two = ws.Store(2);
  // 4091 is the lowest of the four copies on socket 2. Bad block 5 shifts 4012 and 10 by one each;
  // 4094 lies above both and shifts neither.
  EXPECT_EQ(bootref::LE32(Bytes(StoredPage(two, 4091, 0)), 52), 4013u);
  EXPECT_EQ(bootref::LE32(Bytes(StoredPage(two, 4091, 0)), 104), 11u);
  EXPECT_EQ(bootref::LE32(Bytes(StoredPage(ws.Store(1), 4095, 0)), 52), 4012u);
  // The top block that is bad holds what its factory marks left, as block 5.
  for (std::uint32_t p = 0; p < 64; ++p) EXPECT_EQ(StoredPage(two, 4094, p), StoredPage(two, 5, p)) << p;
}

TEST(SimprogImxBoot, TheI31MarkOffsetSettingMovesTheMark) {
  Imx31 ws;
  // "--bad-at" takes socket, spare byte and block: block 7 of socket 2 is marked at spare byte 48,
  // where the scheme has to look with the offset set to 1.
  const ToolResult r = ws.Run(ws.Job({"--set", "Bad Block Marker Offset=1", "--bad-at", "2:48:7"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "\nSkt2 bad blocks= < 1> 7,\n")) << ws.Log();
  ws.ExpectDevice(2, {7});
  // Image block 7 has moved on to block 8, so the mark was not merely logged but also skipped.
  EXPECT_TRUE(SameBytes(StoredPage(ws.Store(2), 8, 0), PatternPage(7, 0)));
}

TEST(SimprogImxBoot, TheI31BootAreaIsCheckedBeforeAnyDeviceIsTouched) {
  const struct {
    const char* what;
    std::string page0;
    unsigned code;
    const char* text;
  } cases[] = {
      {"no signature", Boot31Page(0xFFFFFFFF, false), 40, ""},
      {"record 3 beyond the device", Boot31Page(5000), 552, "Boot record 3 block 5000 is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx31 ws;
    WriteFile(ws.Path("this.bin"), Boot31(c.page0));
    const ToolResult r = ws.Run(ws.Job({"--bad", "2:5"}, "this.bin"));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, k31File, c.text)) << r.out;
    for (int socket : {1, 3, 4}) EXPECT_TRUE(StoredBlocks(ws.Store(socket)).empty()) << socket;
    // The mark of block 5 comes from "--bad" and not from programming, so it is the one block that
    // socket 2 may hold.
    EXPECT_EQ(StoredBlocks(ws.Store(2)), (std::set<std::uint32_t>{5}));
  }
}

// ---- 0xB1 ----

TEST(SimprogImxBoot, TheI51SchemeRefusesThisSystemsDeviceAtSetUp) {
  const struct {
    const char* what;
    std::vector<std::string> extra;
    unsigned code;
    const char* text;
  } cases[] = {
      {"the page geometry", {}, 40, ""},
      {"a mark offset for 4096-byte pages", {"--set", "Bad Block Marker Offset=0"}, 553,
       "Invalid setting for \"BB Marker Offset\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx31 ws;
    // The job has no "--out": what it prints and the devices themselves are the evidence.
    std::vector<std::string> args = {"job",        "program", "--set", "Bad block handling type=0xB1", "--image-at",
                                     "4092:" + ws.Path("boot31.bin"), "--devices", ws.Path("dev")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Run(args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The page geometry is wrong in both cases, yet the second one reports 553: the mark offset is
    // checked before the geometry.
    EXPECT_TRUE(ExceptionIs(r.out, c.code, k51File, c.text)) << r.out;
    if (c.code == 40) {
      // The exception for the geometry has no text of its own here; the explanation is printed on
      // the error stream.
      EXPECT_TRUE(Has(r.err, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.")) << r.err;
    }
    ws.ExpectUntouched();
    // The devices as they were.
    const ToolResult d = ws.Run({"dump", "--devices", ws.Path("dev"), "--socket", "1", "--block", "4092"});
    ASSERT_EQ(d.status, 0) << d.err;
    // Blocks that were never stored are dumped as 0xFF, a full block of them.
    EXPECT_EQ(d.out, std::string(kBlockBytes, static_cast<char>(0xFF)));
  }
}

// ---- 0xC5 ----

struct Imx51 : Workspace {
  Imx51() {
    WriteFile(Path("c.bin"), PatternImage(0, 16));
    // The limits are in bytes of page data, 64 * 2048 = 131072 a block: the End of 2097151 is the
    // last byte of block 15, and the Length of 1572864 is 12 blocks. The file has 16 blocks, of
    // which 12 are used.
    WriteFile(Path("smp51.txt"), Keys({"SMP Partition Number=1", "SMP Partition 1 Start=0",
                                       "SMP Partition 1 End=2097151", "SMP Partition 1 Length=1572864"}));
  }
  static std::string Keys(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  std::vector<std::string> Job(const std::vector<std::string>& extra, const std::vector<std::string>& devices = {"dev"},
                               const std::string& keys = "smp51.txt") const {
    std::vector<std::string> args = {"job",        "program",   "--set",      "Bad block handling type=0xC5",
                                     "--settings", Path(keys),  "--set",      "Verify After Programming=1",
                                     "--image-at", "0:" + Path("c.bin"), "--out", Path("job")};
    // One "--devices" for each directory; more than one makes the job run over several device sets
    // in the order given.
    for (const auto& d : devices) {
      args.push_back("--devices");
      args.push_back(Path(d));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Image blocks 0 to 11 skipped around the bad blocks, the main and
  // mirror tables in page 0 of the socket's two highest good blocks, and
  // nothing else.
  void ExpectDevice(int socket, const Blocks& bad, const std::string& devices = "dev") const {
    Layout data;
    Skipped(data, 0, 12, bad);
    const PageStore store = Store(socket, devices);
    // Counted over good blocks from the top: with 4095 bad the main table is in 4094 and the
    // mirror in 4093.
    const std::uint32_t main = bootref::TopRef(bad, 4096, 1);
    const std::uint32_t mirror = bootref::TopRef(bad, 4096, 2);
    std::set<std::uint32_t> others(bad.begin(), bad.end());
    // The table blocks are stored but hold no image block, so they join the bad ones as blocks
    // outside the layout. Their contents are checked separately below.
    others.insert(main);
    others.insert(mirror);
    ExpectLayoutWith(store, data, others, {}, socket);
    EXPECT_TRUE(SameBytes(StoredPage(store, main, 0), Str(bootref::Imx51Table(true, bad))));
    EXPECT_TRUE(SameBytes(StoredPage(store, mirror, 0), Str(bootref::Imx51Table(false, bad))));
    for (std::uint32_t p = 1; p < 64; ++p) {
      // Both counts must be 0: pages 1 to 63 of the table blocks are not just erased but never
      // stored.
      EXPECT_EQ(store.count({main, p}) + store.count({mirror, p}), 0u) << p;
    }
  }
};

TEST(SimprogImxBoot, TheI51TwoKSchemeWritesEachSocketsTables) {
  const struct {
    const char* what;
    const char* bad;
    Blocks blocks;
  } cases[] = {
      {"blocks 4, 5 and 6", "4:4,5,6", {4, 5, 6}},
      {"the top block", "4:4095", {4095}},
      {"block 2048", "4:2048", {2048}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx51 ws;
    const ToolResult r = ws.Run(ws.Job({"--bad", c.bad}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    ws.ExpectDevice(4, c.blocks);
    for (int socket = 1; socket <= 3; ++socket) ws.ExpectDevice(socket, {});
    // The bytes as the reader would look for them.
    const PageStore four = ws.Store(4);
    const std::string none = StoredPage(ws.Store(1), 4095, 0);
    // The main table's signature reads "Bbt0" and the mirror's "1tbB", each followed by 01.
    EXPECT_EQ(Hex(none, 512, 8), "42 62 74 30 01 FF FF FF");
    EXPECT_EQ(Hex(StoredPage(ws.Store(1), 4094, 0), 512, 8), "31 74 62 42 01 FF FF FF");
    if (c.blocks[0] == 4) {
      const std::string main = StoredPage(four, 4095, 0);
      // The table has two bits a block, lowest first, cleared for a bad one. Blocks 4, 5 and 6 are
      // bits 0 to 5 of byte 1, which leaves 0xC0.
      EXPECT_EQ(Hex(main, 0, 3), "FF C0 FF");
      EXPECT_EQ(main.substr(2, 510), none.substr(2, 510));
      // Three bad blocks in a row are passed at once: image block 4 lands on 7.
      EXPECT_TRUE(SameBytes(StoredPage(four, 7, 0), PatternPage(4, 0)));
    } else if (c.blocks[0] == 4095) {
      EXPECT_EQ(Hex(StoredPage(four, 4094, 0), 512, 4), "42 62 74 30");
      EXPECT_EQ(Hex(StoredPage(four, 4093, 0), 512, 4), "31 74 62 42");
    } else {
      const std::string main = StoredPage(four, 4095, 0);
      // Block 2048 is in byte 2048 / 4 = 512 of the table. The 16 spare bytes after the first 512
      // push it to 528 in the page, and clearing its two low bits gives 0xFC.
      EXPECT_EQ(Hex(main, 528, 1), "FC");
      EXPECT_EQ(main.substr(0, 528), none.substr(0, 528));
      // The codes of the second part must follow the changed byte, while everything up to 527, the
      // first part's spare bytes included, stays as without bad blocks.
      EXPECT_NE(Hex(main, 1048, 8), Hex(none, 1048, 8));
    }
  }
}

TEST(SimprogImxBoot, TheI51TwoKTablesOfTwoDeviceSets) {
  Imx51 ws;
  // A job without programming that leaves bad blocks on socket 4 of s1. The next job has no
  // "--bad" and must find them there.
  ToolResult r = ws.Run({"job", "id", "--set", "Bad block handling type=1", "--bad", "4:4,5,6", "--devices", ws.Path("s1")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = ws.Run(ws.Job({}, {"s1", "s2"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const auto first = r.out.find("device set 1: " + ws.Path("s1"));
  const auto second = r.out.find("device set 2: " + ws.Path("s2"));
  ASSERT_NE(first, std::string::npos) << r.out;
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  for (int socket = 1; socket <= 4; ++socket) {
    const std::string pass = "socket " + std::to_string(socket) + ": PASS";
    EXPECT_NE(r.out.find(pass, first), std::string::npos);
    EXPECT_NE(r.out.find(pass, second), std::string::npos);
  }
  ws.ExpectDevice(4, {4, 5, 6}, "s1");
  // The bad blocks of s1 must not carry over: socket 4 of s2 has its data in place and an empty
  // table.
  for (int socket = 1; socket <= 4; ++socket) ws.ExpectDevice(socket, {}, "s2");
  for (int socket = 1; socket <= 3; ++socket) ws.ExpectDevice(socket, {}, "s1");
}

TEST(SimprogImxBoot, TheI51TwoKSettingsAreCheckedBeforeAnyDeviceIsTouched) {
  const std::string one = "SMP Partition Number=1";
  // Block numbers behind the byte values, at 131072 a block: Start 524288000 is block 4000 and
  // Length 1966080 is 15 blocks, so the data ends in 4014. End 537001983 is the last byte of block
  // 4096, one past the highest block.
  const struct {
    const char* what;
    std::vector<std::string> keys;
    std::vector<std::string> extra;
    unsigned code;
    // The mark offset is refused by a different source, and with a different code, than the
    // partition settings.
    const char* file;
    const char* text;
  } cases[] = {
      {"17 partitions", {"SMP Partition Number=17"}, {}, 553, k2KFile,
       "the value of 'SMP Partition Number' is over range!"},
      {"an End of 0xFFFFFFFF", {one, "SMP Partition 1 Start=0", "SMP Partition 1 End=0xFFFFFFFF", "SMP Partition 1 Length=1"}, {},
       553, k2KFile, "the value of 'SMP Partition 1 End' is over range!"},
      {"a Length of 17 blocks", {one, "SMP Partition 1 Start=0", "SMP Partition 1 End=2097151", "SMP Partition 1 Length=2228224"},
       {}, 553, k2KFile, "the value of 'SMP Partition 1 Length' is over range!"},
      {"data up to block 4014",
       {one, "SMP Partition 1 Start=524288000", "SMP Partition 1 End=526385151", "SMP Partition 1 Length=1966080"}, {}, 553,
       k2KFile, "the value of 'SMP Partition 1 Length' is over range!"},
      {"end block 4096", {one, "SMP Partition 1 Start=0", "SMP Partition 1 End=537001983", "SMP Partition 1 Length=1"}, {}, 553,
       k2KFile, "Partition End Address exceeds device size."},
      {"no partition number", {"SMP Partition 1 Start=0"}, {}, 553, k2KFile, "Missing parameter: SMP Partition Number"},
      {"a mark offset past the spare area", {one, "SMP Partition 1 Start=0", "SMP Partition 1 End=2097151",
                                             "SMP Partition 1 Length=1572864"},
       {"--set", "Bad Block Marker Offset=64"}, 552, "..\\stdnand.cpp", "Bad block mark offset out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Imx51 ws;
    WriteFile(ws.Path("keys.txt"), Imx51::Keys(c.keys));
    // Gives socket 2 one marked block, so the check below can tell a store with marks from a
    // programmed one.
    std::vector<std::string> extra = {"--bad", "2:9"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Run(ws.Job(extra, {"dev"}, "keys.txt"));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    for (int socket : {1, 3, 4}) EXPECT_TRUE(StoredBlocks(ws.Store(socket)).empty()) << socket;
    EXPECT_EQ(StoredBlocks(ws.Store(2)), (std::set<std::uint32_t>{9}));
  }
}

}  // namespace
