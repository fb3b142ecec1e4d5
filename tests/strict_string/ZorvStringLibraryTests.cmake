# zorv_add_string_library_test(<name> LIBRARY <target> PROGRAM <target or path>
#                              [ARGS <arg>...] [REFUSED <regex>])
# A test that runs PROGRAM (a program target of the runtime folder, or a path) with ARGS
# against the string library build LIBRARY (zorv_string_strict, zorv_string_census) in
# place of the usual one (run_against.cmake says how). It passes when the program
# passes, or, with REFUSED, when it fails with output matching REFUSED.
function(zorv_add_string_library_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY;PROGRAM;REFUSED" "ARGS")
  set(program ${arg_PROGRAM})
  if(TARGET ${program})
    get_target_property(imported ${program} IMPORTED)
    if(imported)
      set(program $<TARGET_FILE:${program}>)
    else()
      set(program $<TARGET_FILE_NAME:${program}>)
    endif()
  endif()
  set(options)
  if(WIN32)
    list(APPEND options -DWIN32_STAGE=ON)
  endif()
  if(DEFINED arg_REFUSED)
    list(APPEND options "-DREFUSED=${arg_REFUSED}")
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${arg_LIBRARY}> -DFOLDER=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/string_library_stage/${name} -DPROGRAM=${program}
                   "-DARGS=${arg_ARGS}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" ${options}
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_against.cmake)
  set_tests_properties(${name} PROPERTIES LABELS string_library)
endfunction()

# zorv_add_reaching_modules(): the two modules that do what the strict library and its
# counting twin refuse: one imports the stand-in's allocator hook, which the platform's
# library does not have; one makes a string and never destroys it.
function(zorv_add_reaching_modules)
  set(source ${PROJECT_SOURCE_DIR}/tests/sdk/module_function/imports_more.cpp)
  foreach(module zorv_imports_more zorv_leaks_a_string)
    add_library(${module} MODULE ${source})
    target_link_libraries(${module} PRIVATE zorv_script_helper)
    set_target_properties(${module} PROPERTIES PREFIX "")
    zorv_warnings(${module})
  endforeach()
  target_compile_definitions(zorv_leaks_a_string PRIVATE IMPORTS_MORE_LEAKS)
endfunction()
