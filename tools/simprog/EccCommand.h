// simprog ecc: runs one codec over bytes given on the command line. It runs
// no job and touches no device.
//
//   simprog ecc list
//   simprog ecc NAME [OPTION...] DATA...
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace simprog {

// args are the words after "ecc". The code goes to out, a codec's log lines
// and every error to err. Returns 0, or 64 for a usage or input error (with
// nothing written to out).
int RunEcc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace simprog
