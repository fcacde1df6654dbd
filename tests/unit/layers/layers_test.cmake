# Runs cmake/check_layers.cmake as the build does, on the real tree and on a planted one.
set(check ${LV_SOURCE_DIR}/cmake/check_layers.cmake)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DLV_SOURCE_ROOT=${LV_SOURCE_DIR}/src
          -DLV_LAYER_TABLE=${LV_SOURCE_DIR}/docs/architecture.md -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "src/ should pass the include check, but:\n${out}${err}")
endif()

set(fixture ${LV_SOURCE_DIR}/tests/fixtures/layers)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DLV_SOURCE_ROOT=${fixture}/src -DLV_LAYER_TABLE=${fixture}/table.md
          -P ${check}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the planted tree passed the include check:\n${report}")
endif()

# Each refused line, with the reason the check gives for it.
set(expected
    "audio/player.h:5: #include \"app/main_window.h\": audio/ (floor 2) may not include app/ (floor 3)"
    "render/view.cpp:5: #include \"audio/player.h\": render/ (floor 2) may not include audio/ (floor 2)"
    "render/view.h:4: #include \"timeline/effect.h\": timeline/ has no row in the layer table")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name\n  ${line}\nin:\n${report}")
  endif()
endforeach()
# Nothing else: includes of the own folder, of lower floors and of platform/ pass, and so
# does the top folder's include of everything below it.
string(REGEX MATCHALL "[a-z_]+/[a-z_]+\\.(h|cpp):[0-9]+: #include" named "${report}")
list(LENGTH named count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the check named ${count} lines, not the 3 planted ones:\n${report}")
endif()
