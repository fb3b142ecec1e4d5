# The scenario lines alone: the actions, their lines read and written, and the escape
# rule of their texts. The host model links them, and so does the recorder module, which
# is built in every build, the MSVC ABI's too (whose C++ library has no streams).
add_library(zorv_scenario_lines STATIC ${CMAKE_CURRENT_LIST_DIR}/scenario.cpp ${CMAKE_CURRENT_LIST_DIR}/text_escape.cpp)
target_include_directories(zorv_scenario_lines PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Linked into the recorder module: position-independent, exporting nothing of its own.
set_target_properties(zorv_scenario_lines PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                     VISIBILITY_INLINES_HIDDEN ON)
zorv_warnings(zorv_scenario_lines)
