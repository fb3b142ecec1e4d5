# cmake -DCOMPILER=<clang-cl> -DSOURCES=a|b -DINCLUDES=a|b -DDEFINES=a|b -DSYSTEM=a|b
#       -P w4_check.cmake
# Compiles each source for syntax only with clang-cl, the platform compiler's own
# command line, at /W4 with warnings as errors; fails on the first source that warns.
foreach(list SOURCES INCLUDES DEFINES SYSTEM)
  string(REPLACE "|" ";" ${list} "${${list}}")
  list(REMOVE_ITEM ${list} "")
endforeach()
set(flags --target=i686-pc-windows-msvc /nologo /W4 /WX /Zs /std:c++17 /EHsc /arch:SSE2 /X)
foreach(dir IN LISTS SYSTEM)
  list(APPEND flags -imsvc ${dir})
endforeach()
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
foreach(definition IN LISTS DEFINES)
  list(APPEND flags -D${definition})
endforeach()
foreach(source IN LISTS SOURCES)
  execute_process(COMMAND ${COMPILER} ${flags} -- ${source} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(failed OR NOT output STREQUAL "")
    message(FATAL_ERROR "${source} is not clean at /W4:\n${output}")
  endif()
endforeach()
list(LENGTH SOURCES count)
message(STATUS "${count} sources clean at /W4")
