// The job's settings as the host holds them: by exact name, each a text
// and, when the text is a number (decimal or 0x hex), its value.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace sim {

class HostSettings {
 public:
  void Set(const std::string& name, const std::string& text);
  void SetValue(const std::string& name, std::uint32_t value);
  void Remove(const std::string& name) { settings_.erase(name); }
  void Clear() { settings_.clear(); }

  // The numeric value; none when the setting is missing or no number.
  std::optional<std::uint32_t> Value(const std::string& name) const;
  // A copy of the text that stays valid for the job; null when missing.
  char* HandOutText(const std::string& name);

 private:
  struct Setting {
    std::string text;
    std::optional<std::uint32_t> value;
  };

  std::map<std::string, Setting> settings_;
  std::list<std::string> handed_texts_;  // the copies handed out
};

}  // namespace sim
