// The job's settings as the host holds them: by exact name, each a text
// and, when the text is a number (decimal or 0x hex), its value.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class HostSettings {
 public:
  void Set(const std::string& name, const std::string& text);
  void SetValue(const std::string& name, std::uint32_t value);
  void Remove(const std::string& name) { settings_.erase(name); }
  void Clear() { settings_.clear(); }

  // The numeric value; none when the setting is missing or no number. A
  // setting read this way whose text is no number is noted.
  std::optional<std::uint32_t> Value(const std::string& name);
  // A copy of the text that stays valid for the job; null when missing.
  char* HandOutText(const std::string& name);

  // The settings given that were never read, by name, in name order.
  std::vector<std::string> Unread() const;
  // Settings read as numbers whose text is none: name and text, in the
  // order they were first read.
  const std::vector<std::pair<std::string, std::string>>& NotNumbers() const { return not_numbers_; }

 private:
  struct Setting {
    std::string text;
    std::optional<std::uint32_t> value;
    bool read = false;
  };

  std::map<std::string, Setting> settings_;
  std::list<std::string> handed_texts_;  // the copies handed out
  std::vector<std::pair<std::string, std::string>> not_numbers_;
};

}  // namespace sim
