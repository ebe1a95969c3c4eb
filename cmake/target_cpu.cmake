# TABLETOOLS_MARCH: an instruction-set level for the kinematics core, for
# builds that will only ever run on machines that have it, e.g.
#   cmake --preset default -DTABLETOOLS_MARCH=x86-64-v3     # AVX2 and FMA
# Empty (the default) keeps the compiler's baseline (x86-64 with SSE2), so the
# plug-ins load and run on any x86-64 machine. The core is linked into both
# plug-ins, so a level set here is required of every machine that loads them.
# With FMA the compiler contracts products and sums, which moves results by
# rounding (within the tolerance of the regression test).
set(TABLETOOLS_MARCH "" CACHE STRING "-march level for the kinematics core (empty: any x86-64)")

function(tabletools_target_cpu target)
  if(TABLETOOLS_MARCH)
    target_compile_options(${target} PRIVATE -march=${TABLETOOLS_MARCH})
  endif()
endfunction()
