// The ways a run of sfhost can end other than cleanly, each with its exit
// status:
// - BlockError (1): a block set its error status; the message is the block's
//   own text, unchanged (a line of what to fix may follow it).
// - io::InputError, io::FileError (2): a file the user gave cannot be read or
//   written, or is malformed; the message names the file and the place.
// - UsageError (2): the command line itself is wrong.
// - warnings under --strict (3): the run completed and wrote its outputs,
//   but they hold non-finite values or actuator displacements beyond limits.
// - out of memory (4): std::bad_alloc, or io::OutOfMemory from a library.
#pragma once

#include <stdexcept>
#include <string>

#include "io/errors.h"

namespace sfhost {

inline constexpr int kStatusBlockError = 1;
inline constexpr int kStatusBadInput = 2;
inline constexpr int kStatusWarnings = 3;
inline constexpr int kStatusOutOfMemory = 4;

using io::FileError;
using io::InputError;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sfhost
