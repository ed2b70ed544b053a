// Value parsers and validators shared by simprog's commands. Every parser
// throws UsageError with a message naming the option and the bad value, so
// that a malformed value ends the run with status 64 before anything starts.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/simprog/Command.h"
#include "include/DeviceGeometry.h"

namespace simprog {

inline constexpr std::uint32_t kDeviceBlocks = nanddev::kBlocks;
inline constexpr std::uint32_t kPagesPerBlock = nanddev::kPagesPerBlock;
inline constexpr std::uint32_t kSpareBytes = nanddev::kPageSpareBytes;
inline constexpr int kSockets = 4;

// A decimal or 0x-hexadecimal number no larger than max. what names the
// option in the message.
std::uint64_t ParseNumber(std::string_view text, std::string_view what,
                          std::uint64_t max = 0xFFFFFFFFu);
// A socket as the event log numbers it, 1 to 4.
int ParseSocket(std::string_view text, std::string_view what = "socket");
// DUT index of a socket: socket N is DUT 4 - N.
constexpr int SocketToDut(int socket) { return kSockets - socket; }
// "1,2,4": distinct sockets.
std::vector<int> ParseSocketList(std::string_view text, std::string_view what = "--sockets");

// VER[:REV], the FPGA variant.
struct FpgaVariant {
  std::uint16_t version = 0x000C;
  std::uint8_t revision = 0;
};
// Without REV, the lowest revision the module runs on for that version.
FpgaVariant ParseFpga(std::string_view text, std::string_view what = "--fpga");
std::uint8_t LowestRevision(std::uint16_t version);

// A or A-B, blocks of the device, A <= B.
struct BlockRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};
BlockRange ParseBlockRange(std::string_view text, std::string_view what);
// B[,B...] where each B may be a range A-B.
std::vector<std::uint32_t> ParseBlockList(std::string_view text, std::string_view what);

// --bad N:B[,B...]
struct BadBlocks {
  int socket = 0;
  std::vector<std::uint32_t> blocks;
};
BadBlocks ParseBad(std::string_view text);
// --bad-at N:OFFSET:B[,B...]: the mark at another spare byte.
struct BadBlocksAt {
  int socket = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint32_t> blocks;
};
BadBlocksAt ParseBadAt(std::string_view text);

// --fail KIND:N:BLOCK[:PAGE]
enum class FaultKind { kProgram, kErase, kFlip, kBusy };
struct Fault {
  FaultKind kind = FaultKind::kProgram;
  int socket = 0;
  std::uint32_t block = 0;
  std::optional<std::uint32_t> page;
};
Fault ParseFail(std::string_view text);

// --set NAME=VALUE and the lines of a --settings file.
struct Setting {
  std::string name;
  std::string value;
};
Setting ParseSet(std::string_view text, std::string_view what = "--set");
// One NAME=VALUE a line; '#' starts a comment; blank lines are skipped.
std::vector<Setting> ReadSettingsFile(const std::string& path);

// --image-at B:FILE
struct ImageAt {
  std::uint32_t block = 0;
  std::string file;
};
ImageAt ParseImageAt(std::string_view text);

// --board 1|2|unknown
enum class Board { kType1, kType2, kUnknown };
Board ParseBoard(std::string_view text);

// The job's operations: erase, blank, program, verify, read, and id (the
// power-up with its ID check and scan, then the host's ID check).
enum class JobOp { kErase, kBlank, kProgram, kVerify, kRead, kId };
std::vector<JobOp> ParseOps(std::string_view text);
const char* JobOpName(JobOp op);

// The job options as typed.
struct JobArgs {
  std::string ops;
  std::string image;
  std::vector<std::string> image_at;
  std::string image_size;
  std::vector<std::string> select;
  std::vector<std::string> deselect;
  std::vector<std::string> set;
  std::vector<std::string> settings_files;
  std::optional<std::string> sockets;
  std::vector<std::string> bad;
  std::vector<std::string> bad_at;
  std::vector<std::string> fail;
  std::string fpga;
  std::string nop;
  std::vector<std::string> empty;
  std::vector<std::string> fresh;
  std::vector<std::string> devices;
  std::string out;
  std::string blocks;
  std::string range_blocks;
  std::string read_socket;
  bool progress = false;
  bool debug = false;
  bool stream = false;
};

// The job options checked.
struct JobSetup {
  std::vector<JobOp> ops;
  std::vector<ImageAt> images;  // --image is the one at block 0
  bool image_at_given = false;  // placed files (--image-at), --image among them
  std::optional<std::uint64_t> image_size;
  std::vector<BlockRange> select;
  std::vector<BlockRange> deselect;
  std::vector<Setting> settings;  // files first, in order, then --set
  std::vector<int> sockets;       // default all four
  std::vector<BadBlocks> bad;
  std::vector<BadBlocksAt> bad_at;
  std::vector<Fault> faults;
  FpgaVariant fpga;
  std::uint32_t nop = 4;
  std::vector<int> empty;
  std::vector<int> fresh;
  std::vector<std::string> devices;
  std::string out;
  std::optional<BlockRange> blocks;
  std::uint32_t range_blocks = 16;  // blocks of one host range
  std::optional<int> read_socket;   // the socket a read job reads
  bool progress = false;
  bool debug = false;               // the module's debug trace on stderr
  bool stream = false;              // streamed program and verify ranges where taken
};

// Adds the job options to a command.
void AddJobOptions(CLI::App& app, JobArgs& args);
// Checks every value; throws UsageError on the first bad one.
JobSetup CheckJobArgs(const JobArgs& args);

}  // namespace simprog
