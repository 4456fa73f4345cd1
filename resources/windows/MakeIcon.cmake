# cmake -DSVG=... -DICON=... -DRSVG_CONVERT=... -DCONVERT=... -P MakeIcon.cmake
# One picture per size that Windows asks for, from small lists to Explorer's
# large tiles, each drawn at its own size rather than scaled down.
get_filename_component(work ${ICON} DIRECTORY)
set(work ${work}/icon-sizes)
file(MAKE_DIRECTORY ${work})
set(pictures "")
foreach(size 16 20 24 32 40 48 64 128 256)
  set(png ${work}/${size}.png)
  execute_process(COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${SVG}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not draw ${SVG} at ${size} pixels")
  endif()
  list(APPEND pictures ${png})
endforeach()
execute_process(COMMAND ${CONVERT} ${pictures} ${ICON} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "convert could not write ${ICON}")
endif()
