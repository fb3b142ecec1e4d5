# The host's account of a session, without streams: the syntax of the commands, the
# host state, the simulated host, the trace with its text form, and the texts of the
# session's entries. The host model links it, and so does the recorder module, which
# writes with it, in every ABI, the trace the desk prints when it replays a recording.
add_library(zorv_host_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_syntax.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulated_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notify_kind_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_texts.cpp)
target_link_libraries(zorv_host_core PUBLIC zorv_scenario_lines zorv_host_interface)
# Linked into the recorder module: position-independent, exporting nothing of its own.
set_target_properties(zorv_host_core PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
zorv_warnings(zorv_host_core)
