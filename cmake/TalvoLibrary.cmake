# talvo_add_library(<target> <short name> PUBLIC_DEPS ... PRIVATE_DEPS ...)
#
# One shared library per folder: sources are the folder's src/*.cpp, public headers live in
# include/talvo/<short name>/, and an export header talvo/<short name>/export.h defines
# <TARGET>_EXPORT (for example KESMAR_MESH_EXPORT) for the classes and functions the library
# exports. Symbols are hidden by default.
function(talvo_add_library target short_name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)
    # A library whose sources are not written yet still links, so the others build meanwhile.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "namespace {}\n")
    set(sources ${stub})
  endif()
  add_library(${target} SHARED ${sources})
  add_library(TalvoCommon::${target} ALIAS ${target})
  string(TOUPPER ${target} upper)
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${upper}_EXPORT
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/include/talvo/${short_name}/export.h)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # Exported functions calling each other inside the library are then bound (and inlined)
    # directly instead of through the PLT: nobody interposes them.
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN YES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${target}
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} EXPORT TalvoCommonTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ ${CMAKE_CURRENT_BINARY_DIR}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()
