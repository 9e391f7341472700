# Helpers shared by every folder.
#
# ovln_library(<target> [DEPS ...] [SUBDIRS ...]): one static library of the .cpp files of the calling folder (and of
# the named sub-folders).
# ovln_test(<target> [DEPS ...]): one GoogleTest executable of the *_test.cpp files of the calling folder.
# Sources are collected with CONFIGURE_DEPENDS, so a new unit needs no CMake edit.

# ovln_relative_path(<var> <path>): <path> relative to the calling folder's build folder, which is where CTest runs
# that folder's tests. Compile definitions naming files of the clone use it, so the compiled objects are the same in
# every clone and the compiler cache can share them.
function(ovln_relative_path var path)
  file(RELATIVE_PATH _rel "${CMAKE_CURRENT_BINARY_DIR}" "${path}")
  if(_rel STREQUAL "")
    set(_rel ".")
  endif()
  set(${var} "${_rel}" PARENT_SCOPE)
endfunction()

# ovln_program_path(<var> <executable target>): the program's file relative to the calling folder's build folder.
function(ovln_program_path var exe)
  get_target_property(_dir ${exe} BINARY_DIR)
  get_target_property(_name ${exe} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${exe})
  endif()
  ovln_relative_path(_rel "${_dir}/${_name}")
  set(${var} "${_rel}" PARENT_SCOPE)
endfunction()

# ovln_allocator(<executable target>): the program allocates from per-thread caches (tcmalloc_minimal) instead of
# glibc's arenas. The send road's threads (readers, writers, journal) allocate and free small blocks by the million
# and hand buffers from one thread to another; glibc spends close to a fifth of the road's CPU on that (consolidating,
# growing and trimming its heaps, and the page faults that follow). Linked as needed or not, ahead of libc, so every
# library of the process (Qt, libxml2, the ODBC driver) allocates from it too. Left out with the sanitizers, which
# bring their own allocator, and when OVLN_TCMALLOC is OFF.
function(ovln_allocator target)
  if(OVLN_SANITIZE OR NOT OVLN_TCMALLOC)
    return()
  endif()
  find_library(OVLN_TCMALLOC_LIBRARY NAMES tcmalloc_minimal)
  if(NOT OVLN_TCMALLOC_LIBRARY)
    message(FATAL_ERROR "tcmalloc_minimal not found: run scripts/install-deps (libgoogle-perftools-dev), or configure "
                        "with -DOVLN_TCMALLOC=OFF")
  endif()
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" "${OVLN_TCMALLOC_LIBRARY}"
                                          "-Wl,--pop-state")
endfunction()

# The tax authority's published schemas and its official example, copied into the repository (sii/README.md).
set(OVLN_SII_DIR "${PROJECT_SOURCE_DIR}/sii")

function(ovln_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  set(_dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(_d ${ARG_SUBDIRS})
    list(APPEND _dirs "${CMAKE_CURRENT_SOURCE_DIR}/${_d}")
  endforeach()
  set(_src)
  set(_hdr)
  foreach(_d ${_dirs})
    file(GLOB _s CONFIGURE_DEPENDS "${_d}/*.cpp")
    file(GLOB _h CONFIGURE_DEPENDS "${_d}/*.h")
    list(APPEND _src ${_s})
    list(APPEND _hdr ${_h})
  endforeach()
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
  if(OVLN_SANITIZE)
    # OpenSSL's one-time provider state is not reported as a leak (tests/SupresionesLsan.cpp).
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/SupresionesLsan.cpp")
  endif()
  ovln_relative_path(_fixtures "${PROJECT_SOURCE_DIR}/tests/fixtures")
  ovln_relative_path(_schemas "${OVLN_SII_DIR}/schemas")
  target_compile_definitions(${target} PRIVATE OVLN_FIXTURES_DIR="${_fixtures}" OVLN_SCHEMAS_DIR="${_schemas}")
  # The tests' environment (tests/EntornoPruebas.cpp): settings and logs under the build folder, the schemas, the
  # simulated authority's CAF key.
  ovln_relative_path(_raiz "${CMAKE_BINARY_DIR}/test-root")
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/EntornoPruebas.cpp")
  set_source_files_properties("${PROJECT_SOURCE_DIR}/tests/EntornoPruebas.cpp" TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_DEFINITIONS
    "OVLN_PRUEBAS_RAIZ=\"${_raiz}\";OVLN_PRUEBAS_ESQUEMAS=\"${_schemas}\";OVLN_PRUEBAS_LLAVES_CAF=\"${_fixtures}/caf/llaves\"")
  target_compile_options(${target} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/QtPrinters.h")
  # Tests never touch the real settings and log folders: the whole folder tree lives under the build folder.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()
