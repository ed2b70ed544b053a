// Register handles: every access to a programmer register goes through one
// of these. On the target a handle is a volatile access at its address; on
// the host build it is a call into the simulated bus (the FPGA model).
#pragma once

#include <cstddef>
#include <cstdint>

namespace hw {

using BusAddr = std::uint32_t;

#ifndef NANDALG_TARGET
// The bus behind the handles on the host build.
class Bus {
 public:
  virtual ~Bus() = default;
  virtual std::uint16_t Read16(BusAddr a) = 0;
  virtual std::uint32_t Read32(BusAddr a) = 0;
  virtual void Write16(BusAddr a, std::uint16_t v) = 0;
  virtual void Write32(BusAddr a, std::uint32_t v) = 0;
  // n consecutive 32-bit words from a; the defaults do n single accesses.
  virtual void WriteBlock32(BusAddr a, const std::uint32_t* words, std::size_t n);
  virtual void ReadBlock32(BusAddr a, std::uint32_t* words, std::size_t n);
  // A page's data strobes: n 16-bit writes of bytes[i] to a, in order; the
  // default does n single accesses.
  virtual void WriteEach16(BusAddr a, const std::uint8_t* bytes, std::size_t n);
  // A page's compare strobes: for each byte in order a 16-bit write of it to
  // w, then a 16-bit read of r; the OR of the reads. The default does the 2n
  // single accesses.
  virtual std::uint16_t WriteReadEach16(BusAddr w, BusAddr r, const std::uint8_t* bytes, std::size_t n);
  // n 16-bit reads of a; the OR of what they gave. The default does n
  // single accesses.
  virtual std::uint16_t ReadEach16(BusAddr a, std::size_t n);
};

// The bus installed by the simulated programmer before any access. Without
// one, accesses go to a bus that records nothing and reads 0. Read inline:
// every register access of a job goes through it.
namespace detail {
extern Bus* g_current_bus;
}
inline Bus& CurrentBus() { return *detail::g_current_bus; }
void SetCurrentBus(Bus* bus);
#endif

template <class T>
class Reg {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "16- or 32-bit registers only");
  BusAddr a_ = 0;

 public:
  constexpr Reg() = default;
  constexpr explicit Reg(BusAddr a) : a_(a) {}

  T Read() const {
#ifdef NANDALG_TARGET
    return *reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(a_));
#else
    if constexpr (sizeof(T) == 2) {
      return CurrentBus().Read16(a_);
    } else {
      return CurrentBus().Read32(a_);
    }
#endif
  }
  void Write(T v) const {
#ifdef NANDALG_TARGET
    *reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(a_)) = v;
#else
    if constexpr (sizeof(T) == 2) {
      CurrentBus().Write16(a_, v);
    } else {
      CurrentBus().Write32(a_, v);
    }
#endif
  }
  // Read-modify-write of the named bits only.
  void Set(T m) const { Write(static_cast<T>(Read() | m)); }
  void Clear(T m) const { Write(static_cast<T>(Read() & static_cast<T>(~m))); }
  constexpr BusAddr Addr() const { return a_; }
  constexpr bool IsNull() const { return a_ == 0; }
};

using Reg16 = Reg<std::uint16_t>;
using Reg32 = Reg<std::uint32_t>;

// n writes of bytes[i] to r, in order.
inline void WriteEach(Reg16 r, const std::uint8_t* bytes, std::size_t n) {
#ifdef NANDALG_TARGET
  for (std::size_t i = 0; i < n; ++i) r.Write(bytes[i]);
#else
  CurrentBus().WriteEach16(r.Addr(), bytes, n);
#endif
}

// n reads of r; the OR of what they gave.
inline std::uint16_t ReadEach(Reg16 r, std::size_t n) {
#ifdef NANDALG_TARGET
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < n; ++i) all = static_cast<std::uint16_t>(all | r.Read());
  return all;
#else
  return CurrentBus().ReadEach16(r.Addr(), n);
#endif
}

// For each byte in order: it is written to w, then r is read; the OR of
// what r gave.
inline std::uint16_t WriteReadEach(Reg16 w, Reg16 r, const std::uint8_t* bytes, std::size_t n) {
#ifdef NANDALG_TARGET
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < n; ++i) {
    w.Write(bytes[i]);
    all = static_cast<std::uint16_t>(all | r.Read());
  }
  return all;
#else
  return CurrentBus().WriteReadEach16(w.Addr(), r.Addr(), bytes, n);
#endif
}

// The big-endian 16-bit view of a 32-bit register: its upper half.
constexpr Reg16 UpperHalf(Reg32 r) { return Reg16(r.Addr()); }
// The lower half of a 32-bit register.
constexpr Reg16 LowerHalf(Reg32 r) { return Reg16(r.Addr() + 2); }

// A window of 32-bit words in the FPGA's block RAM.
class RamWindow32 {
  BusAddr base_ = 0;

 public:
  constexpr RamWindow32() = default;
  constexpr explicit RamWindow32(BusAddr base) : base_(base) {}
  constexpr BusAddr Base() const { return base_; }
  constexpr BusAddr AddrOf(std::size_t i) const { return base_ + static_cast<BusAddr>(4 * i); }

  std::uint32_t Read(std::size_t i) const { return Reg32(AddrOf(i)).Read(); }
  void Write(std::size_t i, std::uint32_t v) const { Reg32(AddrOf(i)).Write(v); }
  // n words into the window from word index first, in order.
  void CopyIn(const std::uint32_t* words, std::size_t n, std::size_t first = 0) const {
#ifdef NANDALG_TARGET
    for (std::size_t i = 0; i < n; ++i) Write(first + i, words[i]);
#else
    CurrentBus().WriteBlock32(AddrOf(first), words, n);
#endif
  }
  void CopyOut(std::uint32_t* words, std::size_t n, std::size_t first = 0) const {
#ifdef NANDALG_TARGET
    for (std::size_t i = 0; i < n; ++i) words[i] = Read(first + i);
#else
    CurrentBus().ReadBlock32(AddrOf(first), words, n);
#endif
  }
};

}  // namespace hw
