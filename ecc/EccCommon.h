// Conventions shared by every codec of the ecc library.
//
// The codecs are pure and re-entrant: a codec reads its input and writes only
// its output; there is no mutable global or static state, no allocation, and
// every table is constant data built at compile time. Inputs and outputs of
// fixed size are fixed-extent spans; results are returned by value where a
// codec has one. A codec whose run-time arguments can be wrong checks them
// and, on a refusal, writes nothing; the calling scheme then raises its own
// error.
#pragma once

namespace ecc {

enum class Status {
  ok = 0,
  refused = 1,  // an argument out of the codec's range; nothing was written
};

}  // namespace ecc
