# Everything a Windows program of this tree loads at run time sits beside it in
# the program folder, in the build tree as in the installation: the compiler's
# runtime, Qt with its platform and style plugins and German texts, libcurl.
# qt.conf makes the program folder Qt's prefix, so that the plugins and the
# translations are found there and nowhere else.

set(KVR_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Where qtbase_de.qm comes from")

set(_kvr_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(MAKE_DIRECTORY ${_kvr_bin})

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_kvr_gcc_runtime libgcc_s_dw2-1.dll)
else()
  set(_kvr_gcc_runtime libgcc_s_seh-1.dll)
endif()
set(KVR_WINDOWS_RUNTIME_FILES "")
foreach(dll libstdc++-6.dll ${_kvr_gcc_runtime} libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _kvr_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_kvr_path}" OR NOT EXISTS "${_kvr_path}")
    message(FATAL_ERROR "The compiler's runtime ${dll} was not found")
  endif()
  list(APPEND KVR_WINDOWS_RUNTIME_FILES ${_kvr_path})
endforeach()
set(_kvr_qm ${KVR_QT_TRANSLATIONS_DIR}/qtbase_de.qm)
if(NOT EXISTS ${_kvr_qm})
  message(FATAL_ERROR "Qt's German texts ${_kvr_qm} were not found (qt6-translations-l10n)")
endif()
list(APPEND KVR_WINDOWS_RUNTIME_FILES ${_kvr_qm})
file(COPY ${KVR_WINDOWS_RUNTIME_FILES} DESTINATION ${_kvr_bin})
file(WRITE ${_kvr_bin}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = .\n")

# Qt's and libcurl's DLLs come from the imported targets, at build time.
set(_kvr_copy ${CMAKE_COMMAND} -E copy_if_different)
add_custom_target(kvr_windows_runtime ALL
  COMMAND ${_kvr_copy} $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
          $<TARGET_FILE:Qt6::Test> $<TARGET_FILE:CURL::libcurl> ${_kvr_bin}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_kvr_bin}/platforms ${_kvr_bin}/styles
  COMMAND ${_kvr_copy} $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
          $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${_kvr_bin}/platforms
  COMMAND ${_kvr_copy} $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${_kvr_bin}/styles
  VERBATIM)
