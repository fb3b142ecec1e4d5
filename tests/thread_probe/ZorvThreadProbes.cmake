# zorv_add_thread_probes(): the modules zorv_script_probe (a script module, declared
# with zorv_add_script_module) and zorv_control_probe (the same script without
# ZORV_SCRIPT_MODULE's entry), whose entry points count thread notices.
function(zorv_add_thread_probes)
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/thread_probe_module.cpp)
  zorv_add_script_module(zorv_script_probe SOURCES ${source} VERSION 1.0.0.0)
  target_compile_definitions(zorv_script_probe PRIVATE ZORV_PROBE_SCRIPT_MODULE=1)
  add_library(zorv_control_probe MODULE ${source})
  target_link_libraries(zorv_control_probe PRIVATE zorv_script_helper)
  target_compile_definitions(zorv_control_probe PRIVATE ZORV_PROBE_SCRIPT_MODULE=0)
  set_target_properties(zorv_control_probe PROPERTIES PREFIX "")
  foreach(probe zorv_script_probe zorv_control_probe)
    if(MINGW)
      target_link_options(${probe} PRIVATE -Wl,-e,_zorv_probe_entry@12)
    else()
      target_link_options(${probe} PRIVATE -Xlinker /entry:zorv_probe_entry)
    endif()
  endforeach()
endfunction()
