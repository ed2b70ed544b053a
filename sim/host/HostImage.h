// The image the host serves the module: the held bytes, the size it serves
// (0xFF past the held bytes), files placed over them (a sparse image), the
// size text the host reports, and the image stream the mass-storage
// controller reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

class HostImage {
 public:
  void Set(std::vector<std::uint8_t> bytes);
  void SetServedSize(std::uint32_t bytes) { served_ = bytes; }
  void SetSizeText(std::uint64_t bytes);
  void AddPiece(std::uint64_t offset, std::vector<std::uint8_t> bytes);
  // A file's first `size` bytes placed at offset, read from the file as
  // they are served (the image is never held whole). Throws
  // std::runtime_error naming the file when it cannot be opened.
  void AddFilePiece(std::uint64_t offset, const std::string& path, std::uint64_t size);
  void SetByteSwapped(bool swapped) { swapped_ = swapped; }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::uint32_t ServedSize() const { return served_; }
  const std::string& SizeText() const { return size_text_; }
  bool ByteSwapped() const { return swapped_; }

  // Up to length bytes from offset on into out; the count served (0 at or
  // past the served size).
  std::uint32_t Serve(std::uint32_t offset, std::uint8_t* out, std::uint32_t length) const;

  // The stream: open or seek to a byte offset (refused past the served
  // size, and a seek while closed), its state and position, close.
  int StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position);
  // n bytes from the stream's position on, as Serve gives them (0xFF past
  // the served size or with the stream closed); the position moves on.
  void StreamFill(std::uint8_t* bytes, std::size_t n);

 private:
  // n bytes of the served image from offset on: the held bytes, 0xFF
  // past them, the placed pieces laid over both.
  void CopyServed(std::uint64_t offset, std::uint8_t* out, std::size_t n) const;

  std::vector<std::uint8_t> bytes_;
  std::uint32_t served_ = 0;
  bool stream_open_ = false;
  std::uint64_t stream_at_ = 0;
  std::optional<std::uint64_t> size_text_value_;
  std::string size_text_{"0"};
  bool swapped_ = false;
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> pieces_;
  struct FilePiece {
    std::uint64_t offset;
    std::uint64_t size;
    std::string path;
    std::shared_ptr<int> fd;  // closed with the last copy
  };
  std::vector<FilePiece> file_pieces_;
};

}  // namespace sim
