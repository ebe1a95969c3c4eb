/*
 * Turns sfhost's arguments into a CommandLine and supplies its help text, both driven by one table
 * of command specs. Each spec gives a command's name, its operand count range, the options it
 * accepts and the first part of its help. parseCommandLine looks the command up in that table,
 * reads its operands and options in one pass, and then checks the operand count and the rules that
 * involve more than one option. helpText assembles a command's help from its spec plus the shared
 * parameter help and, for run and chain, the signal help.
 */
#include "cli.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "errors.h"

namespace sfhost {

namespace {

// One row of kCommands. Unused slots of options are empty views, and they never match: an argument
// reaching the option lookup has at least two characters, because even "--=x" is cut to "--".
struct CommandSpec {
    std::string_view name;
    std::size_t minOperands;
    std::size_t maxOperands;
    std::array<std::string_view, 5> options;  // value-taking or flag options it accepts
    std::string_view help;
};

// Returned for a bare help request (no command, or "help") and for help with no operand.
constexpr std::string_view kProgramHelp =
    R"(Usage: sfhost COMMAND ARGUMENTS...

Runs the table blocks (Jackpos, Posjack and any other block plug-in of this
host) without Simulink, one output step per row of a signal file.

Commands:
  info PLUGIN PARAMS          the block's ports, sample time and options as JSON
  run PLUGIN PARAMS           run one block over a signal file
  chain PLUGIN_A PARAMS_A PLUGIN_B PARAMS_B
                              run two blocks in series, A's outputs into B
  ranges PARAMS               the table's DOF ranges from a Jackpos or Posjack
                              parameter file
  draw PARAMS -o TABLE.svg    the table in four views, as SVG or PNG
  help [COMMAND]              this text, or a command's

PLUGIN is a block plug-in file (.mexa64), or the name Jackpos or Posjack for
the copy of that block linked into sfhost as generated code builds it.

Parameter files are JSON, or MAT files (.mat) as MATLAB and Octave save them;
signal files are CSV, or MAT (.mat). Run 'sfhost COMMAND --help' for a
command's options and the formats.

Exit status: 0 done; 1 a block reported an error (printed as the block set it);
2 a bad command line or a bad file (printed with the file and the place);
3 run or chain with --strict printed a warning; 4 out of memory.
)";

// Appended to the help of every command other than help itself, since each of them reads parameter
// files.
constexpr std::string_view kParamsHelp =
    R"(Parameter files (JSON) take one of two forms:
  {"actuatorTypes": [1, 1, 1], "numVelocitySensors": 0, ...}
      the block's dialog parameter names as keys, every one required and no
      others (the names of Jackpos or Posjack, chosen by the block's name)
  [[1, 1, 1], 0, ...]
      the values in dialog order, handed to the block as given
A value is a number (1x1), [] (0x0), [1, 2] (1xN), [[1, 2], [3, 4]] (MxN,
one inner list per row), three levels of lists (MxNxP, v[i][j][k] is element
(i,j,k)), or {"size": [2, 0], "data": []} with column-major data, any shape.

Parameter files (MAT, chosen by the extension .mat): MATLAB's or Octave's
`save` files, levels 4, 5, 7 (compressed) and 7.3, with one variable per
dialog parameter named as above, every one required and no others. Each must
be a real double array (not complex, sparse, logical, integer, single, char,
struct or cell); its dimensions, N-D and empty ones included, reach the block
as they are. For example, in Octave:  save -v7 posjack.mat actuatorTypes ...
)";

// Appended only for run and chain, the two commands that read and write signal files.
constexpr std::string_view kSignalsHelp =
    R"(Signal files (CSV): a header row, then one row per step.
  input   optional first column t, then u<port>_<element> for every element
          of every input port in port order (0-based), e.g. t,u0_0,u0_1,u1_0
  output  t when the input has it, then y<port>_<element>; a matrix port's
          elements in column-major order
Numbers are written in the shortest form that reads back to the same double.
A semicolon-separated file (as spreadsheets write it) may use decimal commas;
fields may be quoted ("u0_0"). Outputs are comma-separated with decimal points.

Signal files (MAT, chosen by the extension .mat, for input and output alike):
  input   u0, u1, ... one variable per input port, steps x width each, and
          optionally t, steps x 1; real double arrays, no other variables
  output  t when the input has it, then y0, y1, ... steps x width (a matrix
          port as steps x rows*columns, column-major); in chain prefixed
          with the block name and an underscore: Posjack_y0, Jackpos_y0
MAT outputs are written as level 7.3 files (HDF5, MATLAB's save -v7.3),
appended a block of rows at a time.

At the end of the run one warning line per kind goes to standard error for
non-finite outputs and for actuator displacements beyond a Jackpos block's
maxActuatorDispl; --strict makes such a run exit with status 3.

Without --input, --steps N runs N steps with all inputs zero; with --input,
--steps N runs the first N rows only. Without --output the outputs go to
standard output. A progress bar shows on a terminal for longer runs.
)";

// The help row has no options, takes zero or one operand and has empty text, because helpText
// answers "help" with the program help before it consults this table.
constexpr std::array<CommandSpec, 6> kCommands{{
    {"info", 2, 2, {}, R"(Usage: sfhost info PLUGIN PARAMS

Initialises the block of PLUGIN (a .mexa64 file) with the parameters of PARAMS,
prints on standard output, as JSON, its S-function name, parameter count,
input ports (width, direct feedthrough), output ports (width, or rows and
columns for a matrix port), sample time and offset and option flags, then
terminates the block.

)"},
    {"run",
     2,
     2,
     {"--input", "--output", "--steps", "--strict"},
     R"(Usage: sfhost run PLUGIN PARAMS [--input IN.csv] [--steps N] [--output OUT.csv] [--strict]

Initialises the block, runs one output step per input row (or N steps with all
inputs zero), writes the outputs and terminates the block.

)"},
    {"chain",
     4,
     4,
     {"--input", "--output", "--steps", "--strict"},
     R"(Usage: sfhost chain PLUGIN_A PARAMS_A PLUGIN_B PARAMS_B [--input IN.csv] [--steps N] [--output OUT.csv] [--strict]

Runs two blocks in series. The input file feeds A; at every step A's output
port k feeds B's input port k when their widths match. An input port k of B
that A cannot feed (Jackpos's rotational rates on a table without velocity
sensors) is read from the input file's columns B.u<k>_<j> (Jackpos.u1_0, ...;
MAT: variable Jackpos_u1). The output holds A's outputs, then B's, each
column named after its block: Posjack.y0_0, ..., Jackpos.y0_0, ...; two
blocks of one name are told apart as Posjack_A and Posjack_B.

)"},
    {"ranges", 1, 1, {"--json", "--block"}, R"(Usage: sfhost ranges PARAMS [--json] [--block Jackpos|Posjack]

Validates a Jackpos or Posjack parameter file with the blocks' own checks,
prepares the table model from it as the block does and prints the DOF range
table that preparation computes: per DOF the minimum and maximum reachable
displacement, velocity, acceleration and force, each DOF moving alone from
the zero pose until the first actuator or sensor limit. Rotational entries
are in the units of the parameter file (canonicalUnits). With --json the
table is printed as JSON.

The block is taken from the file: the named form is Jackpos when it has
maxActuatorDispl or forwardIterations, the list form by its length (17
Jackpos, 15 Posjack); --block names it instead.

A parameter that fails the blocks' checks is printed as the block's message,
exit status 1.

)"},
    {"draw",
     1,
     1,
     {"--output", "-o", "--pose", "--block", "--unit"},
     R"(Usage: sfhost draw PARAMS [-o TABLE.svg|TABLE.png] [--pose X,Y,...] [--block Jackpos|Posjack] [--unit NAME]

Draws the table of a Jackpos or Posjack parameter file as the blocks see it,
after their own checks and preparation: in the kinematic frame, a top, a
front, a side and an isometric view at one scale, with the base and head
pivots, each actuator by its type (struts, slider rails and rods, planes with
their normals, bell cranks and rods) labelled with its dialog column (1..n),
the accelerometers along their measuring directions, the DOF axes and a scale
bar in the length unit (--unit, default mm; the file does not say).

--pose draws the table at a pose: one value per DOF in degreesOfFreedom order,
in the block's units (as Posjack's pose input); the head at the zero pose is
then drawn dashed. -o (or --output) names the file: .svg, or .png through
rsvg-convert (Debian's librsvg2-bin) or ImageMagick; without it the SVG goes
to standard output. The block is taken from the file as for ranges.

A parameter that fails the blocks' checks is printed as the block's message,
exit status 1.

)"},
    {"help", 0, 1, {}, ""},
}};

// A linear search over the six rows. It returns null for an unknown name, and callers turn that
// into a UsageError or an empty help text.
const CommandSpec* findCommand(std::string_view name)
{
    auto it = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandSpec& c) { return c.name == name; });
    return it == kCommands.end() ? nullptr : &*it;
}

// Accepts only plain decimal digits that fill the whole text. "10x" stops at 'x', and a sign or a
// leading space stops at once. A value too large for size_t gives result_out_of_range. All of
// these raise the same UsageError, while "0" is accepted as zero steps.
std::size_t parseCount(std::string_view text, std::string_view command)
{
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError("sfhost " + std::string(command) + ": --steps needs a whole number, not \"" +
                         std::string(text) + "\"");
    return n;
}

}  // namespace

// For example, "run" yields the run usage, then kParamsHelp, then a blank line and kSignalsHelp.
// An unknown name yields an empty string, which the caller can test.
std::string helpText(std::string_view command)
{
    if (command.empty() || command == "help") return std::string(kProgramHelp);
    const CommandSpec* spec = findCommand(command);
    if (!spec) return {};
    std::string text(spec->help);
    text += kParamsHelp;
    if (command == "run" || command == "chain") text += "\n" + std::string(kSignalsHelp);
    if (command == "info")
        text += "\nExit status: 0 done, 1 the block reported an error, 2 a bad command line or file.\n";
    return text;
}

// The command must come first: an option before it, such as "-o x run", is looked up as a command
// and rejected.
CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine cl;
    // An empty argument list or a leading --help/-h returns right away, so anything after it, as
    // in "--help run", is ignored.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        cl.command = "help";
        return cl;
    }
    const CommandSpec* spec = findCommand(args[0]);
    if (!spec) throw UsageError("sfhost: unknown command \"" + args[0] + "\" (see sfhost --help)");
    cl.command = args[0];
    const std::string where = "sfhost " + cl.command;

    bool optionsEnded = false;
    // A single pass: operands and options may be interleaved, and a repeated option keeps its last
    // value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and any argument after "--" count as operands. A negative number such as "-5"
        // is taken for an option and fails as an unknown one.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            cl.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // This is accepted for every command without being listed in its spec. It only sets a
        // flag, so the rest of the line is still parsed and its errors still surface.
        if (arg == "--help" || arg == "-h") {
            cl.help = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only long options split at the first '='. "--steps=5" gives the value "5" and "--input="
        // gives an empty value, while "-o=x" stays whole and fails as an unknown option.
        if (auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // The option must appear in this command's spec, so help and info reject every option
        // except --help.
        if (std::find(spec->options.begin(), spec->options.end(), arg) == spec->options.end())
            throw UsageError(where + ": unknown option " + arg + " (see " + where + " --help)");
        // --json and --strict are the only flags. Every other accepted option takes a value,
        // inline or as the next argument.
        if (arg == "--json" || arg == "--strict") {
            if (inlineValue) throw UsageError(where + ": " + arg + " takes no value");
            (arg == "--json" ? cl.json : cl.strict) = true;
            continue;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            // The next argument is taken as the value even when it looks like an option, so
            // "--input --steps" reads a file named "--steps".
            if (i + 1 >= args.size()) throw UsageError(where + ": " + arg + " needs a value");
            value = args[++i];
        }
        // Only the value-taking names in the specs can reach here. --steps is the one converted at
        // once, so a bad count fails during the scan.
        if (arg == "--input")
            cl.input = value;
        else if (arg == "--output" || arg == "-o")
            cl.output = value;
        else if (arg == "--pose")
            cl.pose = value;
        else if (arg == "--unit")
            cl.unit = value;
        else if (arg == "--steps")
            cl.steps = parseCount(value, cl.command);
        else if (arg == "--block")
            cl.block = value;
    }

    // Only the first operand is checked here. A second one is rejected by the count check below
    // unless --help was given.
    if (cl.command == "help") {
        if (!cl.operands.empty() && !findCommand(cl.operands[0]))
            throw UsageError("sfhost help: unknown command \"" + cl.operands[0] + "\"");
    }
    // With --help the command's help is wanted, so the operand count and the run, chain and
    // --block rules are skipped: "sfhost run --help" needs no PLUGIN.
    if (cl.help) return cl;
    if (cl.operands.size() < spec->minOperands || cl.operands.size() > spec->maxOperands) {
        // The usage line is the first line of the spec's help, for example "Usage: sfhost info
        // PLUGIN PARAMS", quoted in the error.
        const std::string usage(spec->help.substr(0, spec->help.find('\n')));
        throw UsageError(where + ": expected " + std::to_string(spec->minOperands) + " operand" +
                         (spec->minOperands == 1 ? "" : "s") + ", got " + std::to_string(cl.operands.size()) + " (" +
                         usage + ")");
    }
    // steps is tested only for presence, so "--steps 0" satisfies this rule even though no input
    // file is given.
    if ((cl.command == "run" || cl.command == "chain") && !cl.input && !cl.steps)
        throw UsageError(where + ": give --input IN.csv or --steps N");
    // Only ranges and draw accept --block, so this narrows the name for those two commands.
    if (cl.block && *cl.block != "Jackpos" && *cl.block != "Posjack")
        throw UsageError(where + ": --block is Jackpos or Posjack, not \"" + *cl.block + "\"");
    return cl;
}

}  // namespace sfhost
