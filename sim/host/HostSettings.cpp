/*
 * Parses each text once when it is set and stores the number beside it. Value and HandOutText mark
 * a setting as read, and Unread lists those left unmarked. Setting a name again replaces its entry
 * and so drops the mark.
 */
#include "sim/host/HostSettings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

// Decimal or 0x hex, the whole text; nothing else is a number.
std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* s = text.c_str();
  int base = 10;
  // A bare "0x" is too short for this branch and then fails as decimal at the x. Leading zeros do
  // not mean octal: "010" is 10.
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  // Checked by hand because strtoull would also take leading spaces, signs and trailing text, and
  // would turn "-1" into a huge value.
  for (const char* p = s; *p; ++p) {
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) != 0
                         : (*p >= '0' && *p <= '9');
    if (!ok) return std::nullopt;
  }
  errno = 0;
  unsigned long long v = std::strtoull(s, nullptr, base);
  if (errno != 0 || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

void HostSettings::Set(const std::string& name, const std::string& text) {
  settings_[name] = Setting{text, ParseNumber(text)};
}

void HostSettings::SetValue(const std::string& name, std::uint32_t value) {
  settings_[name] = Setting{std::to_string(value), value};
}

std::optional<std::uint32_t> HostSettings::Value(const std::string& name) {
  auto it = settings_.find(name);
  if (it == settings_.end()) return std::nullopt;
  it->second.read = true;
  if (!it->second.value) {
    bool noted = false;
    // Each name is noted once, with the text it had at that first failed read.
    for (const auto& n : not_numbers_) noted = noted || n.first == name;
    if (!noted) not_numbers_.emplace_back(name, it->second.text);
  }
  return it->second.value;
}

std::vector<std::string> HostSettings::Unread() const {
  std::vector<std::string> names;
  for (const auto& [name, setting] : settings_) {
    if (!setting.read) names.push_back(name);
  }
  return names;
}

char* HostSettings::HandOutText(const std::string& name) {
  auto it = settings_.find(name);
  if (it == settings_.end()) return nullptr;
  it->second.read = true;
  // A list never moves its elements, so pointers handed out earlier stay valid as more copies are
  // added. The module may write to its copy without changing the setting.
  handed_texts_.push_back(it->second.text);
  return handed_texts_.back().data();
}

}  // namespace sim
