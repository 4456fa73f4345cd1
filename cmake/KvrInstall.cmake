# The installation: the program, its scanner bridge and library under one folder
# (default /opt/kvr-companion), a menu entry and an icon where desktops look
# for them, and the shared settings folder opened to group "users" the way
# the Windows installer prepares it. The package takes the component
# "program"; the settings folder is prepared by its post-install step.
set(KVR_DESKTOP_DATA_DIR "/usr/local/share" CACHE PATH "Where the menu entry and the icon go")
set(KVR_SHARED_DATA_DIR "/var/lib" CACHE PATH "The machine's shared application-data folder")

install(TARGETS kvr-companion kvr-scanner-bridge RUNTIME DESTINATION bin COMPONENT program)
install(TARGETS vtx5 LIBRARY DESTINATION lib COMPONENT program)

kvr_install_installation_defaults(bin UNIX)

# The menu entry is made when installing, so that its Exec line names the
# prefix actually used (cmake --install --prefix, the package's).
install(CODE "configure_file(\"${PROJECT_SOURCE_DIR}/resources/kvr-companion.desktop.in\"
                             \"${PROJECT_BINARY_DIR}/kvr-companion.desktop\" @ONLY)"
        COMPONENT program)
install(FILES ${PROJECT_BINARY_DIR}/kvr-companion.desktop
        DESTINATION ${KVR_DESKTOP_DATA_DIR}/applications COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/resources/kvr-companion.svg
        DESTINATION ${KVR_DESKTOP_DATA_DIR}/icons/hicolor/scalable/apps COMPONENT program)

install(CODE "
  set(settings_dir \"\$ENV{DESTDIR}${KVR_SHARED_DATA_DIR}/veldmark/KVR Companion Application\")
  file(MAKE_DIRECTORY \"\${settings_dir}\")
  foreach(dir \"\$ENV{DESTDIR}${KVR_SHARED_DATA_DIR}/veldmark\" \"\${settings_dir}\")
    execute_process(COMMAND chmod 0775 \"\${dir}\")
    execute_process(COMMAND setfacl -m g:users:rwx -m d:g:users:rwx \"\${dir}\"
                    RESULT_VARIABLE acl_result)
    if(NOT acl_result EQUAL 0)
      message(WARNING \"Could not open \${dir} to group users\")
    endif()
  endforeach()
" COMPONENT settings-folder)
