// The codecs of the Hamming, XSR and CRC families behind one signature
// (bytes in, bytes out), each with its independent reference, so that one
// table of cases drives the known-answer, reference and linearity tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "HammingCrcTestData.h"

namespace ecc_test {

struct Codec {
  std::string name;
  std::size_t size;  // input bytes
  std::function<Bytes(const Bytes&)> product;
  std::function<Bytes(const Bytes&)> reference;
  bool affine = true;         // code(a ^ b) = code(a) ^ code(b) ^ code(0)
  std::size_t bit_step = 1;   // single-bit messages tried: every bit_step-th bit
};

const std::vector<Codec>& Codecs();
const Codec& CodecNamed(const std::string& name);

}  // namespace ecc_test
