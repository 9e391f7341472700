# Helpers shared by every folder.
#
# ovln_library(<target> [DEPS ...]): one static library of the .cpp files of the calling folder.
# ovln_test(<target> [DEPS ...]): one GoogleTest executable of the *_test.cpp files of the calling folder.
# Sources are collected with CONFIGURE_DEPENDS, so a new unit needs no CMake edit.

function(ovln_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB _hdr CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${_src} ${_hdr})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

function(ovln_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp")
  add_executable(${target} ${_src})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE OVLN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_compile_options(${target} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/QtPrinters.h")
  # Tests never touch the real settings and log folders: the whole folder tree lives under the build folder.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OVLN_ROOT=${CMAKE_BINARY_DIR}/test-root")
endfunction()
