// simprog jobs on the FlashFX schemes: the block-map copies of Pro 3.0 and
// its variants, the "dBBM5.00" header of Pro 3.3 and its variants, the TI
// X-Loader layout, the sockets a layout fails and the settings that end a
// job. Every page is read back from the device page store and compared
// with a page built in the tests from the formats, with the reference
// codes of tests/support/ecc_ref.
#include <gtest/gtest.h>

#include "SimprogPages.h"
#include "../bbm/flashfx/FfxFormats.h"
#include "ecc_ref/CrcModel.h"
#include "ecc_ref/HammingRef.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using ffxtest::BmpRef;
using ffxtest::Bytes;
using ffxtest::HeaderRef;
using ffxtest::kBad;
using ffxtest::kCopy;
using simprog_test::ExceptionIs;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::kPageBytes;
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

using Data = std::map<std::uint32_t, std::uint32_t>;  // physical -> image block

// Added to a block number in a block-map copy's entry for a replaced block: 100 becomes
// 0x80000064. The dBBM5.00 header stores the plain number 100 for the same case.
constexpr std::uint32_t kFormA = 0x80000000u;
// Set in the dBBM5.00 header's entries for the blocks that hold or follow the header, so 4095
// becomes 0x10000FFF. A bad block 4095 is entered as plain 4095, without this bit.
constexpr std::uint32_t kType1 = 0x10000000u;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Workspace : public ToolWorkspace {
 public:
  Workspace() : ToolWorkspace("simprog-ffx") {
    // Each image is generated for the block number at which the tests place it, so a page read
    // back shows which image block it came from, wherever the scheme moved it.
    WriteFile(Path("img4.bin"), PatternImage(98, 4));
    WriteFile(Path("img12.bin"), PatternImage(0, 12));
    WriteFile(Path("img53.bin"), PatternImage(53, 4));
    WriteFile(Path("img200.bin"), PatternImage(200, 4));
  }

  // A program job on fresh devices.
  ToolResult Program(const std::string& type, const std::vector<std::string>& extra) const {
    // The device and output directories are fixed, and Log() and Store() read from those same two,
    // so they are meaningful only after this call. Tests that loop over cases make a new Workspace
    // for each one, which keeps the devices fresh.
    std::vector<std::string> args = {"job",   "program",   "--set", "Bad block handling type=" + type,
                                     "--set", "Verify After Programming=1", "--nop", "1",
                                     "--devices", Path("dev"), "--out", Path("job")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string At(std::uint32_t block, const std::string& file) const { return std::to_string(block) + ":" + Path(file); }

  std::string Log() const { return Slurp(Path("job/eventlog.txt")); }
  PageStore Store(int socket) const { return simprog_test::SocketStore(Path("dev"), socket); }
};

// Image blocks first to first + n - 1 in place.
Data InPlace(std::uint32_t first, std::uint32_t n) {
  // The key is where the data lies and the value is which image block it is. A test describes a
  // move by editing the result: erase(100) followed by data[4093] = 100 says that image block 100
  // is now found at 4093.
  Data d;
  for (std::uint32_t b = first; b < first + n; ++b) d[b] = b;
  return d;
}

// A long event-log text: its 85-character pieces on consecutive lines.
bool LoggedLong(const std::string& log, const std::string& text) {
  // Each piece, the last one too, ends in a newline: a text of 100 characters must appear as 85
  // characters, a newline, 15 characters and a newline. Trailing spaces in the expected text
  // therefore count.
  std::string joined;
  for (std::size_t at = 0; at < text.size(); at += 85) joined += text.substr(at, 85) + "\n";
  return Has(log, joined);
}

// ---- block-map copies ----

// The stored copies from `lower` on: page 0 of each its page (`finish`
// adds a scheme's spare fields), the other pages erased.
void ExpectCopies(const PageStore& store, std::uint32_t lower, BmpRef ref,
                  const std::function<void(Bytes&)>& finish = {}) {
  // The two copies lie in blocks lower and lower + 1 and differ by ref.copy, which is set here on
  // a by-value parameter, so the caller's reference stays as it was.
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE("copy " + std::to_string(c));
    ref.copy = c;
    Bytes want = ffxtest::RefBmpPage(ref);
    // Runs after the whole page is built, because the callbacks compute their codes from the main
    // area. An empty function leaves the spare area as RefBmpPage made it.
    if (finish) finish(want);
    EXPECT_TRUE(SameBytes(StoredPage(store, lower + c, 0), Str(want)));
    for (std::uint32_t p = 1; p < 64; ++p) {
      EXPECT_EQ(store.count({lower + c, p}), 0u) << "page " << p;
    }
  }
}

// Literal bytes, so that the tool's output is also held against something that RefBmpPage did not
// produce. They stop before the entry of the first replaced block at offset 40, which is why one
// table serves every socket, with or without a replacement.
const Bytes kExampleCopy0 = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00,
                             0x80, 0x11, 0x80, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80,
                             0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF};

// Entry i of the map stands for block 4095 - i. The copies take entries 0 and 1 (blocks 4095 and
// 4094), so the first replacement is entry 2: on socket 3, image block 100 goes to 4093.
TEST(SimprogFlashFx, Pro30CopiesReplacementAndReadBack) {
  Workspace ws;
  const ToolResult r = ws.Program("0x4C", {"--image-at", ws.At(98, "img4.bin"), "--bad", "3:100"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Datalight FlashFX Pro 3.0\n")) << log;
  // 540672000 is 4000 blocks of 64 pages of 2112 bytes, spare area included. The other 96 blocks
  // of the 4096 are the reserve.
  EXPECT_TRUE(Has(log, "Max user data size = 540672000 bytes\n")) << log;
  // The log counts sockets the other way round, as 4 - N, so socket 3 appears as Skt:1. The index
  // is the map entry used, in hexadecimal.
  EXPECT_TRUE(Has(log, "Main Area bad blocks - Skt:1 Index:2\n")) << log;
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const PageStore store = ws.Store(socket);
    const std::string copy0 = StoredPage(store, 4094, 0), copy1 = StoredPage(store, 4095, 0);
    EXPECT_EQ(Raw(copy0.substr(0, 32)), kExampleCopy0);
    Bytes second = kExampleCopy0;
    second[14] = second[15] = 0xFF;
    EXPECT_EQ(Raw(copy1.substr(0, 32)), second);
    BmpRef ref;
    ref.entries = {{0, kCopy}, {1, kCopy}};
    if (socket == 3) ref.entries[2] = kFormA + 100;
    // The entries start at offset 32 and take four bytes each, so entry 2 is at 32 + 4 * 2 = 40.
    // An unused entry stays erased.
    EXPECT_EQ(ffxtest::Get32(Raw(copy0), 40), socket == 3 ? kFormA + 100 : 0xFFFFFFFFu);
    ExpectCopies(store, 4094, ref);
    Data data = InPlace(98, 4);
    std::set<std::uint32_t> others = {4094, 4095};
    if (socket == 3) {
      data.erase(100);
      data[4093] = 100;
      others.insert(100);
      // The factory mark stays.
      EXPECT_EQ(StoredPage(store, 100, 0)[2048], 0);
    }
    ExpectLayoutWith(store, data, others, {}, socket);
  }

  // Reading socket 3 puts the map to use: its block 100 holds only the factory mark, so the output
  // can equal the image only if that block's data is taken from 4093.
  const ToolResult read = ws.Run({"job", "read", "--devices", ws.Path("dev"), "--read-socket", "3", "--blocks",
                                  "98-101", "--set", "Bad block handling type=0x4C", "--out", ws.Path("read")});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_TRUE(Slurp(ws.Path("read/read.bin")) == PatternImage(98, 4));
}

TEST(SimprogFlashFx, Pro30Variants) {
  std::vector<std::uint32_t> entries94;
  for (std::uint32_t b = 3900; b <= 3993; ++b) entries94.push_back(b);
  // The cases walk the limits of the reserve. A bad top block pushes both copies down by one; 94
  // bad blocks fill exactly what 96 reserve blocks leave beside two copies; a 95th fails the
  // socket. For the failing case, lower and entries are placeholders that are not read.
  const struct {
    const char* bad;
    int status;
    std::uint32_t lower;                    // socket 3's copy 0
    std::map<std::uint32_t, std::uint32_t> entries;
    std::set<std::uint32_t> factory;        // socket 3's bad blocks
    std::vector<std::string> lines;
  } cases[] = {
      {"3:4095", 0, 4093, {{0, kBad}, {1, kCopy}, {2, kCopy}}, {4095}, {"RBA area bad blocks - Skt:1 Index:0\n"}},
      {"3:3900-3993", 0, 4094,
       [] {
         std::map<std::uint32_t, std::uint32_t> e{{0, kCopy}, {1, kCopy}};
         // Bad blocks are entered in ascending order even though no image data was meant for them.
         // The last one, 3993, lands in entry 2 + 93 = 95, the 5F of the expected log line.
         for (std::uint32_t i = 0; i < 94; ++i) e[2 + i] = kFormA + 3900 + i;
         return e;
       }(),
       [] {
         std::set<std::uint32_t> s;
         for (std::uint32_t b = 3900; b <= 3993; ++b) s.insert(b);
         return s;
       }(),
       {"Main Area bad blocks - Skt:1 Index:5F\n"}},
      {"3:3900-3994", 1, 0, {},
       [] {
         std::set<std::uint32_t> s;
         for (std::uint32_t b = 3900; b <= 3994; ++b) s.insert(b);
         return s;
       }(),
       {"Reserved block array too small, need:95 blocks on DUT2 \n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    Workspace ws;
    const ToolResult r = ws.Program("0x4C", {"--image-at", ws.At(98, "img4.bin"), "--bad", c.bad});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // A full reserve fails one socket and gives exit status 1 without an exception; an exception
    // ends the job with status 2, as in RefusedSettingsTouchNoDevice.
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    ExpectSocketResults(r, c.status ? std::set<int>{3} : std::set<int>{});
    const std::string log = ws.Log();
    for (const auto& line : c.lines) EXPECT_TRUE(Has(log, line)) << line << log;
    const PageStore store = ws.Store(3);
    if (c.status) {
      // The failed socket's device is as it was: its factory marks only.
      EXPECT_EQ(StoredBlocks(store), c.factory);
    } else {
      BmpRef ref;
      ref.entries = c.entries;
      ExpectCopies(store, c.lower, ref);
      std::set<std::uint32_t> others = c.factory;
      others.insert({c.lower, c.lower + 1});
      ExpectLayoutWith(store, InPlace(98, 4), others, {}, 3);
    }
    // Checked in every case, the failing one included: what happens to socket 3 must not change
    // the layout on a socket without bad blocks.
    BmpRef clean;
    clean.entries = {{0, kCopy}, {1, kCopy}};
    ExpectCopies(ws.Store(1), 4094, clean);
    ExpectLayoutWith(ws.Store(1), InPlace(98, 4), {4094, 4095}, {}, 1);
  }
}

// The status byte and the two ECC copies of sector 0 at 12 and 8.
void Pro41Spare(Bytes& page) {
  // The code covers main bytes 0 to 511, so the page's main area must be final before this runs.
  // Its bits 21 to 14, 13 to 6 and 5 to 0 go into three bytes, the last shifted up by two with the
  // low bits set: a code of 0 is stored as 00 00 03.
  const std::uint32_t e = ecc_ref::DclEccGenerate(ffxtest::Slice(page, 0, 512));
  page[2048 + 7] = 0x0F;
  for (std::size_t at : {2048u + 12u, 2048u + 8u}) {
    page[at] = static_cast<std::uint8_t>((e >> 14) & 0xFF);
    page[at + 1] = static_cast<std::uint8_t>((e >> 6) & 0xFF);
    page[at + 2] = static_cast<std::uint8_t>(((e & 0x3F) << 2) | 3);
  }
}

TEST(SimprogFlashFx, Pro41SpareFields) {
  const struct {
    std::vector<std::string> settings;
    bool fields;
  } cases[] = {{{}, true}, {{"--set", "FlashFX: Header ECC=0"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    Workspace ws;
    std::vector<std::string> args = {"--image-at", ws.At(98, "img4.bin"), "--bad", "3:100"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const ToolResult r = ws.Program("0xD2", args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log();
    // Both messages are expected with the header ECC switched off too, so the log alone does not
    // tell whether the fields were written; the page comparison below does.
    EXPECT_TRUE(Has(log, "Two copies of ECC result stored from #12 and #8 of spare area, 0 based.\n")) << log;
    EXPECT_TRUE(Has(log, "Block Status is stored at #7th byte of spare area, 0 based. will be updated\n")) << log;
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE(socket);
      BmpRef ref;
      ref.entries = {{0, kCopy}, {1, kCopy}};
      if (socket == 3) ref.entries[2] = kFormA + 100;
      ExpectCopies(ws.Store(socket), 4094, ref, c.fields ? std::function<void(Bytes&)>(Pro41Spare) : nullptr);
    }
  }
}

// The page as the device holds it after a program with on-die ECC: the
// device's code in bytes 8 to 15 of each 16-byte spare section.
bool SameBesideOnDieEcc(const std::string& got, const std::string& want) {
  // The size check comes first because the loop indexes both strings by got's length; a page of
  // another size is simply a mismatch.
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // For example offset 2056 is byte 8 of the first section and is skipped, while 2064 starts the
    // second section and is compared. Differences in the skipped half of the spare area go
    // unnoticed here.
    if (i >= 2048 && (i - 2048) % 16 >= 8) continue;
    if (got[i] != want[i]) return false;
  }
  return true;
}

TEST(SimprogFlashFx, OmapOnChipEccAndByteThree) {
  Workspace ws;
  const ToolResult r = ws.Program(
      "0xD4", {"--image-at", ws.At(98, "img4.bin"), "--image-at", ws.At(0, "img12.bin"), "--bad", "3:100"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "OMAP ECC result store from #2 byte of spare area, 0 based.\n")) << ws.Log();
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const PageStore store = ws.Store(socket);
    for (std::uint32_t b = 0; b < 12; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const std::string got = StoredPage(store, b, p), want = PatternPage(b, p);
        // Off below block 4: the pages exactly; on from 4: the device's code.
        if (b < 4) {
          EXPECT_TRUE(SameBytes(got, want)) << b << " " << p;
        } else {
          EXPECT_TRUE(SameBesideOnDieEcc(got, want)) << b << " " << p;
          // The masked comparison would also accept a page without any on-die code, so this
          // inequality is what shows that the code was written from block 4 on.
          EXPECT_FALSE(SameBytes(got, want)) << b << " " << p;
        }
      }
    }
    const std::uint32_t b100 = socket == 3 ? 4093 : 100;
    EXPECT_TRUE(SameBesideOnDieEcc(StoredPage(store, b100, 7), PatternPage(100, 7)));
    BmpRef ref;
    ref.entries = {{0, kCopy}, {1, kCopy}};
    if (socket == 3) ref.entries[2] = kFormA + 100;
    for (int c = 0; c < 2; ++c) {
      ref.copy = c;
      Bytes want = ffxtest::RefBmpPage(ref);
      // Byte 3 lies in the compared half of its spare section, so the masked comparison below
      // still checks this zero.
      want[2048 + 3] = 0x00;
      EXPECT_TRUE(SameBesideOnDieEcc(StoredPage(store, 4094 + c, 0), Str(want))) << c;
    }
  }

  // An out-of-range position is only a warning for this scheme: the job must still succeed. The
  // Tera scheme ends the job for the same setting.
  Workspace warned;
  const ToolResult w = warned.Program("0xD4", {"--image-at", warned.At(98, "img4.bin"), "--set", "ECC store from=52"});
  ASSERT_EQ(w.status, 0) << w.out << w.err;
  EXPECT_TRUE(Has(warned.Log(), "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"))
      << warned.Log();
}

// Block 4095 is kept out of use although it is good, and its entry is marked like a bad one. With
// 4094 really bad on socket 3, the copies move to 4092 and 4093 and the replacement for block 100
// to 4091, which is entry 4.
TEST(SimprogFlashFx, MarvellCodeAndTheSetAsideBlock) {
  Workspace ws;
  const ToolResult r = ws.Program("0x8E", {"--image-at", ws.At(98, "img4.bin"), "--bad", "3:100,4094"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  auto marvell = [](Bytes& page) {
    // One six-byte code for each 512-byte sector, from spare byte 40: the last byte is at 40 + 18
    // + 5 = 63, the end of the spare area.
    for (std::uint32_t m = 0; m < 4; ++m) {
      const auto code = ecc_ref::ECC_Monahans_6BYTE(ffxtest::Slice(page, 512 * m, 512), 1);
      for (int j = 0; j < 6; ++j) page[2048 + 40 + 6 * m + j] = code[j];
    }
  };
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const PageStore store = ws.Store(socket);
    BmpRef ref;
    if (socket == 3) {
      ref.entries = {{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, kFormA + 100}};
      ExpectCopies(store, 4092, ref, marvell);
      Data data = InPlace(98, 4);
      data.erase(100);
      data[4091] = 100;
      // Block 4095 is set aside: never programmed.
      ExpectLayoutWith(store, data, {100, 4094, 4092, 4093}, {}, socket);
    } else {
      ref.entries = {{0, kCopy}, {1, kCopy}};
      ExpectCopies(store, 4094, ref, marvell);
      ExpectLayoutWith(store, InPlace(98, 4), {4094, 4095}, {}, socket);
    }
    // Spare bytes 0 to 39 stay erased.
    EXPECT_EQ(StoredPage(store, socket == 3 ? 4092 : 4094, 0).substr(2048, 40), std::string(40, '\xFF'));
  }
}

// ---- the dBBM5.00 header ----

// The header page as the device holds it: the header, 0xFF to the end of
// the main area, the image's spare (erased here), then a variant's fields.
std::string HeaderPage(const HeaderRef& h, const std::function<void(Bytes&)>& spare = {}) {
  Bytes page(kPageBytes, 0xFF);
  const Bytes header = ffxtest::RefHeader(h);
  std::copy(header.begin(), header.end(), page.begin());
  // The header has to be in place first, since the variants' sector codes are computed over the
  // main area that contains it.
  if (spare) spare(page);
  return Str(page);
}

void SectorEcc(Bytes& page, std::size_t from) {
  // Four sectors take three bytes each, complemented and low byte first, so they fill `from` to
  // from + 11. A code of 0x000001 is stored as FE FF FF.
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t e = ecc_ref::NANDCalcSwEcc(ffxtest::Slice(page, 512 * k, 512));
    page[2048 + from + 3 * k] = static_cast<std::uint8_t>(~e & 0xFF);
    page[2048 + from + 3 * k + 1] = static_cast<std::uint8_t>(~(e >> 8) & 0xFF);
    page[2048 + from + 3 * k + 2] = static_cast<std::uint8_t>(~(e >> 16) & 0xFF);
  }
}

// BCM5892: the tag at 1 to 5, the sector ECC from `from`, and the code of
// the first 32 spare bytes after it.
std::function<void(Bytes&)> Bcm5892(std::size_t from) {
  // The order matters: the final code covers spare bytes 0 to 31, so the tag has to be written
  // before those bytes are copied. For the positions tested, 32 and 50, the sector codes lie
  // beyond the covered bytes.
  return [from](Bytes& page) {
    const Bytes tag = {0x0F, 0x42, 0x64, 0xD9, 0x12};
    std::copy(tag.begin(), tag.end(), page.begin() + 2048 + 1);
    SectorEcc(page, from);
    // The code function works on 512 bytes, so the 32 spare bytes are padded with 0xFF to that
    // length.
    Bytes work(528, 0xFF);
    std::copy(page.begin() + 2048, page.begin() + 2048 + 32, work.begin());
    const std::uint32_t f = ~ecc_ref::NANDCalcSwEcc(ffxtest::Slice(work, 0, 512));
    // Of the complemented code only bits 0 to 7 and 12 to 19 are stored, in the two bytes right
    // after the twelve of the sector codes.
    page[2048 + from + 12] = static_cast<std::uint8_t>(f & 0xFF);
    page[2048 + from + 13] = static_cast<std::uint8_t>((f >> 12) & 0xFF);
  };
}

void Tera(Bytes& page) {
  const Bytes tag = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
  std::copy(tag.begin(), tag.end(), page.begin() + 2048);
  // These two bytes follow directly on the sector codes at 32 to 43, so this function fits only a
  // job run with "ECC store from=32".
  page[2048 + 44] = page[2048 + 45] = 0xC2;
  SectorEcc(page, 32);
}

TEST(SimprogFlashFx, Pro33HeaderAndItsVariants) {
  // The reference CRC first: the standard CRC-32 is the complement of the
  // UBI register seeded 0xFFFFFFFF.
  const std::string digits = "123456789";
  // Fatal, so that a faulty reference model stops the test here and is not used to judge the
  // headers below.
  ASSERT_EQ(ecc_ref::CrcModel(ecc_ref::kCrc32, Bytes(digits.begin(), digits.end())), ~0x340BC6D9u);
  // From byte 50 the twelve sector bytes and the two that follow end at 63, the last spare byte;
  // from 51 they would run past it. The tool then warns and uses 32, so that case expects the same
  // page as the one without a setting.
  const struct {
    const char* what;
    std::string type;
    std::vector<std::string> extra;
    bool tera;
    std::function<void(Bytes&)> spare;
  } cases[] = {
      {"Pro 3.3", "0xCE", {}, false, {}},
      {"BCM5892", "0xD0", {}, false, Bcm5892(32)},
      {"BCM5892 from byte 50", "0xD0", {"--set", "ECC store from=50"}, false, Bcm5892(50)},
      {"BCM5892 refuses 51", "0xD0", {"--set", "ECC store from=51"}, false, Bcm5892(32)},
      {"Tera", "0x107", {"--set", "ECC store from=32"}, true, Tera},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    std::vector<std::string> args = {"--image-at", ws.At(98, "img4.bin"), "--bad", "3:100"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Program(c.type, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log();
    const std::string first = c.tera ? "4016" : "4000";
    EXPECT_TRUE(LoggedLong(log, "Please note the blocks from #" + first +
                                    " to #4095 of data file will be truncated as this is bad block reserved area!"))
        << log;
    EXPECT_TRUE(Has(log, "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n")) << log;
    if (c.extra.size() == 2 && c.extra[1] == "ECC store from=51") {
      EXPECT_TRUE(Has(log, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n")) << log;
    }
    const std::uint32_t header_block = c.tera ? 4095 : 4094;
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE(socket);
      const PageStore store = ws.Store(socket);
      HeaderRef h;
      // The count is the reserve plus two: blocks 4000 to 4095 are 96 and give 98, blocks 4016 to
      // 4095 are 80 and give 82.
      h.reserved = c.tera ? 82 : 98;
      h.next = c.tera ? 4094 : 4095;
      h.entries = {{4095, kType1 | 4095}, {4094, kType1 | 4094}};
      if (socket == 3) h.entries[4093] = 100;
      const std::string page = StoredPage(store, header_block, 0);
      EXPECT_TRUE(SameBytes(page, HeaderPage(h, c.spare)));
      const Bytes got = Raw(page);
      EXPECT_EQ(ffxtest::Slice(got, 0, 8), (Bytes{'d', 'B', 'B', 'M', '5', '.', '0', '0'}));
      if (!c.tera) {
        EXPECT_EQ(ffxtest::Slice(got, 20, 12), (Bytes{0x62, 0, 0, 0, 0x9E, 0x0F, 0, 0, 0x62, 0, 0, 0}));
        // This is h.next, low byte first: FF 0F is 4095, and the FE 0F expected for Tera is 4094.
        EXPECT_EQ(ffxtest::Slice(got, 36, 4), (Bytes{0xFF, 0x0F, 0, 0}));
        EXPECT_EQ(ffxtest::Get32(got, 48), 0x10000FFFu);
        EXPECT_EQ(ffxtest::Get32(got, 52), 0x10000FFEu);
      } else {
        EXPECT_EQ(ffxtest::Slice(got, 36, 4), (Bytes{0xFE, 0x0F, 0, 0}));
      }
      // Entries start at offset 48, with block 4095 first, so block 4093 is at 48 + 4 * 2 = 56.
      EXPECT_EQ(ffxtest::Get32(got, 56), socket == 3 ? 0x00000064u : 0xFFFFFFFFu);
      // The CRC over the header's bytes with its own four bytes zero.
      Bytes body = ffxtest::Slice(got, 0, 4 * h.reserved + 48);
      // The stored value must be read before the next line clears it. For 98 reserved entries the
      // body is 4 * 98 + 48 = 440 bytes long.
      const std::uint32_t crc = ffxtest::Get32(body, 44);
      ffxtest::Put32(body, 44, 0);
      EXPECT_EQ(crc, ecc_ref::CrcModel(ecc_ref::kCrc32, body));
      // Nothing else of the reserve is programmed.
      Data data = InPlace(98, 4);
      // Only the header block is listed: the block named by h.next must still be erased after the
      // job.
      std::set<std::uint32_t> others = {header_block};
      if (socket == 3) {
        data.erase(100);
        data[4093] = 100;
        others.insert(100);
      }
      ExpectLayoutWith(store, data, others, {}, socket);
    }
  }
}

// With 4095 bad everything shifts down by one block: h.next becomes 4094 and the header goes to
// 4093. Block 4095 still counts among the programmed blocks because it carries the factory mark.
TEST(SimprogFlashFx, Pro33HeaderBelowABadTopBlock) {
  Workspace ws;
  const ToolResult r = ws.Program("0xCE", {"--image-at", ws.At(98, "img4.bin"), "--bad", "3:4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const PageStore store = ws.Store(3);
  HeaderRef h;
  h.next = 4094;
  h.entries = {{4095, 4095}, {4094, kType1 | 4094}, {4093, kType1 | 4093}};
  EXPECT_TRUE(SameBytes(StoredPage(store, 4093, 0), HeaderPage(h)));
  const Bytes got = Raw(StoredPage(store, 4093, 0));
  EXPECT_EQ(ffxtest::Slice(got, 36, 3), (Bytes{0xFE, 0x0F, 0}));
  EXPECT_EQ(ffxtest::Get32(got, 48), 0x00000FFFu);
  ExpectLayoutWith(store, InPlace(98, 4), {4093, 4095}, {}, 3);
}

// ---- TI X-Loader ----

TEST(SimprogFlashFx, XLoaderBootImagesAndFileSystem) {
  // The layout treats bad blocks in two ways. In a boot partition the data moves on to the next
  // good block; in the file-system area, from block 165, a bad block is replaced from the reserve
  // at the top of the device.
  Workspace ws;
  const ToolResult r = ws.Program("0x8D", {"--image-at", ws.At(0, "img12.bin"), "--image-at", ws.At(53, "img53.bin"),
                                           "--image-at", ws.At(200, "img200.bin"), "--bad", "3:10,201"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "1st ptn, start at blk #0, total #52 blks\n")) << log;
  EXPECT_TRUE(Has(log, "2nd ptn, start at blk #53, total #56 blks\n")) << log;
  EXPECT_TRUE(Has(log, "FFX ptn, start at blk #165\n")) << log;
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const PageStore store = ws.Store(socket);
    Data data = InPlace(0, 12);
    for (const auto& [phys, img] : InPlace(53, 4)) data[phys] = img;
    for (const auto& [phys, img] : InPlace(200, 4)) data[phys] = img;
    BmpRef ref;
    // The file-system area has 4096 - 165 = 3931 blocks; less the reserve of 92, that leaves 3839.
    ref.data_blocks = 3839;
    ref.reserve = 92;
    ref.entries = {{0, kCopy}, {1, kCopy}};
    std::set<std::uint32_t> others = {4094, 4095};
    if (socket == 3) {
      data.erase(10);
      // Block 10 is skipped, so image blocks 10 and 11 each move up by one and the partition now
      // ends at 12.
      data[11] = 10;
      data[12] = 11;
      data.erase(201);
      data[4093] = 201;
      others.insert({10, 201});
      // Block 201 is block 36 of the file-system area; 36 has two ones.
      ref.entries[2] = 0x80000024u;
    }
    ExpectCopies(store, 4094, ref);
    const Bytes copy = Raw(StoredPage(store, 4094, 0));
    EXPECT_EQ(ffxtest::Slice(copy, 8, 4), (Bytes{0xFF, 0x0E, 0x00, 0x00}));
    EXPECT_EQ(ffxtest::Slice(copy, 26, 2), (Bytes{0x5C, 0x80}));
    ExpectLayoutWith(store, data, others, {}, socket);
  }

  // The bad list has 57 blocks, the number in the expected message: block 53, plus the 56 from 109
  // to 164 that lie between the second partition and the file system. Only socket 3 may fail;
  // socket 2 is checked to hold its full layout.
  Workspace miscount;
  const ToolResult m = miscount.Program("0x8D", {"--image-at", miscount.At(0, "img12.bin"), "--image-at",
                                                 miscount.At(53, "img53.bin"), "--bad", "3:53,109-164"});
  EXPECT_EQ(m.status, 1) << m.out << m.err;
  ExpectSocketResults(m, {3});
  EXPECT_TRUE(NoViolation(m)) << m.out;
  EXPECT_TRUE(LoggedLong(miscount.Log(),
                         "There are too many bad blocks in Image 2 on the device need:57 blocks of padding on DUT3 "))
      << miscount.Log();
  Data data = InPlace(0, 12);
  for (const auto& [phys, img] : InPlace(53, 4)) data[phys] = img;
  ExpectLayoutWith(miscount.Store(2), data, {4094, 4095}, {}, 2);
}

// ---- settings that end the job ----

TEST(SimprogFlashFx, RefusedSettingsTouchNoDevice) {
  // Tera has no default for its ECC position, hence the failure without any setting; its twelve
  // sector bytes fit from 52 at most, as 53 + 11 would be byte 64. The value 93 is one above the
  // reserve of 92 seen in the X-Loader test.
  const struct {
    std::string type;
    std::vector<std::string> settings;
    unsigned code;
    std::string file;
    std::string text;
  } cases[] = {
      {"0x107", {}, 545, "..\\BBMgr_Datalight_FlashFX_Tera", "<<ECC store from>> missed, check Database !!!"},
      {"0x107", {"ECC store from=53"}, 553, "..\\BBMgr_Datalight_FlashFX_Tera",
       "the value of 'ECC store from' is over range!"},
      {"0x8D", {"TI Partition: 2nd Image Start Block=0"}, 553, "..\\BBMgr_TI_XL_FFX3",
       "Image 1 followed by 2 then File System"},
      {"0x8D", {"TI Partition: 1st Image Code Size (blocks)=54"}, 553, "..\\BBMgr_TI_XL_FFX3",
       "the value of 'TI Partition: 1st Image Code Size (blocks)' is over range!"},
      {"0x8D", {"BB: max allowed=93"}, 553, "..\\BBMgr_TI_XL_FFX3", "the value of 'BB: max allowed' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Workspace ws;
    std::vector<std::string> args = {"--image-at", ws.At(98, "img4.bin")};
    for (const auto& s : c.settings) args.insert(args.end(), {"--set", s});
    const ToolResult r = ws.Program(c.type, args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    // Each job is given an image to program, so an empty page store shows that the setting was
    // refused before anything reached a device.
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store(socket).empty()) << socket;
  }
}

}  // namespace
