// Every Hamming, XSR and CRC codec against its independent reference: on
// random inputs and on every single-bit message, and the linearity that a
// parity code and a CRC share.
#include <gtest/gtest.h>

#include "HammingCrcCodecs.h"

namespace ecc_test {
namespace {

class AgainstReference : public ::testing::TestWithParam<std::size_t> {
 protected:
  const Codec& codec() const { return Codecs()[GetParam()]; }
};

TEST_P(AgainstReference, RandomInputs) {
  const Codec& c = codec();
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const Bytes d = Random(c.size, seed * 7919u + static_cast<std::uint32_t>(c.size));
    ASSERT_EQ(c.product(d), c.reference(d)) << c.name << " seed " << seed;
  }
  ASSERT_EQ(c.product(Zeros(c.size)), c.reference(Zeros(c.size))) << c.name;
  ASSERT_EQ(c.product(Ones(c.size)), c.reference(Ones(c.size))) << c.name;
}

TEST_P(AgainstReference, SingleBitMessages) {
  const Codec& c = codec();
  for (std::size_t g = 0; g < 8 * c.size; g += c.bit_step) {
    const Bytes d = SingleBit(c.size, g);
    ASSERT_EQ(c.product(d), c.reference(d)) << c.name << " bit " << g;
  }
}

TEST_P(AgainstReference, CodeOfXorIsXorOfCodes) {
  const Codec& c = codec();
  if (!c.affine) GTEST_SKIP() << "not a linear code";
  const Bytes zero = c.product(Zeros(c.size));
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const Bytes a = Random(c.size, seed), b = Random(c.size, seed + 1000);
    const Bytes lhs = c.product(Xor(a, b));
    const Bytes rhs = Xor(Xor(c.product(a), c.product(b)), zero);
    ASSERT_EQ(lhs, rhs) << c.name << " seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, AgainstReference, ::testing::Range<std::size_t>(0, Codecs().size()),
                         [](const auto& info) {
                           std::string n = Codecs()[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace ecc_test
