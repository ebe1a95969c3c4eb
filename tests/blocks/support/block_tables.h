// Parameter sets for the block tests, one named array per dialog parameter,
// turned into either block's ordered dialog list.
//
// hexapodTable() is the same 6-6 hexapod as examples/hexapod/*.json: struts,
// millimetres and degrees, head pivots 500 mm above the base pivots, the
// kinematic origin moved up to the head pivot plane, six accelerometers, six
// velocity and six force sensors, all six DOFs.
//
// minimalTable() is the smallest set that passes the validation: two struts,
// one DOF (z), no sensors, empty optional scalars. The validation tests
// change one thing in it at a time.
#pragma once

#include "blocks/common/block_params.h"
#include "platform/array.h"

#include <vector>

namespace blocktest {

struct TableParams {
    platform::Array actuatorTypes;
    platform::Array numVelocitySensors;
    platform::Array numForceSensors;
    platform::Array degreesOfFreedom;
    platform::Array headPivotLocations;
    platform::Array basePivotLocations;
    platform::Array linkPivotLocations;
    platform::Array accelLocations;
    platform::Array accelOrientations;
    platform::Array coordinateSystem;
    platform::Array maxActuatorDispl;  // Jackpos only
    platform::Array maxActuatorForce;
    platform::Array canonicalUnits;
    platform::Array verticalAccelOffset;
    platform::Array jacobianUpdateMode;
    platform::Array rateType;
    platform::Array forwardIterations;  // Jackpos only

    // The dialog list of the block: 17 arrays for Jackpos, 15 for Posjack.
    std::vector<platform::Array> list(BlockKind kind) const;
};

TableParams hexapodTable();
TableParams minimalTable();

// n identical struts in a ring (radius 1, head 1 above base), for the
// capacity cases; DOFs and limits as in minimalTable().
TableParams strutRing(int n);

// An array of `count` accelerometers (3 x count locations and orientations).
platform::Array accelColumns(int count, double value);

}  // namespace blocktest
