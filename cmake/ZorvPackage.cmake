# Installation of the SDK and its archives.
#
# cmake --install <build> --prefix P installs the public headers (P/include/zorv), the
# string library and the framework, zorv-host (on Windows with the runtime DLLs beside
# it), the recorder module zorv_record and the CMake package ZorvScript (P/lib/cmake/ZorvScript), which also holds the
# module function and the toolchain files of its target. cpack makes the archive of the
# same files: a zip for Windows, a tar.gz elsewhere. Three SDKs come out of three
# builds:
#   native      Linux, for the desk
# Every SDK but msvc-abi also holds zorv::test_host, the host of the scripts' unit tests.
#   msvc-abi    32-bit Windows in the platform compiler's ABI, for the real host: also
#               the runtime layer (a library and its headers in P/include/zorv/
#               msvc_runtime), the toolchains for clang and for clang-cl, and the
#               zorv-host.exe of that ABI, taken from a mingw-i686 build
#               (ZORV_HOST_EXECUTABLE)
#   mingw-i686  32-bit Windows with GCC, for hosts built with GCC: also the GCC
#               runtime DLLs and the MinGW-w64 toolchain
# Runtime DLLs and programs that the install copies rather than builds are stripped
# as they are installed.
include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZorvScript)

if(ZORV_MSVC_ABI)
  set(ZORV_PACKAGE_ABI msvc)
  set(ZORV_PACKAGE_TARGET "32-bit Windows modules in the platform compiler's ABI (MSVC), for the real host")
elseif(MINGW)
  set(ZORV_PACKAGE_ABI gnu)
  set(ZORV_PACKAGE_TARGET "32-bit Windows modules built with GCC (MinGW-w64), for hosts built with GCC")
else()
  set(ZORV_PACKAGE_ABI native)
  math(EXPR ZORV_PACKAGE_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  set(ZORV_PACKAGE_TARGET "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR} modules, for the desk")
endif()

# The test host's header goes into every SDK (it compiles for each); its library only
# where it is built (not in the MSVC ABI, whose package says why it has none).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/include/zorv ${PROJECT_SOURCE_DIR}/script_helper/include/zorv
                  ${PROJECT_SOURCE_DIR}/tools/test_host/include/zorv
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(installed_targets zorv_host_interface zorv_string zorv_debug_output zorv_script_helper)
if(ZORV_MSVC_ABI)
  list(APPEND installed_targets zorv_msvc_runtime zorv_msvc_program_startup)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/msvc_runtime/include/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zorv/msvc_runtime)
  install(FILES $<TARGET_PDB_FILE:zorv_string> DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zorv-host)
  list(APPEND installed_targets zorv-host)
endif()
# The script fuzzer's driver, in the native SDK (zorv_add_script_fuzzer).
if(TARGET zorv_script_fuzzer)
  list(APPEND installed_targets zorv_script_fuzzer)
endif()
set(ZORV_PACKAGE_TEST_HOST OFF)
if(TARGET zorv_test_host)
  list(APPEND installed_targets zorv_test_host)
  set(ZORV_PACKAGE_TEST_HOST ON)
endif()
install(TARGETS ${installed_targets} EXPORT ZorvScriptTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT ZorvScriptTargets NAMESPACE zorv:: DESTINATION ${package_dir})
# The recorder module, which a host loads in a script's place (tools/recorder): on
# Windows in bin/ beside the DLLs it may import, elsewhere in lib/ beside the debugger
# output's library, which it finds there.
if(TARGET zorv_record)
  if(WIN32)
    install(TARGETS zorv_record LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  else()
    set_target_properties(zorv_record PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS zorv_record LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endif()

# Copied binaries: the GCC runtime DLLs of a MinGW build; in the MSVC ABI the
# zorv-host.exe of that ABI with what lies beside it (the GCC runtime it runs on).
set(copied_binaries)
set(ZORV_PACKAGE_HOST_PROGRAM "")
if(MINGW)
  set(copied_binaries ${ZORV_MINGW_RUNTIME})
elseif(ZORV_MSVC_ABI AND ZORV_HOST_EXECUTABLE)
  get_filename_component(host_folder ${ZORV_HOST_EXECUTABLE} DIRECTORY)
  get_filename_component(host_name ${ZORV_HOST_EXECUTABLE} NAME)
  set(copied_binaries ${ZORV_HOST_EXECUTABLE})
  foreach(dll IN LISTS ZORV_MINGW_RUNTIME_DLLS)
    list(APPEND copied_binaries ${host_folder}/${dll})
  endforeach()
  set(ZORV_PACKAGE_HOST_PROGRAM ${host_name})
endif()
if(copied_binaries)
  install(PROGRAMS ${copied_binaries} DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(ZORV_MINGW_STRIP NAMES i686-w64-mingw32-strip)
  if(ZORV_MINGW_STRIP)
    set(installed)
    foreach(binary IN LISTS copied_binaries)
      get_filename_component(name ${binary} NAME)
      list(APPEND installed "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
    endforeach()
    install(CODE "
      foreach(binary ${installed})
        execute_process(COMMAND ${ZORV_MINGW_STRIP} --strip-unneeded \${binary} RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR \"${ZORV_MINGW_STRIP} could not strip \${binary}\")
        endif()
      endforeach()")
  else()
    message(WARNING "i686-w64-mingw32-strip was not found: the copied runtime DLLs are installed unstripped")
  endif()
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZorvScriptConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
# Any compiler may ask for the package: the package itself says which it needs.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
set(package_files
  ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZorvScriptConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvScriptModule.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvScriptTests.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvScriptFuzzer.cmake
  ${CMAKE_CURRENT_LIST_DIR}/run_script_fuzzer.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvMingwRuntime.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvWine.cmake
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in
  ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake
  ${CMAKE_CURRENT_LIST_DIR}/check_string_imports.cmake
  ${CMAKE_CURRENT_LIST_DIR}/ZorvStringContract.cmake
  ${CMAKE_CURRENT_LIST_DIR}/play_scenario.cmake
  ${CMAKE_CURRENT_LIST_DIR}/zorv_module_version.rc.in
  ${CMAKE_CURRENT_LIST_DIR}/zorv_mingw_no_tls.cpp)
if(ZORV_MSVC_ABI)
  list(APPEND package_files ${CMAKE_CURRENT_LIST_DIR}/ZorvMsvcAbiSystem.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/toolchain-msvc-abi.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/toolchain-msvc-abi-clang-cl.cmake)
elseif(MINGW)
  list(APPEND package_files ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake)
endif()
install(FILES ${package_files} DESTINATION ${package_dir})

set(CPACK_PACKAGE_NAME ZorvScript)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debug information of the MSVC ABI is in the PDB files already.
if(NOT ZORV_MSVC_ABI)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_VENDOR "Panel Script Team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SDK for panel-script modules (${ZORV_PACKAGE_TARGET}): framework, string library, zorv-host")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
if(ZORV_MSVC_ABI)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32-msvc)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32-mingw)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
