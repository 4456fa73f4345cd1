# Every Windows program of this tree carries the same manifest and a version
# resource (product, version, company), so that Explorer and the list of
# installed programs name it; the window program also carries the icon.
#
#   kvr_windows_resources(TARGET DESCRIPTION "text" [ICON])

set(KVR_WINDOWS_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)
get_filename_component(KVR_WINDOWS_RESOURCES_DIR ${KVR_WINDOWS_RESOURCES_DIR} ABSOLUTE)
set(KVR_WINDOWS_ICON ${PROJECT_BINARY_DIR}/generated/kvr-companion.ico)

# The icon is drawn from the one scalable picture that the Linux desktop uses.
function(_kvr_windows_icon_target)
  if(TARGET kvr_windows_icon)
    return()
  endif()
  find_program(KVR_RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(KVR_IMAGEMAGICK_CONVERT convert REQUIRED)
  set(svg ${KVR_WINDOWS_RESOURCES_DIR}/kvr-companion.svg)
  add_custom_command(OUTPUT ${KVR_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -DSVG=${svg} -DICON=${KVR_WINDOWS_ICON} -DRSVG_CONVERT=${KVR_RSVG_CONVERT}
            -DCONVERT=${KVR_IMAGEMAGICK_CONVERT} -P ${KVR_WINDOWS_RESOURCES_DIR}/windows/MakeIcon.cmake
    DEPENDS ${svg} ${KVR_WINDOWS_RESOURCES_DIR}/windows/MakeIcon.cmake
    VERBATIM)
  add_custom_target(kvr_windows_icon DEPENDS ${KVR_WINDOWS_ICON})
endfunction()

function(kvr_windows_resources target)
  cmake_parse_arguments(ARG "ICON" "DESCRIPTION" "" ${ARGN})
  get_target_property(KVR_RC_NAME ${target} OUTPUT_NAME)
  if(NOT KVR_RC_NAME)
    set(KVR_RC_NAME ${target})
  endif()
  set(KVR_RC_FILE_NAME ${KVR_RC_NAME}.exe)
  set(KVR_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(KVR_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(KVR_RC_MANIFEST ${KVR_WINDOWS_RESOURCES_DIR}/windows/kvr-companion.manifest)
  set(depends ${KVR_RC_MANIFEST})
  set(KVR_RC_ICON "")
  if(ARG_ICON)
    _kvr_windows_icon_target()
    set(KVR_RC_ICON "1 ICON \"${KVR_WINDOWS_ICON}\"")
    list(APPEND depends ${KVR_WINDOWS_ICON})
    add_dependencies(${target} kvr_windows_icon)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${KVR_WINDOWS_RESOURCES_DIR}/windows/executable.rc.in ${rc} @ONLY)
  # The texts are UTF-8, as is every file of this tree.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}" COMPILE_OPTIONS --codepage=65001)
  target_sources(${target} PRIVATE ${rc})
endfunction()
