# Installs the build into a fresh prefix and uses it from outside, as a
# project that has only that prefix would:
#  1. CMake: find_package(tablekin CONFIG) with the static and the shared target;
#  2. pkg-config: a compile line from `pkg-config --cflags --libs tablekin`;
#  3. Python: `import tablekin` from PREFIX/lib/python3/dist-packages.
# Every program must run and print the expected lines.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output text)
  foreach(line IN LISTS ARGN)
    string(FIND "${text}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "expected '${line}' in:\n${text}")
    endif()
  endforeach()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/tablekin/kinmodel.h include/tablekin/table.h lib/libtablekin.a
             lib/cmake/tablekin/tablekinConfig.cmake lib/cmake/tablekin/tablekinConfigVersion.cmake
             lib/pkgconfig/tablekin.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# 1. CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
foreach(program consumer consumer_shared)
  run(${WORK_DIR}/cmake-build/${program} ${HEXAPOD})
  expect_output("${run_output}" "Jackpos 6 actuators, round trip ok" "out-of-range DOF code refused")
endforeach()

# 2. pkg-config (the shared library, found again at run time by its rpath).
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags tablekin)
string(STRIP "${run_output}" cflags)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
run(pkg-config --libs tablekin)
string(STRIP "${run_output}" libs)
separate_arguments(libs UNIX_COMMAND "${libs}")
run(g++ -std=c++20 ${cflags} ${CONSUMER_DIR}/consumer.cpp -o ${WORK_DIR}/pc-consumer ${libs}
    -Wl,-rpath,${prefix}/lib)
run(${WORK_DIR}/pc-consumer ${HEXAPOD})
expect_output("${run_output}" "Jackpos 6 actuators, round trip ok" "out-of-range DOF code refused")

# 3. The Python module from the prefix alone.
if(PYTHON)
  set(ENV{PYTHONPATH} ${prefix}/lib/python3/dist-packages)
  run(${PYTHON} -c "import tablekin, sys\nt = tablekin.Table.load(sys.argv[1])\nprint(t.block, t.num_actuators, tablekin.__file__)" ${HEXAPOD})
  expect_output("${run_output}" "Jackpos 6 ${prefix}/lib/python3/dist-packages/tablekin")
endif()
message(STATUS "installed package used from outside: CMake (static, shared), pkg-config, Python")
