// Uses both installed headers: the high-level Table and the low-level core.
// Prints the round trip error of a pose through IK and FK, and the result of
// the low-level setters refusing an out-of-range DOF code.
#include <tablekin/kinmodel.h>
#include <tablekin/table.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    try {
        const tablekin::Table table = tablekin::Table::load(argv[1]);
        const std::vector<double> pose = {5, -3, 10, 1, -1, 2};
        const std::vector<double> back = table.poseFrom(table.displacementsAt(pose), {}, 20);
        double error = 0.0;
        for (std::size_t k = 0; k < pose.size(); ++k) error = std::fmax(error, std::fabs(back[k] - pose[k]));
        std::printf("%s %d actuators, round trip %s\n", std::string(tablekin::blockName(table.block())).c_str(),
                    table.numActuators(), error < 1e-9 ? "ok" : "FAILED");

        KinModel* model = kinCreate();
        const int32_t types[1] = {KIN_ACTUATOR_STRUT};
        const int32_t codes[1] = {KIN_DOF_YAW + 1};
        kinConfigure(model, 1, types, 0, 0, 0, 1, codes);
        std::printf("out-of-range DOF code %s\n", model->numDofs == 0 ? "refused" : "ACCEPTED");
        kinDestroy(model);
        return error < 1e-9 ? 0 : 1;
    } catch (const tablekin::Error& error) {
        std::printf("error: %s\n", error.what());
        return 1;
    }
}
