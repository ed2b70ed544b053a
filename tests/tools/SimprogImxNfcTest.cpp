// simprog jobs on the i.MX NAND flash controller's multi-partition schemes
// (0xDC, 0xFC, 0xAD with 0x10E, 0xA0, 0x81): each lays a.bin out around the
// bad blocks of each socket and writes its table pages; every socket's page
// store is compared page by page with the layout and with table pages
// worked out in tests/bbm/imx/ImxTestUtil.h from the table format and the
// reference codes. Devices are then read back by their tables, a fresh
// device among reprogrammed ones fails, and refused settings leave the
// devices untouched.
#include <gtest/gtest.h>

#include "SimprogPages.h"
#include "bbm/imx/ImxTestUtil.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayout;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::Hex;
using simprog_test::Layout;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PartitionKeys;
using simprog_test::PatternImage;
using simprog_test::Place;
using simprog_test::Slurp;
using simprog_test::SocketLine;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::WriteFile;
using Part = simprog_test::PartitionKeyRange;
using Blocks = std::vector<std::uint32_t>;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

// Start and End of a partition that is not in use; the refusal text shows the same value as -1.
constexpr std::uint32_t kUnused = 0xFFFFFFFFu;
const std::string kErased(simprog_test::kPageBytes, static_cast<char>(0xFF));
// What the pages of a bad block hold after an 0xA0 or 0x81 job, which fills them with zeros.
const std::string kZeros(simprog_test::kPageBytes, '\0');

// Conversions between the store's strings and the byte vectors of imxtest; the bytes stay as they
// are.
std::string Str(const imxtest::Page& p) { return std::string(p.begin(), p.end()); }
imxtest::Page Bytes(const std::string& s) { return imxtest::Page(s.begin(), s.end()); }

// Partition 1: blocks 0 to 99 with 90 of data; partition 2, the tables':
// 4088 to 4095 with `top` of data.
std::vector<Part> ImxParts(std::uint32_t top) { return {{0, 99, 90}, {4088, 4095, top}}; }

// top.bin with page 0 of its last block erased but for "Bbt0" 01 FF.
std::string SignedTop() {
  std::string top = PatternImage(4088, 8);
  // The file starts at block 4088, so its block 7 is the device's last, 4095.
  const std::size_t at = 7 * simprog_test::kBlockBytes;
  top.replace(at, simprog_test::kPageBytes, kErased);
  const char pattern[6] = {0x42, 0x62, 0x74, 0x30, 0x01, static_cast<char>(0xFF)};
  // The length is passed because the array has no terminating zero. The signature is at the start
  // of the page in the image; on the device it is expected at byte 512.
  top.replace(at, 6, pattern, 6);
  return top;
}

class Workspace : public ToolWorkspace {
 public:
  Workspace() : ToolWorkspace("simprog-imx") {
    WriteFile(Path("a.bin"), PatternImage(0, 100));
    WriteFile(Path("top.bin"), PatternImage(4088, 8));
    WriteFile(Path("top-bbt.bin"), SignedTop());
    // The two key files differ in the data length of the last partition alone: 2 blocks for the
    // 0xDC jobs, 4 for 0xFC, 0xAD and 0x10E.
    WriteFile(Path("imx.txt"), PartitionKeys("QMP", ImxParts(2)));
    WriteFile(Path("imx4.txt"), PartitionKeys("QMP", ImxParts(4)));
  }
  // A program job on `devices` with the results in job/.
  std::vector<std::string> Job(const std::string& type, const std::string& keys, const std::vector<std::string>& extra,
                               const std::string& devices = "dev") const {
    std::vector<std::string> args = {"job",       "program",     "--set", "Bad block handling type=" + type,
                                     "--settings", Path(keys), "--devices", Path(devices),
                                     "--out",      Path("job")};
    // The extra arguments come last, and this order counts: a repeated "--set" of the same key
    // replaces the earlier value, while a repeated "--devices" adds another device set.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::string Log() const { return Slurp(Path("job/eventlog.txt")); }
  PageStore Store(int socket, const std::string& devices = "dev") const {
    // Reads the files as they are at the time of the call, so a store fetched before a later job
    // keeps the earlier contents.
    return simprog_test::SocketStore(Path(devices), socket);
  }
};

TEST(SimprogImxNfc, TheSixSchemesAreProvided) {
  ToolWorkspace ws("simprog-imx-schemes");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "0x81 \"NFC MPF\" provided\n",
           "0xA0 \"Multi-Partition w NFC an BBT\" provided\n",
           "0xAD \"Generic MPF NFC_IMX_ECC & BBT\" provided\n",
           "0xDC \"Generic MPF NFC BBT ECC\" provided\n",
           "0xFC \"Generic MPF NFC IMX25 BBT\" provided\n",
           "0x10E \"Generic MPF IMX27 BBT\" provided\n",
       }) {
    // The line end is part of the text, so nothing may follow "provided".
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

// ---- 0xDC ----

// The 0xDC job: a.bin at block 0, top.bin at 4088, verify on, one program
// per page.
std::vector<std::string> Imx35Job(const Workspace& ws, std::vector<std::string> extra) {
  // "BBT Enabled=0" is what gives the last partition to the tables. A test can pass the key again
  // with 1 to have image data there.
  std::vector<std::string> args = {"--set",      "BBT Enabled=0",          "--set",      "Verify After Programming=1",
                                   "--nop",      "1",                      "--image-at", "0:" + ws.Path("a.bin"),
                                   "--image-at", "4088:" + ws.Path("top.bin")};
  args.insert(args.end(), extra.begin(), extra.end());
  return ws.Job("0xDC", "imx.txt", args);
}

// Image blocks 0 to 89 of partition 1, skipped around blocks 5 and 9 on
// socket 2.
Layout Partition1(int socket) {
  Layout data;
  if (socket == 2) {
    // Place takes the first and last image block and the physical block of the first. Image 5 to 7
    // go to 6 to 8 and 8 to 89 go to 10 to 91, still inside the partition's 0 to 99.
    Place(data, 0, 4, 0);
    Place(data, 5, 7, 6);
    Place(data, 8, 89, 10);
  } else {
    Place(data, 0, 89, 0);
  }
  return data;
}

// What the 0xDC job with socket 2's bad blocks 5 and 9 leaves on each
// socket: the data skipped around them, main and mirror tables in page 0
// of the two top blocks, top.bin's blocks 7 and 6 in their other pages,
// blocks 4088 to 4093 erased.
void ExpectImx35Devices(const Workspace& ws) {
  for (int socket = 1; socket <= 4; ++socket) {
    const Blocks bad = socket == 2 ? Blocks{5, 9} : Blocks{};
    Layout data = Partition1(socket);
    // The last partition's two data blocks are placed at its end and not at its start, 4088, since
    // the tables belong in the two top blocks.
    Place(data, 4094, 4095, 4094);
    // Only page 0 of each block is replaced. The main table goes on top, the mirror one block
    // below it.
    const Replaced tables = {{{4095, 0}, Str(imxtest::RefTablePage(true, bad))},
                             {{4094, 0}, Str(imxtest::RefTablePage(false, bad))}};
    const PageStore pages = ws.Store(socket);
    ExpectLayoutWith(pages, data, std::set<std::uint32_t>(bad.begin(), bad.end()), tables, socket);
    const std::string main = StoredPage(pages, 4095, 0);
    const std::string mirror = StoredPage(pages, 4094, 0);
    if (socket == 2) {
      // Byte 2048 is the first spare byte, where the factory mark sits. It must survive the job.
      EXPECT_EQ(static_cast<unsigned char>(StoredPage(pages, 5, 0)[2048]), 0x00);
      EXPECT_EQ(static_cast<unsigned char>(StoredPage(pages, 9, 0)[2048]), 0x00);
      // Two bits a block, cleared for a bad one: block 5 is bits 2 and 3 of byte 1, block 9 the
      // same bits of byte 2, and 0xFF less those bits is 0xF3.
      EXPECT_EQ(Hex(main, 0, 3), "FF F3 F3");
      EXPECT_EQ(Hex(main, 512, 7), "42 62 74 30 01 FF FF");
      // The parity of raw 0 to 518, as the codec command computes it.
      WriteFile(ws.Path("main.page"), main);
      // The slice runs from 0 up to but not including 519, and the nine parity bytes follow right
      // after it.
      const ToolResult ecc = ws.Run({"ecc", "calc_ecc", "--file", ws.Path("main.page"), "--slice", "0:519"});
      ASSERT_EQ(ecc.status, 0) << ecc.err;
      EXPECT_TRUE(Has(ecc.out, Hex(main, 519, 9))) << ecc.out;
      // The parity fields of the other three 528-byte parts: 519 + 528 is 1047, and so on. They
      // stay erased, as do the parts' table bits with no bad block from 2048 up.
      for (std::size_t at : {1047u, 1575u, 2103u}) EXPECT_EQ(Hex(main, at, 9), Hex(kErased, 0, 9)) << at;
      EXPECT_EQ(Hex(mirror, 512, 4), "31 74 62 42");
    } else {
      EXPECT_EQ(main.substr(0, 512), kErased.substr(0, 512)) << socket;
      // With no bad blocks the main and mirror tables have the same bits. Their parities still
      // differ, since the signature at 512 is among the bytes covered.
      EXPECT_EQ(Hex(main, 519, 9), "C8 7C A1 AC F5 D9 62 B7 EB") << socket;
      EXPECT_EQ(Hex(mirror, 519, 9), "C8 2B 8B C6 30 9A EB 9B 35") << socket;
    }
  }
}

TEST(SimprogImxNfc, TheI35SchemeWritesMainAndMirrorTablesAndReadsThemBack) {
  Workspace ws;
  ToolResult r = ws.Run(Imx35Job(ws, {"--bad", "2:5,9"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  std::string log = ws.Log();
  // The table line reads: socket 2, partition 0, blocks 0 to 99, 90 of data, 2 bad. Block 9 is
  // mapped to 11 and not 10, because image block 8, already one further on, has been moved to 10.
  for (const char* line : {"\nBBMgr_GMPF_NFC_BBT_ECC was built on ", "\nPreProgram (BB-table) Block # 4095 \n",
                           "\nSkt P StartB EndB Size BB\n", "\n  2 0    0   99   90    2\n",
                           "\nSKT:2, Blocks mapped 5 --> 6\n", "\nSKT:2, Blocks mapped 9 --> 11\n",
                           "\nSkt2 bad blocks= < 2> 5, 9,\n"}) {
    EXPECT_TRUE(Has(log, line)) << line << log;
  }
  ExpectImx35Devices(ws);

  // Read back by the tables: the same bad blocks, the same devices.
  r = ws.Run(Imx35Job(ws, {"--set", "bad block detection=1"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  log = ws.Log();
  for (const char* line : {"BBM Use BBMARK_TABLE BB mark style", "BB-Signature found in device: 2  block: 4095  index: 3",
                           "Skt2 bad blocks= < 2> 5, 9,"}) {
    EXPECT_TRUE(Has(log, line)) << line;
  }
  // Programming again from the tables must give the same pages, tables included, as the job that
  // started from the marks.
  ExpectImx35Devices(ws);

  // A second device set in which socket 3 holds a fresh device.
  fs::copy(ws.Path("dev"), ws.Path("dev2"), fs::copy_options::recursive);
  // Both files of socket 3 go, the pages and the record of bad blocks, so that the tool meets a
  // device it has never seen.
  fs::remove(fs::path(ws.Path("dev2")) / "socket-3.nand");
  fs::remove(fs::path(ws.Path("dev2")) / "socket-3.bad");
  // Adds dev2 to the "dev" that Job already passes. The job runs over both sets.
  r = ws.Run(Imx35Job(ws, {"--set", "bad block detection=1", "--devices", ws.Path("dev2")}));
  // One failed socket in one set is enough for status 1.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const auto second = r.out.find("device set 2: " + ws.Path("dev2"));
  ASSERT_NE(second, std::string::npos) << r.out;
  // Split at the second set's heading, so that a PASS or a message of one set can't satisfy a
  // check meant for the other.
  const std::string set1 = r.out.substr(0, second), set2 = r.out.substr(second);
  for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(Has(set1, "socket " + std::to_string(socket) + ": PASS\n"));
  EXPECT_FALSE(Has(set1, "Fresh and Reprogram"));
  EXPECT_TRUE(Has(set2, "\nFresh and Reprogram devices are mixed 3\n")) << set2;
  EXPECT_TRUE(Has(set2, "\nsocket 3: FAIL read block 4 page 578\n")) << set2;
  // The mix fails the fresh device alone; the reprogrammed ones beside it still pass.
  for (int socket : {1, 2, 4}) EXPECT_TRUE(Has(set2, "socket " + std::to_string(socket) + ": PASS\n"));
  const std::string json = Slurp(ws.Path("job/result.json"));
  const auto json2 = json.find(ws.Path("dev2"));
  ASSERT_NE(json2, std::string::npos) << json;
  // Searched from dev2's entry on, as the failed block and page must be reported for that set.
  EXPECT_TRUE(Has(json.substr(json2), "\"block\": 4")) << json;
  EXPECT_TRUE(Has(json.substr(json2), "\"page\": 578")) << json;
  // The first set has been programmed a third time and is still the same.
  ExpectImx35Devices(ws);
}

// An image file shorter than the device: the table block, past the file's
// end, is written before the image with its table page and erased pages.
TEST(SimprogImxNfc, TheI35SchemeTakesAFileShorterThanTheDevice) {
  Workspace ws;
  const ToolResult r = ws.Run(ws.Job("0xDC", "imx.txt",
                                     {"--set", "BBT Enabled=0", "--set", "Verify After Programming=1", "--nop", "1",
                                      "--image", ws.Path("a.bin"), "--bad", "2:5,9"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "\nPreProgram (BB-table) Block # 4095 \n")) << ws.Log();
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const Blocks bad = socket == 2 ? Blocks{5, 9} : Blocks{};
    const PageStore pages = ws.Store(socket);
    EXPECT_EQ(StoredPage(pages, 4095, 0), Str(imxtest::RefTablePage(true, bad)));
    // With no image data for this block, the pages after the table are plain 0xFF. In the two-file
    // job they hold the pages of top.bin.
    for (std::uint32_t p = 1; p < 64; ++p) EXPECT_EQ(StoredPage(pages, 4095, p), kErased) << p;
    for (const auto& [phys, img] : Partition1(socket)) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        // ASSERT ends the test at the first wrong page; a shifted layout would otherwise report up
        // to 90 * 64 = 5760 pages a socket.
        ASSERT_EQ(StoredPage(pages, phys, p), simprog_test::PatternPage(img, p)) << phys << " " << p;
      }
    }
  }
}

TEST(SimprogImxNfc, WithBbtEnabledTheLastPartitionHoldsImageData) {
  Workspace ws;
  // Follows the "BBT Enabled=0" that Imx35Job sets, and takes its place.
  const ToolResult r = ws.Run(Imx35Job(ws, {"--set", "BBT Enabled=1", "--bad", "2:5,9"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    Layout data = Partition1(socket);
    // The two data blocks are now at the start of the partition, 4088 and 4089, and no page is
    // expected to be a table.
    Place(data, 4088, 4089, 4088);
    ExpectLayout(ws.Store(socket), data, socket == 2 ? std::set<std::uint32_t>{5, 9} : std::set<std::uint32_t>{},
                 socket);
  }
}

// ---- 0xFC ----

std::vector<std::string> Imx25Job(const Workspace& ws, const std::string& bad, const std::string& devices) {
  // Takes the keys with four data blocks in the last partition; these are the four that go to the
  // top of the device.
  return ws.Job("0xFC", "imx4.txt",
                {"--set", "Verify After Programming=1", "--nop", "1", "--image-at", "0:" + ws.Path("a.bin"),
                 "--image-at", "4088:" + ws.Path("top.bin"), "--bad", bad},
                devices);
}

TEST(SimprogImxNfc, TheI25SchemeMovesItsFourTopBlocksDownPastABadOne) {
  Workspace ws;
  const ToolResult r = ws.Run(Imx25Job(ws, "3:4095", "dev"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(r.err, "Mapped socket: 3  BB/PP-table 4095 blocks to: 4094 \n")) << r.err;
  for (int socket = 1; socket <= 4; ++socket) {
    const bool moved = socket == 3;
    const Blocks bad = moved ? Blocks{4095} : Blocks{};
    const std::uint32_t main = moved ? 4094 : 4095;
    Layout data;
    Place(data, 0, 89, 0);
    // With 4095 bad, each of the four moves down by one: image blocks 4092 to 4095 are on 4091 to
    // 4094, in the same order. The first partition is not affected.
    Place(data, 4092, 4093, moved ? 4091 : 4092);
    data[main] = 4095;
    data[main - 1] = 4094;
    Replaced tables = {{{main, 0}, Str(imxtest::RefTablePage(true, bad, {0, 1}))},
                       {{main - 1, 0}, Str(imxtest::RefTablePage(false, bad, {0, 1}))}};
    for (std::uint32_t p = 1; p < 64; ++p) {
      // Unlike 0xDC, this scheme leaves the other pages of its table blocks erased, although
      // top.bin has data for them.
      tables[{main, p}] = kErased;
      tables[{main - 1, p}] = kErased;
    }
    const PageStore pages = ws.Store(socket);
    ExpectLayoutWith(pages, data, std::set<std::uint32_t>(bad.begin(), bad.end()), tables, socket);
    const std::string page = StoredPage(pages, main, 0);
    EXPECT_EQ(Hex(page, 519, 9), "C8 7C A1 AC F5 D9 62 B7 EB");
    // The third and fourth 528-byte parts hold no table bits, and their parity fields stay erased.
    EXPECT_EQ(Hex(page, 1575, 9), Hex(kErased, 0, 9));
    EXPECT_EQ(Hex(page, 2103, 9), Hex(kErased, 0, 9));
    if (moved) {
      // Block 4095 is the top two bits of table byte 1023. That byte is in the second part, at 512
      // + 16 + 511 = 1039, and reads 0x3F with the two bits cleared.
      EXPECT_EQ(static_cast<unsigned char>(page[1039]), 0x3F);
    }
  }

  // Five bad blocks at the top: no room for the four.
  const ToolResult full = ws.Run(Imx25Job(ws, "3:4091-4095", "dev-full"));
  EXPECT_EQ(full.status, 1) << full.out << full.err;
  EXPECT_TRUE(NoViolation(full)) << full.out;
  ExpectSocketResults(full, {3});
  // Partitions are counted from 0 in the log: part 1 is the second one.
  EXPECT_TRUE(Has(ws.Log(), "\nToo many bad (5) blocks in part 1 on DUT3\n")) << ws.Log();
  // The data of the first partition would have fitted, but a socket that fails this check gets
  // none of it.
  EXPECT_EQ(StoredBlocks(ws.Store(3, "dev-full")), (std::set<std::uint32_t>{4091, 4092, 4093, 4094, 4095}));
}

// ---- 0xAD and 0x10E ----

std::vector<std::string> HammingJob(const Workspace& ws, const std::string& type, const std::string& top,
                                    const std::string& devices, std::vector<std::string> extra) {
  // The file for the top blocks is a parameter, since the scheme needs an image with the signature
  // and one test passes it an image without.
  std::vector<std::string> args = {"--image-at", "0:" + ws.Path("a.bin"), "--image-at", "4088:" + ws.Path(top)};
  args.insert(args.end(), extra.begin(), extra.end());
  return ws.Job(type, "imx4.txt", args, devices);
}

TEST(SimprogImxNfc, TheHammingSchemeRebuildsTheImagesTablePageForEverySocket) {
  Workspace ws;
  // One bad block that the table can list and one that it can't: 2048 blocks at two bits each fill
  // its 512 bytes, and 3000 lies beyond them.
  const std::vector<std::string> bad = {"--bad", "4:5", "--bad", "1:3000"};
  ToolResult r = ws.Run(HammingJob(ws, "0xAD", "top-bbt.bin", "dev", bad));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "\nSkt1: 1 bad blocks at or above block 2048 not in BB-TABLE\n")) << ws.Log();
  // The image's own table page, cut out of block 7 of the file, is what each socket's page is
  // built from.
  const imxtest::Page image = Bytes(SignedTop().substr(7 * simprog_test::kBlockBytes, simprog_test::kPageBytes));
  for (int socket = 1; socket <= 4; ++socket) {
    // Block 3000 is outside both partitions, so on socket 1 it shifts no data; on socket 4, block
    // 5 shifts the first partition by one.
    const Blocks listed = socket == 4 ? Blocks{5} : socket == 1 ? Blocks{3000} : Blocks{};
    Layout data;
    if (socket == 4) {
      Place(data, 0, 4, 0);
      Place(data, 5, 89, 6);
    } else {
      Place(data, 0, 89, 0);
    }
    Place(data, 4088, 4091, 4088);
    // The table block stays on 4095, apart from the partition's four data blocks, which start at
    // 4088.
    data[4095] = 4095;
    // Block 3000 does not fit the table: the table of socket 1 lists none.
    const Replaced table = {{{4095, 0}, Str(imxtest::RefHammingPage(image, listed))}};
    ExpectLayoutWith(ws.Store(socket), data, std::set<std::uint32_t>(listed.begin(), listed.end()), table, socket);
    const std::string page = StoredPage(ws.Store(socket), 4095, 0);
    // Socket 4 has bits 2 and 3 of byte 1 cleared for block 5. The others, socket 1 included, show
    // no bad block here.
    EXPECT_EQ(Hex(page, 0, 2), socket == 4 ? "FF F3" : "FF FF");
    EXPECT_EQ(Hex(page, 512, 6), "42 62 74 30 01 FF");
  }

  // Read back by the tables and, from block 2048 on, the marks.
  r = ws.Run(HammingJob(ws, "0xAD", "top-bbt.bin", "dev", {"--set", "bad block detection=1"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  // Socket 1 must still report 3000, although its table doesn't list it.
  for (const char* line : {"\nSkt4 bad blocks= < 1> 5,\n", "\nSkt1 bad blocks= < 1> 3000,\n", "\nSkt2 bad blocks= < 0>\n",
                           "\nSkt3 bad blocks= < 0>\n"}) {
    EXPECT_TRUE(Has(ws.Log(), line)) << line << ws.Log();
  }

  // The i.MX27 record builds the same scheme.
  r = ws.Run(HammingJob(ws, "0x10E", "top-bbt.bin", "dev27", bad));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The read-back job programmed dev again: compare with a fresh 0xAD set.
  ASSERT_EQ(ws.Run(HammingJob(ws, "0xAD", "top-bbt.bin", "devad", bad)).status, 0);
  // Compares the complete page stores, so equal layouts with different table pages would not pass.
  for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store(socket, "dev27") == ws.Store(socket, "devad")) << socket;
}

TEST(SimprogImxNfc, AnImageWithoutTheTablePageEndsTheHammingJob) {
  Workspace ws;
  // top.bin has the pattern in page 0 of its last block, where the signature would be.
  const ToolResult r = ws.Run(HammingJob(ws, "0xAD", "top.bin", "dev", {"--bad", "4:5", "--bad", "1:3000"}));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(ExceptionIs(r.out, 552, "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT", "Bbt0 Signature not found in image.bin")) << r.out;
  const auto line = r.out.find("\nBB-TABLE not found in image.bin - 0\n");
  EXPECT_NE(line, std::string::npos) << r.out;
  // The search result has to be printed before the exception that ends the job.
  EXPECT_LT(line, r.out.find("exception 552"));
  // Nothing programmed: the factory marks only.
  EXPECT_EQ(StoredBlocks(ws.Store(4)), (std::set<std::uint32_t>{5}));
  EXPECT_EQ(StoredBlocks(ws.Store(1)), (std::set<std::uint32_t>{3000}));
  EXPECT_TRUE(StoredBlocks(ws.Store(2)).empty());
  EXPECT_TRUE(StoredBlocks(ws.Store(3)).empty());
}

// ---- 0xA0 ----

class LinearWorkspace : public Workspace {
 public:
  LinearWorkspace() {
    // b.bin reaches over both partitions, blocks 0 to 31. b16.bin ends at block 15, so the second
    // partition gets no image data from it.
    WriteFile(Path("b.bin"), PatternImage(0, 32));
    WriteFile(Path("b16.bin"), PatternImage(0, 16));
    WriteFile(Path("lin.txt"), PartitionKeys("QMP", {{0, 19, 16}, {20, 31, 8}}));
    WriteFile(Path("lin1.txt"), PartitionKeys("QMP", {{0, 19, 16}}));
  }
  std::vector<std::string> LinearJob(const std::string& keys, const std::string& image, const std::string& devices) const {
    return Job("0xA0", keys,
               {"--set", "Verify After Programming=1", "--image-at", "0:" + Path(image), "--bad", "3:5,9,3000"}, devices);
  }
};

TEST(SimprogImxNfc, TheLinearSchemesTableInEveryDataBlockOfTheLastPartition) {
  LinearWorkspace ws;
  const struct {
    const char* what;
    const char* keys;
    const char* image;
    bool table;
  } cases[] = {
      {"two partitions", "lin.txt", "b.bin", true},
      {"one partition: no table", "lin1.txt", "b.bin", false},
      // The selected blocks past the image are still sent.
      {"an image of the first partition only", "lin.txt", "b16.bin", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Named after both files, so no two cases share devices and each starts with new ones.
    const std::string devices = std::string("dev-") + c.keys + c.image;
    const ToolResult r = ws.Run(ws.LinearJob(c.keys, c.image, devices));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const bool whole = std::string(c.image) == "b.bin";
    for (int socket = 1; socket <= 4; ++socket) {
      const bool skipped = socket == 3;
      const Blocks bad = skipped ? Blocks{5, 9, 3000} : Blocks{};
      Layout data;
      if (skipped) {
        Place(data, 0, 4, 0);
        Place(data, 5, 7, 6);
        // Image blocks 8 to 15 end on 17, inside the first partition's 0 to 19.
        Place(data, 8, 15, 10);
      } else {
        Place(data, 0, 15, 0);
      }
      Replaced tables;
      if (c.table) {
        Place(data, 20, 27, 20);
        for (std::uint32_t b = 20; b < 28; ++b) {
          // Page 0 of each of the partition's eight data blocks is the table and not the image
          // page, with the bad blocks of the entire device in it.
          tables[{b, 0}] = Str(imxtest::RefLinearPage(bad));
          // Runs only when the image has no data for these blocks: what is sent then is 0xFF after
          // the table page. With b.bin the pages keep the pattern.
          for (std::uint32_t p = 1; !whole && p < 64; ++p) tables[{b, p}] = kErased;
        }
      }
      const PageStore pages = ws.Store(socket, devices);
      ExpectLayoutWith(pages, data, std::set<std::uint32_t>(bad.begin(), bad.end()), tables, socket);
      for (std::uint32_t b : bad) {
        // The scheme fills the bad blocks with zeros over all 64 pages, block 3000 outside the
        // partitions included.
        for (std::uint32_t p = 0; p < 64; ++p) EXPECT_EQ(StoredPage(pages, b, p), kZeros) << b << " page " << p;
      }
      if (!c.table) continue;
      const std::string page = StoredPage(pages, 20, 0);
      EXPECT_EQ(Hex(page, 512, 7), "42 62 74 30 01 FF FF");
      if (skipped) {
        EXPECT_EQ(Hex(page, 1, 2), "F3 F3");
        // Block 3000 is in table byte 3000 / 4 = 750, in its two low bits. Past the first 512
        // bytes the page is 16 further on: 766, and the byte is 0xFC.
        EXPECT_EQ(Hex(page, 766, 1), "FC");
      } else {
        // The same nine bytes as in a main table of the 0xDC scheme without bad blocks, as bytes 0
        // to 518 are the same.
        EXPECT_EQ(Hex(page, 519, 9), "C8 7C A1 AC F5 D9 62 B7 EB");
        EXPECT_EQ(Hex(page, 1047, 9), Hex(kErased, 0, 9));
      }
    }
  }
}

// ---- 0x81 ----

TEST(SimprogImxNfc, TheControllerMarkSchemeLaysOutAsTheGenericOneAndFillsBadBlocks) {
  Workspace ws;
  WriteFile(ws.Path("q0.bin"), PatternImage(0, 16));
  WriteFile(ws.Path("q32.bin"), PatternImage(32, 12));
  WriteFile(ws.Path("qmp.txt"), PartitionKeys("QMP", {{0, 19, 16}, {32, 47, 12}}));
  // One job for both schemes, so that the type, the devices and the bad blocks are the only things
  // that differ between the runs.
  auto job = [&](const std::string& type, const std::string& devices, const std::vector<std::string>& bad) {
    std::vector<std::string> extra = {"--set", "Verify After Programming=1", "--image-at", "0:" + ws.Path("q0.bin"),
                                      "--image-at", "32:" + ws.Path("q32.bin")};
    extra.insert(extra.end(), bad.begin(), bad.end());
    return ws.Run(ws.Job(type, "qmp.txt", extra, devices));
  };
  for (const auto& [type, devices] : {std::pair<std::string, std::string>{"0x81", "dev81"}, {"0x74", "dev74"}}) {
    const ToolResult r = job(type, devices, {"--bad", "2:5,9"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
  }
  for (int socket = 1; socket <= 4; ++socket) {
    // Copies, since the bad blocks are taken out of both before they are compared.
    PageStore nfc = ws.Store(socket, "dev81"), generic = ws.Store(socket, "dev74");
    if (socket == 2) {
      for (std::uint32_t b : {5u, 9u}) {
        for (std::uint32_t p = 0; p < 64; ++p) {
          EXPECT_EQ(StoredPage(nfc, b, p), kZeros) << b << " page " << p;
          // The zero fill is the one difference allowed: it is checked first and the page then
          // dropped from both stores. The rest must be equal.
          nfc.erase({b, p});
          generic.erase({b, p});
        }
      }
    }
    EXPECT_TRUE(nfc == generic) << socket;
  }
  Layout skipped;
  Place(skipped, 0, 4, 0);
  Place(skipped, 5, 7, 6);
  Place(skipped, 8, 15, 10);
  Place(skipped, 32, 43, 32);
  // Equal stores could both be wrong, so the layout is checked by itself too. Image blocks 32 to
  // 43 stay in place, as the bad blocks are all in the first partition.
  ExpectLayout(ws.Store(2, "dev81"), skipped, {5, 9}, 2);

  // A block the controller marked at its spare byte 53.
  const ToolResult r = job("0x81", "dev81-53", {"--bad-at", "2:53:12"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(ws.Log(), "\nSkt2 bad blocks= < 1> 12,\n")) << ws.Log();
  Layout around12;
  Place(around12, 0, 11, 0);
  // One bad block shifts the four image blocks left in the partition by one: 12 to 15 are on 13 to
  // 16.
  Place(around12, 12, 15, 13);
  Place(around12, 32, 43, 32);
  ExpectLayout(ws.Store(2, "dev81-53"), around12, {12}, 2);
}

// ---- Refused settings ----

TEST(SimprogImxNfc, RefusedSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  Workspace ws;
  WriteFile(ws.Path("lin.txt"), PartitionKeys("QMP", {{0, 19, 16}, {20, 31, 8}}));
  auto keys = [](std::vector<Part> parts) { return PartitionKeys("QMP", parts); };
  // PartitionKeys writes keys for partitions beyond those given, so partition 3 is there, unused.
  // Its three lines are cut out, as a missing key is refused even for an unused partition.
  std::string no_p3 = keys(ImxParts(2));
  for (const char* k : {"Start", "End", "Length"}) {
    const std::string line = std::string("QMP Partition 3 ") + k + "=";
    const auto at = no_p3.find(line);
    // Removes the text from the key's name through the line end, so no empty line is left.
    no_p3.erase(at, no_p3.find('\n', at) - at + 1);
  }
  // All 16 partitions unused, each a valid entry by itself; what is refused is that none is left
  // to program.
  const std::vector<Part> unused(16, Part{kUnused, kUnused, 0});
  const struct {
    const char* type;
    // The limits are crossed by one where they can be: End 4096 on a device that ends at 4095, and
    // 101 blocks of data in the 100 from 0 to 99. An unused partition between two used ones is
    // reported as an overlap.
    std::string keys;
    std::vector<std::string> sets;
    const char* file;
    const char* text;
  } cases[] = {
      {"0xDC", no_p3, {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT", "Missing parameter: QMP Partition 3 Start"},
      {"0xDC", keys({{0, 99, 90}, {4088, 4096, 2}}), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "Partition End Address exceeds device size."},
      {"0xDC", keys({{50, 40, 1}, {4088, 4095, 2}}), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "Partition Start address exceeds end address."},
      {"0xDC", keys({{0, 99, 101}, {4088, 4095, 2}}), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "Partition length exceeds partition size."},
      {"0xDC", keys({{0, 99, 90}, {kUnused, kUnused, 0}, {4088, 4095, 2}}), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "Partition overlap."},
      {"0xDC", keys(unused), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT", "No used partition: every 'QMP Partition N Start' is -1"},
      {"0xFC", keys(unused), {}, "..\\BBMgr_GMPF_NFC_IMX25_BBT", "No used partition: every 'QMP Partition N Start' is -1"},
      {"0xAD", keys(unused), {}, "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT", "No used partition: every 'QMP Partition N Start' is -1"},
      {"0xA0", keys(unused), {}, "..\\BBMgr_NFC_GMPF_LinBBT", "No used partition: every 'QMP Partition N Start' is -1"},
      {"0xDC", keys(ImxParts(2)), {"BBT Enabled=2"}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "the value of 'BBT Enabled' is over range!"},
      {"0xDC", keys({{0, 99, 90}, {4088, kUnused, 2}}), {}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "the value of 'QMP Partition 2 End' is over range!"},
      {"0xDC", keys({{0, 99, 90}, {3990, 4000, 2}}), {"BBT Enabled=0"}, "..\\BBMgr_GMPF_NFC_IMX35_BBT",
       "the value of 'QMP Partition 2 End' is over range!"},
      {"0xDC", keys(ImxParts(2)), {"Special BB Mark Valid=1", "Bad Block Marker Offset=63"},
       "..\\BBMgr_GMPF_NFC_IMX35_BBT", "the value of 'Bad Block Marker Offset' is over range!"},
      {"0xA0", keys({{0, 19, 16}, {15, 31, 8}}), {}, "..\\BBMgr_NFC_GMPF_LinBBT", "Partition overlap."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.text);
    const std::string file = "keys-" + std::to_string(n) + ".txt";
    // The counter moves on here, after the key file has taken the same number: each case has its
    // own pair of key file and devices.
    const std::string devices = "dev-" + std::to_string(n++);
    WriteFile(ws.Path(file), c.keys);
    std::vector<std::string> extra = {"--image-at", "0:" + ws.Path("a.bin"), "--image-at", "4088:" + ws.Path("top.bin")};
    for (const auto& s : c.sets) extra.insert(extra.end(), {"--set", s});
    const ToolResult r = ws.Run(ws.Job(c.type, file, extra, devices));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The number is 553 for each of these cases; the source name and the text tell which scheme
    // refused and why.
    EXPECT_TRUE(ExceptionIs(r.out, 553, c.file, c.text)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      const fs::path store = fs::path(ws.Path(devices)) / ("socket-" + std::to_string(socket) + ".nand");
      // The refusal may come before or after the store files are created, so a missing file is
      // accepted and an existing one must be empty. No bad blocks are passed, so there are no
      // marks to allow for.
      if (fs::exists(store)) {
        EXPECT_TRUE(StoredBlocks(ws.Store(socket, devices)).empty()) << socket;
      }
    }
  }
}

}  // namespace
