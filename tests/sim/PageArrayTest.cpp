// A device's array kept in a raw device file: pages where the device has
// them, erased blocks as holes and the file ending after its last written
// block, written back only where a page changed, and read back as it was
// left; and the same array kept in memory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/DeviceGeometry.h"
#include "sim/chip/PageArray.h"

namespace {

namespace fs = std::filesystem;
using sim::FilePageArray;
using sim::MemoryPageArray;

constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlock = nanddev::kBlockBytes;
constexpr std::uint32_t kPages = nanddev::kPagesPerBlock;

std::vector<std::uint8_t> Page(std::uint8_t fill) { return std::vector<std::uint8_t>(kPage, fill); }

struct TempFile {
  fs::path dir;
  TempFile() {
    std::string tmpl = (fs::temp_directory_path() / "page-array-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
  }
  ~TempFile() { fs::remove_all(dir); }
  std::string Path() const { return (dir / "socket-1.nand").string(); }
  std::string Bytes() const {
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::int64_t Mtime() const {
    struct stat st {};
    ::stat(Path().c_str(), &st);
    return std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  }
  // True when the block holds no data in the file (a hole or past its end).
  bool Hole(std::uint32_t block) const {
    const int fd = ::open(Path().c_str(), O_RDONLY);
    const off_t at = static_cast<off_t>(std::uint64_t{block} * kBlock);
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    ::close(fd);
    return data < 0 || data >= at + static_cast<off_t>(kBlock);
  }
};

TEST(FilePageArray, PagesGoWhereTheDeviceHasThemAndErasedBlocksAreHoles) {
  TempFile f;
  {
    FilePageArray a(f.Path(), FilePageArray::Mode::kNew);
    EXPECT_TRUE(a.IsNew());
    a.Write(0 * kPages + 3, Page(0x11).data());
    // More blocks than the array holds in memory at once.
    for (std::uint32_t b = 5; b < 20; ++b) a.Write(b * kPages + 1, Page(static_cast<std::uint8_t>(b)).data());
    a.EraseBlock(19);
    ASSERT_TRUE(a.Flush()) << a.Error();
  }
  // The file ends after block 18, the last that holds something; page
  // (B, P) sits at (B * 64 + P) * 2112, erased pages of a written block as
  // 0xFF, blocks 1 to 4 holes.
  const std::string raw = f.Bytes();
  ASSERT_EQ(raw.size(), 19 * kBlock);
  EXPECT_EQ(raw.substr(3 * kPage, kPage), std::string(kPage, '\x11'));
  EXPECT_EQ(raw.substr(2 * kPage, kPage), std::string(kPage, '\xFF'));
  EXPECT_EQ(raw.substr((7 * kPages + 1) * kPage, kPage), std::string(kPage, '\x07'));
  for (std::uint32_t b = 1; b <= 4; ++b) EXPECT_TRUE(f.Hole(b)) << b;
  EXPECT_FALSE(f.Hole(0));

  FilePageArray back(f.Path(), FilePageArray::Mode::kReadOnly);
  EXPECT_FALSE(back.IsNew());
  ASSERT_NE(back.Page(3), nullptr);
  EXPECT_EQ(back.Page(3)[0], 0x11);
  EXPECT_EQ(back.Page(2), nullptr);
  EXPECT_EQ(back.Page(2 * kPages), nullptr);
  ASSERT_NE(back.Page(18 * kPages + 1), nullptr);
  EXPECT_EQ(back.Page(18 * kPages + 1)[kPage - 1], 18);
  EXPECT_EQ(back.Page(19 * kPages + 1), nullptr);
  EXPECT_EQ(back.Page(4095 * kPages + 63), nullptr);
}

TEST(FilePageArray, OnlyChangedBlocksAreWrittenAndErasingTheLastShortensTheFile) {
  TempFile f;
  {
    FilePageArray a(f.Path(), FilePageArray::Mode::kNew);
    a.Write(2 * kPages, Page(0x22).data());
    a.Write(9 * kPages, Page(0x99).data());
    ASSERT_TRUE(a.Flush());
  }
  const std::string before = f.Bytes();
  const std::int64_t mtime = f.Mtime();
  {
    // The same bytes again, an erased page erased, an erased block erased.
    FilePageArray a(f.Path(), FilePageArray::Mode::kExisting);
    a.Write(2 * kPages, Page(0x22).data());
    a.Write(2 * kPages + 1, Page(0xFF).data());
    a.EraseBlock(5);
    ASSERT_TRUE(a.Flush());
    EXPECT_FALSE(a.Changed());
  }
  EXPECT_EQ(f.Mtime(), mtime);
  EXPECT_TRUE(f.Bytes() == before);
  {
    FilePageArray a(f.Path(), FilePageArray::Mode::kExisting);
    a.EraseBlock(9);
    a.EraseBlock(2);
    ASSERT_TRUE(a.Flush());
    EXPECT_TRUE(a.Changed());
  }
  EXPECT_EQ(f.Bytes().size(), 0u);
}

TEST(FilePageArray, AFileLongerThanTheDeviceOrNoRegularFileIsRefused) {
  TempFile f;
  {
    std::ofstream(f.Path(), std::ios::binary);
  }
  fs::resize_file(f.Path(), FilePageArray::kFileBytes + kPage);
  EXPECT_THROW(FilePageArray(f.Path(), FilePageArray::Mode::kExisting), std::runtime_error);
  fs::remove(f.Path());
  fs::create_directory(f.Path());
  EXPECT_THROW(FilePageArray(f.Path(), FilePageArray::Mode::kReadOnly), std::runtime_error);
  EXPECT_THROW(FilePageArray((f.dir / "none" / "x").string(), FilePageArray::Mode::kExisting), std::runtime_error);
}

TEST(MemoryPageArray, PagesAndProgramsAreKeptAndErasedPagesHoldNothing) {
  MemoryPageArray a;
  EXPECT_TRUE(a.IsNew());
  a.Write(7, Page(0x00).data());
  a.Write(8, Page(0x5A).data());
  a.Write(8, Page(0xFF).data());
  EXPECT_EQ(a.StoredPages(), 1u);
  EXPECT_EQ(a.Page(8), nullptr);
  ASSERT_NE(a.Page(7), nullptr);
  EXPECT_EQ(a.Page(7)[2111], 0x00);
  a.SetPrograms(7, 2);
  EXPECT_TRUE(a.ProgramsChanged());
  a.Settle();
  EXPECT_FALSE(a.Changed() || a.ProgramsChanged() || a.IsNew());
  a.EraseBlock(0);
  EXPECT_EQ(a.StoredPages(), 0u);
  EXPECT_TRUE(a.Changed());
  EXPECT_EQ(a.Programs(7), 2);  // the chip clears them with the erase
}

}  // namespace
