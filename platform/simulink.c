/* The MEX trailer of a block source: defines the plug-in's one export,
   mexFunction.

   A program that runs the block registers an instance by calling
     mexFunction(SFCN_REGISTER_NLHS, NULL, 1, prhs)   prhs[0] = (const mxArray*)S
   with S->magic and S->version set; the entry then writes the callback table
   and the S-function name into S and nothing else. Every other call (an
   ordinary MEX call, a foreign or stale SimStruct) returns without touching
   anything, so calling a plug-in the wrong way is harmless.

   Link the plug-in with hidden visibility and a version script that exports
   only mexFunction (platform/mexfunction.map); the attribute below keeps the
   entry visible under those flags. */
#ifndef MATLAB_MEX_FILE
#error "simulink.c is the MEX trailer; generated code includes cg_sfun.h"
#endif

#include "sfcn_register.h"

#ifdef __cplusplus
extern "C"
#endif
    __attribute__((visibility("default"))) void
    mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    SimStruct* S;
    (void)plhs;
    if (nlhs != SFCN_REGISTER_NLHS || nrhs != 1 || prhs == NULL || prhs[0] == NULL) return;
    /* The runner passes its SimStruct in the array slot; it is never read as an mxArray. */
    S = (SimStruct*)(void*)(prhs[0]);
    if (S->magic != SFCN_SIMSTRUCT_MAGIC || S->version != SFCN_INTERFACE_VERSION) return;
    sfcnRegisterCallbacks(S);
}
