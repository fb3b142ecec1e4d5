# GoogleTest from its source tree, built with the project's own compiler, so the same
# tests build for every preset (a prebuilt library would not link into a cross build).
# The tree is looked for under the src folder of the prefix the running CMake belongs
# to (Debian's googletest package installs it there); set ZORV_GOOGLETEST_SOURCE to
# use another one.
get_filename_component(zorv_host_prefix "${CMAKE_ROOT}/../.." ABSOLUTE)
find_path(ZORV_GOOGLETEST_SOURCE NAMES googletest/src/gtest-all.cc
          PATHS ${zorv_host_prefix}/src/googletest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "GoogleTest source tree")
if(NOT ZORV_GOOGLETEST_SOURCE)
  message(FATAL_ERROR "GoogleTest's source tree was not found under ${zorv_host_prefix}/src/googletest: "
                      "install it (Debian: googletest), set ZORV_GOOGLETEST_SOURCE to one, "
                      "or configure with ZORV_BUILD_TESTS=OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZORV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# zorv_add_gtest(name SOURCES... LIBS... [LABELS...] [FIXTURES...] [SERIAL]): one test
# executable, its tests discovered when CTest runs (under Wine for the Windows target),
# each carrying LABELS. The label memcheck marks a program that scripts/memcheck.sh runs
# under Valgrind. FIXTURES names CTest fixtures its tests require (a cleanup that runs
# after them, say). SERIAL runs each of its tests with no other test beside it, for tests
# that measure time or load (on a machine of two cores, a parallel run would move them).
function(zorv_add_gtest name)
  cmake_parse_arguments(arg "SERIAL" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  zorv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} zorv_test_rows GTest::gtest_main)
  set(properties)
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  if(arg_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${arg_FIXTURES}")
  endif()
  if(arg_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(properties)
    list(PREPEND properties PROPERTIES)
  endif()
  get_property(includes_before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${properties})
  if(ZORV_WINE_RUN)
    _zorv_gtest_wine_gate(${name} "${includes_before}")
  endif()
endfunction()

# Under Wine the tests are listed by running the program, which a machine that cannot
# run 32-bit programs cannot do: there the program stands as one test, which the
# runner's line marks skipped (ZorvWine.cmake), in place of its listed tests.
function(_zorv_gtest_wine_gate name includes_before)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  set(listing ${includes})
  if(includes_before)
    list(REMOVE_ITEM listing ${includes_before})
  endif()
  set(gate ${CMAKE_CURRENT_BINARY_DIR}/${name}_wine_gate.cmake)
  file(GENERATE OUTPUT ${gate} CONTENT
"execute_process(COMMAND [==[${ZORV_WINE_RUN}]==] --probe OUTPUT_QUIET RESULT_VARIABLE cannot)
if(cannot)
  add_test([==[${name}]==] [==[${ZORV_WINE_RUN}]==] [==[$<TARGET_FILE:${name}>]==])
  set_tests_properties([==[${name}]==] PROPERTIES SKIP_REGULAR_EXPRESSION [==[${ZORV_WINE_SKIP_LINE}]==])
else()
  include([==[${listing}]==])
endif()
")
  list(REMOVE_ITEM includes ${listing})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${gate})
endfunction()
