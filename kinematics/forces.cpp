// Force transforms between the n actuator forces and the d generalised DOF
// forces (forces along x, y, z in the base frame, moments about the table
// axes).
//
// Actuator forces to DOF forces is the matrix G (d x n). The way back is not
// unique with more actuators than DOFs; the distribution D (n x d) is the
// weighted minimum-norm right inverse of G, each actuator weighted by its force
// capacity so that stronger actuators take more of the load. When the capacity
// in tension differs from the one in compression the weight follows the sign
// of the force the actuator carries, and the distribution is refined by a few
// re-weighting passes.

#include "kinematics/kinmodel.h"
#include "kinematics/vector_ops.h"

namespace {

bool carriesTransmission(int32_t type) { return type == 1 || type == 4; }

// f . a: actuator force per unit of force along the force line, for the
// actuators (slider, crank) whose stroke is not along that line.
double lineToStroke(const KinModel* model, int i)
{
    return model->forceDirection[0][i] * model->transmission[0][i] +
           model->forceDirection[1][i] * model->transmission[1][i] +
           model->forceDirection[2][i] * model->transmission[2][i];
}

// Force-line form: each actuator pushes along its force line f through p; the
// force part is f in the base frame, the moment part p x f stays in table axes.
void buildFromForceLines(KinModel* model)
{
    const int n = model->numActuators;
    const int d = model->numDofs;
    const double(*Q)[3] = model->rotation;
    const double s = model->canonicalUnitsInv[3][1] * model->canonicalUnits[3][0];

    for (int i = 0; i < n; ++i) {
        const double fx = model->forceDirection[0][i];
        const double fy = model->forceDirection[1][i];
        const double fz = model->forceDirection[2][i];
        const double px = model->forcePoint[0][i];
        const double py = model->forcePoint[1][i];
        const double pz = model->forcePoint[2][i];

        double column[6];
        for (int j = 0; j < 3; ++j) {
            column[j] = Q[0][j] * fx + Q[1][j] * fy + Q[2][j] * fz;
        }
        column[3] = s * (py * fz - pz * fy);
        column[4] = s * (pz * fx - px * fz);
        column[5] = s * (px * fy - py * fx);

        for (int k = 0; k < d; ++k) {
            model->forceMatrix[k][i] = column[model->dofCodes[k]];
        }
        if (carriesTransmission(model->actuatorTypes[i]) && model->actuatorFlags[i] == 0) {
            const double c = 1.0 / lineToStroke(model, i);
            for (int k = 0; k < d; ++k) {
                model->forceMatrix[k][i] = c * model->forceMatrix[k][i];
            }
        }
    }
}

// The factor of the Jacobian-transpose force matrix's rotational rows, from
// velocity to force units.
double jacobianForceScale(const KinModel* model)
{
    return model->canonicalUnitsInv[0][1] * model->canonicalUnits[1][0] * model->canonicalUnitsInv[3][1];
}

// Jacobian-transpose form (virtual work): G = V^T with the rotational rows
// rescaled from velocity to force units.
void buildFromVelocityMatrix(KinModel* model)
{
    const int n = model->numActuators;
    const int d = model->numDofs;
    const int nT = model->numTransDofs;
    const double s = jacobianForceScale(model);

    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < nT; ++k) {
            model->forceMatrix[k][i] = model->velocityMatrix[i][k];
        }
        for (int k = nT; k < d; ++k) {
            model->forceMatrix[k][i] = model->velocityMatrix[i][k] * s;
        }
        if (carriesTransmission(model->actuatorTypes[i]) && model->actuatorFlags[i] == 1) {
            const double c = lineToStroke(model, i);
            for (int k = 0; k < d; ++k) {
                model->forceMatrix[k][i] = c * model->forceMatrix[k][i];
            }
        }
    }
}

// force = D * dof, for every actuator, with D the weighted pseudo-inverse of
// the force matrix that kinBuildForceDistribution forms: the formed D while it
// is current, else solved for the one vector without forming D.
void applyDistribution(KinModel* model, const double* dofForces, double* actuatorForces)
{
    if (model->forceDistCurrent != 0) {
        kinvec::dofMatrixProduct(model->forceDistMatrix, model->numActuators, model->numDofs, dofForces,
                                 actuatorForces);
        return;
    }
    kinPseudoInverseSolve(&model->forceMatrix[0][0], static_cast<unsigned>(model->numDofs),
                          static_cast<unsigned>(model->numActuators), dofForces, actuatorForces, &model->work1[0][0],
                          model->forceWeight);
}

}  // namespace

void kinBuildForceMatrix(KinModel* model)
{
    model->forceDistCurrent = 0;
    if (model->modeFlags[3] != 0) {
        buildFromForceLines(model);
    } else {
        buildFromVelocityMatrix(model);
    }
}

void kinSetForceWeights(KinModel* model, const double* forces)
{
    if (model->asymmetricForceLimits != 1) return;
    const int n = model->numActuators;
    double weight[MAX_ACTUATORS];
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        // A NaN force takes the compression capacity, like a push.
        const bool pulling = forces != nullptr && forces[i] < 0.0;
        weight[i] = pulling ? -model->actuatorMin[3][i] : model->actuatorMax[3][i];
        if (weight[i] > largest) {
            largest = weight[i];
        }
    }
    const double scale = largest > 0.0 ? 1.0 / largest : 1.0;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const double w = weight[i] * scale;
        changed = changed || !(w == model->forceWeight[i]);
        model->forceWeight[i] = w;
    }
    // The same weights (no force changed side) keep the distribution.
    if (changed) model->forceDistCurrent = 0;
}

void kinBuildForceDistribution(KinModel* model, const double* forces)
{
    kinSetForceWeights(model, forces);
    kinPseudoInverse(&model->forceMatrix[0][0], static_cast<unsigned>(model->numDofs),
                     static_cast<unsigned>(model->numActuators), &model->forceDistMatrix[0][0], model->forceWeight,
                     &model->work1[0][0], &model->work2[0][0], &model->work3[0][0]);
    model->forceDistCurrent = 1;
}

void kinForcesToDof(KinModel* model, const double* readings, double* dofForces)
{
    const int n = model->numActuators;
    double measured[MAX_ACTUATORS];
    for (int i = 0; i < n; ++i) {
        measured[i] = readings[i] * static_cast<double>(model->sensorActive[3][i]);
    }
    kinvec::sensorMatrixProduct(model->forceMatrix, model->numDofs, n, measured, dofForces);
}

void kinForcesToDofAtPose(KinModel* model, const double* readings, double* dofForces)
{
    const int n = model->numActuators;
    const int d = model->numDofs;
    const int nT = model->numTransDofs;
    const int nR = model->numRotDofs;
    // Gᵀ·m = Vᵀ·(C·m) with C the per-actuator line-to-stroke factors of
    // buildFromVelocityMatrix, and V the velocity matrix: the Jacobian with
    // its rotational columns rescaled and turned by the body-to-Euler rate
    // matrix. So Jᵀ is applied to the weighted readings and the rotational
    // part of the result rescaled and turned.
    double measured[MAX_ACTUATORS];
    for (int i = 0; i < n; ++i) {
        double factor = static_cast<double>(model->sensorActive[3][i]);
        if (carriesTransmission(model->actuatorTypes[i]) && model->actuatorFlags[i] == 1) {
            factor *= lineToStroke(model, i);
        }
        measured[i] = readings[i] * factor;
    }
    double jtm[MAX_DOFS] = {};
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < d; ++k) {
            jtm[k] += model->jacobian[i][k] * measured[i];
        }
    }
    const double velocityScale = kinvec::velocityMatrixScale(model);
    const double forceScale = jacobianForceScale(model);
    double sel[3][3];
    kinDofBodyToEulerRateMatrix(model, sel);
    for (int k = 0; k < nT; ++k) {
        dofForces[k] = jtm[k];
    }
    for (int j = 0; j < nR; ++j) {
        double sum = 0.0;
        for (int k = 0; k < nR; ++k) {
            sum += (jtm[nT + k] * velocityScale) * sel[k][j];
        }
        dofForces[nT + j] = sum * forceScale;
    }
}

void kinDistributeForces(KinModel* model, const double* dofForces, double* actuatorForces)
{
    if (model->asymmetricForceLimits == 1) {
        // Each pass re-weights every actuator by the capacity on the side of
        // the force the previous distribution gave it.
        const int passes = model->iterationCounts[3];
        for (int pass = 0; pass < passes; ++pass) {
            applyDistribution(model, dofForces, actuatorForces);
            kinSetForceWeights(model, actuatorForces);
        }
    }
    applyDistribution(model, dofForces, actuatorForces);
}

void kinDofToActuatorForces(KinModel* model, const double* dofForces, double* actuatorForces)
{
    // Start from the weights of the forces of the previous call.
    kinSetForceWeights(model, actuatorForces);
    kinDistributeForces(model, dofForces, actuatorForces);
}
