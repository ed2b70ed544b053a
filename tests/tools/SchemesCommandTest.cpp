// simprog schemes: the registry as a user lists it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "support/UnbuiltSchemes.h"

namespace {

TEST(SimprogSchemes, ListsEveryRecordInRegistryOrder) {
  // Standard input comes from /dev/null and stderr is dropped, so the pipe carries nothing but the
  // command's stdout. The single quotes keep a program path with spaces as one shell word.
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
  // Fatal on purpose: the fixed indexes below reach up to 128 and would read past the end of a
  // shorter list.
  ASSERT_EQ(lines.size(), 129u);
  EXPECT_EQ(lines[0], "0x0 \"None\" provided");
  EXPECT_EQ(lines[1], "0x1 \"Skip Bad Blocks\" provided");
  EXPECT_EQ(lines[2], "0x35 \"Techsonic Mode4 style\" provided");
  EXPECT_EQ(lines[15], "0x6 \"Qualcomm MSM6100 style\" provided");
  EXPECT_EQ(lines[58].rfind("0xAD \"Generic MPF NFC_IMX_ECC & BBT\" ", 0), 0u);
  EXPECT_EQ(lines[128], "0x11C \"MPF - Davinci\" not provided");
  std::set<std::string> ids;
  for (const auto& line : lines) {
    const std::string id = line.substr(0, line.find(' '));
    ids.insert(id);
    // With base 16 stoul accepts the 0x prefix, so "0x35" gives 53.
    const bool provided = schemes::Provided(static_cast<std::uint32_t>(std::stoul(id, nullptr, 16)));
    // The closing quote is part of the suffix because a "not provided" line also ends in "
    // provided"; without the quote the wrong state would match.
    EXPECT_TRUE(line.ends_with(provided ? "\" provided" : "\" not provided")) << line;
  }
  // The set drops repeats, so 129 entries mean no ID is listed twice.
  EXPECT_EQ(ids.size(), 129u);
  // Two records share a display name; schemes are chosen by ID.
  EXPECT_EQ(lines[79], "0xD5 \"MTK_MTD_MP\" not provided");
  EXPECT_EQ(lines[80], "0xD6 \"MTK_MTD_MP\" provided");
  EXPECT_EQ(lines[9], "0x3C \"Skip with Specail Bad Block Mark\" provided");
  EXPECT_EQ(lines[123], "0x116 \"Skip With 3 ByteECC\" provided");
  EXPECT_EQ(lines[16], "0x1A \"Qualcomm Multiple Partition style\" provided");
}

}  // namespace
