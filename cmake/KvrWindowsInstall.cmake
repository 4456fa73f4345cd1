# What the setup program puts into the program folder (component "program"),
# laid out as in the build's bin folder: the program and both scanner
# bridges, the compiler's runtime, Qt with the Windows platform plugin, its
# style and German texts, libcurl, the dealer's installation.ini and the
# maker's VTX5.dll. Our stand-in VTX5.dll is component "demo-library", for a
# demo setup program only; the installer's helper is component "setup-helper".
install(TARGETS kvr-companion kvr-scanner-bridge RUNTIME DESTINATION . COMPONENT program)
install(PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kvr-scanner-bridge-i686.exe DESTINATION . COMPONENT program)
install(FILES ${KVR_WINDOWS_RUNTIME_FILES} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qt.conf
        DESTINATION . COMPONENT program)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
              $<TARGET_FILE:CURL::libcurl>
        DESTINATION . COMPONENT program)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms COMPONENT program)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles COMPONENT program)
kvr_install_installation_defaults(. CRLF)

# The scanner maker's library, checked by scripts/package-windows before it
# comes here.
set(KVR_VTX5_DLL "" CACHE FILEPATH "The scanner maker's VTX5.dll, for the setup program")
if(KVR_VTX5_DLL)
  install(FILES ${KVR_VTX5_DLL} DESTINATION . RENAME VTX5.dll COMPONENT program)
endif()

install(TARGETS vtx5 RUNTIME DESTINATION . COMPONENT demo-library)
install(TARGETS kvr-settings-folder RUNTIME DESTINATION . COMPONENT setup-helper)
