// Test helpers: a scratch directory that removes itself, whole-file reads,
// and a run of the built `generic` program inside a directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace generator_test {

namespace fs = std::filesystem;

class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp rewrites the six X characters in place, so it needs a writable, NUL-terminated
        // buffer; data() on a non-const std::string provides one.
        std::string pattern = (fs::temp_directory_path() / "generator-test-XXXXXX").string();
        // If creation fails, path_ stays empty: the destructor then removes nothing, and path()
        // and operator/ build on an empty path.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    // Copies are deleted so that only one object ever owns, and removes, the directory tree.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the iterator range is empty, so a missing file reads as an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct RunResult {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string errors;  // everything it wrote on standard error
};

// Runs the program with no arguments in the directory.
inline RunResult runGeneric(const fs::path& directory)
{
    RunResult result;
    // The capture file is placed beside the directory, not inside it (for example /tmp/a/run gives
    // /tmp/a/run.stderr), so it does not mix with what the program writes there.
    const fs::path errorsFile = directory.parent_path() / (directory.filename().string() + ".stderr");
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // In the child, exit code 126 marks that standard error or the working directory could not
        // be set up; 127 marks an exec that did not start.
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        // GENERIC_BINARY is a path given at build time; argv[0] is "generic" and no other
        // arguments follow.
        execl(GENERIC_BINARY, "generic", static_cast<char*>(nullptr));
        _exit(127);
    }
    int waitStatus = 0;
    // status keeps -1 when fork fails, when waitpid fails, or when the child ends by a signal.
    if (child > 0 && waitpid(child, &waitStatus, 0) == child && WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    }
    // Read even after a failed run, so whatever the child managed to write still reaches the
    // result.
    result.errors = readFile(errorsFile);
    std::error_code ignored;
    fs::remove(errorsFile, ignored);
    return result;
}

// An inline variable, so every test file that includes this header shares one array of six names.
inline const char* const kOutputs[] = {"generic.h",   "generic.c",   "configsim.c",
                                       "configsup.c", "configdsp.c", "makefile"};

// GENERATOR_FIXTURES is a build-time root; relative names are joined onto it.
inline fs::path fixture(const std::string& relative) { return fs::path(GENERATOR_FIXTURES) / relative; }

}  // namespace generator_test
