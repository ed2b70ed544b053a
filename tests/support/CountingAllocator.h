// Counting replacements of the program's global allocation functions. A
// test program includes this header from exactly one of its source files:
// while g_counting is set, every allocation adds one to g_allocations,
// refused ones (std::nothrow) included. While g_counting is set and
// g_refuse_nothrow_at is n > 0, the n-th std::nothrow allocation counted in
// g_nothrow_allocations is refused (null).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_nothrow_allocations{0};
std::atomic<long> g_refuse_nothrow_at{0};

bool RefuseNothrow() {
  if (!g_counting.load()) return false;
  const long n = ++g_nothrow_allocations;
  return g_refuse_nothrow_at.load() > 0 && n == g_refuse_nothrow_at.load();
}

void* Allocate(std::size_t n) {
  if (g_counting.load()) ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (RefuseNothrow()) return nullptr;
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (RefuseNothrow()) return nullptr;
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
