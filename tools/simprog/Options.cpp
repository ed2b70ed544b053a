#include "tools/simprog/Options.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace simprog {

namespace {

[[noreturn]] void Bad(std::string_view what, std::string_view text, std::string_view why) {
  throw UsageError(std::string(what) + ": '" + std::string(text) + "' " + std::string(why));
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::uint32_t ParseBlock(std::string_view text, std::string_view what) {
  return static_cast<std::uint32_t>(ParseNumber(text, what, kDeviceBlocks - 1));
}

// A factory bad block carries one mark: at spare byte 0 (--bad) or at the
// byte --bad-at gives. Two different bytes for one block contradict.
void CheckMarkBytes(const std::vector<BadBlocks>& bad, const std::vector<BadBlocksAt>& bad_at) {
  std::map<std::pair<int, std::uint32_t>, std::uint32_t> marked;
  auto mark = [&](int socket, std::uint32_t block, std::uint32_t offset) {
    const auto [at, fresh] = marked.emplace(std::make_pair(socket, block), offset);
    if (!fresh && at->second != offset) {
      throw UsageError("--bad-at: block " + std::to_string(block) + " of socket " + std::to_string(socket) +
                       " is marked at spare byte " + std::to_string(at->second) + " and at " +
                       std::to_string(offset));
    }
  };
  for (const auto& b : bad) {
    for (std::uint32_t block : b.blocks) mark(b.socket, block, 0);
  }
  for (const auto& b : bad_at) {
    for (std::uint32_t block : b.blocks) mark(b.socket, block, b.offset);
  }
}

}  // namespace

std::uint64_t ParseNumber(std::string_view text, std::string_view what, std::uint64_t max) {
  std::string_view digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) Bad(what, text, "is not a number (decimal or 0x hexadecimal)");
  std::uint64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      Bad(what, text, "is not a number (decimal or 0x hexadecimal)");
    }
    if (value > (max - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
      Bad(what, text, "is out of range (at most " + std::to_string(max) + ")");
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  return value;
}

int ParseSocket(std::string_view text, std::string_view what) {
  std::uint64_t n = 0;
  try {
    n = ParseNumber(text, what, 0xFFFF);
  } catch (const UsageError&) {
    Bad(what, text, "is not a socket (1 to 4)");
  }
  if (n < 1 || n > static_cast<std::uint64_t>(kSockets)) Bad(what, text, "is not a socket (1 to 4)");
  return static_cast<int>(n);
}

std::vector<int> ParseSocketList(std::string_view text, std::string_view what) {
  std::vector<int> sockets;
  for (std::string_view part : Split(text, ',')) {
    int s = ParseSocket(part, what);
    if (std::find(sockets.begin(), sockets.end(), s) != sockets.end()) {
      Bad(what, text, "names socket " + std::to_string(s) + " twice");
    }
    sockets.push_back(s);
  }
  return sockets;
}

std::uint8_t LowestRevision(std::uint16_t version) {
  switch (version) {
    case 0xF110:
    case 0xF111:
      return 3;  // the accelerated FPGA from revision 3 on
    case 0xF112:
      return 2;  // the Nand-SB FPGA from revision 2 on
    default:
      return 0;
  }
}

FpgaVariant ParseFpga(std::string_view text, std::string_view what) {
  auto parts = Split(text, ':');
  if (parts.size() > 2) Bad(what, text, "is not VER[:REV]");
  FpgaVariant v;
  v.version = static_cast<std::uint16_t>(ParseNumber(parts[0], what, 0xFFFF));
  v.revision = parts.size() == 2 ? static_cast<std::uint8_t>(ParseNumber(parts[1], what, 0xFF))
                                 : LowestRevision(v.version);
  return v;
}

BlockRange ParseBlockRange(std::string_view text, std::string_view what) {
  // "-5" is a negative number, not a range with an empty start.
  if (!text.empty() && text.front() == '-') Bad(what, text, "is not a number (decimal or 0x hexadecimal)");
  auto parts = Split(text, '-');
  if (parts.size() > 2) Bad(what, text, "is not a block or a range A-B");
  BlockRange r;
  r.first = ParseBlock(parts[0], what);
  r.last = parts.size() == 2 ? ParseBlock(parts[1], what) : r.first;
  if (r.last < r.first) Bad(what, text, "ends before it starts");
  return r;
}

std::vector<std::uint32_t> ParseBlockList(std::string_view text, std::string_view what) {
  std::vector<std::uint32_t> blocks;
  for (std::string_view part : Split(text, ',')) {
    BlockRange r = ParseBlockRange(part, what);
    for (std::uint32_t b = r.first; b <= r.last; ++b) blocks.push_back(b);
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

BadBlocks ParseBad(std::string_view text) {
  auto parts = Split(text, ':');
  if (parts.size() != 2) Bad("--bad", text, "is not N:B[,B...]");
  BadBlocks b;
  b.socket = ParseSocket(parts[0], "--bad");
  b.blocks = ParseBlockList(parts[1], "--bad");
  return b;
}

BadBlocksAt ParseBadAt(std::string_view text) {
  auto parts = Split(text, ':');
  if (parts.size() != 3) Bad("--bad-at", text, "is not N:OFFSET:B[,B...]");
  BadBlocksAt b;
  b.socket = ParseSocket(parts[0], "--bad-at");
  b.offset = static_cast<std::uint32_t>(ParseNumber(parts[1], "--bad-at", kSpareBytes - 1));
  b.blocks = ParseBlockList(parts[2], "--bad-at");
  return b;
}

Fault ParseFail(std::string_view text) {
  auto parts = Split(text, ':');
  if (parts.size() != 3 && parts.size() != 4) Bad("--fail", text, "is not KIND:N:BLOCK[:PAGE]");
  Fault f;
  if (parts[0] == "program") {
    f.kind = FaultKind::kProgram;
  } else if (parts[0] == "erase") {
    f.kind = FaultKind::kErase;
  } else if (parts[0] == "flip") {
    f.kind = FaultKind::kFlip;
  } else if (parts[0] == "busy") {
    f.kind = FaultKind::kBusy;
  } else {
    Bad("--fail", text, "has no fault kind program, erase, flip or busy");
  }
  f.socket = ParseSocket(parts[1], "--fail");
  f.block = ParseBlock(parts[2], "--fail");
  if (parts.size() == 4) f.page = static_cast<std::uint32_t>(ParseNumber(parts[3], "--fail", kPagesPerBlock - 1));
  return f;
}

Setting ParseSet(std::string_view text, std::string_view what) {
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) Bad(what, text, "is not NAME=VALUE");
  return Setting{std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

std::vector<Setting> ReadSettingsFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw UsageError("--settings: cannot read '" + path + "'");
  std::vector<Setting> settings;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string_view s = line;
    std::size_t hash = s.find('#');
    if (hash != std::string_view::npos) s = s.substr(0, hash);
    s = Trim(s);
    if (s.empty()) continue;
    settings.push_back(ParseSet(s, "--settings " + path + " line " + std::to_string(number)));
  }
  return settings;
}

ImageAt ParseImageAt(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 >= text.size()) Bad("--image-at", text, "is not B:FILE");
  ImageAt a;
  a.block = ParseBlock(text.substr(0, colon), "--image-at");
  a.file = std::string(text.substr(colon + 1));
  return a;
}

Board ParseBoard(std::string_view text) {
  if (text == "1") return Board::kType1;
  if (text == "2") return Board::kType2;
  if (text == "unknown") return Board::kUnknown;
  Bad("--board", text, "is not 1, 2 or unknown");
}

std::vector<JobOp> ParseOps(std::string_view text) {
  std::vector<JobOp> ops;
  for (std::string_view part : Split(text, ',')) {
    if (part == "erase") {
      ops.push_back(JobOp::kErase);
    } else if (part == "blank") {
      ops.push_back(JobOp::kBlank);
    } else if (part == "program") {
      ops.push_back(JobOp::kProgram);
    } else if (part == "verify") {
      ops.push_back(JobOp::kVerify);
    } else if (part == "read") {
      ops.push_back(JobOp::kRead);
    } else if (part == "id") {
      ops.push_back(JobOp::kId);
    } else {
      Bad("job", part, "is not an operation (erase, blank, program, verify, read, id)");
    }
  }
  return ops;
}

const char* JobOpName(JobOp op) {
  switch (op) {
    case JobOp::kErase: return "erase";
    case JobOp::kBlank: return "blank";
    case JobOp::kProgram: return "program";
    case JobOp::kVerify: return "verify";
    case JobOp::kRead: return "read";
    case JobOp::kId: return "id";
  }
  return "?";
}

void AddJobOptions(CLI::App& app, JobArgs& a) {
  // A value given is never empty, and each occurrence takes one value, so
  // that a word after an option is never taken for a second value.
  const CLI::Validator given(
      [](std::string& v) { return v.empty() ? std::string("'' is empty") : std::string(); }, "", "given");
  auto one = [&](CLI::Option* o) { return o->check(given)->allow_extra_args(false); };
  app.add_option("ops", a.ops, "OP[,OP...]: erase, blank, program, verify, read, id")->check(given);
  one(app.add_option("--image", a.image, "the image, placed at logical block 0"));
  one(app.add_option("--image-at", a.image_at, "B:FILE, a file placed at logical block B (repeatable)"));
  one(app.add_option("--image-size", a.image_size, "the image size the host reports, in bytes"));
  one(app.add_option("--select", a.select, "B-B, add blocks to the data selection (repeatable)"));
  one(app.add_option("--deselect", a.deselect, "B-B, take blocks out of the data selection (repeatable)"));
  one(app.add_option("--set", a.set, "\"NAME=VALUE\", a job setting (repeatable)"));
  one(app.add_option("--settings", a.settings_files, "FILE, settings one NAME=VALUE a line"));
  one(app.add_option_function<std::string>(
      "--sockets", [&a](const std::string& v) { a.sockets = v; }, "LIST, the sockets taking part (1 to 4; default all)"));
  one(app.add_option("--bad", a.bad, "N:B[,B...], factory bad blocks of socket N (repeatable)"));
  one(app.add_option("--bad-at", a.bad_at, "N:OFFSET:B[,B...], bad blocks marked at another spare byte"));
  one(app.add_option("--fail", a.fail, "KIND:N:BLOCK[:PAGE], an injected fault (program, erase, flip, busy)"));
  one(app.add_option("--fpga", a.fpga,
                     "VER[:REV], the FPGA variant (default 0x000C; without REV the lowest the module runs on)"));
  one(app.add_option("--nop", a.nop, "N, partial programs allowed per page between erases (default 4)"));
  one(app.add_option("--empty", a.empty, "N, socket N has no device (repeatable)"));
  one(app.add_option("--fresh", a.fresh,
                     "N, socket N starts from a fresh device, which replaces the stored one when the job saves (repeatable)"));
  one(app.add_option("--devices", a.devices, "DIR, where the devices are kept between jobs (repeatable)"));
  one(app.add_option("--out", a.out, "DIR, where the event log, read data and result are written"));
  one(app.add_option("--blocks", a.blocks, "A-B, the blocks a read job reads (default the whole device)"));
  one(app.add_option("--range-blocks", a.range_blocks, "N, blocks of one host range (default 16)"));
  one(app.add_option("--read-socket", a.read_socket, "N, the socket a read job reads"));
  app.add_flag("--progress", a.progress, "the phase and the blocks done on stderr");
  app.add_flag("--debug", a.debug, "the module's debug trace on stderr");
  app.add_flag("--stream", a.stream, "program and verify through the host's image stream where the FPGA has it");
  app.footer(
      "OP: erase, blank (blank check), program, verify, read, id (power-up with the ID check and the\n"
      "bad-block scan, then the host's ID check). \"program\" alone runs erase, blank check, program and,\n"
      "when \"Verify After Programming\" is 1, verify. program and verify need an image; read, blank and\n"
      "erase without one take the whole device. The operation comes first: simprog job OP [options].\n"
      "Every job needs \"Bad block handling type\", e.g. --set \"Bad block handling type=1\" (Skip).");
}

JobSetup CheckJobArgs(const JobArgs& a) {
  JobSetup s;
  if (a.ops.empty()) {
    // Options put before the operation are the usual cause.
    throw UsageError(
        "job: ops is required, and the operation comes first: simprog job OP[,OP...] [options], OP being "
        "erase, blank, program, verify, read or id");
  }
  s.ops = ParseOps(a.ops);
  auto check_file = [](const std::string& option, const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      throw UsageError(option + ": '" + file + "' is not a readable file");
    }
  };
  if (!a.image.empty()) {
    check_file("--image", a.image);
    s.images.push_back(ImageAt{0, a.image});
  }
  s.image_at_given = !a.image_at.empty();
  for (const auto& t : a.image_at) {
    ImageAt at = ParseImageAt(t);
    check_file("--image-at", at.file);
    s.images.push_back(at);
  }
  if (!a.image_size.empty()) {
    s.image_size = ParseNumber(a.image_size, "--image-size",
                               std::uint64_t{nanddev::kBlocks} * nanddev::kBlockBytes);
  }
  for (const auto& t : a.select) s.select.push_back(ParseBlockRange(t, "--select"));
  for (const auto& t : a.deselect) s.deselect.push_back(ParseBlockRange(t, "--deselect"));
  for (const auto& f : a.settings_files) {
    for (auto& setting : ReadSettingsFile(f)) s.settings.push_back(std::move(setting));
  }
  for (const auto& t : a.set) s.settings.push_back(ParseSet(t));
  s.sockets = a.sockets ? ParseSocketList(*a.sockets) : std::vector<int>{1, 2, 3, 4};
  for (const auto& t : a.bad) s.bad.push_back(ParseBad(t));
  for (const auto& t : a.bad_at) s.bad_at.push_back(ParseBadAt(t));
  CheckMarkBytes(s.bad, s.bad_at);
  for (const auto& t : a.fail) s.faults.push_back(ParseFail(t));
  if (!a.fpga.empty()) s.fpga = ParseFpga(a.fpga);
  s.stream = a.stream;
  if (!a.nop.empty()) {
    s.nop = static_cast<std::uint32_t>(ParseNumber(a.nop, "--nop", 0xFFFF));
    if (s.nop == 0) throw UsageError("--nop: '0' is out of range (at least 1)");
  }
  for (const auto& t : a.empty) s.empty.push_back(ParseSocket(t, "--empty"));
  for (const auto& t : a.fresh) s.fresh.push_back(ParseSocket(t, "--fresh"));
  // A directory given twice would have its second set overwrite the first.
  auto canon = [](const std::string& dir) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
    p = p.lexically_normal();
    while (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
  };
  for (std::size_t i = 0; i < a.devices.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (canon(a.devices[i]) == canon(a.devices[j])) {
        throw UsageError("--devices: '" + a.devices[i] + "' is given more than once");
      }
    }
  }
  s.devices = a.devices;
  s.out = a.out;
  if (!a.blocks.empty()) s.blocks = ParseBlockRange(a.blocks, "--blocks");
  if (!a.range_blocks.empty()) {
    s.range_blocks = static_cast<std::uint32_t>(ParseNumber(a.range_blocks, "--range-blocks", kDeviceBlocks));
    if (s.range_blocks == 0) throw UsageError("--range-blocks: a range holds at least one block");
  }
  if (!a.read_socket.empty()) s.read_socket = ParseSocket(a.read_socket, "--read-socket");
  s.progress = a.progress;
  s.debug = a.debug;
  return s;
}

}  // namespace simprog
