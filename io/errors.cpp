/*
 * Builds the error values the file readers throw, so that every reason reads the same way: an
 * errno becomes the standard generic-category text and is wrapped with the path into a FileError.
 * requireReadable probes a path with stat and then open before a reader starts. quoteName renders
 * a name for a message byte by byte.
 */
#include "io/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace io {

std::string systemReason(int error) { return std::generic_category().message(error); }

FileError cannotRead(const std::string& path, int error)
{
    return FileError(path + ": cannot read the file (" + systemReason(error) + ")");
}

FileError cannotWrite(const std::string& path, int error)
{
    return FileError(path + ": cannot write the file (" + systemReason(error) + ")");
}

void requireReadable(const std::string& path)
{
    // open() succeeds on a directory, read() then fails with EISDIR: ask stat first.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw cannotRead(path, errno);
    // stat succeeds on a directory, so EISDIR is passed in by hand to give the reason text a later
    // read would have failed with.
    if (S_ISDIR(st.st_mode)) throw cannotRead(path, EISDIR);
    // The file is opened only to test that reading is permitted and is closed at once; nothing is
    // read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw cannotRead(path, errno);
    ::close(fd);
}

std::string quoteName(std::string_view name)
{
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    // Counts bytes, not characters: a 45-byte name shows its first 40 bytes, escaped, then "..."
    // before the closing quote.
    for (std::size_t i = 0; i < name.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                // Remaining control bytes and DEL become \xNN, so byte 0x01 shows as \x01; bytes
                // from 0x80 up are copied unchanged.
                if (c < 0x20 || c == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    if (name.size() > kShown) out += "...";
    return out + "\"";
}

}  // namespace io
