# The dealer's defaults are no part of the program: an installation for a
# dealer supplies them beside the executable, in installation.ini.
set(KVR_DEFAULT_ACCESS_KEY "" CACHE STRING "Default store API access key written to installation.ini")
set(KVR_SHOP_ADDRESS "" CACHE STRING "Default shop address (https://...) written to installation.ini")

# kvr_install_installation_defaults(DESTINATION UNIX|CRLF): installs the file
# into DESTINATION of component "program" when either default is given.
function(kvr_install_installation_defaults destination line_ends)
  set(installation_defaults "")
  if(KVR_DEFAULT_ACCESS_KEY)
    string(APPEND installation_defaults "CONFIG_APP_KEY=${KVR_DEFAULT_ACCESS_KEY}\n")
  endif()
  if(KVR_SHOP_ADDRESS)
    string(APPEND installation_defaults "REST_API_BASKET_URL=${KVR_SHOP_ADDRESS}\n")
  endif()
  set(file ${PROJECT_BINARY_DIR}/installation.ini)
  if(installation_defaults)
    # The file ends with the last line's end, which file(CONFIGURE) adds.
    string(STRIP "[GLOBAL]\n${installation_defaults}" installation_ini)
    file(CONFIGURE OUTPUT ${file} CONTENT "@installation_ini@" @ONLY NEWLINE_STYLE ${line_ends})
    install(FILES ${file} DESTINATION ${destination} COMPONENT program)
  else()
    file(REMOVE ${file})
  endif()
endfunction()
