#include "tools/simprog/AccelFaults.h"

#include <cstdint>
#include <string_view>

#include "sim/AddressMap.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace simprog {

namespace {

namespace a = sim::addr;

struct NamedRegister {
  const char* name;
  std::uint32_t addr;
};
constexpr NamedRegister kRegisters[] = {
    {"compare", a::kCompareData},   {"lane0", a::kDutWData0},         {"lane1", a::kDutWData0 + 2},
    {"lane2", a::kDutWData0 + 4},   {"lane3", a::kDutWData0 + 6},     {"lane-select", a::kStrobe},
    {"id9", a::kPinCtrl},           {"sm-ctrl", a::kSmCtrl},          {"sm-count", a::kSmCount},
    {"sm-start", a::kSmStartAddr},  {"sm-compq", a::kSmCompQ},        {"sm-switch0", a::kSmSwitchMask0},
    {"sm-switch1", a::kSmSwitchMask1}, {"sm-switch2", a::kSmSwitchMask2}, {"sm-biterr", a::kSmBitErr},
};

[[noreturn]] void Bad(const std::string& text, const std::string& why) {
  throw UsageError("--fault: '" + text + "': " + why);
}

}  // namespace

void ParseAccelFault(const std::string& text, sim::AccelConfig& config) {
  auto& f = config.faults;
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  const bool has_arg = colon != std::string::npos;
  auto no_arg = [&] {
    if (has_arg) Bad(text, "takes no value");
  };
  auto arg = [&] {
    if (!has_arg || rest.empty()) Bad(text, "needs a value");
    return rest;
  };
  if (kind == "reg") {
    const std::string r = arg();
    const std::size_t eq = r.find('=');
    if (eq == std::string::npos) Bad(text, "is not reg:NAME=VALUE");
    const std::string name = r.substr(0, eq);
    for (const NamedRegister& n : kRegisters) {
      if (name == n.name) {
        f.stuck_registers[n.addr] = static_cast<std::uint32_t>(ParseNumber(r.substr(eq + 1), "--fault reg"));
        return;
      }
    }
    Bad(text, "no register named '" + name + "'");
  } else if (kind == "bram") {
    const std::string r = arg();
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      const std::size_t c = r.find(':', at);
      parts.push_back(r.substr(at, c == std::string::npos ? std::string::npos : c - at));
      if (c == std::string::npos) break;
      at = c + 1;
    }
    if (parts.size() != 3 && parts.size() != 4) Bad(text, "is not bram:WINDOW:WORD:BIT[:LEVEL]");
    sim::AccelFaults::RamBit bit;
    std::uint64_t words = 0;
    if (parts[0] == "first") {
      bit.window = sim::BramWindow::kFirst;
      words = sim::AccelUnit::kBufferWords;
    } else if (parts[0] == "addr") {
      bit.window = sim::BramWindow::kAddrRam;
      words = sim::AccelUnit::kAddrRamWords;
    } else if (parts[0] == "second") {
      bit.window = sim::BramWindow::kSecond;
      words = sim::AccelUnit::kBufferWords;
    } else if (parts[0] == "page") {
      bit.window = sim::BramWindow::kPageRam;
      words = sim::AccelUnit::kPageRamBytes / 4;
    } else {
      Bad(text, "no block-RAM window named '" + parts[0] + "' (first, addr, second, page)");
    }
    bit.word = static_cast<std::uint32_t>(ParseNumber(parts[1], "--fault bram word", words - 1));
    bit.bit = static_cast<unsigned>(ParseNumber(parts[2], "--fault bram bit", 31));
    bit.level = parts.size() == 4 ? ParseNumber(parts[3], "--fault bram level", 1) != 0 : true;
    f.ram_bits.push_back(bit);
  } else if (kind == "sm-busy") {
    no_arg();
    f.sm_stuck_busy = true;
  } else if (kind == "compq") {
    f.comp_q_extra = static_cast<std::uint32_t>(ParseNumber(arg(), "--fault compq"));
  } else if (kind == "ms-error") {
    const auto bits = static_cast<std::uint32_t>(ParseNumber(arg(), "--fault ms-error"));
    if (bits == 0 || (bits & ~0x3800u) != 0) Bad(text, "the error bits are 0x800, 0x1000 and 0x2000");
    f.ms_error_bits = bits;
  } else if (kind == "ms-busy") {
    no_arg();
    f.ms_stuck_busy = true;
  } else if (kind == "sb-addr") {
    f.sb_bram_addr_xor = static_cast<std::uint32_t>(ParseNumber(arg(), "--fault sb-addr"));
  } else if (kind == "timer") {
    config.timer_start = static_cast<std::uint16_t>(ParseNumber(arg(), "--fault timer", 0xFFFF));
  } else if (kind == "timer-frozen") {
    no_arg();
    config.timer_frozen = true;
  } else {
    Bad(text, "unknown kind '" + kind + "' (reg, bram, sm-busy, compq, ms-error, ms-busy, sb-addr, timer, timer-frozen)");
  }
}

}  // namespace simprog
