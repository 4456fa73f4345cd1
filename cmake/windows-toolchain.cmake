# Cross build for Windows with Debian's MinGW-w64 compilers (posix threads).
# Included by windows-i686.cmake and windows-x86_64.cmake, which set
# KVR_WINDOWS_ARCH. The libraries built by scripts/windows-deps are found in
# KVR_WINDOWS_DEPS; programs built here run under Wine in a prefix of the
# build's own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KVR_WINDOWS_ARCH})

set(_kvr_triplet ${KVR_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${_kvr_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_kvr_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_kvr_triplet}-windres)
set(CMAKE_AR ${_kvr_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_kvr_triplet}-ranlib CACHE FILEPATH "")

# try_compile projects see only what is listed here.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVR_WINDOWS_ARCH KVR_WINDOWS_DEPS)
if(NOT KVR_WINDOWS_DEPS AND DEFINED ENV{KVR_WINDOWS_DEPS})
  set(KVR_WINDOWS_DEPS $ENV{KVR_WINDOWS_DEPS})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_kvr_triplet} ${KVR_WINDOWS_DEPS})
set(CMAKE_PREFIX_PATH ${KVR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The moc, rcc and uic of the build machine's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# /usr/bin/wine prefers the 32-bit loader even for a 64-bit program, so a
# 64-bit program is started with the 64-bit loader itself.
if(KVR_WINDOWS_ARCH STREQUAL "i686")
  set(_kvr_winearch win32)
  set(_kvr_wine wine)
else()
  set(_kvr_winearch win64)
  set(_kvr_wine /usr/lib/wine/wine64)
endif()
set(KVR_WINE ${_kvr_wine} CACHE STRING "Wine's loader for the programs built here")
set(KVR_WINEARCH ${_kvr_winearch} CACHE INTERNAL "The kind of Wine prefix the programs need")
set(KVR_WINEPREFIX ${CMAKE_BINARY_DIR}/wine CACHE PATH "The Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${KVR_WINEPREFIX} WINEARCH=${KVR_WINEARCH} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${KVR_WINE})
