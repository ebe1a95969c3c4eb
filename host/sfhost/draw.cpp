// draw: the table as the blocks see it, drawn from the model that the blocks'
// own check, load and preparation make of a parameter file.
#include <nlohmann/json.hpp>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blocks/common/block_params.h"
#include "commands.h"
#include "errors.h"
#include "kinematics/kinmodel.h"
#include "table_drawing.h"
#include "table_model.h"

// The process environment, handed to posix_spawnp so converters see the same PATH and variables as
// sfhost.
extern char** environ;

namespace sfhost {

namespace {

namespace fs = std::filesystem;

// "x,y,..." as numbers; the count is checked against the table's DOFs later.
std::vector<double> parsePose(const std::string& text)
{
    // Each comma ends one cell, so "0,0,10" gives {0, 0, 10}, while "1,,2" or a trailing comma as
    // in "1," yields an empty cell and is refused.
    std::vector<double> pose;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = text.find(',', pos);
        const std::string cell = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        char* end = nullptr;
        // Cleared first so that an ERANGE seen below comes from this strtod call alone.
        errno = 0;
        const double v = std::strtod(cell.c_str(), &end);
        if (cell.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
            throw UsageError("sfhost draw: --pose takes numbers separated by commas, not \"" + text + "\"");
        pose.push_back(v);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return pose;
}

// Only the characters of s are lowered, so suffix must be given in lower case; "OUT.PNG" then
// matches ".png".
bool endsWith(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size()) return false;
    for (std::size_t k = 0; k < suffix.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + k])) != suffix[k]) return false;
    return true;
}

void writeText(const std::string& path, const std::string& text)
{
    // Truncates any existing file, so a shorter drawing leaves no old bytes behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Tested after close, so an error that only shows when the buffered text is flushed still
    // throws.
    if (!out) throw FileError(path + ": cannot be written");
}

// Runs a program found on PATH with the given arguments (no shell) and
// returns its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // posix_spawnp takes non-const argv; the strings in args outlive the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // Retries a wait cut short by a signal; any other failure counts as not started.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A program ended by a signal also yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A PNG through an SVG converter from Debian: rsvg-convert (librsvg2-bin),
// else ImageMagick's convert. The SVG goes to a scratch file that is removed
// whatever happens.
void writePng(const std::string& path, const std::string& svg)
{
    // mkstemp replaces the trailing XXXXXX in place, which is why the writable data() of the
    // string is passed.
    std::string scratch = (fs::temp_directory_path() / "sfhost-draw.XXXXXX").string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) throw FileError("sfhost draw: cannot create a scratch file in " + fs::temp_directory_path().string());
    // Only the name is needed: writeText reopens the file by path.
    close(fd);
    struct Remove {
        std::string path;
        ~Remove()
        {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } removeScratch{scratch};
    writeText(scratch, svg);
    const std::vector<std::vector<std::string>> converters{
        {"rsvg-convert", "--background-color=white", "-o", path, scratch},
        {"convert", "svg:" + scratch, path},
    };
    // A status of -1 means the converter could not start, so the next one is tried; a converter
    // that ran and failed, or reported success without making the file, ends the search with an
    // error.
    for (const std::vector<std::string>& command : converters) {
        const int status = runProgram(command);
        if (status == 0 && fs::exists(path)) return;
        if (status >= 0) throw FileError(path + ": " + command[0] + " could not convert the drawing");
    }
    throw FileError(path +
                    ": no SVG converter found to write PNG (install rsvg-convert from librsvg2-bin, or "
                    "ImageMagick), or write .svg");
}

}  // namespace

int runDraw(const CommandLine& cl)
{
    const std::string& path = cl.operands[0];
    std::vector<double> pose;
    if (cl.pose) pose = parsePose(*cl.pose);
    // Checked before the parameter file is read, so a bad output name fails quickly.
    if (cl.output && !endsWith(*cl.output, ".svg") && !endsWith(*cl.output, ".png"))
        throw UsageError("sfhost draw: the output is an .svg or a .png file, not \"" + *cl.output + "\"");

    const TableModel table = loadTableModel(path, cl.block);
    const std::string& blockName = table.blockName;
    const KinModelPtr& model = table.model;
    // The pose length can only be checked here, once the table's DOF count is known; an empty pose
    // skips the check.
    if (!pose.empty() && static_cast<int>(pose.size()) != model->numDofs)
        throw UsageError("sfhost draw: --pose has " + std::to_string(pose.size()) + " values, " + path + " has " +
                         std::to_string(model->numDofs) + " DOFs");

    drawing::TableDrawing what;
    what.title = blockName + " table of " + fs::path(path).filename().string();
    what.unit = cl.unit.value_or("mm");
    what.pose = pose;
    const std::string svg = drawing::drawTable(*model, what);

    if (!cl.output)
        std::cout << svg;
    else if (endsWith(*cl.output, ".png"))
        writePng(*cl.output, svg);
    else
        writeText(*cl.output, svg);
    return 0;
}

}  // namespace sfhost
