// The model record: creation defaults, configuration and the setters,
// including the rule that out-of-range indices never reach the record.
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace kintest;

namespace {

// The record kinCreate must produce, built field by field from the defaults.
std::unique_ptr<KinModel> expectedDefaults()
{
    // Zeroing every byte, padding included, lets sameRecord compare the result byte for byte; only
    // the fields set below have nonzero defaults.
    auto expected = std::make_unique<KinModel>();
    std::memset(expected.get(), 0, sizeof(KinModel));
    expected->jacobianUpdateMode = 1;
    // Every sensor of every channel starts out active.
    for (auto& channel : expected->sensorActive) {
        for (auto& flag : channel) {
            flag = 1;
        }
    }
    expected->rateType = 1;
    expected->iterationCounts[0] = 1;
    // For all four kinds, component 0 of the unit and its reciprocal start at 1.0; component 1
    // stays 0 until kinSetCanonicalUnit fills it.
    for (int kind = 0; kind < 4; ++kind) {
        expected->canonicalUnits[kind][0] = 1.0;
        expected->canonicalUnitsInv[kind][0] = 1.0;
    }
    return expected;
}

// The comparison is byte-wise, so padding bytes count and a -0.0 differs from 0.0 even though they
// compare equal as doubles.
bool sameRecord(const KinModel* a, const KinModel* b) { return std::memcmp(a, b, sizeof(KinModel)) == 0; }

TEST(Model, CreateSetsEveryFieldToItsDefault)
{
    ModelPtr model(kinCreate());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(sameRecord(model.get(), expectedDefaults().get()));
    // A fresh record has zero limits, so the getter reads 0.0 for every actuator index; space 2
    // lies outside the record and also reads 0.0.
    for (int i = 0; i < MAX_ACTUATORS; ++i) {
        EXPECT_EQ(kinGetMaximum(model.get(), 0, 0, i), 0.0);
    }
    EXPECT_EQ(kinGetMaximum(model.get(), 2, 0, 0), 0.0);
    // Destroying a null model must return without touching anything.
    kinDestroy(nullptr);
}

TEST(Model, CanonicalUnitStoresValueAndReciprocal)
{
    ModelPtr model(kinCreate());
    // The setter stores the value and its reciprocal: 0.5 gives 1 / 0.5 = 2.0.
    kinSetCanonicalUnit(model.get(), 1, 1, 0.5);
    EXPECT_EQ(model->canonicalUnits[1][1], 0.5);
    EXPECT_EQ(model->canonicalUnitsInv[1][1], 2.0);
    // A zero unit is stored as given, and its reciprocal comes out infinite.
    kinSetCanonicalUnit(model.get(), 2, 0, 0.0);
    EXPECT_TRUE(std::isinf(model->canonicalUnitsInv[2][0]));
}

// One DOF list and the expected split: codes 0 to 2 go to the translation slots, codes 3 to 5 to
// the rotation slots, each in list order.
struct DofCase {
    std::vector<int32_t> codes;
    int numTrans;
    std::vector<int32_t> trans;  // first 4 slots
    int numRot;
    std::vector<int32_t> rot;  // first 4 slots
};

class ConfigureDofs : public ::testing::TestWithParam<DofCase> {};

TEST_P(ConfigureDofs, SplitsTheDofListByKindInDofOrder)
{
    const DofCase& c = GetParam();
    ModelPtr model(kinCreate());
    const int32_t types[2] = {0, 0};
    // Two strut actuators and no sensors, so only the DOF list varies between cases.
    kinConfigure(model.get(), 2, types, 0, 0, 0, static_cast<int>(c.codes.size()), c.codes.data());
    EXPECT_EQ(model->numDofs, static_cast<int>(c.codes.size()));
    for (int k = 0; k < 6; ++k) {
        // Slots past the end of the list must stay zero.
        EXPECT_EQ(model->dofCodes[k], k < static_cast<int>(c.codes.size()) ? c.codes[k] : 0) << k;
    }
    EXPECT_EQ(model->numTransDofs, c.numTrans);
    EXPECT_EQ(model->numRotDofs, c.numRot);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(model->transDofCodes[k], c.trans[k]) << k;
        EXPECT_EQ(model->rotDofCodes[k], c.rot[k]) << k;
    }
}

// First case: {5, 0, 2, 4} puts 0 and 2 in the translation slots (count 2) and 5 and 4 in the
// rotation slots (count 2), keeping their list order.
INSTANTIATE_TEST_SUITE_P(Lists, ConfigureDofs,
                         ::testing::Values(DofCase{{5, 0, 2, 4}, 2, {0, 2, 0, 0}, 2, {5, 4, 0, 0}},
                                           DofCase{{0, 1, 2, 3, 4, 5}, 3, {0, 1, 2, 0}, 3, {3, 4, 5, 0}},
                                           DofCase{{}, 0, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
                                           // a fourth code of one kind lands in slot 3, the count stays 3
                                           DofCase{{0, 1, 2, 1, 5}, 3, {0, 1, 2, 1}, 1, {5, 0, 0, 0}},
                                           DofCase{{3, 4, 5, 4}, 0, {0, 0, 0, 0}, 3, {3, 4, 5, 4}}));

// The actuator types passed to kinConfigure, the value of mode flag 3 set beforehand, and the flag
// value expected afterwards.
struct FlagCase {
    std::vector<int32_t> types;
    int flagBefore;  // modeFlags[3] before kinConfigure
    int expectedAfter;
};

class ConfigureModeFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ConfigureModeFlag, PlaneContactActuatorsForceFlagThree)
{
    const FlagCase& c = GetParam();
    ModelPtr model(kinCreate());
    // The preset shows whether kinConfigure keeps a nonzero flag: {0, 1} with 2 stays 2, while {0,
    // 3} with 0 becomes 1.
    model->modeFlags[3] = c.flagBefore;
    const int32_t dofs[1] = {2};
    kinConfigure(model.get(), static_cast<int>(c.types.size()), c.types.data(), 0, 0, 0, 1, dofs);
    EXPECT_EQ(model->modeFlags[3], c.expectedAfter);
}

INSTANTIATE_TEST_SUITE_P(Types, ConfigureModeFlag,
                         ::testing::Values(FlagCase{{0, 3}, 0, 1}, FlagCase{{0, 1}, 0, 0}, FlagCase{{2}, 0, 1},
                                           FlagCase{{4, 0}, 0, 0}, FlagCase{{0, 1}, 2, 2}, FlagCase{{0, 2}, 5, 5}));

// For index 3, a nonzero value is stored as given, and zero is replaced by 1 only when an actuator
// in use has type 2 or 3.
TEST(Model, SetModeFlagThreeKeepsNonzeroValuesAndFollowsTypesForZero)
{
    ModelPtr model(kinCreate());
    const int32_t strutAndSlider[2] = {0, 1};
    const int32_t dofs[1] = {0};
    kinConfigure(model.get(), 2, strutAndSlider, 0, 0, 0, 1, dofs);
    kinSetModeFlag(model.get(), 3, 2);
    EXPECT_EQ(model->modeFlags[3], 2);
    kinSetModeFlag(model.get(), 3, 0);
    EXPECT_EQ(model->modeFlags[3], 0);
    // The type is changed directly in the record, so the setter must read the current types rather
    // than any count taken during configuration.
    model->actuatorTypes[1] = 2;
    kinSetModeFlag(model.get(), 3, 0);
    EXPECT_EQ(model->modeFlags[3], 1);
    // only actuators in use count
    model->actuatorTypes[1] = 0;
    // Slot 5 lies past numActuators (2), so its type 3 is ignored and the flag stays 0.
    model->actuatorTypes[5] = 3;
    kinSetModeFlag(model.get(), 3, 0);
    EXPECT_EQ(model->modeFlags[3], 0);
    // Indices 0 and 2 store any value unchanged, negatives included.
    kinSetModeFlag(model.get(), 0, 7);
    kinSetModeFlag(model.get(), 2, -1);
    EXPECT_EQ(model->modeFlags[0], 7);
    EXPECT_EQ(model->modeFlags[2], -1);
}

TEST(Model, ConfigureResetsSensorActiveAndCopiesTypes)
{
    ModelPtr model(kinCreate());
    // Clearing two flags shows that kinConfigure sets every sensorActive entry back to 1.
    model->sensorActive[0][3] = 0;
    model->sensorActive[3][23] = 0;
    const int32_t types[3] = {4, 1, 3};
    const int32_t dofs[2] = {0, 5};
    // The arguments are: actuator count, types, velocity sensors, accelerometers, force sensors,
    // DOF count, DOF codes.
    kinConfigure(model.get(), 3, types, 3, 4, 3, 2, dofs);
    EXPECT_EQ(model->sensorActive[0][3], 1u);
    EXPECT_EQ(model->sensorActive[3][23], 1u);
    EXPECT_EQ(model->numActuators, 3);
    EXPECT_EQ(model->numVelocitySensors, 3);
    EXPECT_EQ(model->numAccelerometers, 4);
    EXPECT_EQ(model->numForceSensors, 3);
    EXPECT_EQ(model->actuatorTypes[0], 4);
    EXPECT_EQ(model->actuatorTypes[2], 3);
    // Slots past the actuator count stay zero.
    EXPECT_EQ(model->actuatorTypes[3], 0);
}

TEST(Model, ConfigureCutsCountsToTheCapacities)
{
    ModelPtr model(kinCreate());
    // With 40 actuators, 30 accelerometers and 8 DOFs, each count is cut to its capacity;
    // accelerometers share the actuator capacity.
    std::vector<int32_t> types(40, 0);
    std::vector<int32_t> dofs = {0, 1, 2, 3, 4, 5, 0, 1};
    kinConfigure(model.get(), 40, types.data(), 0, 30, 0, 8, dofs.data());
    EXPECT_EQ(model->numActuators, MAX_ACTUATORS);
    EXPECT_EQ(model->numAccelerometers, MAX_ACTUATORS);
    EXPECT_EQ(model->numDofs, MAX_DOFS);
    // Negative counts are raised to 0 rather than refused.
    kinConfigure(model.get(), -1, types.data(), 0, -2, 0, -3, dofs.data());
    EXPECT_EQ(model->numActuators, 0);
    EXPECT_EQ(model->numAccelerometers, 0);
    EXPECT_EQ(model->numDofs, 0);
}

// A DOF code outside 0..5 would index past the six-entry pose vectors and the
// three Euler axes in every later step: such a list is refused whole.
class ConfigureRefusesDofCodes : public ::testing::TestWithParam<std::vector<int32_t>> {};

TEST_P(ConfigureRefusesDofCodes, LeavesAConfiguredModelAsItWas)
{
    ModelPtr model(kinCreate());
    const int32_t types[3] = {0, 3, 0};
    const int32_t goodDofs[2] = {2, 5};
    kinConfigure(model.get(), 3, types, 3, 0, 3, 2, goodDofs);
    // This flag would be set back to 1 by any configuration that went through, so an unchanged
    // record proves the bad list was refused before anything was written.
    model->sensorActive[0][1] = 0;
    const auto before = std::make_unique<KinModel>(*model);
    const std::vector<int32_t>& codes = GetParam();
    const int32_t otherTypes[2] = {1, 1};
    kinConfigure(model.get(), 2, otherTypes, 0, 0, 0, static_cast<int>(codes.size()), codes.data());
    EXPECT_TRUE(sameRecord(model.get(), before.get()));
}

// The minimum int32_t is written as -2147483647 - 1 because the literal 2147483648 does not fit in
// int, so negating it would not give an int32_t.
INSTANTIATE_TEST_SUITE_P(Codes, ConfigureRefusesDofCodes,
                         ::testing::Values(std::vector<int32_t>{6}, std::vector<int32_t>{-1},
                                           std::vector<int32_t>{0, 1, 2, 3, 4, 99},
                                           std::vector<int32_t>{3, -2147483647 - 1}));

// A null array paired with a nonzero count is refused, and the record stays as it was.
TEST(Model, ConfigureRefusesMissingArraysButTakesEmptyLists)
{
    ModelPtr model(kinCreate());
    const int32_t types[1] = {0};
    const int32_t dofs[1] = {2};
    kinConfigure(model.get(), 1, types, 0, 0, 0, 1, dofs);
    const auto before = std::make_unique<KinModel>(*model);
    kinConfigure(model.get(), 1, nullptr, 0, 0, 0, 1, dofs);
    kinConfigure(model.get(), 1, types, 0, 0, 0, 1, nullptr);
    EXPECT_TRUE(sameRecord(model.get(), before.get()));
    // With both counts zero, null arrays are accepted and the counts are reset to zero.
    kinConfigure(model.get(), 0, nullptr, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(model->numActuators, 0);
    EXPECT_EQ(model->numDofs, 0);
}

TEST(Model, SimpleSettersStoreTheirValue)
{
    ModelPtr model(kinCreate());
    // Iteration-count slots 0 and 3 and coordinate-system component 5 are the last valid indices;
    // slot 4 and component 6 are ignored further down.
    kinSetJacobianUpdateMode(model.get(), 0);
    kinSetRateType(model.get(), 2);
    kinSetIterationCount(model.get(), 0, 5);
    kinSetIterationCount(model.get(), 3, 2);
    kinSetVerticalAccelOffset(model.get(), -9.81);
    kinSetCoordinateSystem(model.get(), 5, 30.0);
    EXPECT_EQ(model->jacobianUpdateMode, 0);
    EXPECT_EQ(model->rateType, 2);
    EXPECT_EQ(model->iterationCounts[0], 5);
    EXPECT_EQ(model->iterationCounts[3], 2);
    EXPECT_EQ(model->verticalAccelOffset, -9.81);
    EXPECT_EQ(model->coordinateSystem[5], 30.0);
}

TEST(Model, SetPointAddressesEachSet)
{
    ModelPtr model(kinCreate());
    // Each set gets component set % 3, index 4 + set and value 10 + set. For example, set 3 writes
    // linkPivots[1][0][7] = 13, and the arrays are indexed [component][index].
    for (int set = 0; set < 7; ++set) {
        kinSetPoint(model.get(), set, set % 3, 4 + set, 10.0 + set);
    }
    EXPECT_EQ(model->headPivots[0][4], 10.0);
    EXPECT_EQ(model->basePivots[1][5], 11.0);
    EXPECT_EQ(model->linkPivots[0][2][6], 12.0);
    EXPECT_EQ(model->linkPivots[1][0][7], 13.0);
    EXPECT_EQ(model->linkPivots[2][1][8], 14.0);
    EXPECT_EQ(model->accelLocations[2][9], 15.0);
    EXPECT_EQ(model->accelOrientations[0][10], 16.0);
}

TEST(Model, LimitsRoundTripPerSpace)
{
    ModelPtr model(kinCreate());
    // Space 0 holds actuator limits per kind, with 23 as the last index; space 1 holds DOF limits,
    // with 5 as the last index.
    kinSetMaximum(model.get(), 0, 3, 23, 500.0);
    kinSetMinimum(model.get(), 0, 3, 23, -400.0);
    kinSetMaximum(model.get(), 1, 1, 5, 0.25);
    kinSetMinimum(model.get(), 1, 1, 5, -0.5);
    EXPECT_EQ(model->actuatorMax[3][23], 500.0);
    EXPECT_EQ(model->actuatorMin[3][23], -400.0);
    EXPECT_EQ(model->dofMax[1][5], 0.25);
    EXPECT_EQ(model->dofMin[1][5], -0.5);
    EXPECT_EQ(kinGetMaximum(model.get(), 0, 3, 23), 500.0);
    EXPECT_EQ(kinGetMinimum(model.get(), 0, 3, 23), -400.0);
    EXPECT_EQ(kinGetMaximum(model.get(), 1, 1, 5), 0.25);
    EXPECT_EQ(kinGetMinimum(model.get(), 1, 1, 5), -0.5);
    // An out-of-range space makes the getter return 0.0 instead of reading memory outside the
    // record.
    EXPECT_EQ(kinGetMinimum(model.get(), 3, 1, 5), 0.0);
}

// Calls whose set, space, kind, component or index lies outside the record
// leave every byte of it as it was.
TEST(Model, OutOfRangeArgumentsChangeNothing)
{
    // Each call is one past a bound: set 7, component 3, index 24, space 2, kind 4, DOF index 6,
    // unit kind 4 or component 2, coordinate 6, iteration slot 4, mode flag 4.
    ModelPtr model(kinCreate());
    const auto before = std::make_unique<KinModel>(*model);
    kinSetPoint(model.get(), 7, 0, 0, 1.0);
    kinSetPoint(model.get(), -1, 0, 0, 1.0);
    kinSetPoint(model.get(), 0, 3, 0, 1.0);
    kinSetPoint(model.get(), 0, 0, 24, 1.0);
    kinSetMaximum(model.get(), 2, 0, 0, 1.0);
    kinSetMinimum(model.get(), -1, 0, 0, 1.0);
    kinSetMaximum(model.get(), 0, 4, 0, 1.0);
    kinSetMaximum(model.get(), 0, 0, 24, 1.0);
    kinSetMinimum(model.get(), 1, 0, 6, 1.0);
    kinSetCanonicalUnit(model.get(), 4, 0, 2.0);
    kinSetCanonicalUnit(model.get(), 0, 2, 2.0);
    kinSetCoordinateSystem(model.get(), 6, 1.0);
    kinSetIterationCount(model.get(), 4, 9);
    kinSetModeFlag(model.get(), 4, 9);
    EXPECT_TRUE(sameRecord(model.get(), before.get()));
    // The getters also answer 0.0 when any index is out of range.
    EXPECT_EQ(kinGetMaximum(model.get(), 0, 0, 24), 0.0);
    EXPECT_EQ(kinGetMaximum(model.get(), 1, 0, 6), 0.0);
    EXPECT_EQ(kinGetMinimum(model.get(), 0, -1, 0), 0.0);
}

}  // namespace
