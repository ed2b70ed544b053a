/*
 * Stores a simulated NAND device's pages either in memory or in a sparse file, with an erased page
 * reported as a null pointer instead of 0xFF bytes. Both stores keep a 64-bit mask per block, one
 * bit for each page that holds something, and that mask, not the buffer, decides what a read
 * returns. The file store works on whole blocks held in a few slots: reads, writes and erases
 * first bring the block into a slot, and changes reach the file when the slot is reused or on a
 * flush. The flush writes the slots back before it shortens the file.
 */
#include "sim/chip/PageArray.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::uint32_t kPages = nanddev::kPagesPerBlock;

bool AllErased(const std::uint8_t* p, std::size_t n) {
  // Word-wise: an erased page is the common case of every read.
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    // Copied because p + i need not be aligned for a 64-bit load.
    std::memcpy(&w, p + i, 8);
    if (w != ~std::uint64_t{0}) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != 0xFF) return false;
  }
  return true;
}

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

}  // namespace

void PageArray::LoadPrograms(const std::vector<std::uint8_t>& counts) {
  // Counts of another length do not fit this device's rows, so the present ones stay.
  if (counts.size() != programs_.size()) return;
  programs_ = counts;
}

// ---- In memory ----

const std::uint8_t* MemoryPageArray::Page(std::uint32_t row) {
  const Block* b = blocks_[row / kPages].get();
  // With 64 pages to a block, row 130 is bit 2 of block 2. A block without an allocation is wholly
  // erased.
  if (b == nullptr || ((b->stored >> (row % kPages)) & 1u) == 0) return nullptr;
  return b->bytes.data() + std::size_t{row % kPages} * kPageBytes;
}

void MemoryPageArray::Write(std::uint32_t row, const std::uint8_t* bytes) {
  auto& b = blocks_[row / kPages];
  const std::uint64_t bit = std::uint64_t{1} << (row % kPages);
  const bool erased = AllErased(bytes, kPageBytes);
  if (b == nullptr) {
    if (erased) return;
    b = std::make_unique<Block>();
    b->bytes.fill(0xFF);
  }
  std::uint8_t* page = b->bytes.data() + std::size_t{row % kPages} * kPageBytes;
  // Identical bytes must not mark the array as changed. A newly allocated block always gets past
  // this, since its page is all 0xFF and the new bytes are not.
  if (std::memcmp(page, bytes, kPageBytes) == 0) return;
  MarkChanged();
  std::memcpy(page, bytes, kPageBytes);
  if (erased) {
    if ((b->stored & bit) != 0) --stored_pages_;
    b->stored &= ~bit;
    // Dropping the last stored page frees the block, so pointers handed out for its pages end
    // here.
    if (b->stored == 0) b.reset();
  } else {
    if ((b->stored & bit) == 0) ++stored_pages_;
    b->stored |= bit;
  }
}

void MemoryPageArray::EraseBlock(std::uint32_t block) {
  auto& b = blocks_[block];
  if (b == nullptr) return;
  MarkChanged();
  stored_pages_ -= static_cast<std::size_t>(__builtin_popcountll(b->stored));
  b.reset();
}

// ---- In a file ----

FilePageArray::FilePageArray(const std::string& path, Mode mode)
    : path_(path), read_only_(mode == Mode::kReadOnly) {
  SetNew(mode == Mode::kNew);
  const int flags = mode == Mode::kNew        ? (O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC)
                    : mode == Mode::kReadOnly ? (O_RDONLY | O_CLOEXEC)
                                              : (O_RDWR | O_CLOEXEC);
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) throw std::runtime_error(SystemError("cannot open", path));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw std::runtime_error("'" + path + "' is not a regular file");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (size_ > kFileBytes) {
    ::close(fd_);
    throw std::runtime_error("'" + path + "' is " + std::to_string(size_) + " bytes, more than the device's " +
                             std::to_string(kFileBytes));
  }
  // The buffers start as zeros, which would read as programmed data, so a slot's bytes count only
  // once it is marked filled.
  for (Slot& s : slots_) s.bytes = std::make_unique<std::uint8_t[]>(kBlockBytes);
}

FilePageArray::~FilePageArray() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
}

void FilePageArray::Fail(const char* what) { SetError(SystemError(what, path_)); }

// True only when the whole block starting at offset has no data. Other seek errors than ENXIO give
// false, so the block is then read or written in full.
bool FilePageArray::IsHole(std::uint64_t offset) {
  if (offset >= size_) return true;  // past the end
  const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO;  // no data from offset on
  return static_cast<std::uint64_t>(data) >= offset + kBlockBytes;
}

void FilePageArray::Load(Slot& slot, std::uint32_t block) {
  slot.block = block;
  slot.dirty = false;
  slot.stored = 0;
  const std::uint64_t at = std::uint64_t{block} * kBlockBytes;
  slot.on_file = !IsHole(at);
  slot.filled = slot.on_file;
  // For a hole the buffer still has the bytes of the slot's former block. The empty mask and the
  // cleared filled flag keep them from being used.
  if (!slot.on_file) return;
  std::size_t got = 0;
  while (got < kBlockBytes) {
    const ssize_t n = ::pread(fd_, slot.bytes.get() + got, kBlockBytes - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read");
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A file may end inside a block, and what lies beyond its end counts as erased.
  if (got < kBlockBytes) std::memset(slot.bytes.get() + got, 0xFF, kBlockBytes - got);
  for (std::uint32_t p = 0; p < kPages; ++p) {
    if (!AllErased(slot.bytes.get() + std::size_t{p} * kPageBytes, kPageBytes)) slot.stored |= std::uint64_t{1} << p;
  }
}

bool FilePageArray::WriteAll(const std::uint8_t* bytes, std::size_t n, std::uint64_t at) {
  std::size_t put = 0;
  while (put < n) {
    const ssize_t w = ::pwrite(fd_, bytes + put, n - put, static_cast<off_t>(at + put));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, and the error text is built from errno.
      if (w == 0) errno = EIO;
      Fail("cannot write");
      return false;
    }
    put += static_cast<std::size_t>(w);
  }
  size_ = std::max(size_, at + n);
  return true;
}

void FilePageArray::WriteBack(Slot& slot) {
  if (slot.block == kNoBlock || !slot.dirty || read_only_) return;
  slot.dirty = false;
  const std::uint64_t at = std::uint64_t{slot.block} * kBlockBytes;
  if (slot.stored == 0) {
    // Erased: nothing past the end, a hole where the file system makes
    // one, the erased bytes where it does not.
    if (at >= size_) {
      slot.on_file = false;
      return;
    }
    // The hole is checked after punching because its bytes would read as zeros, not 0xFF. Only a
    // range that the file system reports as a hole can stand for an erased block; otherwise the
    // 0xFF bytes are written below.
    if (holes_ && ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at),
                              static_cast<off_t>(kBlockBytes)) == 0 &&
        IsHole(at)) {
      slot.on_file = false;
      return;
    }
  }
  // An erase leaves the old bytes in the buffer, so they are replaced before the block is written
  // out.
  if (!slot.filled) {
    std::memset(slot.bytes.get(), 0xFF, kBlockBytes);
    slot.filled = true;
  }
  // The file grows to take the block before its bytes go in, so that it
  // always ends at a block's end, whenever the job stops (a block cut
  // short stays partly written, as a real device's would).
  const std::uint64_t gap = size_;
  if (at + kBlockBytes > size_) {
    if (::ftruncate(fd_, static_cast<off_t>(at + kBlockBytes)) != 0) {
      Fail("cannot write");
      return;
    }
    size_ = at + kBlockBytes;
  }
  if (!WriteAll(slot.bytes.get(), kBlockBytes, at)) return;
  slot.on_file = true;
  // The blocks between the old end and this one are erased: a hole, or
  // their erased bytes where the file system keeps none.
  if (at > gap && !(holes_ && IsHole(gap))) {
    holes_ = false;
    std::vector<std::uint8_t> erased(kBlockBytes, 0xFF);
    for (std::uint64_t b = gap; b < at; b += kBlockBytes) {
      if (!WriteAll(erased.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, at - b)), b)) return;
    }
  }
}

// The file ends after its last block that holds something.
void FilePageArray::Trim() {
  if (read_only_ || !Changed() || !Error().empty()) return;
  std::uint64_t end = 0;
  for (std::uint64_t pos = 0; pos < size_;) {
    const off_t data = ::lseek(fd_, static_cast<off_t>(pos), SEEK_DATA);
    if (data < 0) break;
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    if (hole < 0) return;
    // The end of a file counts as a hole, so data running up to it still gives an end. A file with
    // no data leaves end at 0 and is cut to nothing.
    end = static_cast<std::uint64_t>(hole);
    pos = end;
  }
  // Hole edges follow the file system's own units, so the end is rounded up to a whole block: data
  // ending within block 2 keeps three blocks.
  end = (end + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
  if (end < size_) {
    if (::ftruncate(fd_, static_cast<off_t>(end)) != 0) {
      Fail("cannot shorten");
      return;
    }
    size_ = end;
  }
}

FilePageArray::Slot& FilePageArray::Hold(std::uint32_t block) {
  // The slot used last already has the newest stamp, so skipping the update leaves the eviction
  // order intact.
  if (last_ != nullptr && last_->block == block) return *last_;
  Slot* pick = &slots_[0];
  for (Slot& s : slots_) {
    if (s.block == block) {
      pick = &s;
      pick->used = ++clock_;
      last_ = pick;
      return *pick;
    }
    if (s.used < pick->used) pick = &s;
  }
  // The least recently used slot is given up. Its changes must go out first, because loading
  // overwrites the same buffer. Page pointers into that slot are no longer valid for the old
  // block.
  WriteBack(*pick);
  Load(*pick, block);
  pick->used = ++clock_;
  last_ = pick;
  return *pick;
}

const std::uint8_t* FilePageArray::Page(std::uint32_t row) {
  Slot& s = Hold(row / kPages);
  if (((s.stored >> (row % kPages)) & 1u) == 0) return nullptr;
  return s.bytes.get() + std::size_t{row % kPages} * kPageBytes;
}

void FilePageArray::Write(std::uint32_t row, const std::uint8_t* bytes) {
  Slot& s = Hold(row / kPages);
  // A block that came from a hole or was just erased has leftover bytes in its buffer. They become
  // 0xFF before the first page goes in, or its neighbours would be written to the file with stale
  // content.
  if (!s.filled) {
    if (AllErased(bytes, kPageBytes)) return;  // an erased page stays erased
    std::memset(s.bytes.get(), 0xFF, kBlockBytes);
    s.filled = true;
  }
  std::uint8_t* page = s.bytes.get() + std::size_t{row % kPages} * kPageBytes;
  if (std::memcmp(page, bytes, kPageBytes) == 0) return;
  std::memcpy(page, bytes, kPageBytes);
  const std::uint64_t bit = std::uint64_t{1} << (row % kPages);
  if (AllErased(bytes, kPageBytes)) {
    s.stored &= ~bit;
  } else {
    s.stored |= bit;
  }
  s.dirty = true;
  MarkChanged();
}

void FilePageArray::EraseBlock(std::uint32_t block) {
  Slot& s = Hold(block);
  if (s.stored == 0) return;  // erased already (a pending write-back stays)
  MarkChanged();
  // Only the flags change here; the 0xFF bytes are filled in later, if a page is written or no
  // hole can be made.
  s.filled = false;
  s.stored = 0;
  s.dirty = true;
}

bool FilePageArray::Flush() {
  for (Slot& s : slots_) WriteBack(s);
  Trim();
  // Any error recorded earlier also makes this false, not just one from this flush.
  return Error().empty();
}

}  // namespace sim
