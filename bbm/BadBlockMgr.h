// The bad-block scheme interface. The device algorithm holds one scheme per
// job and asks it, per socket, where each logical block goes, what each page
// holds, how bad blocks are found and marked and what to report. Every
// scheme derives from BadBlockMgr; the registry below builds the one the
// setting "Bad block handling type" names.
//
// What the device algorithm relies on:
// - PageDataGet is idempotent for a given block and page: the device
//   algorithm asks for a page twice while it analyses free pages, and again
//   when it verifies.
// - A null data pointer leaves that page unprogrammed on that socket (on all
//   sockets in DATA_MODE_ALL_DUTS).
// - The per-socket bad-block lists are sorted and hold each block once: the
//   scan reports bad blocks in ascending order. The skip translation stays
//   right for any list all the same.
// - The scheme object lives in the services' buffer pool (operator new with
//   ALIGNED_BUF_PHAPI) and is destroyed with DeleteObj, never with delete.
//   The pool does not clear its blocks: constructors set every member.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "include/FlashProgAPI.h"

// Result of BB_QueryStyle: how the power-up scan finds bad blocks.
enum BBMARK_STYLE_E : int {
  BBMARK_DEFAULT = 0,    // the device algorithm's own mark check
  BBMARK_PAGECHECK = 1,  // pages the scheme names, compared under masks
  BBMARK_TABLE = 2,      // tables read back from the device
};

// Queries a scheme file's query function answers.
enum BB_SUPPORT_QUERY_E : int {
  BB_QUERY_SCHEME_NAME = 0,  // const char*
  BB_QUERY_UNIQUE_ID = 1,    // std::uint32_t
  BB_QUERY_FILE_NAME = 2,    // const char*
  BB_QUERY_SCHEME_CTR = 3,   // BadBlockMgr::BB_SCHEME_CTR
};

// Placement of a scheme object.
enum ALIGNED_BUF_E : int {
  ALIGNED_BUF_PHAPI = 1,  // the services' buffer pool
};

// The constructor parameters every scheme takes, in order, and their
// forwarding to a base.
#define BB_SCHEME_CTOR_PARAMS                                                              \
  std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,             \
      std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,        \
      FlashProgAPI *host, std::uint8_t bus_bits, std::uint32_t die_avail_start,            \
      std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end, \
      std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset
#define BB_SCHEME_CTOR_ARGS                                                              \
  dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size, host, bus_bits, \
      die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_size, bb_mark_offset

class BadBlockMgr {
 public:
  // One entry of a socket's bad-block list.
  struct BadBlkTable {
    std::uint32_t blk;       // the physical bad block
    std::uint32_t repl_blk;  // the scheme's word (mostly the replacement); 0 from the base
  };

  // Geometry, limits and the host, filled by the device algorithm.
  struct BB_SCHEME_PARAMS {
    std::uint32_t dev_blocks;   // blocks of the device
    std::uint32_t img_blocks;   // blocks of the programming range
    std::uint32_t blk_pages;    // pages per block
    std::uint32_t blk_bad_max;  // most bad blocks listed per socket
    std::uint32_t page_size;    // main-area bus words per page
    std::uint32_t spare_size;   // spare-area bus words per page
    FlashProgAPI* flashapi_p;   // the host API object
    std::uint8_t bus_bits;      // 8 or 16
    std::uint32_t die_avail_start;
    std::uint32_t die_img_start;
    std::uint32_t die_avail_end;
    std::uint32_t die_img_end;
    std::uint32_t dev_avail_size;
  };

  // How the four page pointers of PageDataGet are meant.
  enum DATA_MODE_E : int {
    DATA_MODE_ALL_DUTS = 0,  // one page for all sockets: the four pointers are equal
    DATA_MODE_PER_DUT = 1,   // one page per socket
  };

  // A scheme file's query function: writes the answer to *out, which points
  // at an object of the answer's type (see BB_SUPPORT_QUERY_E), and returns
  // true for queries 0 to 3, false for any other.
  using BB_QUERY_FUNC = bool (*)(BB_SUPPORT_QUERY_E query, void** out);
  // A scheme class's static Construct.
  using BB_SCHEME_CTR = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);

  static constexpr int kMaxSchemes = 256;
  static constexpr int kSockets = MAX_SOCKET_NUM;

  BadBlockMgr(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
              std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
              FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
              std::uint32_t die_img_start, std::uint32_t die_avail_end,
              std::uint32_t die_img_end, std::uint32_t dev_avail_size,
              std::uint32_t bb_mark_offset);
  BadBlockMgr(const BadBlockMgr&) = delete;
  BadBlockMgr& operator=(const BadBlockMgr&) = delete;

  // ---- Operations, in slot order ----
  virtual void Initialize();
  // Physical block per socket of a logical block.
  virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) = 0;
  virtual std::uint32_t NumBlocksProgGet() = 0;
  virtual std::uint32_t NumBlocksReadGet() = 0;
  virtual std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page);
  virtual std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page);
  virtual void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                           std::uint8_t* data[4], ImagePageInfo& info);
  virtual void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                               ImagePageInfo& info);
  virtual int ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block);
  virtual int ReportBackBadBlock(std::uint8_t* info) {
    (void)info;
    return 0;
  }
  virtual void NewDevicesNotify();
  // True: the host wants the job stopped over unacceptable bad blocks.
  virtual bool BadBlocksReadNotify();
  virtual void NewImageDataNotify() {}
  virtual std::uint32_t GetBadBlockMarkOffset() { return m_bb_mark_offset; }
  virtual void PostBadBlockInfo();
  virtual int GetBlocksToMarkBad(int* count, std::uint32_t** blocks, std::uint8_t* info,
                                 int* flags) {
    (void)count, (void)blocks, (void)info, (void)flags;
    return 2;  // nothing to mark
  }
  virtual void CleanUpGetBlocksToMarkBad(int* count, std::uint32_t** blocks) {
    (void)count, (void)blocks;
  }
  virtual bool FillBadBlocksWithZeros() { return false; }
  virtual bool EraseBadBlockBeforeFillWithZeros() { return false; }
  virtual bool HasSpecialBBmark() { return false; }
  // The special mark table: 16-bit codes, one per spare bus word, ended by 15.
  virtual const std::uint16_t* GetSpecialBBmark() { return nullptr; }
  virtual int GetNumBlocksPreProg() { return 0; }
  virtual int GetPreProgBlock(int index, std::uint32_t* block) {
    (void)index, (void)block;
    return -1;
  }
  virtual void BlockNumTranslate_Skip(std::uint32_t logical, std::uint32_t* out,
                                      std::uint32_t from);
  virtual void BBMgr_SwapEndian(std::uint8_t* src, std::uint32_t n, std::uint8_t* dst,
                                std::uint8_t width);
  virtual bool BBMDisturbBlankCheck() { return false; }
  virtual void BBTable_Flexmemcpy(std::uint8_t* dst, std::uint8_t* src, std::uint32_t n,
                                  std::uint8_t width);
  virtual BBMARK_STYLE_E BB_QueryStyle() { return BBMARK_DEFAULT; }
  virtual int BB_InitialHandleBBMark() { return 1; }
  virtual int BB_MarkQueryPage(int i, int block, int& page, std::uint16_t* expected,
                               std::uint16_t* mask) {
    (void)i, (void)block, (void)page, (void)expected, (void)mask;
    return 0;
  }
  virtual std::uint16_t BB_MarkAnalyzePageResult(int i, int block, std::uint16_t* data) {
    (void)i, (void)block, (void)data;
    return 0xFF00;
  }
  virtual int BB_MarkGetNumPages(int block) {
    (void)block;
    return 0;
  }
  virtual bool BB_TableQueryPage(int i, int& block, int& page) {
    (void)i, (void)block, (void)page;
    return false;
  }
  virtual int BB_TableAnalyzeResult(int i, std::uint16_t** data) {
    (void)i, (void)data;
    return 0;
  }
  virtual int BB_TableGetNumPages() { return 0; }
  // True: the scheme filled the per-block bad-block bytes itself.
  virtual bool BB_GetBadBlockInfo(std::uint8_t* info) {
    (void)info;
    return false;
  }
  virtual int GetPIValue(std::uint32_t* value, std::uint32_t index) {
    (void)value, (void)index;
    return 0;
  }
  // Sockets (bit d: DUT d) on which the block is programmed with on-chip ECC.
  virtual int QueryExpOnChipECCState(int block) {
    (void)block;
    return 0;
  }
  virtual bool NeedBBMStyleErase() { return false; }
  virtual int ErrorBitsAllowedPerSector(int block) {
    (void)block;
    return -1;  // no limit from the scheme
  }
  virtual int TotallyErrorBitsAllowedInBlock(int block) {
    (void)block;
    return -1;
  }
  virtual ~BadBlockMgr();

  // ---- Settings access and shared helpers ----
  // A required setting: a missing one raises 553 "Missing parameter: <key>"
  // with the caller's line and file.
  int SFValueGetPrivate(const char* key, std::uint32_t* value, std::uint16_t line,
                        const char* file);
  // 5 - n: DUT index d is shown as socket SocketNumChange(d + 1) = 4 - d.
  static std::uint32_t SocketNumChange(std::uint32_t n) { return 5 - n; }
  // Posts a text that may exceed one event-log line, cut after commas.
  void MgrLogMsg(const char* text, int size);
  // A copy of one socket's listed blocks in the shared table buffer.
  std::uint32_t GetBadBlockTable(std::uint32_t nDUT, std::uint32_t** out);
  // Raises 41 when the host's image is larger than the available area.
  void UserDataSizeCheck(std::uint32_t max_bytes);

  // ---- Registry and factory ----
  static int AddBBScheme(BB_QUERY_FUNC query);
  static int GetAllBBSchemes();
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name = nullptr);
  static bool GetBBSchemeCallBack(int id, BB_QUERY_FUNC* out);
  static bool BBSchemeGetName(BB_QUERY_FUNC query, const char** out);
  static bool BBSchemeContruct(BB_QUERY_FUNC query, BB_SCHEME_PARAMS* params,
                               BadBlockMgr** out);

  // A block of the services' pool; null when the pool has no room for it
  // (the constructor is then not run). The pool's own raise may not leave
  // this function: Place asks the pool again, which raises 31 through the
  // host.
  static void* operator new(std::size_t size, ALIGNED_BUF_E where) noexcept;
  // Gives the block back when a constructor raises.
  static void operator delete(void* block, ALIGNED_BUF_E where) noexcept;
  // Schemes are destroyed with DeleteObj; this only keeps the pool right.
  static void operator delete(void* block) noexcept;
  // Runs the destructor and gives the pool block back.
  void DeleteObj();

  // A scheme built by another scheme for part of the device is marked
  // nested by its builder, after construction and before its Initialize.
  // Its builder checks block 0 and the required-good area in the job's own
  // numbering, so a nested scheme reads no required-good area and its
  // bad-block check leaves out the block-0 test. Everything else (the count
  // test, its own checks and lines) stays.
  void MarkNested() { m_nested = true; }

  // Places a scheme of class T in the pool and runs its constructor with the
  // record's values in order and the given mark offset. A pool without room
  // raises 31 through the host; without a host the answer is null.
  template <class T>
  static BadBlockMgr* Place(const BB_SCHEME_PARAMS* p, std::uint32_t bb_mark_offset = 0) {
    BadBlockMgr* scheme = new (ALIGNED_BUF_PHAPI)
        T(p->dev_blocks, p->img_blocks, p->blk_pages, p->blk_bad_max, p->page_size,
          p->spare_size, p->flashapi_p, p->bus_bits, p->die_avail_start, p->die_img_start,
          p->die_avail_end, p->die_img_end, p->dev_avail_size, bb_mark_offset);
    if (!scheme) PoolRefused(sizeof(T));
    return scheme;
  }

  static BB_QUERY_FUNC BBQ_Ptrs[kMaxSchemes];
  static int iNumBBQEntries;

  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;
  static const char* const m_spec_func_spare_area_type;

  // ---- Members ----
  std::uint32_t m_dev_blocks;
  std::uint32_t m_img_blocks;
  std::uint32_t m_die_avail_start;
  std::uint32_t m_die_img_start;
  std::uint32_t m_dev_avail_size;
  std::uint32_t m_die_avail_end;
  std::uint32_t m_die_img_end;
  std::uint32_t m_blk_pages;
  std::uint32_t m_page_size;  // main-area bus words per page
  std::uint32_t m_main_words;
  std::uint32_t m_spare_size;  // spare-area bus words per page
  std::uint32_t m_page_words;
  std::uint32_t m_mainarea_sz_bytes;
  std::uint32_t m_spare_sz_bytes;
  std::uint32_t m_page_bytes;
  std::uint32_t m_page_sz_bytes;
  std::uint32_t m_dev_word_size;  // bytes per bus word
  std::uint32_t m_dev_bus_width;  // bits
  std::uint32_t m_prog_spare;
  std::uint32_t m_blk_bad_max;
  std::uint32_t m_needed_good_blk_start;
  std::uint32_t m_needed_good_blk_size;
  bool m_initialized;
  FlashProgAPI* m_flashapi_p;
  BadBlkTable* m_bad_blk_table[kSockets];
  std::uint32_t* m_bb_table;
  std::uint32_t m_bad_blk_listed[kSockets];
  std::uint32_t m_bad_blk_found[kSockets];
  std::uint32_t m_bb_mark_offset;
  std::uint32_t m_post_count;
  bool m_nested;  // built by another scheme (MarkNested)

 protected:
  // Asks the pool for a block it has no room for, so that it raises its 31;
  // returns when there is no host to raise to.
  static void PoolRefused(std::size_t size);
  // Raises through the scheme's host; does not return.
  [[noreturn]] void Raise(std::uint32_t code, std::uint16_t line, const char* file,
                          const char* message) const;
  // The skip translation shared by BlockNumTranslate_Skip and the skip
  // schemes: per socket the (L - from + 1)-th block from `from` that is not
  // listed. A result at or past the device raises 40 (no message) at the
  // given line and file for a socket still taking part; for a socket out of
  // the job the result stays in out[d] (0xFFFFFFFF when it does not fit).
  void SkipTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from,
                     std::uint16_t line, const char* file);
  // The walk of SkipTranslate for socket d alone, with no range check: the
  // (logical - from + 1)-th block from `from` that socket d does not list,
  // in 64 bits, so that a result past the device shows as it is. For the
  // layouts that place blocks by skipping and check the result themselves.
  std::uint64_t SkipWalk(int d, std::uint32_t logical, std::uint32_t from) const;
  // Listed entries of socket d that are in use.
  std::uint32_t ListedCount(int d) const;
  // Listed blocks of socket d from lo up to, not including, hi.
  std::uint32_t ListedIn(int d, std::uint64_t lo, std::uint64_t hi) const;
  // The default bad-block check of BadBlocksReadNotify: a socket whose list
  // overflowed, that lists block 0 (unless `block0_kept`: the image keeps
  // block 0 whatever its state, or the scheme is nested) or a block of the
  // required-good area fails with its line. True when the host answered
  // stop to one of them.
  bool CheckListedBlocks(bool block0_kept);
};

// Source file name of the core's raises.
inline constexpr const char* kBadBlockMgrFile = "..\\BadBlockMgr";
