// The array of one simulated device: 4096 blocks of 64 pages of 2048 + 64
// bytes, and for each page the programs it has had since its block was
// erased. A page that holds nothing reads all 0xFF. The array is kept in
// memory (MemoryPageArray) or in a file (FilePageArray: the device's raw
// contents, pages in device order, erased blocks as holes, with a few
// blocks at a time in memory).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/DeviceGeometry.h"

namespace sim {

class PageArray {
 public:
  static constexpr std::uint32_t kRows = nanddev::kBlocks * nanddev::kPagesPerBlock;
  static constexpr std::size_t kPageBytes = nanddev::kPageBytes;
  static constexpr std::size_t kBlockBytes = nanddev::kBlockBytes;

  PageArray() : programs_(kRows, 0) {}
  virtual ~PageArray() = default;
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;

  // The page's 2112 bytes, or null when it is erased. Valid until the next
  // call on the array.
  virtual const std::uint8_t* Page(std::uint32_t row) = 0;
  // Replaces the page's bytes; all 0xFF erases it.
  virtual void Write(std::uint32_t row, const std::uint8_t* bytes) = 0;
  // Every page of the block erased.
  virtual void EraseBlock(std::uint32_t block) = 0;
  // Writes out what is held in memory; false (with Error() set) when a
  // write failed.
  virtual bool Flush() { return error_.empty(); }
  // True for an array that held no device before (a fresh device's marks go
  // in when the device is made).
  bool IsNew() const { return new_; }
  // True once a page's bytes changed (since Settle).
  bool Changed() const { return changed_; }
  // What the array holds now is its starting state: unchanged, and no
  // new device.
  void Settle() {
    changed_ = false;
    programs_changed_ = false;
    new_ = false;
  }
  // The first write that failed, naming the file; empty when none did.
  const std::string& Error() const { return error_; }

  // Programs of a page since its block's erase (at most 255 kept).
  std::uint8_t Programs(std::uint32_t row) const { return programs_[row]; }
  void SetPrograms(std::uint32_t row, std::uint8_t n) {
    if (programs_[row] == n) return;
    programs_[row] = n;
    programs_changed_ = true;
  }
  const std::vector<std::uint8_t>& AllPrograms() const { return programs_; }
  void LoadPrograms(const std::vector<std::uint8_t>& counts);
  bool ProgramsChanged() const { return programs_changed_; }

 protected:
  void SetNew(bool fresh) { new_ = fresh; }
  void MarkChanged() { changed_ = true; }
  void SetError(const std::string& text) {
    if (error_.empty()) error_ = text;
  }

 private:
  std::vector<std::uint8_t> programs_;
  bool programs_changed_ = false;
  bool new_ = true;
  bool changed_ = false;
  std::string error_;
};

// The array in memory, a block's pages held from its first page written
// until it is erased.
class MemoryPageArray final : public PageArray {
 public:
  const std::uint8_t* Page(std::uint32_t row) override;
  void Write(std::uint32_t row, const std::uint8_t* bytes) override;
  void EraseBlock(std::uint32_t block) override;
  std::size_t StoredPages() const { return stored_pages_; }

 private:
  struct Block {
    std::array<std::uint8_t, kBlockBytes> bytes;
    std::uint64_t stored = 0;  // bit p: page p holds something
  };
  std::vector<std::unique_ptr<Block>> blocks_ = std::vector<std::unique_ptr<Block>>(nanddev::kBlocks);
  std::size_t stored_pages_ = 0;
};

// The array in a file of the device's raw contents: page (block, page) at
// byte (block * 64 + page) * 2112. A block that is erased is a hole (where
// the file system keeps holes; elsewhere its bytes are 0xFF), and the file
// ends after the last block that holds something, so a block is a hole,
// past the end, or all of its bytes. A few blocks are held in memory and
// written back whole when they leave it or at Flush; a block whose bytes
// did not change is never written.
class FilePageArray final : public PageArray {
 public:
  enum class Mode { kExisting, kReadOnly, kNew };
  // Opens an existing file no longer than the device (kExisting, or
  // kReadOnly to look only), or makes a new one with every block erased
  // (kNew). Throws std::runtime_error naming the file when it cannot.
  FilePageArray(const std::string& path, Mode mode);
  ~FilePageArray() override;

  const std::uint8_t* Page(std::uint32_t row) override;
  void Write(std::uint32_t row, const std::uint8_t* bytes) override;
  void EraseBlock(std::uint32_t block) override;
  bool Flush() override;
  const std::string& Path() const { return path_; }

  static constexpr std::uint64_t kFileBytes = std::uint64_t{nanddev::kBlocks} * kBlockBytes;

 private:
  static constexpr std::size_t kSlots = 8;
  static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;
  struct Slot {
    std::uint32_t block = kNoBlock;
    std::uint64_t stored = 0;  // bit p: page p is not all 0xFF
    bool dirty = false;        // bytes differ from the file's
    bool on_file = false;      // the file holds the block's bytes (no hole)
    bool filled = false;       // bytes hold the block (an erased block's are set when first written)
    std::uint64_t used = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  Slot& Hold(std::uint32_t block);
  void Load(Slot& slot, std::uint32_t block);
  void WriteBack(Slot& slot);
  bool IsHole(std::uint64_t offset);
  bool WriteAll(const std::uint8_t* bytes, std::size_t n, std::uint64_t at);
  void Trim();
  void Fail(const char* what);

  std::string path_;
  int fd_ = -1;
  bool read_only_ = false;
  std::uint64_t size_ = 0;  // the file's length
  bool holes_ = true;       // the file system keeps holes
  std::array<Slot, kSlots> slots_;
  Slot* last_ = nullptr;
  std::uint64_t clock_ = 0;
};

}  // namespace sim
