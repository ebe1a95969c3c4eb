// generic: writes the generic procedure files, the three configuration
// sources and the DSP node's makefile of a QUELM application from the lists
// generic.dat and classes.dat of the current directory.

#include <cstdio>
#include <cstring>

#include "passes.h"

int main(int argc, char**)
{
    if (argc > 1) {
        std::fputs("usage: generic (no arguments; run it in the directory of generic.dat and classes.dat)\n", stderr);
        return 2;
    }

    // The passes are independent: each runs even when an earlier one could
    // not write its file. Braced initialisers run in order.
    const WriteStatus results[] = {
        writeGenericHeader(), writeGenericSource(), writeSimConfig(),
        writeSupConfig(),     writeDspConfig(),     writeMakefile(),
    };

    // A cut line leaves a name or a statement short, and the file may not
    // compile; the files are still written, so the status stays as it is.
    for (const WriteStatus& result : results) {
        if (result.error == 0 && result.cutLines > 0) {
            std::fprintf(stderr,
                         "generic: warning: %s: %d line%s cut at %d characters to fit the line buffer, the first "
                         "at line %d; a name in it is cut short and the file may not compile\n",
                         result.file, result.cutLines, result.cutLines > 1 ? "s" : "", kTextSize - 1,
                         result.firstCutLine);
        }
    }

    int status = 0;
    for (const WriteStatus& result : results) {
        if (result.error != 0) {
            std::fprintf(stderr, "generic: cannot write %s: %s\n", result.file, std::strerror(result.error));
            status = 1;
        }
    }
    return status;
}
