# cmake -DLIBRARY=<a build of zorv_string> -DFOLDER=<runtime folder> -DSTAGE=<scratch folder>
#       -DPROGRAM=<program> [-DARGS=<list>] [-DEMULATOR=<list>] [-DREFUSED=<regex>]
#       -P run_against.cmake
# Runs PROGRAM (a name in FOLDER, or an absolute path) with ARGS against LIBRARY in place
# of FOLDER's string library, and fails unless it passes (exit code 0). Natively through
# the loader's library path, with every symbol bound at load (LD_BIND_NOW), so that an
# operation LIBRARY lacks fails the load and not a later call. On Windows, where a
# program's own folder is searched first, in STAGE: links to FOLDER's programs and DLLs,
# with LIBRARY as zorv_string.dll; a module is loaded from there too.
# With REFUSED, the run must fail instead, its output matching REFUSED.
foreach(required LIBRARY FOLDER STAGE PROGRAM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_against: -D${required}=... is missing")
  endif()
endforeach()
get_filename_component(library_folder ${LIBRARY} DIRECTORY)
if(WIN32_STAGE)
  file(REMOVE_RECURSE ${STAGE})
  file(MAKE_DIRECTORY ${STAGE})
  file(GLOB entries ${FOLDER}/*.exe ${FOLDER}/*.dll)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(NOT name STREQUAL "zorv_string.dll")
      # A file gone since the listing was another test's scratch copy, not the build's.
      file(CREATE_LINK ${entry} ${STAGE}/${name} RESULT linked COPY_ON_ERROR)
      if(NOT linked EQUAL 0 AND EXISTS ${entry})
        message(FATAL_ERROR "run_against: cannot put ${entry} in ${STAGE}: ${linked}")
      endif()
    endif()
  endforeach()
  file(COPY_FILE ${LIBRARY} ${STAGE}/zorv_string.dll)
  set(where ${STAGE})
  set(environment)
else()
  set(where ${FOLDER})
  set(environment ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${library_folder} LD_BIND_NOW=1)
endif()
if(NOT IS_ABSOLUTE ${PROGRAM})
  set(PROGRAM ${where}/${PROGRAM})
endif()
execute_process(COMMAND ${environment} ${EMULATOR} ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${where}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
get_filename_component(shown ${LIBRARY} NAME)
if(DEFINED REFUSED)
  if(status EQUAL 0 OR NOT output MATCHES "${REFUSED}")
    message(FATAL_ERROR "${PROGRAM} ${ARGS} against ${LIBRARY}: expected a refusal matching '${REFUSED}', "
                        "got exit status ${status}:\n${output}")
  endif()
  message(STATUS "${PROGRAM} against ${LIBRARY} is refused, as it must be:\n${output}")
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGS} fails against ${LIBRARY} (exit status ${status}):\n${output}")
endif()
message(STATUS "${PROGRAM} ${ARGS} passes against ${LIBRARY}")
