// Speed of the Hamming, XSR, CRC and checksum codecs: each benchmark codes
// one 2048-byte page as the codec's callers do (four 512-byte sectors, eight
// 256-byte halves, or one call) and reports bytes per second. The CRC-32
// forms run beside zlib's crc32 on the same 2048-byte and 1 MiB buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"

namespace {

// Times each codec over fixed pseudo-random bytes that are built once and then shared by the
// benchmarks. PerSector and PerHalf cut the page into pieces, hand each to the codec and keep its
// result alive; a codec that wants another input shape has its own loop, with the data converted
// before timing starts. Finish or FinishBuffer comes after the loop, when the iteration count is
// final. The CRC-32 group reads a separate 1 MiB buffer, and the Arg given at registration sets
// how much of it. The pieces of a page must add up to kPage, because Finish counts that many bytes
// whatever the loop read.
constexpr std::size_t kPage = 2048;

// Built on the first call and kept for the whole run, so spans into it stay valid. The 64 bytes
// past kPage bring it to 2112, which is 4 * 528, the size BM_ComputeECC_V1 needs for its raw page.
const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> p = [] {
    std::vector<std::uint8_t> v(kPage + 64);
    std::uint32_t x = 0x12345678u;
    for (auto& b : v) {
      // The product wraps modulo 2^32, as unsigned arithmetic does. The top byte is taken because
      // the low bits of such a generator repeat quickly: with an odd multiplier and an odd
      // increment, bit 0 simply alternates.
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
  }();
  return p;
}

// A view, not a copy. k must be 0 to 3: Sector(3) covers bytes 1536 to 2047, while k = 4 would end
// at 2560, past the 2112 bytes held, and nothing checks it.
std::span<const std::uint8_t, 512> Sector(std::size_t k) {
  return std::span<const std::uint8_t, 512>(Page().data() + 512 * k, 512);
}
// k must be 0 to 7; Half(7) covers bytes 1792 to 2047.
std::span<const std::uint8_t, 256> Half(std::size_t k) {
  return std::span<const std::uint8_t, 256>(Page().data() + 256 * k, 256);
}

void Finish(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPage));
}

// f must return a value, since that value is what DoNotOptimize holds on to; without it the
// compiler could drop the coding as unused. A codec with output parameters is wrapped in a lambda
// that returns something made from them.
template <typename F>
void PerSector(benchmark::State& state, F f) {
  for (auto _ : state) {
    for (std::size_t k = 0; k < 4; ++k) benchmark::DoNotOptimize(f(Sector(k)));
  }
  Finish(state);
}

template <typename F>
void PerHalf(benchmark::State& state, F f) {
  for (auto _ : state) {
    for (std::size_t k = 0; k < 8; ++k) benchmark::DoNotOptimize(f(Half(k)));
  }
  Finish(state);
}

// 512-byte codes
void BM_EccGen3(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::EccGen3(d, true); }); }
void BM_EccGen_S(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::EccGen_S(d); }); }
void BM_make_ecc_512(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::make_ecc_512(d); }); }
void BM_make_ecc_256word(benchmark::State& s) {
  std::vector<std::uint16_t> words(1024);
  // Packs byte pairs low byte first, so 0x34, 0x12 becomes 0x1234. This is done ahead of the loop
  // to keep the packing out of the timing; 256 words are then one 512-byte sector.
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(Page()[2 * i] | (Page()[2 * i + 1] << 8));
  for (auto _ : s) {
    for (std::size_t k = 0; k < 4; ++k)
      benchmark::DoNotOptimize(
          ecc::BBMgr_Skip_DPS::make_ecc_256word(std::span<const std::uint16_t, 256>(words.data() + 256 * k, 256)));
  }
  Finish(s);
}
void BM_EccGen_IMI6B(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::EccGen_IMI6B(d); }); }

// 256-byte codes
void BM_SmartMediaEcc21(benchmark::State& s) { PerHalf(s, [](auto d) { return ecc::SmartMediaEcc21(d); }); }
void BM_Compute256(benchmark::State& s) { PerHalf(s, [](auto d) { return ecc::Compute256(d); }); }
// Takes a 512-byte sector per call, so it goes through PerSector and makes four calls a page, not
// eight.
void BM_ECC_Monahans_2_3BByte(benchmark::State& s) {
  PerSector(s, [](auto d) { return ecc::ECC_Monahans_2_3BByte(d); });
}
void BM_make_ecc_256_ECC2(benchmark::State& s) { PerHalf(s, [](auto d) { return ecc::make_ecc_256_ECC2(d); }); }
void BM_DclEccGenerate(benchmark::State& s) {
  PerSector(s, [](auto d) {
    std::uint32_t v = 0;
    // The code comes back in v and the status as the return value; their sum makes the result
    // depend on both.
    const auto st = ecc::BBMgrDatalight_v3::DclEccGenerate(d, v);
    return v + static_cast<std::uint32_t>(st);
  });
}
void BM_tools_calculate_ecc(benchmark::State& s) {
  for (auto _ : s) {
    // Pieces of 128 bytes here: 16 * 128 = 2048, which keeps the byte count in Finish right.
    for (std::size_t k = 0; k < 16; ++k) {
      std::uint32_t v = 0;
      const auto st =
          ecc::BBMgr_Voicemate2::tools_calculate_ecc(std::span<const std::uint8_t>(Page().data() + 128 * k, 128), v);
      benchmark::DoNotOptimize(v + static_cast<std::uint32_t>(st));
    }
  }
  Finish(s);
}
void BM_make_ecc_512byte(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::make_ecc_512byte(d); }); }

// MediaTek
void BM_GetECCVal(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::BBMgr_MTK::GetECCVal(d); }); }
void BM_GBBM2_PIA_RFS121_GetECC(benchmark::State& s) {
  PerSector(s, [](auto d) { return ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(d); });
}

// Word-wise and even/odd codes
void BM_ECC_Monahans_6BYTE(benchmark::State& s) {
  PerSector(s, [](auto d) {
    std::array<std::uint8_t, 6> o{};
    const auto st = ecc::ECC_Monahans_6BYTE(d, o, 1);
    // Folds the status and the first code byte into the one value PerSector keeps.
    return o[0] + static_cast<int>(st);
  });
}
void BM_ECC_Hamming_3BYTE(benchmark::State& s) {
  PerSector(s, [](auto d) {
    std::array<std::uint8_t, 3> o{};
    const auto st = ecc::BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(d, o, 2);
    return o[0] + static_cast<int>(st);
  });
}
void BM_LLCalculateECC512(benchmark::State& s) {
  PerSector(s, [](auto d) { return ecc::BBMgr_EMP_SDKR2A::LLCalculateECC512(d); });
}
void BM_NANDCalcSwEcc(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::NANDCalcSwEcc(d); }); }
void BM_NAND_m_Ecc1Calculate(benchmark::State& s) {
  std::array<std::uint16_t, 8> cells{};
  for (auto _ : s) {
    // One call codes the whole page, so there is no sector loop. The cells are an output parameter
    // and need their own DoNotOptimize beside the status.
    const auto st = ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(std::span<const std::uint8_t>(Page().data(), kPage), cells);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(cells);
  }
  Finish(s);
}
void BM_UpdateECCLargeBlk(benchmark::State& s) {
  // Declared outside the loop and not cleared between iterations, so each call gets the spare
  // bytes as the previous one left them.
  std::array<std::uint8_t, 64> spare{};
  for (auto _ : s) {
    ecc::BBMgr_MTK_WSP::UpdateECCLargeBlk(std::span<const std::uint8_t, 2048>(Page().data(), kPage), spare);
    benchmark::DoNotOptimize(spare);
  }
  Finish(s);
}
void BM_GenerateECCandCRC_512(benchmark::State& s) {
  PerSector(s, [](auto d) { return ecc::GenerateECCandCRC_512(d).ecc; });
}
void BM_ComputeECC_V1(benchmark::State& s) {
  // Four sectors of 528 bytes, at offsets 0, 528, 1056 and 1584 of the raw page.
  std::vector<std::uint8_t> raw(4 * 528);
  // Copies the shared page into a buffer of 4 * 528 = 2112 bytes. Page() has the same size, so the
  // modulo doesn't wrap; it would matter only if one of the two sizes changed.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = Page()[i % Page().size()];
  std::array<std::uint8_t, 4> o{};
  for (auto _ : s) {
    for (std::ptrdiff_t k = 0; k < 4; ++k) {
      // The codec gets the whole raw buffer and finds its sector by the offset: 0, 528, 1056,
      // 1584. Finish still counts 2048 bytes an iteration, not 2112.
      const auto st = ecc::BBMgr_MPF_MECC::ComputeECC_V1(raw, o, 528 * k);
      benchmark::DoNotOptimize(st);
      benchmark::DoNotOptimize(o);
    }
  }
  Finish(s);
}

// XSR
void BM_GetECC(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::BBMgr_ADI_XSR::GetECC(d, 1); }); }
void BM_MakeECC(benchmark::State& s) { PerSector(s, [](auto d) { return ecc::BBMgr_ADI_HiFFS::MakeECC(d, 2); }); }
void BM_ECC_GenM(benchmark::State& s) {
  std::vector<std::uint32_t> words(512);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint8_t* b = Page().data() + 4 * i;
    // Each word holds two big-endian halfwords with the second one on top: bytes 11 22 33 44 (hex)
    // give 0x33441122. A plain little-endian or big-endian load would feed the codec different
    // words.
    words[i] = (std::uint32_t{b[2]} << 24) | (std::uint32_t{b[3]} << 16) | (std::uint32_t{b[0]} << 8) | b[1];
  }
  for (auto _ : s) {
    for (std::size_t k = 0; k < 4; ++k)
      benchmark::DoNotOptimize(ecc::ECC_GenM(std::span<const std::uint32_t, 128>(words.data() + 128 * k, 128), 0));
  }
  Finish(s);
}
void BM_Calculate_ECC(benchmark::State& s) {
  PerSector(s, [](auto d) { return ecc::BBMgrHYUNDAI::Calculate_ECC(d); });
}

// CRC-32 forms and zlib's, one call per buffer of state.range(0) bytes.
std::span<const std::uint8_t> Buffer(benchmark::State& state) {
  static const std::vector<std::uint8_t> b = [] {
    std::vector<std::uint8_t> v(std::size_t{1} << 20);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& e : v) {
      x = x * 1664525u + 1013904223u;
      e = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
  }();
  return std::span<const std::uint8_t>(b.data(), static_cast<std::size_t>(state.range(0)));
}
void FinishBuffer(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_calc_crc(benchmark::State& s) {
  const auto data = Buffer(s);
  for (auto _ : s) {
    // Reset in each iteration so that every call starts from the same value and does not continue
    // from the last CRC.
    std::uint32_t v = 0;
    const auto st = ecc::BBMgr_Skip_PalmOne::calc_crc(data, v);
    benchmark::DoNotOptimize(v + static_cast<std::uint32_t>(st));
  }
  FinishBuffer(s);
}
void BM_crc32(benchmark::State& s) {
  const auto data = Buffer(s);
  for (auto _ : s) benchmark::DoNotOptimize(ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, data));
  FinishBuffer(s);
}
void BM_CalculateECC_Page63_CRC32(benchmark::State& s) {
  const auto data = Buffer(s);
  std::array<std::uint8_t, 4> o{};
  for (auto _ : s) benchmark::DoNotOptimize(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o, data));
  FinishBuffer(s);
}
void BM_zlib_crc32(benchmark::State& s) {
  const auto data = Buffer(s);
  // zlib inverts the CRC on entry and exit itself, so the starting value is 0 here. crc32_z takes
  // the length as a size_t.
  for (auto _ : s) benchmark::DoNotOptimize(crc32_z(0, data.data(), data.size()));
  FinishBuffer(s);
}

// Sums, one call per page
void BM_CalculateECC_SpareArea(benchmark::State& s) {
  for (auto _ : s)
    benchmark::DoNotOptimize(
        ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(std::span<const std::uint8_t>(Page().data(), kPage)));
  Finish(s);
}
void BM_calc_checksum(benchmark::State& s) {
  for (auto _ : s) {
    std::uint32_t v = 0;
    const auto st = ecc::BBMgr_ADI_HiFFS::calc_checksum(std::span<const std::uint8_t>(Page().data(), kPage), v);
    benchmark::DoNotOptimize(v + static_cast<std::uint32_t>(st));
  }
  Finish(s);
}

}  // namespace

// A benchmark runs only if it is registered; a new function above needs its line here too.
BENCHMARK(BM_EccGen3);
BENCHMARK(BM_EccGen_S);
BENCHMARK(BM_make_ecc_512);
BENCHMARK(BM_make_ecc_256word);
BENCHMARK(BM_EccGen_IMI6B);
BENCHMARK(BM_SmartMediaEcc21);
BENCHMARK(BM_Compute256);
BENCHMARK(BM_ECC_Monahans_2_3BByte);
BENCHMARK(BM_make_ecc_256_ECC2);
BENCHMARK(BM_DclEccGenerate);
BENCHMARK(BM_tools_calculate_ecc);
BENCHMARK(BM_make_ecc_512byte);
BENCHMARK(BM_GetECCVal);
BENCHMARK(BM_GBBM2_PIA_RFS121_GetECC);
BENCHMARK(BM_ECC_Monahans_6BYTE);
BENCHMARK(BM_ECC_Hamming_3BYTE);
BENCHMARK(BM_LLCalculateECC512);
BENCHMARK(BM_NANDCalcSwEcc);
BENCHMARK(BM_NAND_m_Ecc1Calculate);
BENCHMARK(BM_UpdateECCLargeBlk);
BENCHMARK(BM_GenerateECCandCRC_512);
BENCHMARK(BM_ComputeECC_V1);
BENCHMARK(BM_GetECC);
BENCHMARK(BM_MakeECC);
BENCHMARK(BM_ECC_GenM);
BENCHMARK(BM_Calculate_ECC);
// Each Arg adds a separate run and becomes state.range(0), which Buffer and FinishBuffer read. A
// benchmark that uses Buffer can't be registered without one.
BENCHMARK(BM_calc_crc)->Arg(2048)->Arg(1 << 20);
BENCHMARK(BM_crc32)->Arg(2048)->Arg(1 << 20);
BENCHMARK(BM_CalculateECC_Page63_CRC32)->Arg(2048)->Arg(1 << 20);
BENCHMARK(BM_zlib_crc32)->Arg(2048)->Arg(1 << 20);
BENCHMARK(BM_CalculateECC_SpareArea);
BENCHMARK(BM_calc_checksum);

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
