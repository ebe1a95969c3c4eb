/* The generated-code trailer of a block source (compiled without
   MATLAB_MEX_FILE, linked statically into the model's program).

   It defines one entry function named after the block, with C linkage,
     void <S_FUNCTION_NAME>(SimStruct* S);
   which the generated model calls on each instance's SimStruct to register
   the callbacks (a program declares it itself, e.g. extern "C" void
   Jackpos(SimStruct*)). There is no mexFunction and nothing is loaded. */
#ifndef CG_SFUN_H
#define CG_SFUN_H

#ifdef MATLAB_MEX_FILE
#error "cg_sfun.h is the generated-code trailer; a MEX build includes simulink.c"
#endif

#include "sfcn_register.h"

#ifdef __cplusplus
extern "C"
#endif
    void
    S_FUNCTION_NAME(SimStruct* S);

#ifdef __cplusplus
extern "C"
#endif
    void
    S_FUNCTION_NAME(SimStruct* S)
{
    if (S == NULL) return;
    sfcnRegisterCallbacks(S);
}

#endif /* CG_SFUN_H */
