# zorv_add_script_module: declares a script module, the DLL (or, elsewhere, the shared
# object) that a panel host loads.
#
#   zorv_add_script_module(<target>
#     SOURCES <file>...              the script's sources; one of them holds
#                                    ZORV_SCRIPT_MODULE(ClassName)
#     VERSION <a.b.c.d>              four numbers from 0 to 65535
#     [FILE_DESCRIPTION <text>] [PRODUCT_NAME <text>] [COMPANY_NAME <text>]
#     [LEGAL_COPYRIGHT <text>]       entries of the version block, empty unless given
#     [SCENARIOS <file.scenario>...] each played by zorv-host and compared with the
#                                    golden trace <file>.trace beside it
#     [PANELS <file.json>...]        descriptions of the panels the script shows: a
#                                    command naming a control they lack is a problem
#   )
#
# The module has no "lib" prefix and exports load_zorv_client_script and nothing
# else; a module without that function fails to link. On Windows it carries a version
# block made from the arguments and no TLS directory (so that DisableThreadLibraryCalls
# in its entry succeeds), and the string library is copied beside it (with GCC also
# the GCC runtime DLLs), so that its folder runs as it is. The options are those of
# the toolchain: GNU ld's with MinGW-w64; with the platform compiler's (MSVC is true:
# cl, clang-cl) or clang targeting its ABI, only what CMake gives every such linker
# (/DEF for the export list, the resource compiler for the version block); the
# signature marker keeps itself through the linker's /include. The target property
# ZORV_MODULE_VERSION holds VERSION.
#
# Tests, for CTest (under the cross-compiling emulator when cross-compiling):
#   <target>.exports       the module exports exactly load_zorv_client_script
#   <target>.string_imports  the module imports of the string library only the
#                          operations its platform's library promises (README lists
#                          them); an import beyond them is named, with the consequence
#   <target>.check         zorv-host check passes on the module, driven also by the
#                          scenarios' presses, parent commands and texts and by the panels
#   <target>.run.<name>    each scenario's trace equals its golden trace; while the
#                          golden trace is missing, the test fails with the command
#                          that makes it
# and the target <target>.update-traces, which makes or refreshes every golden trace
# (cmake --build BUILD --target <target>.update-traces). The zorv-host tests and the
# target exist when the target zorv::zorv-host does. Call enable_testing() (or
# include(CTest)) before declaring modules.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ZorvMingwRuntime.cmake)

function(zorv_add_script_module target)
  # The module's only export, as zorv_module.h defines it.
  set(load_function load_zorv_client_script)
  set(texts FILE_DESCRIPTION PRODUCT_NAME COMPANY_NAME LEGAL_COPYRIGHT)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;${texts}" "SOURCES;SCENARIOS;PANELS")
  set(where "zorv_add_script_module(${target})")
  _zorv_check_arguments("${where}" "the module's source files" "${arg_UNPARSED_ARGUMENTS}" "${arg_SOURCES}")
  _zorv_module_version_numbers("${where}" "${arg_VERSION}" numbers)

  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE zorv::script_helper)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    ZORV_MODULE_VERSION ${arg_VERSION})

  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_module)
  if(WIN32)
    # The .def file exports the load function under its plain name and nothing else; a
    # module that does not define it fails to link with "cannot export".
    file(CONFIGURE OUTPUT ${generated}/exports.def
         CONTENT "LIBRARY ${target}.dll\nEXPORTS\n    ${load_function}\n")
    _zorv_module_version_resource(${target} "${numbers}" ${generated}/version.rc
      FILE_DESCRIPTION "${arg_FILE_DESCRIPTION}" PRODUCT_NAME "${arg_PRODUCT_NAME}"
      COMPANY_NAME "${arg_COMPANY_NAME}" LEGAL_COPYRIGHT "${arg_LEGAL_COPYRIGHT}")
    target_sources(${target} PRIVATE ${generated}/exports.def ${generated}/version.rc)
    if(MINGW)
      # GNU ld would let a DLL keep undefined symbols; the platform's linker never does.
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
      target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zorv_mingw_no_tls.cpp)
    endif()
    zorv_copy_runtime_beside(${target})
  else()
    file(CONFIGURE OUTPUT ${generated}/exports.map
         CONTENT "{\n  global: ${load_function};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE
      -Wl,--no-undefined
      -Wl,--require-defined=${load_function}
      -Wl,--version-script=${generated}/exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${generated}/exports.map)
  endif()

  _zorv_module_tests(${target} ${load_function} SCENARIOS ${arg_SCENARIOS} PANELS ${arg_PANELS})
endfunction()

# zorv_copy_runtime_beside(<target>): on Windows, copies the string library (with GCC
# also the GCC runtime DLLs) beside the target after each build, so that its folder
# runs as it is.
function(zorv_copy_runtime_beside target)
  if(NOT WIN32)
    return()
  endif()
  set(beside $<TARGET_FILE:zorv::string>)
  if(MINGW)
    zorv_mingw_runtime_dlls(runtime)
    list(APPEND beside ${runtime})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${beside} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()

# _zorv_check_arguments(<where> <what the sources are> <unparsed> <sources>): a configure
# error for arguments a function does not know, or for SOURCES missing.
function(_zorv_check_arguments where sources_are unparsed sources)
  if(unparsed)
    message(FATAL_ERROR "${where}: unknown arguments: ${unparsed}")
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${where}: SOURCES is missing; name ${sources_are}")
  endif()
endfunction()

# The four numbers of VERSION as a list, or a configure error naming VERSION.
function(_zorv_module_version_numbers where version out_var)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${where}: VERSION '${version}' is not four numbers a.b.c.d")
  endif()
  set(numbers)
  foreach(position RANGE 1 4)
    set(number ${CMAKE_MATCH_${position}})
    string(LENGTH "${number}" digits)
    if(digits GREATER 5 OR number GREATER 65535)
      message(FATAL_ERROR "${where}: VERSION '${version}': ${number} is above 65535")
    endif()
    math(EXPR number "${number}")
    list(APPEND numbers ${number})
  endforeach()
  set(${out_var} ${numbers} PARENT_SCOPE)
endfunction()

# _zorv_module_version_resource(<target> <numbers> <output>
#                               [FILE_DESCRIPTION <text>] [PRODUCT_NAME <text>]
#                               [COMPANY_NAME <text>] [LEGAL_COPYRIGHT <text>])
# Writes the module's version block: <numbers> is the list of VERSION's four numbers,
# and each text not given is empty.
function(_zorv_module_version_resource target numbers output)
  set(texts FILE_DESCRIPTION PRODUCT_NAME COMPANY_NAME LEGAL_COPYRIGHT)
  cmake_parse_arguments(PARSE_ARGV 3 block "" "${texts}" "")
  set(ZORV_RC_TARGET ${target})
  list(JOIN numbers "," ZORV_RC_NUMBERS)
  list(JOIN numbers ", " ZORV_RC_TEXT)
  set(ZORV_RC_INTERNAL_NAME ${target})
  set(ZORV_RC_ORIGINAL_FILENAME ${target}.dll)
  foreach(text IN LISTS texts)
    # A quote inside a resource string is written twice.
    string(REPLACE "\"" "\"\"" ZORV_RC_${text} "${block_${text}}")
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zorv_module_version.rc.in ${output} @ONLY)
endfunction()

# _zorv_module_files(<target> <what> <out_var> <file>...): the files as absolute paths (from
# the calling folder), or a configure error naming the first that does not exist.
function(_zorv_module_files target what out_var)
  set(found)
  foreach(file IN LISTS ARGN)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "zorv_add_script_module(${target}): ${what} ${file} does not exist")
    endif()
    list(APPEND found ${file})
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# _zorv_module_tests(<target> <export> [SCENARIOS <file.scenario>...] [PANELS <file.json>...]):
# the module's tests; <export> is the one name its export table must hold.
function(_zorv_module_tests target export)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SCENARIOS;PANELS")
  zorv_wine_skips_in_this_folder()
  set(run)
  if(CMAKE_CROSSCOMPILING)
    set(run ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  if(WIN32 AND CMAKE_OBJDUMP)
    set(listing ${CMAKE_OBJDUMP} -p)
  elseif(WIN32)
    # The platform's own tools read the export table with dumpbin.
    find_program(ZORV_DUMPBIN NAMES dumpbin llvm-objdump REQUIRED)
    if(ZORV_DUMPBIN MATCHES "dumpbin")
      set(listing ${ZORV_DUMPBIN} /exports)
    else()
      set(listing ${ZORV_DUMPBIN} -p)
    endif()
  else()
    set(listing ${CMAKE_NM} -D --defined-only)
  endif()
  list(POP_FRONT listing tool)
  add_test(NAME ${target}.exports
           COMMAND ${CMAKE_COMMAND} -DTOOL=${tool} "-DARGS=${listing}" -DMODULE=$<TARGET_FILE:${target}>
                   -DEXPECTED=${export} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_exports.cmake)
  # The string library's operations that the module imports, with the names of any
  # refused one made readable by the demangler of the module's ABI, when there is one.
  if(WIN32)
    set(imports_kind PE)
    set(imports_tool ${tool})
  else()
    set(imports_kind ELF)
    set(imports_tool ${CMAKE_NM})
  endif()
  if(MSVC OR ZORV_MSVC_ABI)
    find_program(ZORV_DEMANGLER NAMES llvm-undname llvm-undname-14 undname)
  else()
    find_program(ZORV_DEMANGLER NAMES c++filt llvm-cxxfilt)
  endif()
  add_test(NAME ${target}.string_imports
           COMMAND ${CMAKE_COMMAND} -DTOOL=${imports_tool} -DKIND=${imports_kind} -DMODULE=$<TARGET_FILE:${target}>
                   $<$<BOOL:${ZORV_DEMANGLER}>:-DDEMANGLER=${ZORV_DEMANGLER}>
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/check_string_imports.cmake)

  # Each scenario with its golden trace: two lists of the same length.
  _zorv_module_files(${target} scenario played ${arg_SCENARIOS})
  _zorv_module_files(${target} "panel description" panels ${arg_PANELS})
  set(goldens)
  foreach(scenario IN LISTS played)
    string(REGEX REPLACE "\\.scenario$" ".trace" golden ${scenario})
    list(APPEND goldens ${golden})
  endforeach()
  set(described)
  foreach(panel IN LISTS panels)
    list(APPEND described --panel ${panel})
  endforeach()

  if(NOT TARGET zorv::zorv-host)
    return()
  endif()
  set(host ${run} $<TARGET_FILE:zorv::zorv-host>)
  set(module $<TARGET_FILE_NAME:${target}>)
  set(folder $<TARGET_FILE_DIR:${target}>)
  set(surface ${described})
  foreach(scenario IN LISTS played)
    list(APPEND surface --scenario ${scenario})
  endforeach()
  add_test(NAME ${target}.check COMMAND ${host} check ${module} ${surface} WORKING_DIRECTORY ${folder})
  # zorv-host names a call that does not return within its call time-out (5 s) and ends
  # it; CTest's own limit, far beyond that, is for a test that hangs all the same.
  set_tests_properties(${target}.check PROPERTIES TIMEOUT 300)
  set(updates)
  foreach(scenario golden IN ZIP_LISTS played goldens)
    get_filename_component(name ${scenario} NAME_WE)
    set(play ${host} run ${module} ${scenario} ${described})
    list(APPEND updates COMMAND ${play} --update-trace ${golden})
    string(JOIN " " shown cd ${folder} && ${play} --update-trace ${golden})
    add_test(NAME ${target}.run.${name}
             COMMAND ${CMAKE_COMMAND} "-DPLAY=${play}" "-DGOLDEN=${golden}" "-DUPDATE=${shown}"
                     "-DTARGET=${target}.update-traces" -DBUILD=${CMAKE_BINARY_DIR}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/play_scenario.cmake
             WORKING_DIRECTORY ${folder})
    set_tests_properties(${target}.run.${name} PROPERTIES TIMEOUT 120)
  endforeach()
  if(updates)
    add_custom_target(${target}.update-traces ${updates}
      DEPENDS ${target} ${played} ${panels}
      WORKING_DIRECTORY ${folder}
      COMMENT "Making the golden traces of ${target}"
      VERBATIM)
  endif()
endfunction()
