// simprog as a user runs it: the handshake, usage errors, and the module's
// two blocks as sections of the built tool.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

fs::path TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "simprog-test-XXXXXX").string();
  char* d = mkdtemp(tmpl.data());
  return d != nullptr ? fs::path(d) : fs::temp_directory_path();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& env = "") {
  fs::path dir = TempDir();
  std::string cmd = env + " " + Quote(SIMPROG_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string()) + " </dev/null";
  ToolRun r;
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(dir / "out");
  r.err = ReadFile(dir / "err");
  fs::remove_all(dir);
  return r;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool IsUpperHex(const std::string& s, std::size_t digits) {
  if (s.size() != digits) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "December 21 2012 15:11:25": full month name, the day without a leading
// zero, the year and a 24-hour time.
bool IsBuildDate(const std::string& s) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  std::istringstream in(s);
  std::string month, day, year, clock, rest;
  if (!(in >> month >> day >> year >> clock) || (in >> rest)) return false;
  if (s != month + " " + day + " " + year + " " + clock) return false;
  bool month_ok = false;
  for (const char* m : kMonths) month_ok = month_ok || month == m;
  if (!month_ok || !AllDigits(day) || day[0] == '0' || std::stoi(day) > 31) return false;
  if (!AllDigits(year) || year.size() != 4) return false;
  if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':') return false;
  std::string h = clock.substr(0, 2), mi = clock.substr(3, 2), se = clock.substr(6, 2);
  return AllDigits(h) && AllDigits(mi) && AllDigits(se) && std::stoi(h) < 24 && std::stoi(mi) < 60 &&
         std::stoi(se) < 60;
}

TEST(SimprogHandshake, LoadsTheModuleTradesBothSignalsAndExits0) {
  for (const char* board : {"", "1", "2"}) {
    SCOPED_TRACE(board);
    std::vector<std::string> args = {"handshake"};
    if (*board != '\0') args.insert(args.end(), {"--board", board});
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "module NF4G08AB\n"));
    EXPECT_TRUE(Contains(r.out, "  Quorvane Corporation Algorithm\n  OS=OSE 4.3.1\n  Compiler="));
    EXPECT_TRUE(Contains(r.out, "\n  Encryption=1\n  Signature="));
    EXPECT_TRUE(Contains(r.out, "signal 3 answered: algorithm type 5 (API type 2)\n"
                                "  4096 sectors, the last 0x20FDF000 to 0x20FFFFFF\n"
                                "after signal 3: 1 live pool block\n"
                                "signal 4 answered\n"
                                "after signal 4: 0 live pool blocks\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.err, "LmAlgInit():  Received ptr to ProgAPI\n"
                                "LmAlgInit():  Sent ptr to MoxAlgorithm.\n"))
        << r.err;
  }
}

TEST(SimprogHandshake, AnUnknownBoardEndsTheModuleAndExits2) {
  ToolRun r = RunTool({"handshake", "--board", "unknown"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "exception 37 at ..\\LM_Phapi line 240: unable to determine Controller Board type\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "signal 3 was not answered\n"));
  EXPECT_FALSE(Contains(r.out, "signal 4"));
  EXPECT_TRUE(Contains(r.err, "LmAlgInit():  Received ptr to ProgAPI\n"));
  EXPECT_FALSE(Contains(r.err, "Sent ptr"));
}

TEST(SimprogUsage, BadInputExits64WithAMessageAndStartsNothing) {
  const struct {
    std::vector<std::string> args;
    const char* message;  // part of the message on stderr
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"handshake", "--board", "3"}, "--board: '3' is not 1, 2 or unknown"},
      {{"handshake", "--bogus"}, "--bogus"},
      {{"job"}, "ops is required"},
      {{"job", "erase,melt"}, "'melt' is not an operation"},
      {{"job", "erase", "--sockets", "5"}, "--sockets: '5' is not a socket (1 to 4)"},
      {{"job", "erase", "--sockets", "1,1"}, "names socket 1 twice"},
      {{"job", "erase", "--fpga", "0xZZ"}, "--fpga: '0xZZ' is not a number"},
      {{"job", "erase", "--fpga", "12:3:4"}, "is not VER[:REV]"},
      {{"job", "erase", "--fpga", "0x10000"}, "is out of range"},
      {{"job", "erase", "--bad", "2:5-3"}, "ends before it starts"},
      {{"job", "erase", "--bad", "2"}, "is not N:B[,B...]"},
      {{"job", "erase", "--bad", "1:4096"}, "--bad: '4096' is out of range"},
      {{"job", "erase", "--bad-at", "1:64:3"}, "--bad-at: '64' is out of range"},
      {{"job", "erase", "--fail", "melt:1:3"}, "has no fault kind"},
      {{"job", "erase", "--fail", "program:0:3"}, "is not a socket"},
      {{"job", "erase", "--fail", "program:1:3:64"}, "'64' is out of range"},
      {{"job", "erase", "--set", "=5"}, "is not NAME=VALUE"},
      {{"job", "erase", "--settings", "/nonexistent/settings.txt"}, "cannot read"},
      {{"job", "erase", "--image", "/nonexistent/image.bin"}, "is not a readable file"},
      {{"job", "erase", "--nop", "0"}, "--nop: '0' is out of range"},
      {{"job", "erase", "--nop", "-1"}, "is not a number"},
      {{"job", "erase", "--image-size", "12abc"}, "is not a number"},
      {{"job", "erase", "--select", "1-2-3"}, "is not a block or a range"},
      {{"job", "erase", "--empty", "x"}, "--empty: 'x' is not a socket"},
      {{"dump", "--socket", "1"}, "--devices is required"},
      {{"dump", "--devices", "d", "--socket", "0"}, "--socket: '0' is not a socket"},
      {{"dump", "--devices", "d", "--socket", "1", "--page", "64"}, "--page: '64' is out of range"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 64) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    EXPECT_FALSE(Contains(r.err, "MoxAlgorithm Constructed"));
    EXPECT_FALSE(Contains(r.err, "LmAlgInit"));
    EXPECT_EQ(r.out.find("signal"), std::string::npos);
  }
}

TEST(SimprogUsage, WellFormedJobOptionsAreAcceptedUpToADeviceDirectoryGivenTwice) {
  fs::path dir = TempDir();
  std::ofstream(dir / "settings.txt") << "# job settings\n\nBad block handling type=0x1\nVerify After Programming = 1 # on\n";
  std::ofstream(dir / "image.bin") << "x";
  ToolRun r = RunTool({"job", "erase,blank,program,verify,read", "--image", (dir / "image.bin").string(), "--image-at",
                   "7:" + (dir / "image.bin").string(), "--image-size", "0x1000", "--select", "0-3", "--deselect",
                   "2", "--set", "Skip Free Pages=1", "--settings", (dir / "settings.txt").string(), "--sockets",
                   "1,4", "--bad", "1:3,7-9", "--bad-at", "2:5:10", "--fail", "busy:3:4:63", "--fail",
                   "erase:2:4095", "--fpga", "0x0010:4", "--nop", "1", "--empty", "2", "--fresh", "3", "--devices",
                   dir.string(), "--devices", (dir / "." / "").string(), "--out", dir.string(), "--blocks", "0-4095", "--progress"});
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 64);
  EXPECT_TRUE(Contains(r.err, "--devices: '" + (dir / "." / "").string() + "' is given more than once")) << r.err;
}

// --- The module's sections in the built tool -------------------------------

std::map<std::string, std::string> Sections(const std::string& image) {
  std::map<std::string, std::string> out;
  if (image.size() < sizeof(Elf64_Ehdr)) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return out;
  auto header = [&](std::size_t i) {
    Elf64_Shdr sh{};
    std::size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= image.size()) std::memcpy(&sh, image.data() + at, sizeof sh);
    return sh;
  };
  Elf64_Shdr names = header(eh.e_shstrndx);
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = header(i);
    if (names.sh_offset + sh.sh_name >= image.size()) continue;
    std::string name(image.data() + names.sh_offset + sh.sh_name);
    if (sh.sh_type == SHT_NOBITS || sh.sh_offset + sh.sh_size > image.size()) continue;
    out[name] = image.substr(sh.sh_offset, sh.sh_size);
  }
  return out;
}

std::uint32_t BE32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

bool AllZero(const std::string& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] != '\0') return false;
  }
  return true;
}

TEST(SimprogSections, TheConfigurationBlockIsASectionOfItsOwn) {
  auto sections = Sections(ReadFile(SIMPROG_PATH));
  ASSERT_TRUE(sections.count(".oselm_config"));
  const std::string& b = sections[".oselm_config"];
  ASSERT_EQ(b.size(), 4164u);
  EXPECT_EQ(BE32(b, 0), 0x2BAD4ADAu);
  EXPECT_EQ(BE32(b, 4), 0x1000u);
  EXPECT_EQ(BE32(b, 8), 0x10Eu);
  EXPECT_EQ(BE32(b, 12), 0u);
  EXPECT_EQ(BE32(b, 16), 0u);
  EXPECT_TRUE(AllZero(b, 24, 36));
  EXPECT_EQ(b.substr(36, 15), "OSE load module");
  EXPECT_TRUE(AllZero(b, 51, 68));
  const std::string text =
      "OSE_LM_IDENTITY=NF4G08AB\n"
      "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
      "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
      "OSE_LM_POOL_SIZE=0x8000\n"
      "OSE_LM_SUPERVISOR_MODE=YES\n"
      "OSE_LM_MAIN_NAME=NF4G08AB\n"
      "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
      "OSE_LM_MAIN_PRIORITY=20\n";
  EXPECT_EQ(text.size(), 270u);
  EXPECT_EQ(b.substr(68, 270), text);
  EXPECT_TRUE(AllZero(b, 68 + 270, 4164));
}

TEST(SimprogSections, TheIdentificationBlockIsASectionOfItsOwn) {
  auto sections = Sections(ReadFile(SIMPROG_PATH));
  ASSERT_TRUE(sections.count(".alg_ident"));
  const std::string& b = sections[".alg_ident"];
  ASSERT_EQ(b.size(), 1052u);
  EXPECT_EQ(b.substr(0, 30), "Quorvane Corporation Algorithm");
  EXPECT_TRUE(AllZero(b, 30, 40));
  std::size_t end = b.find('\0', 40);
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(AllZero(b, end, b.size()));
  std::vector<std::string> lines;
  std::istringstream in(b.substr(40, end - 40));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(b[end - 1], '\n');
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
  EXPECT_EQ(lines[1].rfind("Compiler=", 0), 0u);
  EXPECT_GT(lines[1].size(), 9u);
  EXPECT_NE(lines[1][9], ' ');
  EXPECT_EQ(lines[2].rfind("Builddate=", 0), 0u);
  EXPECT_TRUE(IsBuildDate(lines[2].substr(10))) << lines[2];
  EXPECT_EQ(lines[3], "Encryption=1");
  EXPECT_EQ(lines[4].rfind("Signature=", 0), 0u);
  EXPECT_TRUE(IsUpperHex(lines[4].substr(10), 58)) << lines[4];
}

// --- The build step that writes the identification details ------------------

std::string RunIdentStep(const fs::path& root, const std::string& epoch) {
  fs::path out = root / "out" / "AlgIdent.inc";
  std::string cmd = "SOURCE_DATE_EPOCH=" + epoch + " " + Quote(CMAKE_COMMAND_PATH) + " -DSOURCE_ROOT=" +
                    Quote(root.string()) + " -DOUTPUT=" + Quote(out.string()) +
                    " '-DCOMPILER=TestCC 1.0' -P " + Quote(ALG_IDENT_SCRIPT) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return ReadFile(out);
}

std::string Define(const std::string& text, const std::string& name) {
  const std::string head = "#define " + name + " \"";
  std::size_t at = text.find(head);
  if (at == std::string::npos) return "";
  at += head.size();
  std::size_t end = text.find('"', at);
  return end == std::string::npos ? "" : text.substr(at, end - at);
}

TEST(IdentBuildStep, FixedDateGivesTheDateFormAndTheSignatureFollowsTheSources) {
  fs::path root = TempDir();
  fs::create_directories(root / "frame");
  std::ofstream(root / "frame" / "A.cpp") << "int a = 1;\n";

  // 1356102685: Friday 21 December 2012, 15:11:25 UTC.
  std::string first = RunIdentStep(root, "1356102685");
  EXPECT_EQ(Define(first, "ALG_IDENT_BUILDDATE"), "December 21 2012 15:11:25");
  EXPECT_EQ(Define(first, "ALG_IDENT_COMPILER"), "TestCC 1.0");
  std::string sig = Define(first, "ALG_IDENT_SIGNATURE");
  EXPECT_TRUE(IsUpperHex(sig, 58)) << sig;

  EXPECT_EQ(Define(RunIdentStep(root, "1356102685"), "ALG_IDENT_SIGNATURE"), sig);  // reproducible

  // 1357398245: Saturday 5 January 2013, 15:04:05 UTC: the day without a zero.
  std::string other_date = RunIdentStep(root, "1357398245");
  EXPECT_EQ(Define(other_date, "ALG_IDENT_BUILDDATE"), "January 5 2013 15:04:05");
  EXPECT_NE(Define(other_date, "ALG_IDENT_SIGNATURE"), sig);

  std::ofstream(root / "frame" / "A.cpp") << "int a = 2;\n";
  std::string changed = RunIdentStep(root, "1356102685");
  EXPECT_EQ(Define(changed, "ALG_IDENT_BUILDDATE"), "December 21 2012 15:11:25");
  EXPECT_NE(Define(changed, "ALG_IDENT_SIGNATURE"), sig);
  fs::remove_all(root);
}

}  // namespace
