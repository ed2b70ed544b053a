// Helpers the schemes share: required settings, long event-log texts, byte
// order and bus-width conversion of buffers, the skip translation, a copy of
// one socket's bad-block list and the user-data size check.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"

int BadBlockMgr::SFValueGetPrivate(const char* key, std::uint32_t* value, std::uint16_t line,
                                   const char* file) {
  const int found = m_flashapi_p->SFValueGet(key, value);
  if (!found) {
    char text[100];
    std::snprintf(text, sizeof text, "Missing parameter: %s", key);
    Raise(EXC_RUNTIME, line, file, text);
  }
  return found;
}

void BadBlockMgr::MgrLogMsg(const char* text, int size) {
  constexpr std::size_t kLine = 85;
  if (size <= 0) {
    LM_Phapi::Post2EvtLog(text);
    return;
  }
  const std::size_t len = strnlen(text, static_cast<std::size_t>(size));
  if (len == 0 || len <= kLine) {
    char line[kLine + 1] = {};
    std::memcpy(line, text, len);
    LM_Phapi::Post2EvtLog(line);
    return;
  }
  char line[kLine + 1];
  std::size_t p = 0;
  while (len - p > kLine) {
    // The last comma among the characters p + 1 to p + 84 ends the line; with
    // none there the line is cut at 85 characters, so the walk always moves on.
    std::size_t cut = kLine;
    for (std::size_t i = p + kLine - 1; i > p; --i) {
      if (text[i] == ',') {
        cut = i - p + 1;
        break;
      }
    }
    std::memcpy(line, text + p, cut);
    line[cut] = '\0';
    LM_Phapi::Post2EvtLog(line);
    p += cut;
  }
  if (p < len) {
    std::memcpy(line, text + p, len - p);
    line[len - p] = '\0';
    LM_Phapi::Post2EvtLog(line);
  }
}

void BadBlockMgr::BBMgr_SwapEndian(std::uint8_t* src, std::uint32_t n, std::uint8_t* dst,
                                   std::uint8_t width) {
  if (!src) Raise(EXC_RUNTIME, 1055, kBadBlockMgrFile, "wrong parameters 1\n");
  if (!dst) dst = src;
  if (width == 0) width = static_cast<std::uint8_t>(m_dev_word_size * 8);
  if (n == 0) n = m_page_sz_bytes;
  switch (width) {
    case 8:
      if (dst != src) std::memmove(dst, src, n);
      return;
    case 16:
      if (n % 2) Raise(EXC_RUNTIME, 1076, kBadBlockMgrFile, "wrong parameters A\n");
      for (std::uint32_t i = 0; i < n; i += 2) {
        const std::uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
      }
      return;
    case 32:
      if (n % 4) Raise(EXC_RUNTIME, 1089, kBadBlockMgrFile, "wrong parameters A\n");
      for (std::uint32_t i = 0; i < n; i += 4) {
        const std::uint8_t a = src[i], b = src[i + 1], c = src[i + 2], e = src[i + 3];
        dst[i] = e;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
      }
      return;
    default:
      Raise(EXC_RUNTIME, 1104, kBadBlockMgrFile, "wrong parameters 2\n");
  }
}

void BadBlockMgr::BBTable_Flexmemcpy(std::uint8_t* dst, std::uint8_t* src, std::uint32_t n,
                                     std::uint8_t width) {
  if (width == 0) width = static_cast<std::uint8_t>(m_dev_word_size * 8);
  if (n == 0) n = m_page_size + m_spare_size;
  switch (width) {
    case 16:
      // Each word goes into the page as the bus carried it: bits 15 to 8
      // first, the order the page was programmed in.
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint16_t word;
        std::memcpy(&word, src + 2 * static_cast<std::size_t>(i), sizeof word);
        bo::StoreBE16(dst + 2 * static_cast<std::size_t>(i), word);
      }
      return;
    case 8:
      // Each source word holds the device's byte in its low 8 bits.
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint16_t word;
        std::memcpy(&word, src + 2 * static_cast<std::size_t>(i), sizeof word);
        dst[i] = static_cast<std::uint8_t>(word & 0xFF);
      }
      return;
    default:
      Raise(EXC_RUNTIME, 1217, kBadBlockMgrFile, "BBTable_Flexmemcpy Error\n");
  }
}

std::uint64_t BadBlockMgr::SkipWalk(int d, std::uint32_t logical, std::uint32_t from) const {
  const std::uint32_t n = ListedCount(d);
  const BadBlkTable* list = m_bad_blk_table[d];
  // Count the listed blocks in [lo, candidate]; the next window is the
  // stretch the count added. Counting by windows is right for any order.
  std::uint64_t lo = from;
  std::uint64_t candidate = logical;
  for (;;) {
    std::uint64_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (list[i].blk >= lo && list[i].blk <= candidate) ++count;
    }
    if (count == 0) return candidate;
    lo = candidate + 1;
    candidate += count;
  }
}

void BadBlockMgr::SkipTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from,
                                std::uint16_t line, const char* file) {
  for (int d = 0; d < kSockets; ++d) out[d] = logical;
  std::uint16_t active = 0;
  bool active_read = false;
  for (int d = 0; d < kSockets; ++d) {
    const std::uint64_t candidate = SkipWalk(d, logical, from);
    if (candidate >= m_dev_blocks) {
      if (!active_read) {
        if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
        active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
        active_read = true;
      }
      if (active & (1u << d)) Raise(EXC_BBM_RANGE, line, file, nullptr);
    }
    out[d] = candidate > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(candidate);
  }
}

void BadBlockMgr::BlockNumTranslate_Skip(std::uint32_t logical, std::uint32_t* out,
                                         std::uint32_t from) {
  SkipTranslate(logical, out, from, 1164, kBadBlockMgrFile);
}

std::uint32_t BadBlockMgr::GetBadBlockTable(std::uint32_t nDUT, std::uint32_t** out) {
  if (!out) {
    ExcErrorMsg(EXC_ASSERT, 1304, kBadBlockMgrFile, "assert failed: pBBTable != NULL");
    return 0;
  }
  if (nDUT >= static_cast<std::uint32_t>(kSockets)) {
    ExcErrorMsg(EXC_ASSERT, 1305, kBadBlockMgrFile, "assert failed: nDUT < MAX_SOCKET_NUM");
    return 0;
  }
  *out = m_bb_table;
  if (!m_bb_table) return 0;
  std::memset(m_bb_table, 0, (static_cast<std::size_t>(m_blk_bad_max) + 1) * sizeof *m_bb_table);
  const std::uint32_t n = ListedCount(static_cast<int>(nDUT));
  for (std::uint32_t i = 0; i < n; ++i) m_bb_table[i] = m_bad_blk_table[nDUT][i].blk;
  return m_bad_blk_listed[nDUT];
}

void BadBlockMgr::UserDataSizeCheck(std::uint32_t max_bytes) {
  // The image size is read in 64 bits: a 4 GiB image must not wrap to a small
  // one and pass.
  const char* text = m_flashapi_p->SysInfoStrGet(18);
  unsigned long long image = 0;
  if (text) {
    errno = 0;
    image = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE) image = ~0ull;
  }
  char msg[200];
  auto fail = [&](std::uint16_t line, const char* what, unsigned long long provided,
                  unsigned long long max) {
    std::snprintf(msg, sizeof msg, "%s (%llu bytes provided, %llu bytes max)", what, provided,
                  max);
    Raise(EXC_IMAGE_SIZE, line, kBadBlockMgrFile, msg);
  };
  if (m_dev_avail_size == 0) {
    if (image > max_bytes) {
      fail(617, "User data image size exceeds maximum available size", image, max_bytes);
    }
    return;
  }
  if (image > m_dev_avail_size) {
    fail(627, "Whole user data image size exceeds whole maximum available size on the devic",
         image, m_dev_avail_size);
  }
  const std::uint32_t die_image = m_die_img_end - m_die_img_start;
  const std::uint32_t die_area = m_die_avail_end - m_die_avail_start;
  if (die_image > die_area) {
    fail(637, "User data image size for the Die exceeds maximum available size on the Die",
         die_image, die_area);
  }
  if (die_area > max_bytes) {
    fail(647,
         "User data image size exceeds maximum available size on the Die for the requirement "
         "of the BadBlockScheme",
         die_area, max_bytes);
  }
}
