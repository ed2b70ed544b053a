// The scheme registry and factory. Every scheme source registers its query
// function from a static initialiser, in link order; the device algorithm
// builds the scheme whose unique ID the job's setting names.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/Text.h"
#include "bbm/BBSchemeRecord.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

// Constant-initialised, so they are ready before the first static
// initialiser registers.
BadBlockMgr::BB_QUERY_FUNC BadBlockMgr::BBQ_Ptrs[BadBlockMgr::kMaxSchemes] = {};
int BadBlockMgr::iNumBBQEntries = 0;

bool bbm::AnswerSchemeQuery(BB_SUPPORT_QUERY_E query, void** out, const char* name,
                            const char* file, std::uint32_t id,
                            BadBlockMgr::BB_SCHEME_CTR ctr) {
  if (!out) return false;
  switch (query) {
    case BB_QUERY_SCHEME_NAME:
      *static_cast<const char**>(static_cast<void*>(out)) = name;
      return true;
    case BB_QUERY_UNIQUE_ID:
      *static_cast<std::uint32_t*>(static_cast<void*>(out)) = id;
      return true;
    case BB_QUERY_FILE_NAME:
      *static_cast<const char**>(static_cast<void*>(out)) = file;
      return true;
    case BB_QUERY_SCHEME_CTR:
      *static_cast<BadBlockMgr::BB_SCHEME_CTR*>(static_cast<void*>(out)) = ctr;
      return true;
  }
  return false;
}

namespace {

bool QueryId(BadBlockMgr::BB_QUERY_FUNC query, std::uint32_t* id) {
  return query(BB_QUERY_UNIQUE_ID, static_cast<void**>(static_cast<void*>(id)));
}

bool QueryText(BadBlockMgr::BB_QUERY_FUNC query, BB_SUPPORT_QUERY_E which, const char** text) {
  return query(which, static_cast<void**>(static_cast<void*>(text)));
}

bool QueryCtr(BadBlockMgr::BB_QUERY_FUNC query, BadBlockMgr::BB_SCHEME_CTR* ctr) {
  return query(BB_QUERY_SCHEME_CTR, static_cast<void**>(static_cast<void*>(ctr)));
}

[[noreturn]] void RaiseSetup(FlashProgAPI* host, std::uint32_t code, std::uint16_t line,
                             const char* message) {
  if (host) host->ExceptionThrow(code, line, kBadBlockMgrFile, message);
  LM_Phapi::ExceptionThrow(code, line, kBadBlockMgrFile, message);
  std::abort();
}

}  // namespace

int BadBlockMgr::AddBBScheme(BB_QUERY_FUNC query) {
  if (iNumBBQEntries >= kMaxSchemes) {
    dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries] = query;
  return ++iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
  constexpr std::size_t kBuf = 2048;
  constexpr std::size_t kFlushAt = 1024;
  char text[kBuf] = {};
  std::size_t len = 0;
  auto flush_when_full = [&] {
    if (len >= kFlushAt) {
      dbgwrite(text, len);
      len = 0;
      text[0] = '\0';
    }
  };
  len = bbm::AppendText(text, kBuf, len, "Registered Bad Blocking schemes are:\n");
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BB_QUERY_FUNC query = BBQ_Ptrs[i];
    if (!query) {
      FlashProgAPI* host = LM_Phapi::m_flashapi_p;
      RaiseSetup(host, EXC_ASSERT, 180, "assert failed: fpQuery!=NULL");
    }
    const char* name = nullptr;
    const char* file = nullptr;
    std::uint32_t id = 0;
    BB_SCHEME_CTR ctr = nullptr;
    if (QueryText(query, BB_QUERY_SCHEME_NAME, &name) && QueryId(query, &id) &&
        QueryText(query, BB_QUERY_FILE_NAME, &file) && QueryCtr(query, &ctr) && name && file) {
      len = bbm::AppendText(text, kBuf, len, "    %-30s\tID=0x%2X  FileName=%-20s\n", name, id,
                            file);
    } else {
      len = bbm::AppendText(text, kBuf, len, "Error querying BadBlocking Scheme\n");
    }
    flush_when_full();
  }
  if (len) dbgwrite(text, len);
  return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BB_QUERY_FUNC* out) {
  for (int i = 0; i < iNumBBQEntries; ++i) {
    std::uint32_t entry_id = 0;
    if (BBQ_Ptrs[i] && QueryId(BBQ_Ptrs[i], &entry_id) &&
        entry_id == static_cast<std::uint32_t>(id)) {
      if (out) *out = BBQ_Ptrs[i];
      return true;
    }
  }
  if (out) *out = nullptr;
  return false;
}

bool BadBlockMgr::BBSchemeGetName(BB_QUERY_FUNC query, const char** out) {
  *out = nullptr;
  if (!query) return false;
  return QueryText(query, BB_QUERY_SCHEME_NAME, out) && *out != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BB_QUERY_FUNC query, BB_SCHEME_PARAMS* params,
                                   BadBlockMgr** out) {
  BB_SCHEME_CTR ctr = nullptr;
  if (!query || !QueryCtr(query, &ctr) || !ctr) return false;
  *out = ctr(params);
  return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name) {
  FlashProgAPI* host = params && params->flashapi_p ? params->flashapi_p : LM_Phapi::m_flashapi_p;
  char key[100];
  std::snprintf(key, sizeof key, "%s", setting_name ? setting_name : "Bad block handling type");
  char msg[200];

  std::uint32_t value = 0;
  if (!host || !host->SFValueGet(key, &value)) {
    std::snprintf(msg, sizeof msg, "Missing parameter: %s", key);
    RaiseSetup(host, EXC_RUNTIME, 395, msg);
  }
  BB_QUERY_FUNC query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(value), &query)) {
    std::snprintf(msg, sizeof msg, "Unsupported %s ID=0x%2X", key, value);
    RaiseSetup(host, EXC_RUNTIME, 404, msg);
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name)) {
    RaiseSetup(host, EXC_RUNTIME, 409, "Error querying BadBlocking Scheme");
  }
  std::snprintf(msg, sizeof msg, "Bad blocking scheme = %s", name);
  LM_Phapi::Post2EvtLog(msg);

  BadBlockMgr* scheme = nullptr;
  if (!params || !BBSchemeContruct(query, params, &scheme)) {
    RaiseSetup(host, EXC_RUNTIME, 417, "Error constructing BadBlocking Scheme");
  }
  return scheme;
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E where) noexcept {
  (void)where;
  // The pool raises when it refuses; here that would end the process, so a
  // block that does not fit is refused before the pool is asked.
  const std::uint64_t align = alignof(std::max_align_t);
  const std::uint64_t need = (std::uint64_t{size ? size : 1} + align - 1) / align * align;
  if (LM_Phapi::PoolBlocksHeld() >= LM_Phapi::kPoolMaxBlocks ||
      LM_Phapi::PoolBytesUsed() + need > LM_Phapi::kPoolBytes) {
    return nullptr;
  }
  return LM_Phapi::AlignedBufGet(static_cast<std::uint32_t>(size));
}

void BadBlockMgr::PoolRefused(std::size_t size) {
  const std::uint32_t asked = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  // Raises with a host; a block it should give after all goes straight back.
  if (void* block = LM_Phapi::AlignedBufGet(asked)) LM_Phapi::AlignedBufFree(block);
}

void BadBlockMgr::operator delete(void* block, ALIGNED_BUF_E where) noexcept {
  (void)where;
  if (block) LM_Phapi::AlignedBufFree(block);
}

void BadBlockMgr::operator delete(void* block) noexcept {
  if (block) LM_Phapi::AlignedBufFree(block);
}

void BadBlockMgr::DeleteObj() {
  // The pool block starts at the most derived object.
  void* block = dynamic_cast<void*>(this);
  this->~BadBlockMgr();
  LM_Phapi::AlignedBufFree(block);
}
