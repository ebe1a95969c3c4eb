// The kinematic model of a multi-axis test table: a head carried on a fixed
// base by up to 24 actuators, moved in up to six degrees of freedom.
//
// One KinModel per block instance holds the configuration, the constants that
// preparation derives from it, the current geometric state and the matrices of
// the sensor transforms. Every operation is a free function taking the model
// first. Nothing here allocates except kinCreate, nothing reports an error:
// numerical trouble shows as IEEE infinities or NaN in the results.
//
// Storage conventions (tools and tests read the record directly):
// - point set: double[3][24], component-major (row 0 all x, row 1 all y, ...);
// - work matrix: double[24][24], an n x d matrix in rows 0..n-1, columns
//   0..d-1 (row stride 24 whatever the size);
// - attitude matrices: double[3][3], row stride 3.
// DOF codes: 0 x, 1 y, 2 z, 3 roll, 4 pitch, 5 yaw. Limit kinds: 0 displacement,
// 1 velocity, 2 acceleration, 3 force. Actuator types: 0 strut, 1 slider with
// rod, 2 fixed-axis actuator on a table plane, 3 table-axis actuator on a
// fixed plane, 4 linear actuator driving a bell crank with a rod.
#pragma once

#include <cstdint>

constexpr int MAX_ACTUATORS = 24;
constexpr int MAX_DOFS = 6;

// ---- Named codes ----
// The integers the record and the functions below use, by name. The dialog
// parameters count actuator types and DOFs from 1; the model counts from 0.

// DOF codes (dofCodes, transDofCodes, rotDofCodes). Translations along and
// rotations about the axes of the kinematic frame; rotations are applied
// roll, then pitch, then yaw (see kinSetRotation).
constexpr int32_t KIN_DOF_X = 0;
constexpr int32_t KIN_DOF_Y = 1;
constexpr int32_t KIN_DOF_Z = 2;
constexpr int32_t KIN_DOF_ROLL = 3;
constexpr int32_t KIN_DOF_PITCH = 4;
constexpr int32_t KIN_DOF_YAW = 5;
constexpr int32_t KIN_NUM_DOF_CODES = 6;

// Actuator types (actuatorTypes).
constexpr int32_t KIN_ACTUATOR_STRUT = 0;           // length between head and base pivot
constexpr int32_t KIN_ACTUATOR_SLIDER_ROD = 1;      // slider on a fixed axis, rod to the head pivot
constexpr int32_t KIN_ACTUATOR_ON_TABLE_PLANE = 2;  // fixed-axis actuator pushing on a table plane
constexpr int32_t KIN_ACTUATOR_ON_FIXED_PLANE = 3;  // table-axis actuator pushing on a fixed plane
constexpr int32_t KIN_ACTUATOR_BELL_CRANK = 4;      // linear actuator turning a bell crank with a rod
constexpr int32_t KIN_NUM_ACTUATOR_TYPES = 5;

// Limit kinds: first index of actuatorMax/Min, dofMax/Min, canonicalUnits and
// the rows of sensorActive (channels: actuators, velocity sensors,
// accelerometers, force sensors).
constexpr int KIN_DISPLACEMENT = 0;
constexpr int KIN_VELOCITY = 1;
constexpr int KIN_ACCELERATION = 2;
constexpr int KIN_FORCE = 3;
constexpr int KIN_NUM_LIMIT_KINDS = 4;

// Columns of canonicalUnits.
constexpr int KIN_UNIT_TRANSLATIONAL = 0;
constexpr int KIN_UNIT_ROTATIONAL = 1;

// Spaces of kinSetMaximum/kinSetMinimum/kinGetMaximum/kinGetMinimum.
constexpr int KIN_SPACE_ACTUATORS = 0;  // index: actuator 0..23
constexpr int KIN_SPACE_DOFS = 1;       // index: DOF position 0..5 (DOF order)

// Point sets of kinSetPoint.
constexpr int KIN_POINTS_HEAD_PIVOTS = 0;
constexpr int KIN_POINTS_BASE_PIVOTS = 1;
constexpr int KIN_POINTS_LINK_PAGE_0 = 2;  // slider end, plane vector or crank centre
constexpr int KIN_POINTS_LINK_PAGE_1 = 3;  // crank: actuator attachment
constexpr int KIN_POINTS_LINK_PAGE_2 = 4;  // crank: rod attachment
constexpr int KIN_POINTS_ACCEL_LOCATIONS = 5;
constexpr int KIN_POINTS_ACCEL_ORIENTATIONS = 6;

// Mode flags (modeFlags, kinSetModeFlag index).
constexpr int KIN_FLAG_JACOBIAN_METHOD = 0;  // 0 analytic Jacobian, nonzero central differences
constexpr int KIN_FLAG_FORCE_MATRIX = 3;     // 0 Jacobian-transpose force matrix, nonzero the lines of
                                             // force (forced on by plane-contact actuators)
constexpr int32_t KIN_JACOBIAN_ANALYTIC = 0;
constexpr int32_t KIN_JACOBIAN_DIFFERENCES = 1;

// Iteration counts (iterationCounts, kinSetIterationCount index).
constexpr int KIN_ITERATIONS_FORWARD = 0;       // Newton steps per kinActuatorsToPose
constexpr int KIN_ITERATIONS_FORCE_PASSES = 3;  // re-weighting passes of the force distribution

// jacobianUpdateMode values.
constexpr int32_t KIN_MATRICES_FIXED = 0;    // the matrices of kinPrepare (zero pose) stay in use
constexpr int32_t KIN_MATRICES_UPDATED = 1;  // the steps rebuild them at the current pose

// rateType values.
constexpr int32_t KIN_RATES_BODY = 0;   // rotational rates are body angular rates
constexpr int32_t KIN_RATES_EULER = 1;  // rotational rates are Euler-angle rates

struct KinModel {
    // Configuration
    int32_t numActuators;  // n
    int32_t numVelocitySensors;
    int32_t numForceSensors;
    int32_t numAccelerometers;  // a
    int32_t numDofs;            // d
    int32_t numTransDofs;
    int32_t numRotDofs;
    int32_t dofCodes[MAX_DOFS];
    int32_t transDofCodes[MAX_DOFS];
    int32_t rotDofCodes[MAX_DOFS];
    int32_t actuatorTypes[MAX_ACTUATORS];
    int32_t actuatorFlags[MAX_ACTUATORS];
    int32_t jacobianUpdateMode;
    uint32_t sensorActive[4][MAX_ACTUATORS];
    int32_t modeFlags[4];
    int32_t asymmetricForceLimits;
    int32_t rateType;
    int32_t iterationCounts[4];
    double verticalAccelOffset;

    // Point sets (after preparation: in the kinematic frame)
    double headPivots[3][MAX_ACTUATORS];      // table frame
    double basePivots[3][MAX_ACTUATORS];      // base frame
    double linkPivots[3][3][MAX_ACTUATORS];   // page 0 slider end / plane vector / crank centre,
                                              // page 1 crank actuator attachment, page 2 crank rod attachment
    double accelLocations[3][MAX_ACTUATORS];  // table frame
    double accelOrientations[3][MAX_ACTUATORS];
    double coordinateSystem[6];   // offset x, y, z; roll, pitch, yaw of the dialog frames
    double canonicalUnits[4][2];  // [kind][0 translational, 1 rotational]
    double canonicalUnitsInv[4][2];

    // Limits and DOF ranges, [kind][index]
    double actuatorMax[4][MAX_ACTUATORS];
    double actuatorMin[4][MAX_ACTUATORS];
    double dofMax[4][MAX_DOFS];
    double dofMin[4][MAX_DOFS];
    // 1 where the range search bracketed a limit, 0 where it found none (the
    // range then reads 0.0): no crossing within its probes, or a DOF that no
    // sensor value of the kind depends on, or a kind without limits.
    int32_t dofMaxFound[4][MAX_DOFS];
    int32_t dofMinFound[4][MAX_DOFS];

    // Transform matrices
    double jacobian[MAX_ACTUATORS][MAX_ACTUATORS];           // n x d
    double jacobianPinv[MAX_ACTUATORS][MAX_ACTUATORS];       // d x n
    double velocityMatrix[MAX_ACTUATORS][MAX_ACTUATORS];     // n x d
    double velocityDofMatrix[MAX_ACTUATORS][MAX_ACTUATORS];  // d x n
    double accelMatrix[MAX_ACTUATORS][MAX_ACTUATORS];        // a x d
    double accelPinv[MAX_ACTUATORS][MAX_ACTUATORS];          // d x a
    double accelReference[MAX_ACTUATORS];
    // DOF sets whose accelerometer map is not accelMatrix behind a rotation of
    // the translations (see accelerometers.cpp): the map at the pose last
    // evaluated and its pseudo-inverse, made by kinAccelsToDof.
    double accelMatrixAtPose[MAX_ACTUATORS][MAX_ACTUATORS];  // a x d
    double forceDistMatrix[MAX_ACTUATORS][MAX_ACTUATORS];    // n x d
    double forceMatrix[MAX_ACTUATORS][MAX_ACTUATORS];        // d x n

    // Attitude of the last kinSetRotation; its derivatives by roll, pitch
    // and yaw (per radian) as kinSetRotationDerivatives last set them
    double rotation[3][3];
    double rotationDRoll[3][3];
    double rotationDPitch[3][3];
    double rotationDYaw[3][3];

    double positionStep;
    double angleStep;
    double angleCosSin[6];

    // Geometric state
    double pose[MAX_DOFS];
    double actuatorLength[MAX_ACTUATORS];
    double referenceLength[MAX_ACTUATORS];
    double poseLength[MAX_ACTUATORS];
    double forceWeight[MAX_ACTUATORS];
    // 1 while forceDistMatrix is the distribution of forceMatrix and
    // forceWeight as they are (kinBuildForceDistribution formed it since).
    int32_t forceDistCurrent;
    double transmission[3][MAX_ACTUATORS];
    double forceDirection[3][MAX_ACTUATORS];
    double forcePoint[3][MAX_ACTUATORS];
    double baseRelative[3][MAX_ACTUATORS];
    double rodLength[MAX_ACTUATORS];
    double rodLengthSq[MAX_ACTUATORS];
    double slideAxis[3][MAX_ACTUATORS];
    int32_t sliderLeansBack[MAX_ACTUATORS];  // type 1: 1 when the rod leans against the slide axis
                                             // at the zero pose (the slider takes the far root), else 0
    double headRelative[3][MAX_ACTUATORS];
    double baseAxis[3][MAX_ACTUATORS];
    double planePoint[3][MAX_ACTUATORS];
    double tableAxis[3][MAX_ACTUATORS];
    double tableAxisBase[3][MAX_ACTUATORS];
    double planeNormalBase[3][MAX_ACTUATORS];
    double planeNormalTable[3][MAX_ACTUATORS];
    double actuatorArm[MAX_ACTUATORS];
    double crankArm[MAX_ACTUATORS];
    double armRatio[MAX_ACTUATORS];
    double crankBranch[MAX_ACTUATORS];
    double armAngleSin[MAX_ACTUATORS];
    double armAngleCos[MAX_ACTUATORS];
    double crankFrame[MAX_ACTUATORS][3][3];  // rows e1, e2, e3, base frame
    double crankOffset[3][MAX_ACTUATORS];
    double crankLocal[3][MAX_ACTUATORS];
    double armDirection[3][MAX_ACTUATORS];
    double actuatorLocal[3][MAX_ACTUATORS];
    double crankCoefA[MAX_ACTUATORS];
    double crankCoefB[MAX_ACTUATORS];
    double crankCoefC[MAX_ACTUATORS];
    double crankRoot[MAX_ACTUATORS];
    double crankHalfTan[MAX_ACTUATORS];

    // Scratch of the linear algebra
    double work1[MAX_ACTUATORS][MAX_ACTUATORS];
    double work2[MAX_ACTUATORS][MAX_ACTUATORS];
    double work3[MAX_ACTUATORS][MAX_ACTUATORS];
};

// The shape shared by the four sensor maps (DOF vector in, sensor values out),
// so that the DOF range search can take any of them.
typedef void (*KinSensorMap)(KinModel* model, const double* dofValues, double* sensorValues);

// ---- Order of calls ----
// kinCreate; kinConfigure (counts, types, DOF list); the other setters
// (modes, units, point sets in the dialog frames, coordinate system,
// limits); kinPrepare once, at the zero pose. After that the per-step
// functions, each leaving the model at the pose it evaluated: kinActuatorGeometry
// or kinActuatorDisplacements (or kinTrackPose) first, then the Jacobian, the
// matrix builders and the maps that read that state. kinPrepare transforms the
// point sets in place, so a model is prepared once; to change a parameter,
// configure a fresh record. Units: translations in the user's length unit
// (never converted), rotations in the user's angle unit, which
// canonicalUnits[0][1] converts to radians; vectors in DOF order (translations
// first) with d entries, actuator vectors with n, accelerometer vectors with a.

// ---- Record, configuration (model.cpp) ----
// kinConfigure refuses a call whose DOF codes are not all 0..5, or whose
// arrays are null while their counts are positive: the model keeps what it
// had. Counts above the capacities are cut to them.
KinModel* kinCreate();             // null when memory is exhausted
void kinDestroy(KinModel* model);  // null is allowed
void kinConfigure(KinModel* model, int n, const int32_t* types, int numVelocitySensors, int numAccelerometers,
                  int numForceSensors, int d, const int32_t* dofCodes);
void kinSetJacobianUpdateMode(KinModel* model, int value);
void kinSetRateType(KinModel* model, int value);
void kinSetIterationCount(KinModel* model, int index, int value);
void kinSetVerticalAccelOffset(KinModel* model, double value);
void kinSetCanonicalUnit(KinModel* model, int kind, int column, double value);
void kinSetCoordinateSystem(KinModel* model, int index, double value);
void kinSetPoint(KinModel* model, int set, int component, int index, double value);
void kinSetMaximum(KinModel* model, int space, int kind, int index, double value);
void kinSetMinimum(KinModel* model, int space, int kind, int index, double value);
double kinGetMaximum(const KinModel* model, int space, int kind, int index);
double kinGetMinimum(const KinModel* model, int space, int kind, int index);
void kinSetModeFlag(KinModel* model, int index, int value);

// ---- Pose and frame geometry (rotation.cpp) ----
// rotation and angleCosSin of the angles (roll, pitch, yaw in the user's
// angle unit). The partial derivatives rotationDRoll, rotationDPitch and
// rotationDYaw of that attitude are set apart by kinSetRotationDerivatives,
// from angleCosSin: only the analytic Jacobian of non-strut actuators reads
// them.
void kinSetRotation(KinModel* model, const double angles[3]);
void kinSetRotationDerivatives(KinModel* model);
void kinBodyToEulerRates(const KinModel* model, const double w[3], double out[3]);
void kinEulerToBodyRates(const KinModel* model, const double e[3], double out[3]);
void kinBodyToEulerAccel(const KinModel* model, const double wdot[3], const double e[3], double out[3]);
void kinEulerToBodyAccel(const KinModel* model, const double edot[3], const double e[3], double out[3]);
void kinDofEulerToBodyRates(const KinModel* model, const double* in, double* out);
void kinDofBodyToEulerRates(const KinModel* model, const double* in, double* out);
void kinDofBodyToEulerAccel(const KinModel* model, const double* acc, const double* rates, double* out);
void kinDofEulerToBodyAccel(const KinModel* model, const double* acc, const double* rates, double* out);
// The compact rate conversions above as matrices (rows and columns in the
// order of rotDofCodes, the first numRotDofs of each used): out[k][j] is the
// converted rate k per unit rate j, what the conversion makes of a unit vector.
void kinDofEulerToBodyRateMatrix(const KinModel* model, double out[3][3]);
void kinDofBodyToEulerRateMatrix(const KinModel* model, double out[3][3]);
// A table without some rotational DOF holds that angle at zero; it still turns
// about the missing axis while two others move (roll and pitch tilt the yaw
// axis). The compact body rates and accelerations are the components about the
// axes in use, and the body-to-Euler conversions invert that. These two give
// the angular velocity, and the angular acceleration, about all three table
// axes from the compact body rates (and accelerations); with all three
// rotational DOFs in use they only expand the compact vector.
void kinDofBodyRatesToAxes(const KinModel* model, const double* rates, double axes[3]);
void kinDofBodyAccelToAxes(const KinModel* model, const double* acc, const double* rates, double axes[3]);

// ---- Actuator geometry (geometry.cpp) ----
void kinActuatorGeometry(KinModel* model, const double* pose, double* lengths);
// kinActuatorGeometry without the force directions and points (forceDirection
// and forcePoint are left as they were): for the intermediate poses of the
// forward kinematics, which only the lengths and the Jacobian read.
void kinActuatorLengths(KinModel* model, const double* pose, double* lengths);
void kinActuatorDisplacements(KinModel* model, const double* pose, double* out);

// ---- Jacobian (jacobian.cpp) ----
void kinJacobian(KinModel* model);

// ---- Linear algebra on row-stride-24 storage (linear_algebra.cpp) ----
void kinInvertMatrix(const double* a, unsigned n, double* out, double* scratch);
void kinPseudoInverse(const double* a, unsigned m, unsigned n, double* out, const double* weights, double* gram,
                      double* weighted, double* work);
// x = A⁺·b for the pseudo-inverse A⁺ of the m x n matrix A that
// kinPseudoInverse forms with the same weights (null: unweighted) without
// forming A⁺: b has m entries, x gets n; gram is a 24 x 24 scratch matrix,
// which may be overwritten.
void kinPseudoInverseSolve(const double* a, unsigned m, unsigned n, const double* b, double* x, double* gram,
                           const double* weights = nullptr);

// ---- Table pose from actuator lengths (forward.cpp) ----
void kinActuatorsToPose(KinModel* model, const double* displacements, double* pose);
void kinSolvePose(KinModel* model, const double* lengths, double* pose);

// ---- Forward kinematics over measured samples (pose_tracking.cpp) ----
// kinActuatorsToPose guarded against bad samples. A step is rejected when a
// displacement is not finite or lies more than one stroke (actuatorMax[0] −
// actuatorMin[0]) outside its limits, or when the solve ends at a non-finite
// pose or with an active actuator's length more than a stroke off its target.
// A rejected step leaves pose, the geometric state and (in update mode) the
// Jacobian and its pseudo-inverse at the last good pose, so the next sample
// starts from there. True when the step was accepted.
bool kinTrackPose(KinModel* model, const double* displacements, double* pose);

// ---- Accelerometer transforms (accelerometers.cpp) ----
void kinBuildAccelMatrix(KinModel* model);
void kinAccelCentripetal(KinModel* model, const double* bodyRates);
void kinDofToAccels(KinModel* model, const double* dofAccels, double* readings);
void kinAccelsToDof(KinModel* model, const double* readings, double* dofAccels);

// ---- Velocity transforms (velocities.cpp) ----
void kinBuildVelocityMatrix(KinModel* model);
void kinBuildDofVelocityMatrix(KinModel* model);
void kinDofToActuatorVelocities(KinModel* model, const double* dofVelocities, double* actuatorVelocities);
void kinVelocitiesToDof(KinModel* model, const double* readings, double* dofVelocities);
// kinBuildDofVelocityMatrix then kinVelocitiesToDof, to rounding, without
// forming the matrix (velocityDofMatrix is left as it was): the
// pseudo-inverse of the pose applied to the readings, the rotational part
// then rescaled and converted. For update mode, where the matrix would
// serve one vector.
void kinVelocitiesToDofAtPose(KinModel* model, const double* readings, double* dofVelocities);

// ---- Force transforms (forces.cpp) ----
// The distribution D (forceDistMatrix) is the forceWeight-weighted
// pseudo-inverse of forceMatrix. kinSetForceWeights re-weights by the sign of
// each actuator's force when the force limits are asymmetric (nothing
// otherwise; forces may be null: the compression capacities);
// kinBuildForceDistribution does that and forms D. kinDistributeForces and
// kinDofToActuatorForces apply D to DOF forces: forceDistMatrix while it is
// current, else a solve with forceMatrix and forceWeight as they are, without
// forming D (a force matrix or weights that change every step).
void kinBuildForceMatrix(KinModel* model);
void kinSetForceWeights(KinModel* model, const double* forces);
void kinBuildForceDistribution(KinModel* model, const double* forces);  // forces may be null
void kinForcesToDof(KinModel* model, const double* readings, double* dofForces);
// The Jacobian-transpose form (modeFlags[3] == 0) of kinBuildVelocityMatrix,
// kinBuildForceMatrix and kinForcesToDof in turn, to rounding, without
// forming the two matrices (velocityMatrix and forceMatrix are left as they
// were): the Jacobian's transpose applied to the readings, the rotational
// part then rescaled and turned. For update mode, where the matrices would
// serve one vector.
void kinForcesToDofAtPose(KinModel* model, const double* readings, double* dofForces);
void kinDistributeForces(KinModel* model, const double* dofForces, double* actuatorForces);
void kinDofToActuatorForces(KinModel* model, const double* dofForces, double* actuatorForces);

// ---- DOF range search (dof_ranges.cpp) ----
// foundMin, foundMax and found receive 1 per DOF where a limit was bracketed,
// else 0; each may be null.
void kinDofRanges(KinModel* model, KinSensorMap map, const double* sizing, int count, const double* lower,
                  const double* upper, double* dofMin, double* dofMax, int32_t* foundMin, int32_t* foundMax);
void kinProbeDofLimit(KinModel* model, KinSensorMap map, double* probe, double direction, int count,
                      const double* lower, const double* upper, const double* steps, double* result, int32_t* found);
// Whether kinPrepare's range search found the DOF's limit of that kind in that
// direction (kinGetMaximum/kinGetMinimum of space 1 read 0.0 where it did not).
bool kinDofRangeFound(const KinModel* model, int kind, int index, bool maximum);

// ---- Preparation (prepare.cpp) ----
// The first steps of preparation, also callable on their own. Each changes
// the record in place and may run only once, so they are part of the
// project's own build (the blocks' tests and figures), not of the installed
// library, which offers kinPrepare alone:
#ifdef KINMODEL_PREPARATION_STEPS
// bring the point sets into the kinematic frame of coordinateSystem ...
void kinTransformPointSets(KinModel* model);
// ... and derive the per-type constants (rods, axes, crank frames).
void kinPrepareActuatorConstants(KinModel* model);
#endif
void kinPrepare(KinModel* model, const double* pose);
