// simprog schemes: the registry as a user lists it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

TEST(SimprogSchemes, ListsEveryRecordInRegistryOrder) {
  const std::string cmd = std::string("'") + SIMPROG_PATH + "' schemes </dev/null 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 129u);
  EXPECT_EQ(lines[0], "0x0 \"None\" provided");
  EXPECT_EQ(lines[1], "0x1 \"Skip Bad Blocks\" provided");
  EXPECT_EQ(lines[2], "0x35 \"Techsonic Mode4 style\" provided");
  EXPECT_EQ(lines[15], "0x6 \"Qualcomm MSM6100 style\" provided");
  EXPECT_EQ(lines[58], "0xAD \"Generic MPF NFC_IMX_ECC & BBT\" not provided");
  EXPECT_EQ(lines[128], "0x11C \"MPF - Davinci\" not provided");
  std::set<std::string> ids;
  int provided = 0;
  // The six skip schemes that write bad-block tables, counted apart.
  const std::set<std::string> table_skip = {"0x35", "0x48", "0x27", "0xA6", "0xE3", "0x54"};
  int table_skip_provided = 0;
  // The eight reserved-area schemes, counted apart too.
  const std::set<std::string> reserved_area = {"0x6C", "0xE1", "0xC9", "0xE6",
                                               "0xE9", "0xF8", "0xB",  "0x10"};
  int reserved_area_provided = 0;
  // The Icera and PocketMory schemes, counted apart.
  const std::set<std::string> icera_pocketmory = {"0x98", "0xF0", "0x6F"};
  int icera_pocketmory_provided = 0;
  // The MediaTek schemes, counted apart.
  const std::set<std::string> mediatek = {"0x63", "0x9D", "0xEE"};
  int mediatek_provided = 0;
  for (const auto& line : lines) {
    ids.insert(line.substr(0, line.find(' ')));
    if (line.ends_with("\" provided")) {
      if (table_skip.count(line.substr(0, line.find(' '))) != 0) {
        ++table_skip_provided;
        continue;
      }
      if (reserved_area.count(line.substr(0, line.find(' '))) != 0) {
        ++reserved_area_provided;
        continue;
      }
      if (icera_pocketmory.count(line.substr(0, line.find(' '))) != 0) {
        ++icera_pocketmory_provided;
        continue;
      }
      if (mediatek.count(line.substr(0, line.find(' '))) != 0) {
        ++mediatek_provided;
        continue;
      }
      ++provided;
    } else {
      EXPECT_TRUE(line.ends_with("\" not provided")) << line;
    }
  }
  EXPECT_EQ(ids.size(), 129u);
  EXPECT_EQ(table_skip_provided, 6);
  EXPECT_EQ(reserved_area_provided, 8);
  EXPECT_EQ(icera_pocketmory_provided, 3);
  // The three base schemes, the thirteen multi-partition schemes, the
  // twenty skip variants and the three XSR reserved-area schemes.
  EXPECT_EQ(provided, 39);
  EXPECT_EQ(mediatek_provided, 3);
  EXPECT_EQ(lines[9], "0x3C \"Skip with Specail Bad Block Mark\" provided");
  EXPECT_EQ(lines[123], "0x116 \"Skip With 3 ByteECC\" provided");
  EXPECT_EQ(lines[16], "0x1A \"Qualcomm Multiple Partition style\" provided");
}

}  // namespace
