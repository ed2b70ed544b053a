// The accelerated FPGA's self tests, run by Initialize before any device is
// touched: its bus-side registers and its block RAM must hold what is
// written.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"

namespace {

// Writes changing patterns to registers and block RAM and compares what comes back.
// FPGARegisterTest runs first, restores the registers it used, and goes on to FPGATest_BRAM only
// if they all passed. The RAM test overwrites all contents and leaves zeros, so page data must be
// loaded afterwards. Both put the hardware back in order before raising, and the code in the
// message tells which part failed.
constexpr const char* kFile = "NANDAPI";
constexpr std::uint16_t kLineRegisterTest = 2186;
constexpr std::uint16_t kLineBramTest = 2365;

constexpr int kRegisterIterations = 1000;
constexpr int kSequenceRounds = 1000;
constexpr int kPatternRounds = 100;

// The register-test pattern, kept for the module's life: each iteration
// moves every entry on by one, and the next run starts where this one ended.
std::uint16_t s_RegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                      0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

constexpr std::uint32_t kBramPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                           0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// 2048 words are the 8 KiB window that SM_BufferBytes reports; the page RAM has 0x4800 / 4 = 4608
// words.
constexpr std::size_t kBufferWords = 2048;
constexpr std::size_t kAddrRamWords = 16;
constexpr std::size_t kPageRamWords = NANDHardwareAPI::SB_PAGE_RAM_SIZE / 4;

bool Same(const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
  vek_printf("FPGARegisterTest\n");
  // Registers 1 to 7, as the failure codes number them.
  const hw::Reg16 regs[7] = {m_GangCompare_p,   m_DutDataReg_p[0], m_DutDataReg_p[1], m_DutDataReg_p[2],
                             m_DutDataReg_p[3], m_LaneSelReg_p,    m_AuxReg_p};
  // These registers are in use by the bus, so their contents are kept and put back below, before
  // any raise.
  std::uint16_t saved[7];
  for (int r = 0; r < 7; ++r) saved[r] = regs[r].Read();

  int code = 0;
  for (int it = 0; it < kRegisterIterations; ++it) {
    for (int k = 0; k < 4; ++k) {
      // All seven are written before the first is read, so a write that also lands in a
      // neighbouring register shows up. The offset k gives each register four different entries
      // per iteration; the highest index is 3 + 6 = 9.
      for (int r = 0; r < 7; ++r) regs[r].Write(s_RegTestPattern[k + r]);
      for (int r = 0; r < 7; ++r) {
        const std::uint16_t want = s_RegTestPattern[k + r];
        const std::uint16_t got = regs[r].Read();
        // Only the low byte of the pin-control register holds what is written.
        const bool ok = r == 6 ? (got & 0xFFu) == (want & 0xFFu) : got == want;
        // The loop doesn't stop at a failure, so the code names the last register seen failing: 6
        // is m_LaneSelReg_p, 7 is m_AuxReg_p.
        if (!ok) code = r + 1;
      }
    }
    // Unsigned 16-bit entries wrap from 0xFFFF to 0.
    for (std::uint16_t& p : s_RegTestPattern) ++p;
  }

  for (int r = 0; r < 7; ++r) regs[r].Write(saved[r]);
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
    ExceptionThrow(EXC_ASSERT, kLineRegisterTest, kFile, text);
    return;
  }
  FPGATest_BRAM();
}

// Tests the RAM layout the FPGA has: one page RAM on 0xF112, otherwise the first window and, from
// revision 4, the second. The pattern buffer comes from the host, so m_pAPI must be set.
void NANDHardwareAPI::FPGATest_BRAM() {
  vek_printf("FPGATest_BRAM\n");
  const bool sb = m_FpgaVersion == 0xF112;
  const bool second = !sb && m_FpgaRevision >= 4;
  // 4608 words (18432 bytes) for the page RAM, else 4096 words (16384 bytes), enough for two
  // windows.
  const std::size_t pattern_words = sb ? kPageRamWords : 2 * kBufferWords;
  const std::uint32_t bytes = static_cast<std::uint32_t>(4 * pattern_words);
  auto* pattern = m_pAPI != nullptr ? static_cast<std::uint32_t*>(m_pAPI->MemAlloc(bytes)) : nullptr;
  // Covers a null m_pAPI as well as a refused allocation, and leaves before the RAM is touched.
  if (pattern == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "FPGATest_BRAM: no pattern buffer of %u bytes", static_cast<unsigned>(bytes));
    ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, text);
    return;
  }
  for (std::size_t i = 0; i < pattern_words; ++i) pattern[i] = kBramPattern[i % 8];

  std::vector<std::uint32_t> out(pattern_words), back(pattern_words);
  int code = 0;

  // Sequence test: word k holds k x s.
  for (int s = 0; s < kSequenceRounds && code == 0; ++s) {
    const auto us = static_cast<std::uint32_t>(s);
    if (sb) {
      for (std::size_t k = 0; k < kPageRamWords; ++k) out[k] = static_cast<std::uint32_t>(k) * us;
      m_FPGA_BRAM_p.CopyIn(out.data(), kPageRamWords);
      m_FPGA_BRAM_p.CopyOut(back.data(), kPageRamWords);
      if (!Same(out.data(), back.data(), kPageRamWords)) code = 2;
      continue;
    }
    for (std::size_t k = 0; k < kBufferWords; ++k) out[k] = static_cast<std::uint32_t>(k) * us;
    m_FPGA_BRAM_p.CopyIn(out.data(), kBufferWords);
    if (second) {
      for (std::size_t k = 0; k < kBufferWords; ++k) {
        // The multiplier is one higher than in the first window, so the two differ from word 1 on:
        // in round 3, word 5 holds 15 in the first and 20 in the second. If both windows reached
        // the same memory, reading the first back would fail.
        out[kBufferWords + k] = static_cast<std::uint32_t>(k) * (us + 1);
      }
      m_FPGA_BRAM3_p.CopyIn(out.data() + kBufferWords, kBufferWords);
    }
    m_FPGA_BRAM_p.CopyOut(back.data(), kBufferWords);
    if (!Same(out.data(), back.data(), kBufferWords)) {
      code = 1;
    } else if (second) {
      m_FPGA_BRAM3_p.CopyOut(back.data() + kBufferWords, kBufferWords);
      if (!Same(out.data() + kBufferWords, back.data() + kBufferWords, kBufferWords)) code = 2;
    }
  }

  // Pattern test, moved on by pseudo-random values after every round.
  for (int round = 0; round < kPatternRounds && code == 0; ++round) {
    if (sb) {
      m_FPGA_BRAM_p.CopyIn(pattern, kPageRamWords);
      m_FPGA_BRAM_p.CopyOut(back.data(), kPageRamWords);
      if (!Same(pattern, back.data(), kPageRamWords)) code = 3;
    } else {
      // All windows are written before any is read, so overlaps show. Codes 50, 51 and 52 stand
      // for first window, address RAM and second window; the page RAM uses 3.
      m_FPGA_BRAM_p.CopyIn(pattern, kBufferWords);
      m_FPGA_BRAM2_p.CopyIn(pattern, kAddrRamWords);
      if (second) m_FPGA_BRAM3_p.CopyIn(pattern + kBufferWords, kBufferWords);
      m_FPGA_BRAM_p.CopyOut(back.data(), kBufferWords);
      if (!Same(pattern, back.data(), kBufferWords)) {
        code = 50;
      } else {
        m_FPGA_BRAM2_p.CopyOut(back.data(), kAddrRamWords);
        if (!Same(pattern, back.data(), kAddrRamWords)) {
          code = 51;
        } else if (second) {
          m_FPGA_BRAM3_p.CopyOut(back.data(), kBufferWords);
          if (!Same(pattern + kBufferWords, back.data(), kBufferWords)) code = 52;
        }
      }
    }
    // Each word moves on by its own value, wrapping at 32 bits. The two halves of the pattern
    // start out equal, as 2048 is a multiple of 8, and part from the second round on.
    for (std::size_t i = 0; i < pattern_words; ++i) pattern[i] += static_cast<std::uint32_t>(std::rand());
  }

  // Leave the block RAM cleared, and the host its buffer, before any raise.
  std::fill(out.begin(), out.end(), 0u);
  if (sb) {
    m_FPGA_BRAM_p.CopyIn(out.data(), kPageRamWords);
  } else {
    m_FPGA_BRAM_p.CopyIn(out.data(), kBufferWords);
    m_FPGA_BRAM2_p.CopyIn(out.data(), kAddrRamWords);
    if (second) m_FPGA_BRAM3_p.CopyIn(out.data(), kBufferWords);
  }
  // Freed ahead of the raise, which may not return here.
  m_pAPI->MemFree(pattern);

  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
    ExceptionThrow(EXC_ASSERT, kLineBramTest, kFile, text);
  }
}
