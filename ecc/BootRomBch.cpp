#include "ecc/BootRomBch.h"

#include "ecc/BchEngine.h"
#include "ecc/GaloisField.h"

namespace ecc {
namespace boot_rom_bch {
namespace {

using Field = gf::Field<15, 0x8003>;
constexpr unsigned kParityBits = 240;

// g(x), bit k = coefficient of x^k (words low first).
constexpr gf::Poly2<4> kGenerator{0x2A13B6F3E9EE7741ull, 0x6AE2F02BF3ECBE32ull, 0x6FF6EB11FABF673Full,
                                  0x0001464A5F88435Bull};

constexpr std::array<std::uint32_t, 240> kRoots = gf::BchRootExponents<Field, 240>(16);

constexpr bool RootsAsListed() {
  for (std::uint32_t i = 0; i < 20; ++i)
    if (kRoots[i] != i + 1) return false;
  constexpr std::array<std::uint32_t, 10> last{26625, 27648, 28672, 28673, 28674, 28675, 29696, 30720, 30721, 31744};
  for (std::size_t i = 0; i < 10; ++i)
    if (kRoots[230 + i] != last[i]) return false;
  return true;
}
static_assert(RootsAsListed(), "boot-ROM root table");

// The generator rebuilt as the product of (x + alpha^r) over the 240 roots:
// every coefficient must come out 0 or 1 and equal kGenerator.
constexpr bool GeneratorFromRoots() {
  const auto g = gf::ProductOfRoots<Field>(kRoots);
  gf::Poly2<4> bits{};
  return gf::ToBinary<4>(g, bits) && bits == kGenerator;
}
static_assert(GeneratorFromRoots(), "boot-ROM generator differs from the product over its roots");
static_assert(gf::BchGenerator<Field, 4>(16) == kGenerator, "boot-ROM generator differs from its minimal polynomials");
static_assert(kGenerator[0] == 0x2A13B6F3E9EE7741ull && (kGenerator[3] >> 8) == 0x1464A5F8843ull &&
              gf::Degree(kGenerator) == 240);

constexpr bch::Tables<4> kTables = bch::BuildTables<4>(kGenerator, kParityBits);

}  // namespace

const std::array<std::uint32_t, 240> root = kRoots;

}  // namespace boot_rom_bch

std::array<std::uint8_t, 30> CalBootRomEcc(std::span<const std::uint8_t, 2080> page) {
  bch::Reg<4> reg{};
  bch::Feed<bch::Order::kLsbFirst, false>(reg, boot_rom_bch::kTables, page);
  std::array<std::uint8_t, 30> be{};
  bch::TopBytes(reg, be);  // R239 .. R0, most significant first
  // ecc[i] holds x^(8i) in its most significant bit: the big-endian string
  // reversed bit for bit.
  std::array<std::uint8_t, 30> ecc{};
  for (std::size_t i = 0; i < 30; ++i) ecc[i] = bch::Reverse8(be[29 - i]);
  return ecc;
}

}  // namespace ecc
