// Files for simprog jobs on the MediaTek WCT layouts: the settings file of
// the WCT keys, and images over the pattern pages of SimprogPages.h with
// the WCT structures placed in them (tests/support/WctImage.h); and the
// check of a socket's page store against the device a fixture expects.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "SimprogPages.h"
#include "WctImage.h"
#include "bbm/mtk/WctTestUtil.h"

namespace simprog_test {

// The settings file: one NAME=VALUE a line, `skip` left out.
inline std::string WctSettingsFile(const wcttest::Settings& s, const std::string& skip = "") {
  std::ostringstream out;
  for (const auto& [key, value] : s.Keys()) {
    if (key != skip) out << key << "=" << value << "\n";
  }
  return out.str();
}

// simprog's page marker.
inline wcttest::Bytes WctMark(std::uint32_t block, std::uint32_t page) {
  const std::string p = PatternPage(block, page);
  return wcttest::Bytes(p.begin(), p.end());
}

inline std::string WctFile(const wcttest::Image& img) { return std::string(img.All().begin(), img.All().end()); }

// Socket N's store against DUT 4 - N's device: its blocks, every page
// (the image's unless rebuilt), and its factory bad blocks.
inline void ExpectWctSocket(const PageStore& store, const wcttest::Image& img, const wcttest::Device& dev,
                            const std::set<std::uint32_t>& bad, int socket) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> pages;
  for (const auto& [phys, logical] : dev.blocks) {
    for (std::uint32_t p = 0; p < img.Geo().pages; ++p) {
      const auto rebuilt = dev.pages.find({phys, p});
      const wcttest::Bytes bytes = rebuilt != dev.pages.end() ? rebuilt->second : img.Page(logical, p);
      pages[{phys, p}] = std::string(bytes.begin(), bytes.end());
    }
  }
  ExpectLayoutWith(store, dev.blocks, bad, pages, socket);
}

}  // namespace simprog_test
