# cmake "-DHOST=<zorv-host, behind its emulator when cross-compiling>" -DWORK=<folder>
#       -DCASE=<case> -P new_command.cmake
# zorv-host new as an author runs it, in the folder WORK (made anew):
#   empty_name    the empty name is refused, exit 2, and nothing is written
#   not_empty     a folder that holds a file is refused, exit 2, and left as it was
#   not_a_folder  a file where the folder should be is refused, exit 2
#   empty_folder  an existing empty folder (--dir) gets the new script
#   default       without --dir the script's folder is ./NAME, beside nothing else
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# run(<exit> <stderr regex> <args>...): runs zorv-host in WORK; fails unless it exits
# with <exit> and its stderr matches.
function(run exit err)
  execute_process(COMMAND ${HOST} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE said)
  if(NOT code STREQUAL "${exit}" OR NOT said MATCHES "${err}")
    message(FATAL_ERROR "zorv-host ${ARGN}: expected exit ${exit} and stderr matching '${err}', got exit ${code}\n"
                        "--- stdout:\n${out}\n--- stderr:\n${said}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# written(<folder> <name>): the folder holds the script's files, named after <name>, each
# with LF line ends and no placeholder left.
function(written folder name)
  set(expected .github/workflows/ci.yml .gitignore CMakeLists.txt CMakePresets.json README.md ${name}.cpp ${name}.h
               panels/${name}.json scenarios/first.scenario scenarios/first.trace tests/${name}_test.cpp)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT found)
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${folder} holds\n  ${found}\nexpected\n  ${expected}")
  endif()
  foreach(file IN LISTS found)
    file(READ ${folder}/${file} text)
    string(FIND "${text}" "@NAME@" placeholder)
    string(FIND "${text}" "\r" cr)
    if(NOT placeholder EQUAL -1 OR NOT cr EQUAL -1)
      message(FATAL_ERROR "${folder}/${file} holds the placeholder @NAME@ or a CR:\n${text}")
    endif()
  endforeach()
  file(READ ${folder}/CMakeLists.txt project)
  foreach(line "project(${name} LANGUAGES CXX)" "find_package(ZorvScript CONFIG)" "enable_testing()"
               "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)" "zorv_add_script_module(${name}" "VERSION 1.0.0.0"
               "SCENARIOS scenarios/first.scenario" "PANELS panels/${name}.json"
               "zorv_add_script_tests(${name}_tests SOURCES tests/${name}_test.cpp)")
    string(FIND "${project}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${folder}/CMakeLists.txt lacks '${line}':\n${project}")
    endif()
  endforeach()
  file(READ ${folder}/${name}.h class)
  foreach(line "class ${name} : public zorv_script_helper" "void onControlEvent(" "int onStatusEvent("
               "zorv_string onParentCommand(" "void onIntegerEvent(" "void onPointerEvent(" "void onRecordEvent(")
    string(FIND "${class}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${folder}/${name}.h lacks '${line}':\n${class}")
    endif()
  endforeach()
endfunction()

if(CASE STREQUAL "empty_name")
  execute_process(COMMAND ${HOST} new "" --dir fresh WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE said)
  set(expected "^zorv-host new: the name is empty \\(give a C identifier: letters, digits and '_', not first a digit\\): it names the script's class, its module and its CMake target\n$")
  if(NOT code EQUAL 2 OR NOT said MATCHES "${expected}" OR EXISTS ${WORK}/fresh)
    message(FATAL_ERROR "zorv-host new \"\": expected exit 2, stderr matching '${expected}' and no folder, got exit ${code}\n"
                        "--- stdout:\n${out}\n--- stderr:\n${said}")
  endif()
elseif(CASE STREQUAL "not_empty")
  file(WRITE ${WORK}/taken/notes.txt "mine\n")
  run(2 "^zorv-host new: the folder [^\n]*taken exists and is not empty. name a new or empty folder with --dir\n$"
      new fresh --dir taken)
  file(GLOB_RECURSE left RELATIVE ${WORK}/taken ${WORK}/taken/*)
  file(READ ${WORK}/taken/notes.txt notes)
  if(NOT left STREQUAL "notes.txt" OR NOT notes STREQUAL "mine\n")
    message(FATAL_ERROR "the refused folder changed: it holds ${left}")
  endif()
  # Without --dir, a non-empty ./NAME is refused the same way.
  file(WRITE ${WORK}/fresh/CMakeLists.txt "# an earlier project\n")
  run(2 "^zorv-host new: the folder fresh exists and is not empty. name a new or empty folder with --dir\n$" new fresh)
elseif(CASE STREQUAL "not_a_folder")
  file(WRITE ${WORK}/plain "a file\n")
  run(2 "^zorv-host new: [^\n]*plain exists and is not a folder. name a new or empty folder with --dir\n$"
      new fresh --dir plain)
elseif(CASE STREQUAL "empty_folder")
  file(MAKE_DIRECTORY ${WORK}/ready)
  run(0 "^$" new my_panel --dir ready)
  if(NOT out MATCHES "^zorv-host new: wrote the script my_panel into ready:\n  [^\n]+\n")
    message(FATAL_ERROR "zorv-host new said:\n${out}")
  endif()
  written(${WORK}/ready my_panel)
elseif(CASE STREQUAL "default")
  run(0 "^$" new Panel2)
  written(${WORK}/Panel2 Panel2)
  file(GLOB beside RELATIVE ${WORK} ${WORK}/*)
  if(NOT beside STREQUAL "Panel2")
    message(FATAL_ERROR "zorv-host new wrote beside its folder: ${beside}")
  endif()
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
