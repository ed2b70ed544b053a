/*
 * Puts the served image together on demand from layers: held bytes, 0xFF past them, then memory
 * pieces, then file pieces. Serve reads at a given offset and StreamFill at a position that
 * StreamCtrl sets and each fill advances. Both clip to the served size before they call
 * CopyServed, which does not check it.
 */
#include "sim/host/HostImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "include/SbStream.h"

namespace sim {

void HostImage::Set(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  // Setting the bytes also resets the served size to their length, so a different served size has
  // to be set after this call.
  served_ = static_cast<std::uint32_t>(std::min<std::size_t>(bytes_.size(), 0xFFFFFFFFu));
  // A size text given through SetSizeText stays, whichever of the two calls comes first.
  if (!size_text_value_) size_text_ = std::to_string(bytes_.size());
}

void HostImage::SetSizeText(std::uint64_t bytes) {
  size_text_value_ = bytes;
  size_text_ = std::to_string(bytes);
}

void HostImage::AddPiece(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
  pieces_.emplace_back(offset, std::move(bytes));
}

void HostImage::AddFilePiece(std::uint64_t offset, const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
  // The descriptor stays open for later reads. Copies of the image share it, and the deleter
  // closes it when the last one goes.
  file_pieces_.push_back({offset, size, path, std::shared_ptr<int>(new int(fd), [](int* f) {
                            ::close(*f);
                            delete f;
                          })});
}

std::uint32_t HostImage::Serve(std::uint32_t offset, std::uint8_t* out, std::uint32_t length) const {
  if (offset >= served_) return 0;
  // The check above keeps this subtraction from wrapping. With 100 bytes served, offset 90 and
  // length 20 give 10.
  const std::uint32_t n = std::min(length, served_ - offset);
  CopyServed(offset, out, n);
  return n;
}

void HostImage::CopyServed(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
  std::size_t held = 0;
  if (offset < bytes_.size()) {
    held = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out, bytes_.data() + offset, held);
  }
  if (held < n) std::memset(out + held, 0xFF, n - held);
  const std::uint64_t end = offset + n;
  // Pieces are laid in the order they were added, so a later one covers an earlier one where they
  // overlap. File pieces come after all of these, whatever the order of the calls.
  for (const auto& [at, bytes] : pieces_) {
    const std::uint64_t piece_end = at + bytes.size();
    if (piece_end <= offset || at >= end) continue;
    // Only the overlap is copied: for a piece of 50 bytes at 100 and a request for 100 bytes at
    // 120, from is 120 and to is 150, so piece bytes 20 to 49 land at the start of out.
    const std::uint64_t from = std::max<std::uint64_t>(at, offset);
    const std::uint64_t to = std::min(piece_end, end);
    std::memcpy(out + (from - offset), bytes.data() + (from - at), static_cast<std::size_t>(to - from));
  }
  for (const FilePiece& piece : file_pieces_) {
    const std::uint64_t piece_end = piece.offset + piece.size;
    if (piece_end <= offset || piece.offset >= end) continue;
    const std::uint64_t from = std::max<std::uint64_t>(piece.offset, offset);
    const std::uint64_t to = std::min(piece_end, end);
    // A file that shrank since it was checked reads 0xFF past its end.
    std::size_t got = 0;
    const std::size_t want = static_cast<std::size_t>(to - from);
    while (got < want) {
      // pread may return fewer bytes than asked, hence the loop. It takes its own offset, so
      // copies sharing the descriptor do not disturb each other.
      const ssize_t n = ::pread(*piece.fd, out + (from - offset) + got, want - got,
                                static_cast<off_t>(from - piece.offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < want) std::memset(out + (from - offset) + got, 0xFF, want - got);
  }
}

int HostImage::StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position) {
  switch (cmd) {
    case sb_stream::kOpen:
    case sb_stream::kSeek:
      if (position == nullptr || (cmd == sb_stream::kSeek && !stream_open_)) return sb_stream::kRefused;
      // A position equal to the served size is accepted; fills from there give 0xFF.
      if (*position > served_) return sb_stream::kRefused;
      stream_open_ = true;
      stream_at_ = *position;
      return 0;
    case sb_stream::kState:
      if (state != nullptr) *state = stream_open_ ? 1 : 0;
      if (position != nullptr) *position = stream_at_;
      return 0;
    case sb_stream::kClose:
      // The position is kept, so a state query after closing still reports it.
      stream_open_ = false;
      return 0;
    default:
      return sb_stream::kRefused;
  }
}

void HostImage::StreamFill(std::uint8_t* bytes, std::size_t n) {
  const std::uint64_t served = stream_open_ && stream_at_ < served_ ? served_ - stream_at_ : 0;
  const std::size_t from_image = static_cast<std::size_t>(std::min<std::uint64_t>(n, served));
  CopyServed(stream_at_, bytes, from_image);
  if (from_image < n) std::memset(bytes + from_image, 0xFF, n - from_image);
  // Moves by the full n, filler included: at 90 of 100 served bytes, a fill of 20 gives 10 image
  // bytes and 10 of 0xFF and leaves the position at 110.
  stream_at_ += n;
}

}  // namespace sim
