# Installation of the SDK and its archives.
#
# cmake --install <build> --prefix P installs the public headers (P/include/zorv), the
# string library and the framework, zorv-host (on Windows with the runtime DLLs beside
# it) and the CMake package ZorvScript (P/lib/cmake/ZorvScript), which also holds the
# module function and, for Windows, the MinGW-w64 toolchain file. cpack makes the
# archive of the same files: a zip for Windows, a tar.gz elsewhere.
include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZorvScript)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/zorv ${PROJECT_SOURCE_DIR}/script_helper/include/zorv
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(installed_targets zorv_host_interface zorv_string zorv_debug_output zorv_script_helper)
if(ZORV_BUILD_TOOLS)
  list(APPEND installed_targets zorv-host)
endif()
install(TARGETS ${installed_targets} EXPORT ZorvScriptTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(MINGW)
  install(FILES ${ZORV_MINGW_RUNTIME} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(EXPORT ZorvScriptTargets NAMESPACE zorv:: DESTINATION ${package_dir})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorvScriptConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
set(package_files
  ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvScriptModule.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvMingwRuntime.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvWine.cmake
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
  ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake
  ${CMAKE_CURRENT_LIST_DIR}/zorv_module_version.rc.in
  ${CMAKE_CURRENT_LIST_DIR}/zorv_mingw_no_tls.cpp)
if(WIN32)
  list(APPEND package_files ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake)
endif()
install(FILES ${package_files} DESTINATION ${package_dir})

set(CPACK_PACKAGE_NAME ZorvScript)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "Panel Script Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SDK for panel-script modules: framework, string library, zorv-host")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
