// One fuzz input's run of a registered scheme: a fresh simulated host (the
// fuzz targets' HostRig), registered with the services for this input
// only, the scheme constructed
// through the registry and destroyed with DeleteObj, and the phases of a
// job called as the device algorithm calls them, each as one host call.
//
// A phase may end with a raise whose code the target allows; the run then
// stops there. Everything else is a finding and aborts the process: another
// code, a host or bus violation, a pool block or host allocation left after
// DeleteObj, and a layout that breaks the scheme driver's checks (a socket
// still taking part given page data for a block outside the device, two
// logical blocks programmed into one physical block, a page longer than the
// device's, a data mode other than 0 and 1).
//
// The layout is checked on page 0 of every block selected for data below
// NumBlocksProgGet, in ascending order, and on the pages a target names
// (the pages its scheme rewrites). Each page is served from the host's
// image in a buffer of exactly one page.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "fuzz/FuzzRig.h"
#include "platform/ose/ose.h"
#include "tests/support/LayoutCheck.h"

namespace fuzzrig {

// A finding: the reason on stderr, then abort.
[[noreturn]] void Finding(const std::string& what);

class SchemeRig {
 public:
  SchemeRig();
  ~SchemeRig();
  SchemeRig(const SchemeRig&) = delete;
  SchemeRig& operator=(const SchemeRig&) = delete;

  sim::SimHost& Host() { return rig_->host; }
  // This device's geometry unless changed before SetUp.
  BadBlockMgr::BB_SCHEME_PARAMS& Params() { return rig_->params; }
  // The raise codes that may end a phase.
  void AllowCodes(std::initializer_list<std::uint32_t> codes) { allowed_ = codes; }
  // Image bytes at a byte offset over an image of 0xFF; the host serves the
  // whole device unless told otherwise. Every block is selected for data.
  void AddImage(std::uint64_t offset, std::vector<std::uint8_t> bytes);
  void ServeImageBytes(std::uint32_t bytes);

  // Each phase gives false when it ended with an allowed raise or the run
  // is to stop (the host asked to stop after the scan).
  // Construct(ID) through the registry, Initialize.
  bool SetUp(std::uint32_t id);
  // NewDevicesNotify, each socket's bad blocks reported in ascending order,
  // PostBadBlockInfo and BadBlocksReadNotify.
  bool Scan(const std::array<std::vector<std::uint32_t>, 4>& bad);
  // Page 0 of every block selected for data below NumBlocksProgGet.
  bool CheckLayout();
  // (block, page) pairs, each of a block selected for data below
  // NumBlocksProgGet; others are passed over.
  bool Pages(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pages);
  // DeleteObj, then the pool and the host's memory must be as before SetUp.
  void Destroy();

  BadBlockMgr* Scheme() { return scheme_; }

 private:
  bool Phase(std::uint32_t op, const std::function<void()>& fn);
  void WalkPage(std::uint32_t block, std::uint32_t page);

  std::unique_ptr<HostRig> rig_;
  ose::DebugCapture debug_;  // the schemes' traces, kept off stderr
  std::vector<std::uint32_t> allowed_;
  BadBlockMgr* scheme_ = nullptr;
  Held before_{};
  bbmtest::LayoutCheck layout_;
  std::vector<std::uint8_t> page_;
};

}  // namespace fuzzrig
