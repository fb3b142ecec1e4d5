# Windows programs of a cross build run under Wine, in a prefix of the build folder
# (${CMAKE_BINARY_DIR}/wine-run.sh runs any of them). Every executable target made
# after this runs through the same runner in CTest. A build that names its own
# emulator keeps it.
#
# On a machine that cannot run 32-bit programs the runner starts nothing and prints
# one line that begins with ZORV_WINE_SKIP_LINE (wine-run.sh.in says when and why).
# zorv_wine_skips_in_this_folder(), called anywhere in a folder, gives every test of
# that folder SKIP_REGULAR_EXPRESSION with that line once the folder has been read, so
# that CTest counts a test that could not start its program as skipped, not as passed
# or failed. (CMake sets a test's properties only in its own folder.) Tests that read
# the built files themselves never print it, and run everywhere. Elsewhere it does
# nothing.
set(ZORV_WINE_SKIP_LINE "this machine cannot run 32-bit programs")
set_property(GLOBAL PROPERTY ZORV_WINE_SKIP_LINE "${ZORV_WINE_SKIP_LINE}")
if(CMAKE_CROSSCOMPILING AND WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(ZORV_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

function(zorv_wine_skips_in_this_folder)
  get_property(deferred DIRECTORY PROPERTY ZORV_WINE_SKIPS_DEFERRED)
  if(ZORV_WINE_RUN AND NOT deferred)
    set_property(DIRECTORY PROPERTY ZORV_WINE_SKIPS_DEFERRED TRUE)
    cmake_language(DEFER CALL _zorv_wine_skips_of_this_folder)
  endif()
endfunction()

function(_zorv_wine_skips_of_this_folder)
  get_property(tests DIRECTORY PROPERTY TESTS)
  get_property(line GLOBAL PROPERTY ZORV_WINE_SKIP_LINE)
  if(tests)
    set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION "${line}")
  endif()
endfunction()
