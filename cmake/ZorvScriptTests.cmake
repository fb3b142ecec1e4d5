# zorv_add_script_tests: a script's unit tests on zorv::test_host (<zorv/zorv_test_host.h>).
#
#   zorv_add_script_tests(<target>
#     SOURCES <file>...        the tests: a program with its own main() (plain asserts),
#                              or GoogleTest's or Catch2's main through LIBRARIES
#     [LIBRARIES <target>...]  more libraries for the program
#   )
#
# declares the program and registers it with CTest as <target> (under the
# cross-compiling emulator, Wine, for Windows), with the string library (with GCC also
# the GCC runtime DLLs) copied beside it, so that it runs where it is built. The
# program compiles the script's sources itself (its class, for host.load<Script>());
# a test may load the built module too, with host.loadModule(). In an SDK without the
# test host (msvc-abi) it is a configure error that says why and what to use instead.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ZorvScriptModule.cmake)

function(zorv_add_script_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  set(where "zorv_add_script_tests(${target})")
  _zorv_check_arguments("${where}" "the unit tests' source files" "${arg_UNPARSED_ARGUMENTS}" "${arg_SOURCES}")
  if(NOT TARGET zorv::test_host)
    get_property(absent GLOBAL PROPERTY ZORV_TEST_HOST_ABSENT)
    message(FATAL_ERROR "${where}: ${absent}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE zorv::test_host ${arg_LIBRARIES})
  zorv_copy_runtime_beside(${target})
  add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
  # The test host ends the program on a call that does not return within its call
  # time-out (5 s); CTest's own limit, far beyond that, is for a test that hangs all the same.
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
  zorv_wine_skips_in_this_folder()
endfunction()
