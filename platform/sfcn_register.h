/* Registration of a block's callbacks into a SimStruct: shared by the two
   platform trailers (simulink.c for the MEX plug-in, cg_sfun.h for generated
   code). Included at the very end of a block source, after its callbacks,
   which the template declares static; the MDL_* defines of the template say
   which optional callbacks exist.

   mdlCheckParameters is registered only in a MEX build: generated code never
   re-checks parameters, as the template compiles the callback only with
   MATLAB_MEX_FILE. */
#ifndef SFCN_REGISTER_H
#define SFCN_REGISTER_H

#ifndef S_FUNCTION_NAME
#error "Define S_FUNCTION_NAME before the platform trailer"
#endif

#define SFCN_REGISTER_STRINGIFY_(x) #x
#define SFCN_REGISTER_STRINGIFY(x) SFCN_REGISTER_STRINGIFY_(x)

/* Writes the callback table and the S-function name into S and nothing
   else. A name given as a string literal arrives here with its quotes
   (stringified twice), which are dropped. */
static inline void sfcnRegisterCallbacks(SimStruct* S)
{
    static const char raw[] = SFCN_REGISTER_STRINGIFY(S_FUNCTION_NAME);
    size_t begin = 0;
    size_t end = sizeof raw - 1;
    size_t k;
    if (end >= 2 && raw[0] == '"' && raw[end - 1] == '"') {
        begin = 1;
        end -= 1;
    }
    if (end - begin > SFCN_NAME_CAPACITY - 1) end = begin + (SFCN_NAME_CAPACITY - 1);
    for (k = begin; k < end; ++k) S->sfcnName[k - begin] = raw[k];
    S->sfcnName[end - begin] = '\0';

    S->methods.mdlInitializeSizes = mdlInitializeSizes;
    S->methods.mdlInitializeSampleTimes = mdlInitializeSampleTimes;
#if defined(MDL_CHECK_PARAMETERS) && defined(MATLAB_MEX_FILE)
    S->methods.mdlCheckParameters = mdlCheckParameters;
#else
    S->methods.mdlCheckParameters = NULL;
#endif
#if defined(MDL_START)
    S->methods.mdlStart = mdlStart;
#else
    S->methods.mdlStart = NULL;
#endif
    S->methods.mdlOutputs = mdlOutputs;
    S->methods.mdlTerminate = mdlTerminate;
    S->registeredVersion = SFCN_INTERFACE_VERSION;
}

#endif /* SFCN_REGISTER_H */
