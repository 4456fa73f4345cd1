# The 32-bit pieces beside the 64-bit program: a maker's VTX5.dll of this age
# is most likely 32-bit, and only a 32-bit process can load it. bridge/ and
# vtx5/ build alone with the i686 compiler, without Qt, into i686/; the
# 32-bit bridge goes beside the program, and our 32-bit VTX5.dll in both
# calling conventions into bin/i686 and bin/i686/cdecl for the tests.
include(ExternalProject)

set(_kvr_i686 ${PROJECT_BINARY_DIR}/i686)
set(_kvr_i686_args
  -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/windows-i686.cmake
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  -DKVR_SCANNER_PIECES_ONLY=ON)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND _kvr_i686_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
       -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(_kvr_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
ExternalProject_Add(kvr_scanner_pieces_i686
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${_kvr_i686}
  CMAKE_ARGS ${_kvr_i686_args}
  BUILD_ALWAYS ON
  INSTALL_COMMAND
    ${CMAKE_COMMAND} -E make_directory ${_kvr_bin}/i686/cdecl
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_kvr_i686}/bin/kvr-scanner-bridge-i686.exe ${_kvr_bin}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_kvr_i686}/bin/VTX5.dll ${_kvr_bin}/i686
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_kvr_i686}/bin/cdecl/VTX5.dll ${_kvr_bin}/i686/cdecl
  BUILD_BYPRODUCTS ${_kvr_bin}/kvr-scanner-bridge-i686.exe)
add_dependencies(kvr-scanner-bridge kvr_scanner_pieces_i686)
