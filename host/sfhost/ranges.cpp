// ranges: the table's DOF envelope, computed by the same check, load and
// preparation the blocks run in their mdlInitializeSizes.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "blocks/common/block_params.h"
#include "blocks/common/setup_checks.h"
#include "commands.h"
#include "errors.h"
#include "kinematics/kinmodel.h"
#include "table_model.h"

namespace sfhost {

namespace {

constexpr std::array<const char*, 6> kDofNames{"x", "y", "z", "roll", "pitch", "yaw"};
constexpr std::array<const char*, 4> kKindNames{"displacement", "velocity", "acceleration", "force"};
constexpr int kDofSpace = 1;  // kinGetMaximum/kinGetMinimum space of the DOF ranges

// printf-style formatting onto standard output (which main unties from stdio).
// The format attribute lets the compiler check every call's arguments.
[[gnu::format(printf, 1, 2)]] void print(const char* format, ...)
{
    char buf[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    std::cout << buf;
}

const char* dofName(int code) { return code >= 0 && code < 6 ? kDofNames[static_cast<std::size_t>(code)] : "?"; }

// One end of a range: the limit the search found, or none (JSON null) where it
// found no limit, whose stored 0.0 would read as "cannot move".
nlohmann::ordered_json rangeEnd(const KinModel* model, int kind, int dof, bool maximum)
{
    if (!kinDofRangeFound(model, kind, dof, maximum)) return nullptr;
    return maximum ? kinGetMaximum(model, kDofSpace, kind, dof) : kinGetMinimum(model, kDofSpace, kind, dof);
}

void printRangeEnd(const KinModel* model, int kind, int dof, bool maximum)
{
    if (!kinDofRangeFound(model, kind, dof, maximum)) {
        print(" %12s", "none");
        return;
    }
    print(" %12.6g", maximum ? kinGetMaximum(model, kDofSpace, kind, dof) : kinGetMinimum(model, kDofSpace, kind, dof));
}

}  // namespace

int runRanges(const CommandLine& cl)
{
    const std::string& path = cl.operands[0];
    const TableModel table = loadTableModel(path, cl.block);
    const std::string& blockName = table.blockName;
    const KinModelPtr& model = table.model;

    const int d = model->numDofs;
    if (cl.json) {
        nlohmann::ordered_json out;
        out["block"] = blockName;
        out["dofs"] = nlohmann::ordered_json::array();
        for (int j = 0; j < d; ++j) {
            nlohmann::ordered_json dof;
            dof["dof"] = dofName(model->dofCodes[j]);
            for (int k = 0; k < 4; ++k)
                dof[kKindNames[static_cast<std::size_t>(k)]] = {{"min", rangeEnd(model.get(), k, j, false)},
                                                                {"max", rangeEnd(model.get(), k, j, true)}};
            out["dofs"].push_back(dof);
        }
        std::cout << out.dump(2) << '\n';
        return 0;
    }

    std::cout << blockName << " DOF ranges of " << path << "\n\n";
    print("%-6s", "DOF");
    for (const char* kind_ : kKindNames) print("  %-25s", kind_);
    print("\n%-6s", "");
    for (std::size_t k = 0; k < kKindNames.size(); ++k) print("  %12s %12s", "min", "max");
    std::cout << '\n';
    for (int j = 0; j < d; ++j) {
        print("%-6s", dofName(model->dofCodes[j]));
        for (int k = 0; k < 4; ++k) {
            print(" ");
            printRangeEnd(model.get(), k, j, false);
            printRangeEnd(model.get(), k, j, true);
        }
        std::cout << '\n';
    }
    std::cout << "\nEach DOF moves alone from the zero pose until the first limit of its kind; none\n"
                 "where the search finds no limit (a kind whose limits the parameters do not set,\n"
                 "a DOF no actuator depends on, or no limit within its probes). Rotational DOFs are\n"
                 "in the units the canonicalUnits factors convert from.\n";
    return 0;
}

}  // namespace sfhost
