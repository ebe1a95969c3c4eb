// The errors of the file floor. Every message already names the file, so a
// caller prints what() as it is.
// - FileError: a file that cannot be opened, read or written; the message
//   names the path and the system's reason ("Permission denied").
// - InputError: a file that was read but is malformed; the message names the
//   file, the place (JSON path, CSV line and column, MAT variable) and the
//   problem.
// - OutOfMemory: a file whose contents do not fit in memory (a library such as
//   matio reports a failed allocation by a message, not by std::bad_alloc).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace io {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputError : public FileError {
public:
    InputError(const std::string& file, const std::string& place, const std::string& problem)
        : FileError(file + (place.empty() ? "" : ": " + place) + ": " + problem),
          file_(file),
          place_(place),
          problem_(problem)
    {
    }

    const std::string& file() const noexcept { return file_; }
    const std::string& place() const noexcept { return place_; }
    const std::string& problem() const noexcept { return problem_; }

private:
    std::string file_;
    std::string place_;
    std::string problem_;
};

class OutOfMemory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's text for an errno value ("No such file or directory").
std::string systemReason(int error);

// "PATH: cannot read the file (REASON)" / "... write ..." for the errno of a
// failed call; a directory is named as such.
FileError cannotRead(const std::string& path, int error);
FileError cannotWrite(const std::string& path, int error);

// Throws cannotRead for a path that is a directory or cannot be opened for
// reading, so that each reader reports the same reason the same way.
void requireReadable(const std::string& path);

// A name shown in a message: quoted, cut after 40 characters, control
// characters escaped (a stray CR shows as \r).
std::string quoteName(std::string_view name);

}  // namespace io
