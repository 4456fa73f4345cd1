# 32-bit Windows program (the default), see windows-toolchain.cmake.
set(KVR_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/windows-toolchain.cmake)
