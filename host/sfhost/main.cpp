// sfhost: runs block plug-ins without Simulink (see `sfhost --help`).
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "errors.h"

int main(int argc, char** argv)
{
    using namespace sfhost;
    std::ios::sync_with_stdio(false);
    // Without a command, the general help goes to standard error with the bad-input status.
    if (argc < 2) {
        std::cerr << helpText();
        return kStatusBadInput;
    }
    try {
        const CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cl.command == "help" || cl.help) {
            // "sfhost help run" and "sfhost run --help" both ask for the help of run; a bare
            // "sfhost help" passes an empty topic.
            std::cout << helpText(cl.command == "help" ? (cl.operands.empty() ? "" : cl.operands[0]) : cl.command);
            std::cout.flush();
            return 0;
        }
        if (cl.command == "info") return runInfo(cl);
        if (cl.command == "run") return runRun(cl);
        if (cl.command == "chain") return runChain(cl);
        if (cl.command == "draw") return runDraw(cl);
        // Every command other than the four above goes to runRanges.
        return runRanges(cl);
    } catch (const std::bad_alloc&) {
        std::cerr << "sfhost: out of memory\n";
        return kStatusOutOfMemory;
    } catch (const io::OutOfMemory& e) {
        std::cerr << e.what() << '\n';
        return kStatusOutOfMemory;
    } catch (const BlockError& e) {
        std::cerr << e.what() << '\n';
        return kStatusBlockError;
    } catch (const FileError& e) {
        std::cerr << e.what() << '\n';
        return kStatusBadInput;
    } catch (const UsageError& e) {
        std::cerr << e.what() << '\n';
        return kStatusBadInput;
    } catch (const std::exception& e) {
        std::cerr << "sfhost: " << e.what() << '\n';
        return kStatusBadInput;
    }
}
