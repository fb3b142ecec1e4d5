# zorv_add_script_fuzzer: a coverage-guided fuzzer of a script, in the native SDK.
#
#   zorv_add_script_fuzzer(<name>
#     MODULE <target>                 a module of zorv_add_script_module, whose sources
#                                     (with their include folders, definitions and
#                                     libraries) the fuzzer compiles once more
#     [PANELS <file.json>...]         descriptions of the panels the script shows
#     [SCENARIOS <file.scenario>...]  scenarios: their presses, parent commands, status
#                                     reports, typed values and expected TG and XI
#     [SECONDS <n>]                   the CTest run's time (10 unless given)
#   )
#
# <name> is a libFuzzer program made with clang (coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer) from the module's sources, linked with zorv::script_fuzzer:
# each input becomes a sequence of scenario actions over the script's own surface,
# played in zorv-host's host model, whose every problem is a failure, as is a crash or
# a sanitizer's report. The test <name> fuzzes for SECONDS, keeping its corpus in
# <build folder>/<name>.fuzz/corpus; the target <name>.run fuzzes for
# ZORV_SCRIPT_FUZZ_LONG_SECONDS (an hour unless set) with the same corpus. A failure is
# kept in <name>.fuzz/findings/ twice: libFuzzer's input (crash-..., leak-...,
# timeout-...) and, minimised, beside it as a scenario (<input>.scenario) whose first
# line is the failure's message; `zorv-host run MODULE <input>.scenario` replays it.
# The fuzzer's words are the texts of the scenarios, the controls' identifiers and the
# string literals of the module's sources (the texts its code compares with); its
# texts are often one of them, and they are libFuzzer's dictionary (<name>.fuzz/words.dict).
#
# Only the native SDK has it (zorv::script_fuzzer), and only clang builds such a
# program: with any other compiler this is a configure error that names the compiler
# found and the one to use. An author's CMakeLists.txt that serves every SDK says
#   if(TARGET zorv::script_fuzzer AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
include_guard(GLOBAL)
set(_zorv_script_fuzzer_dir ${CMAKE_CURRENT_LIST_DIR})
set(ZORV_SCRIPT_FUZZ_LONG_SECONDS 3600 CACHE STRING "How long the <name>.run targets of zorv_add_script_fuzzer fuzz")

# A C++ string literal of `text`.
function(_zorv_cxx_literal text out_var)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(zorv_add_script_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MODULE;SECONDS" "PANELS;SCENARIOS")
  set(where "zorv_add_script_fuzzer(${name})")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${where}: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_MODULE OR NOT TARGET ${arg_MODULE})
    message(FATAL_ERROR "${where}: MODULE '${arg_MODULE}' is not a target; name the module of zorv_add_script_module")
  endif()
  if(NOT TARGET zorv::script_fuzzer)
    message(FATAL_ERROR "${where}: zorv::script_fuzzer is not in this SDK: the fuzzer is built with the native SDK")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
    message(FATAL_ERROR
      "${where}: the fuzzer needs clang (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer), but this "
      "project's C++ compiler is ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER}). "
      "Configure a build folder with -DCMAKE_CXX_COMPILER=clang++-14 (Debian: clang-14 libclang-rt-14-dev) for "
      "the fuzzer, or call zorv_add_script_fuzzer only when CMAKE_CXX_COMPILER_ID is Clang.")
  endif()
  set(seconds 10)
  if(DEFINED arg_SECONDS)
    if(NOT arg_SECONDS MATCHES "^[1-9][0-9]*$")
      message(FATAL_ERROR "${where}: SECONDS '${arg_SECONDS}' is not a whole number of seconds above 0")
    endif()
    set(seconds ${arg_SECONDS})
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer,address,undefined)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer,address,undefined)
  check_cxx_source_compiles(
    "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
    ZORV_CLANG_LINKS_LIBFUZZER)
  if(NOT ZORV_CLANG_LINKS_LIBFUZZER)
    message(FATAL_ERROR "${where}: ${CMAKE_CXX_COMPILER} cannot link a libFuzzer program with AddressSanitizer and "
                        "UndefinedBehaviorSanitizer: its runtime libraries are missing (Debian: libclang-rt-14-dev)")
  endif()

  # The module's C and C++ sources, as absolute paths, with what they compile and link with.
  get_target_property(module_sources ${arg_MODULE} SOURCES)
  get_target_property(module_dir ${arg_MODULE} SOURCE_DIR)
  set(sources)
  foreach(source IN LISTS module_sources)
    if(source MATCHES "\\.(c|cc|cpp|cxx|c\\+\\+)$")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${module_dir})
      list(APPEND sources ${source})
    endif()
  endforeach()
  get_target_property(links ${arg_MODULE} LINK_LIBRARIES)
  if(NOT links)
    set(links)
  endif()
  _zorv_script_fuzzer_program(${name} "${where}" SOURCES ${sources} LIBRARIES ${links}
                              PANELS ${arg_PANELS} SCENARIOS ${arg_SCENARIOS} WORDS_FROM ${sources})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
    get_target_property(value ${arg_MODULE} ${property})
    if(value)
      set_property(TARGET ${name} APPEND PROPERTY ${property} ${value})
    endif()
  endforeach()
  _zorv_script_fuzzer_runs(${name} ${seconds} $<TARGET_FILE:${arg_MODULE}> ${arg_MODULE})
endfunction()

# _zorv_script_fuzzer_program(<name> <where> SOURCES <file>... [LIBRARIES <target>...]
#                             [PANELS <file>...] [SCENARIOS <file>...] [WORDS_FROM <file>...]):
# the libFuzzer program of a script whose load function is in SOURCES or LIBRARIES,
# reading its surface from the files (made absolute from the calling folder), with the
# string literals of WORDS_FROM among its words: the texts the script's code compares.
#
# With MAIN <main.cpp>, the same program without libFuzzer or sanitizers: <main.cpp>
# calls the entry points (fuzz/sequence_rate_main.cpp, for the benchmark's rate of the
# driver, the host model and the script alone).
function(_zorv_script_fuzzer_program name where)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MAIN" "SOURCES;LIBRARIES;PANELS;SCENARIOS;WORDS_FROM")
  foreach(list PANELS SCENARIOS)
    string(TOLOWER ${list} kind)
    set(${kind})
    foreach(file IN LISTS arg_${list})
      get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "${where}: the file ${file} of ${list} does not exist")
      endif()
      list(APPEND ${kind} ${file})
    endforeach()
  endforeach()
  # The surface's files, as the driver reads them (fuzz_files.h).
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzzer/surface_files.cpp)
  set(text "// The surface files of the fuzzer ${name}, written by zorv_add_script_fuzzer.\n")
  foreach(list panel scenario)
    string(APPEND text "extern const char* const zorv_fuzz_${list}_files[] = {")
    foreach(file IN LISTS ${list}s)
      _zorv_cxx_literal("${file}" literal)
      string(APPEND text "${literal}, ")
    endforeach()
    string(APPEND text "nullptr};\n")
  endforeach()
  # Literals of 2 to 64 characters without escapes, outside #include lines, once each.
  set(words)
  foreach(source IN LISTS arg_WORDS_FROM)
    file(STRINGS ${source} lines REGEX "\"")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include")
        string(REGEX MATCHALL "\"[^\"\\]*\"" literals "${line}")
        foreach(literal IN LISTS literals)
          string(LENGTH "${literal}" length)
          if(length GREATER 3 AND length LESS 67 AND NOT literal IN_LIST words)
            list(APPEND words "${literal}")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  set(comma "")
  if(words)
    set(comma ", ")
  endif()
  list(JOIN words ", " words)
  string(APPEND text "extern const char* const zorv_fuzz_words[] = {${words}${comma}nullptr};\n")
  file(CONFIGURE OUTPUT ${generated} CONTENT "${text}" @ONLY)

  # One group, which CMake keeps whole and in order: UBSan's vptr check stays off (it
  # reads type information that the string library does not export).
  set(sanitizers "SHELL:-fsanitize=fuzzer,address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all")
  add_executable(${name} ${arg_SOURCES} ${generated} ${arg_MAIN})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} zorv::script_fuzzer)
  set_property(TARGET ${name} PROPERTY ZORV_FUZZ_PANELS ${panels})
  if(arg_MAIN)
    return()
  endif()
  # With debug information, so that a sanitizer names the file and line.
  target_compile_options(${name} PRIVATE "${sanitizers}" -fno-omit-frame-pointer -g)
  # A build without a build type compiles without optimisation, which slows the fuzzer
  # to a fraction; libFuzzer's own advice is -O1.
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  target_link_options(${name} PRIVATE "${sanitizers}")
endfunction()

# _zorv_script_fuzzer_runs(<name> <seconds> <module file> [<module target>]): the test
# <name> (a run of <seconds>) and the target <name>.run (a long one) of the fuzzer
# <name>; a finding's replay names <module file>.
function(_zorv_script_fuzzer_runs name seconds module_file)
  get_target_property(panels ${name} ZORV_FUZZ_PANELS)
  if(NOT panels)
    set(panels)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.fuzz)
  set(run ${CMAKE_COMMAND} -DNAME=${name} -DFUZZER=$<TARGET_FILE:${name}> -DWORK=${work}
          -DMODULE=${module_file} "-DPANELS=${panels}")
  if(TARGET zorv::zorv-host AND ARGN)
    list(APPEND run -DHOST=$<TARGET_FILE:zorv::zorv-host>)
  endif()
  # The sanitizers name a finding's file and line through llvm-symbolizer.
  find_program(ZORV_LLVM_SYMBOLIZER NAMES llvm-symbolizer llvm-symbolizer-14)
  if(ZORV_LLVM_SYMBOLIZER)
    list(APPEND run -DSYMBOLIZER=${ZORV_LLVM_SYMBOLIZER})
  endif()
  set(script ${_zorv_script_fuzzer_dir}/run_script_fuzzer.cmake)
  add_test(NAME ${name} COMMAND ${run} -DSECONDS=${seconds} -P ${script})
  add_custom_target(${name}.run
    COMMAND ${run} -DSECONDS=${ZORV_SCRIPT_FUZZ_LONG_SECONDS} -P ${script}
    DEPENDS ${name} ${ARGN}
    COMMENT "Fuzzing ${name} for ${ZORV_SCRIPT_FUZZ_LONG_SECONDS} seconds"
    USES_TERMINAL
    VERBATIM)
endfunction()
