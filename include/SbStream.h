// The host's image stream for the mass-storage controller: the commands of
// FlashProgAPI::SB_StreamCtrl, shared by the host and the module.
#pragma once

namespace sb_stream {

// *position: the image byte offset the stream starts at.
inline constexpr int kOpen = 1;
// *position: the image byte offset the next load reads from.
inline constexpr int kSeek = 2;
// Out: *state 1 while open, else 0; *position the next byte.
inline constexpr int kState = 3;
inline constexpr int kClose = 4;

// Answers: 0 done; kRefused for an unknown command, a position past the
// image or a stream that is not open.
inline constexpr int kRefused = -1;

}  // namespace sb_stream
