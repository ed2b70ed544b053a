// Bounded text building for the core's messages: each piece goes at the end
// of the text so far and is cut at the buffer's end, never written past it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace bbm {

// Appends to buf (size bytes, NUL-terminated, len characters in use) and
// returns the new length, at most size - 1.
inline std::size_t AppendText(char* buf, std::size_t size, std::size_t len, const char* format,
                              ...) __attribute__((format(printf, 4, 5)));
inline std::size_t AppendText(char* buf, std::size_t size, std::size_t len, const char* format,
                              ...) {
  if (size == 0 || len + 1 >= size) return len;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf + len, size - len, format, args);
  va_end(args);
  if (n <= 0) return len;
  const std::size_t grown = len + static_cast<std::size_t>(n);
  return grown < size - 1 ? grown : size - 1;
}

}  // namespace bbm
