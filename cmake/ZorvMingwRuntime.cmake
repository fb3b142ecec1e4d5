# The GCC runtime DLLs of the posix-threads MinGW-w64 compiler. They are linked shared
# so that a C++ exception thrown inside one DLL can be caught in another (with a static
# runtime each module keeps its own unwinder registry and the process ends instead).
set(ZORV_MINGW_RUNTIME_DLLS libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)

# zorv_mingw_runtime_dlls(<out-var>): the full paths of those DLLs, as the C++
# compiler finds them.
function(zorv_mingw_runtime_dlls out_var)
  set(paths)
  foreach(dll IN LISTS ZORV_MINGW_RUNTIME_DLLS)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "The MinGW runtime DLL ${dll} was not found (compiler said '${path}')")
    endif()
    list(APPEND paths ${path})
  endforeach()
  set(${out_var} ${paths} PARENT_SCOPE)
endfunction()
