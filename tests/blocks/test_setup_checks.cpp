// Set-ups that pass the shape checks but cannot work, refused after loading:
// a Jacobian at the zero pose with no pseudo-inverse. Each case is a small
// strut table; the refusal must not catch tables that work, such as a single
// strut with all six DOFs (fewer actuators than DOFs, independent).
#include "block_tables.h"
#include "blocks/common/block_params.h"
#include "blocks/common/setup_checks.h"
#include "kinematics/kinmodel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

using blocktest::TableParams;
using platform::Array;

struct ModelDeleter {
    void operator()(KinModel* model) const { kinDestroy(model); }
};

// The model check's result for the table, loaded and prepared as a block does.
const char* preparedError(const TableParams& table, BlockKind kind)
{
    const std::vector<Array> list = table.list(kind);
    const std::vector<BlockParamArray> views = blockParamViews(list);
    EXPECT_EQ(blockParameterError(kind, views), nullptr);
    std::unique_ptr<KinModel, ModelDeleter> model(kinCreate());
    loadBlockParameters(kind, views, model.get());
    return preparedModelError(model.get());
}

TableParams ringWithDofs(int n, std::vector<double> dofs)
{
    TableParams t = blocktest::strutRing(n);
    t.degreesOfFreedom = Array::rowVector(std::move(dofs));
    return t;
}

// Two struts on the same pivots: one actuator twice.
TableParams coincidentStruts(std::vector<double> dofs)
{
    TableParams t = blocktest::minimalTable();
    t.headPivotLocations = Array::fromRows({{1, 1}, {0, 0}, {1, 1}});
    t.basePivotLocations = Array::fromRows({{1, 1}, {0, 0}, {0, 0}});
    t.degreesOfFreedom = Array::rowVector(std::move(dofs));
    return t;
}

// The guide's single strut: 100 mm out on x, 500 mm long, all six DOFs, in
// millimetres and degrees.
TableParams singleStrut()
{
    TableParams t = blocktest::minimalTable();
    t.actuatorTypes = Array::scalar(1);
    t.degreesOfFreedom = Array::rowVector({1, 2, 3, 4, 5, 6});
    t.headPivotLocations = Array::fromRows({{100}, {0}, {500}});
    t.basePivotLocations = Array::fromRows({{100}, {0}, {0}});
    t.coordinateSystem = Array::rowVector({0, 0, 500, 0, 0, 0});
    t.maxActuatorDispl = Array::scalar(100);
    t.maxActuatorForce = Array::scalar(1000);
    const double deg = 0.017453292519943295;
    t.canonicalUnits = Array::rowVector({1, 1, 1, 1, deg, deg, deg, 1});
    return t;
}

struct Case {
    const char* name;
    TableParams table;
    bool singular;
};

class SingularJacobian : public ::testing::TestWithParam<Case> {};

TEST_P(SingularJacobian, RefusedOrAcceptedInBothBlocks)
{
    const Case& c = GetParam();
    for (BlockKind kind : {BlockKind::Jackpos, BlockKind::Posjack}) {
        const char* message = preparedError(c.table, kind);
        if (c.singular) {
            ASSERT_NE(message, nullptr) << c.name;
            EXPECT_STREQ(message, SINGULAR_JACOBIAN_MESSAGE);
        } else {
            EXPECT_EQ(message, nullptr) << c.name << ": " << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, SingularJacobian,
                         ::testing::Values(
                             // Vertical struts see neither x, y nor yaw.
                             Case{"eight parallel vertical struts, six DOFs", ringWithDofs(8, {1, 2, 3, 4, 5, 6}),
                                  true},
                             Case{"vertical tripod, z and yaw", ringWithDofs(3, {3, 6}), true},
                             Case{"vertical tripod, z, roll and pitch", ringWithDofs(3, {3, 4, 5}), false},
                             Case{"eight vertical struts, z, roll and pitch", ringWithDofs(8, {3, 4, 5}), false},
                             // Fewer actuators than DOFs: fine while the actuators are independent.
                             Case{"single strut, six DOFs", singleStrut(), false},
                             Case{"one strut twice, three DOFs", coincidentStruts({1, 2, 3}), true},
                             Case{"one strut twice, z only", coincidentStruts({3}), false},
                             Case{"hexapod", blocktest::hexapodTable(), false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
                             return name;
                         });

// The message reads like the block's own: callback first, one line.
TEST(SetupMessages, OneLineInTheBlocksStyle)
{
    for (const char* message : {LINK_PIVOTS_MISSING_MESSAGE, CRANK_PAGES_MISSING_MESSAGE, FORWARD_ITERATIONS_MESSAGE,
                                SINGULAR_JACOBIAN_MESSAGE}) {
        const std::string text = message;
        EXPECT_EQ(text.front(), '(') << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(text.back(), '.') << text;
    }
}

}  // namespace
