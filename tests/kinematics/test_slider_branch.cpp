// Type-1 sliders whose rod leans back at the zero pose: the head pivot lies
// behind the slider along the slide axis, so the slider sits on the far root
// of the rod equation, and must stay on it as the table moves. Compared with
// an independent mechanism model that follows the slider from the zero pose
// by continuation (small pose increments, Newton on the rod constraint).
// Forward-leaning sliders keep the near root, to the last bit.
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kintest;

// Six vertical sliders, each a quarter further out than its head pivot, the
// slider's zero position `height` above the base pivot. The head pivots are
// at z = 1, so a height above 1 makes every rod lean back (down from the
// slider to the head), short enough to stay well within reach.
Vec sliderBase(int i)
{
    const Vec h = headPoint(i);
    return {1.25 * h[0], 1.25 * h[1], 0.0};
}

void placeSliders(KinModel* m, double height)
{
    for (int i = 0; i < 6; ++i) {
        const Vec b = sliderBase(i);
        setPoint(m, kBase, i, b);
        setPoint(m, kLink0, i, {b[0], b[1], b[2] + height});
    }
}

// Slider position along the (vertical, unit) slide axis through base pivot b
// that keeps the rod length ell to the head point hw, continued from x0 at
// the start of the path.
double followSlider(const Vec& b, double ell, const Vec& hStart, const Vec& hEnd, double x0)
{
    double x = x0;
    constexpr int kSteps = 200;
    for (int s = 1; s <= kSteps; ++s) {
        const double f = static_cast<double>(s) / kSteps;
        const Vec hw = {hStart[0] + f * (hEnd[0] - hStart[0]), hStart[1] + f * (hEnd[1] - hStart[1]),
                        hStart[2] + f * (hEnd[2] - hStart[2])};
        for (int it = 0; it < 8; ++it) {
            const Vec r = {b[0] - hw[0], b[1] - hw[1], b[2] + x - hw[2]};
            const double g = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - ell * ell;
            x -= g / (2.0 * r[2]);
        }
    }
    return x;
}

struct Pose {
    std::array<double, 6> values;  // x, y, z (m), roll, pitch, yaw (deg)
};

class LeaningBackSlider : public ::testing::TestWithParam<Pose> {};

TEST_P(LeaningBackSlider, FollowsTheMechanism)
{
    TableOptions options;
    ModelPtr model = makeTypeTable(1, options);
    placeSliders(model.get(), 1.3);
    prepareGeometry(model.get());

    const Pose p = GetParam();
    std::array<double, 6> radians = p.values;
    for (int k = 3; k < 6; ++k) radians[k] *= kDeg;
    const std::array<double, 6> zero = {};

    double got[MAX_ACTUATORS] = {};
    kinActuatorDisplacements(model.get(), p.values.data(), got);
    for (int i = 0; i < 6; ++i) {
        const Vec b = sliderBase(i);
        const Vec h = headPoint(i);
        const double ell = norm(sub(h, {b[0], b[1], b[2] + 1.3}));
        // Head pivot moved in a straight line in pose space, as the pose
        // itself is reached from the zero pose.
        const Vec hStart = headInBase(zero, h);
        double x = 1.3;
        Vec previous = hStart;
        constexpr int kLegs = 20;
        for (int leg = 1; leg <= kLegs; ++leg) {
            std::array<double, 6> partial{};
            for (int k = 0; k < 6; ++k) partial[k] = radians[k] * leg / kLegs;
            const Vec next = headInBase(partial, h);
            x = followSlider(b, ell, previous, next, x);
            previous = next;
        }
        EXPECT_NEAR(got[i], x - 1.3, 1e-9) << "actuator " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, LeaningBackSlider,
                         ::testing::Values(Pose{{0.0, 0.0, 0.05, 0.0, 0.0, 0.0}},
                                           Pose{{0.0, 0.0, -0.05, 0.0, 0.0, 0.0}},
                                           Pose{{0.03, -0.02, 0.0, 0.0, 0.0, 0.0}},
                                           Pose{{0.0, 0.0, 0.0, 4.0, -3.0, 6.0}},
                                           Pose{{0.02, 0.01, -0.03, -2.0, 3.0, -5.0}}));

// Rising head, rod leaning back: the slider rises with the head (the far
// root moves with it), so the displacement has the sign of the motion.
TEST(LeaningBackSlider, MovesWithTheHead)
{
    ModelPtr model = makeTypeTable(1);
    placeSliders(model.get(), 1.3);
    prepareGeometry(model.get());
    const double up[6] = {0.0, 0.0, 0.02, 0.0, 0.0, 0.0};
    double out[MAX_ACTUATORS] = {};
    kinActuatorDisplacements(model.get(), up, out);
    for (int i = 0; i < 6; ++i) EXPECT_GT(out[i], 0.0) << i;
    // Zero pose: no displacement.
    const double zero[6] = {};
    kinActuatorDisplacements(model.get(), zero, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0.0) << i;
}

// Forward-leaning sliders (the fixture's, 0.4 above the base) take the near
// root exactly as before: s − √(s² − (|w|² − ℓ²)) from the vectors the
// geometry leaves behind, bit for bit.
TEST(ForwardLeaningSlider, NearRootBitForBit)
{
    ModelPtr model = makeTypeTable(1);
    prepareGeometry(model.get());
    const double pose[6] = {0.01, -0.02, 0.03, 2.0, -1.5, 3.0};
    double lengths[MAX_ACTUATORS] = {};
    kinActuatorGeometry(model.get(), pose, lengths);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model->sliderLeansBack[i], 0) << i;
        const double w0 = model->headRelative[0][i], w1 = model->headRelative[1][i], w2 = model->headRelative[2][i];
        const double a0 = model->slideAxis[0][i], a1 = model->slideAxis[1][i], a2 = model->slideAxis[2][i];
        const double s = w0 * a0 + w1 * a1 + w2 * a2;
        double disc = s * s - ((w0 * w0 + w1 * w1 + w2 * w2) - model->rodLengthSq[i]);
        if (disc <= 0.0) disc = 0.0;
        EXPECT_EQ(lengths[i], s - std::sqrt(disc)) << i;
    }
}

}  // namespace
