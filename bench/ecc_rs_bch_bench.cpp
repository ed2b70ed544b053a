// Speed of the Reed-Solomon and BCH codecs and the ICERA and i.MX28
// checksums. Each benchmark iteration codes one 2048-byte page the way the
// codec's callers do; the checksums report bytes per second over 2048 bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/BootRomBch.h"
#include "ecc/BrcmBch14.h"
#include "ecc/IceraCodes.h"
#include "ecc/Imx28Codes.h"
#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/ReedSolomon10.h"

namespace {

// Times each codec on pseudo-random bytes from a fixed seed, so the input is the same from run to
// run. Page builds a new vector for each benchmark before its timed loop, which lets codecs write
// parity into the page without touching another benchmark's data. At cuts fixed-size views and
// subspan the run-time sized ones, and most loops step by the sector stride of the codec's layout:
// 512, 520, 528 or 538 bytes. Results pass through DoNotOptimize so that the coding isn't dropped
// as unused. The three checksums at the end also set a byte count.
std::vector<std::uint8_t> Page(std::size_t n) {
  std::mt19937 rng(2048);
  std::vector<std::uint8_t> b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The length is part of the type, as the codecs' parameters need, but nothing checks it against
// the vector: off + N must stay within b. The span owns nothing, so b has to outlive it.
template <std::size_t N>
std::span<const std::uint8_t, N> At(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::span<const std::uint8_t, N>(b.data() + off, N);
}

void BM_calc_ecc(benchmark::State& state) {
  const auto page = Page(2112);
  std::array<std::uint8_t, 16> spare{};
  for (auto _ : state) {
    // Sectors start 528 bytes apart but only 519 are passed; the last view ends at 1584 + 519 =
    // 2103, inside the 2112.
    for (std::size_t s = 0; s < 4; ++s) ecc::calc_ecc(At<519>(page, 528 * s), spare);
    benchmark::DoNotOptimize(spare);
  }
}
BENCHMARK(BM_calc_ecc);

void BM_ComputeNFC_ECC_IMX35(benchmark::State& state) {
  const auto page = Page(2112);
  std::array<std::uint8_t, 9> out{};
  for (auto _ : state) {
    // The whole page is passed each time and the last argument picks the sector, so no view is cut
    // here.
    for (int s = 0; s < 4; ++s) benchmark::DoNotOptimize(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, 528 * s));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ComputeNFC_ECC_IMX35);

void BM_Calculate_ECC(benchmark::State& state) {
  auto page = Page(2112);
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      ecc::BBMgrRBALGE14::Calculate_ECC(At<512>(page, 528 * s),
                                        std::span<std::uint8_t, 16>(page.data() + 528 * s + 512, 16));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_Calculate_ECC);

void BM_MixedStyleTablePageEcc(benchmark::State& state) {
  auto page = Page(2112);
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      ecc::BBMgr_MixedStyleMPF::MixedStyleTablePageEcc(At<512>(page, 528 * s),
                                                       std::span<std::uint8_t, 16>(page.data() + 528 * s + 512, 16));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_MixedStyleTablePageEcc);

void BM_shm_gen_ecc520(benchmark::State& state) {
  const auto msg = Page(2080);
  std::vector<std::uint8_t> out(4 * 528);
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(
          At<520>(msg, 520 * s), std::span<std::uint8_t, 528>(out.data() + 528 * s, 528)));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_shm_gen_ecc520);

void BM_CalBootRomEcc(benchmark::State& state) {
  const auto page = Page(2112);
  // One call covers the page, using the first 2080 of the 2112 bytes.
  for (auto _ : state) benchmark::DoNotOptimize(ecc::CalBootRomEcc(At<2080>(page, 0)));
}
BENCHMARK(BM_CalBootRomEcc);

void BM_nand_calculate_ecc_BRCM_bch(benchmark::State& state) {
  const auto page = Page(2112);
  std::array<std::uint8_t, 7> out{};
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(std::span(page).subspan(528 * s, 521),
                                                                               out, 14, 4224, 4168, 4, 521, 7));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_nand_calculate_ecc_BRCM_bch);

void BM_enc_reg(benchmark::State& state) {
  const auto page = Page(2048);
  std::array<std::uint8_t, 7> out{};
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(512, std::span(page).subspan(512 * s, 512), out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_enc_reg);

void BM_ECC_Skip_MX51_14BYTE(benchmark::State& state) {
  const auto page = Page(4 * 538);
  for (auto _ : state)
    for (std::size_t s = 0; s < 4; ++s) benchmark::DoNotOptimize(ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(At<524>(page, 538 * s)));
}
BENCHMARK(BM_ECC_Skip_MX51_14BYTE);

void BM_ECC_Skip_iMX51_8BYTE(benchmark::State& state) {
  const auto page = Page(2112);
  for (auto _ : state)
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(At<520>(page, 520 * s)));
}
BENCHMARK(BM_ECC_Skip_iMX51_8BYTE);

void BM_Ecc_13B_BCH(benchmark::State& state) {
  const auto page = Page(2112);
  std::array<std::uint8_t, 13> out{};
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(std::span(page).subspan(528 * s, 516), out, 516));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Ecc_13B_BCH);

void BM_Compute512_ECC_TYPE_18(benchmark::State& state) {
  const auto page = Page(2048);
  for (auto _ : state)
    for (std::size_t s = 0; s < 4; ++s) benchmark::DoNotOptimize(ecc::BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(At<512>(page, 512 * s)));
}
BENCHMARK(BM_Compute512_ECC_TYPE_18);

void BM_CalcECC(benchmark::State& state) {
  const auto page = Page(2048);
  std::array<std::uint8_t, 55> out{};
  for (auto _ : state) {
    // One call over all 2048 bytes fills the 55-byte output; the return value, if there is one,
    // isn't used.
    ecc::BBMgr_MPF_BTTS::CalcECC(At<2048>(page, 0), out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_CalcECC);

void BM_BCH_4bits_m13(benchmark::State& state) {
  const auto page = Page(2048);
  std::array<std::uint8_t, 8> out{};
  for (auto _ : state) {
    // The last two arguments repeat the sizes of the view and of out.
    for (std::size_t s = 0; s < 4; ++s) benchmark::DoNotOptimize(ecc::BCH_4bits_m13(std::span(page).subspan(512 * s, 512), out, 512, 8));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BCH_4bits_m13);

void BM_bch_ecc(benchmark::State& state) {
  const auto page = Page(2048);
  std::array<std::uint8_t, 13> out{};
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      benchmark::DoNotOptimize(ecc::BBMgr_Skip_Avaya::bch_ecc(std::span(page).subspan(512 * s, 512), 512, out, 13, 8));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_bch_ecc);

void BM_make_ecc_512_4bit_v31(benchmark::State& state) {
  auto page = Page(2112);
  for (auto _ : state) {
    for (std::size_t s = 0; s < 4; ++s)
      ecc::BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(std::span<std::uint8_t, 528>(page.data() + 528 * s, 528));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_make_ecc_512_4bit_v31);

void BM_Calculate4bitECC(benchmark::State& state) {
  auto page = Page(2112);
  for (auto _ : state) {
    // Takes the whole page, writable, in a single call, and like the benchmark above it keeps the
    // same page throughout.
    benchmark::DoNotOptimize(ecc::BBMgr_ICERA_4bitECC::Calculate4bitECC(page, 2048, 1));
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_Calculate4bitECC);

void BM_CalculateChecksumI4(benchmark::State& state) {
  const auto data = Page(2048);
  for (auto _ : state) benchmark::DoNotOptimize(ecc::BBMgr_ICERA::CalculateChecksumI4(data));
  // Turns the time into a byte rate; the 2048 must match the size given to Page.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_CalculateChecksumI4);

void BM_mphalnand_ECCCalculate(benchmark::State& state) {
  const auto data = Page(2048);
  for (auto _ : state) benchmark::DoNotOptimize(ecc::BBMgr_ICERA::mphalnand_ECCCalculate(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_mphalnand_ECCCalculate);

void BM_ComputeCheckSum_IMX28(benchmark::State& state) {
  const auto data = Page(2048);
  std::array<std::uint8_t, 4> cs{};
  for (auto _ : state) {
    // The checksum arrives in cs and is kept alive apart from the return value.
    benchmark::DoNotOptimize(ecc::BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(data, cs, 0, 2048));
    benchmark::DoNotOptimize(cs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_ComputeCheckSum_IMX28);

}  // namespace

// Supplies main, which must be outside the unnamed namespace; the benchmarks above have registered
// themselves by the time it runs.
BENCHMARK_MAIN();
