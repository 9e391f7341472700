# The build runs no test binary: CTest lists the tests when it starts. A build step that runs a binary just linked
# (the test listing after each link) can be refused by a busy kernel or time out, and stops the whole build.
# Run as: cmake -DARCHIVO_NINJA=<build.ninja> -P construccion-sin-pruebas.cmake
if(NOT EXISTS "${ARCHIVO_NINJA}")
  message(FATAL_ERROR "no existe el archivo de construcción ${ARCHIVO_NINJA}")
endif()
file(STRINGS "${ARCHIVO_NINJA}" _lineas REGEX "GoogleTestAddTests|--gtest_list_tests")
if(_lineas)
  list(LENGTH _lineas _n)
  list(GET _lineas 0 _primera)
  message(FATAL_ERROR "la construcción ejecuta ${_n} listado(s) de pruebas; el primero: ${_primera}")
endif()
