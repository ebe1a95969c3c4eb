# Builds each block exactly as docs/simulink.md tells a user to, with its
# Linux `mex` line, against our stand-in platform headers instead of MATLAB's:
# same sources, include folders, defines and C++ flags, MATLAB_MEX_FILE defined
# as mex does, warnings as errors, and the plug-in's one export checked.
# The documented source list must be the block's source plus every source of
# blocks/common/ and kinematics/, so neither the manual nor the build can
# drift from the other.
#
#   cmake -DDOC=... -DSOURCE_DIR=... -DPLATFORM_DIR=... -DCXX=... -DNM=...
#         -DWORK_DIR=... -DOPTIMISE=-O2 -P check_mex_lines.cmake
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(FATAL_ERROR "${DOC}: ${message}")
endfunction()

file(READ "${DOC}" text)
string(FIND "${text}" "<!-- mex-linux -->" marker)
if(marker LESS 0)
  fail("no <!-- mex-linux --> block")
endif()
string(SUBSTRING "${text}" ${marker} -1 text)
string(REGEX MATCH "```sh\n([^`]*)```" block "${text}")
if(NOT block)
  fail("no ```sh block after the mex-linux marker")
endif()
string(REGEX MATCHALL "(^|\n)mex [^\n]*" lines "${CMAKE_MATCH_1}")

file(GLOB shared RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/blocks/common/*.cpp" "${SOURCE_DIR}/kinematics/*.cpp")
list(SORT shared)

set(built "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  separate_arguments(tokens UNIX_COMMAND "${line}")
  list(POP_FRONT tokens program)
  set(flags "")
  set(includes "")
  set(defines "")
  set(sources "")
  foreach(token IN LISTS tokens)
    if(token MATCHES "^CXXFLAGS=(.*)$")
      string(REPLACE "$CXXFLAGS" "" extra "${CMAKE_MATCH_1}")
      separate_arguments(extra UNIX_COMMAND "${extra}")
      list(APPEND flags ${extra})
    elseif(token MATCHES "^-I(.+)$")
      list(APPEND includes "-I${SOURCE_DIR}/${CMAKE_MATCH_1}")
    elseif(token MATCHES "^-D(.+)$")
      list(APPEND defines "-D${CMAKE_MATCH_1}")
    elseif(token MATCHES "\\.(c|cpp)$")
      list(APPEND sources "${token}")
    else()
      fail("`${token}` in a mex line is not understood by this check")
    endif()
  endforeach()

  list(POP_FRONT sources main)
  if(NOT main MATCHES "^blocks/[a-z]+/(Jackpos|Posjack)\\.cpp$")
    fail("a mex line starts with ${main}, not a block source")
  endif()
  set(name "${CMAKE_MATCH_1}")
  list(SORT sources)
  if(NOT sources STREQUAL shared)
    fail("the ${name} line lists\n  ${sources}\nbut the block needs\n  ${shared}")
  endif()

  # The source is the platform's template: its name and level before
  # simstruc.h, the check for MEX builds, and the standard trailer; and
  # nothing of our own host.
  file(READ "${SOURCE_DIR}/${main}" source)
  foreach(required
      "#define S_FUNCTION_NAME ${name}\n" "#define S_FUNCTION_LEVEL 2\n" "#include \"simstruc.h\"\n"
      "#define MDL_CHECK_PARAMETERS\n" "#if defined(MDL_CHECK_PARAMETERS) && defined(MATLAB_MEX_FILE)\n"
      "#ifdef MATLAB_MEX_FILE\n#include \"simulink.c\"\n#else\n#include \"cg_sfun.h\"\n#endif\n")
    string(FIND "${source}" "${required}" at)
    if(at LESS 0)
      fail("${main} lacks the template line(s) `${required}`")
    endif()
  endforeach()
  if(source MATCHES "#include \"(host|io|tablekin|platform)/")
    fail("${main} includes a header of our own host or library")
  endif()

  set(out "${WORK_DIR}/${name}.mexa64")
  file(MAKE_DIRECTORY "${WORK_DIR}")
  execute_process(
    COMMAND "${CXX}" ${OPTIMISE} -shared -fPIC -DMATLAB_MEX_FILE -I${PLATFORM_DIR} ${includes} ${defines} ${flags}
            -Wall -Wextra -Wpedantic -Werror -fvisibility=hidden
            -Wl,--version-script=${PLATFORM_DIR}/mexfunction.map -Wl,--no-undefined
            -o "${out}" ${main} ${sources}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("the ${name} line does not compile:\n${output}${errors}")
  endif()
  execute_process(COMMAND "${NM}" -D --defined-only "${out}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  string(REGEX MATCHALL "[^\n ]+\n" exported "${symbols}")
  string(STRIP "${exported}" exported)
  if(NOT status EQUAL 0 OR NOT exported STREQUAL "mexFunction")
    fail("${name}.mexa64 built from the mex line exports `${exported}`, not mexFunction alone")
  endif()
  list(APPEND built ${name})
endforeach()

list(SORT built)
if(NOT built STREQUAL "Jackpos;Posjack")
  fail("the mex-linux block builds `${built}`, not Jackpos and Posjack")
endif()
message(STATUS "mex lines of ${DOC}: Jackpos and Posjack built, each exporting mexFunction only")
