# 64-bit Windows program, see windows-toolchain.cmake.
set(KVR_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-toolchain.cmake)
