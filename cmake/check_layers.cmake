# Refuses an include that climbs: run as
#   cmake -DLV_SOURCE_ROOT=DIR -DLV_LAYER_TABLE=FILE [-DLV_STAMP=FILE] -P check_layers.cmake
# Every `#include "FOLDER/..."` in a .h or .cpp below DIR/<folder>/ must name platform/, the
# file's own folder, or a folder on a lower floor of the table. An include of a show folder the
# table does not list is refused too, so a new folder gets its row before it is used. Exits with
# an error listing every offending line; writes LV_STAMP when all is well.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

lv_read_layers("${LV_LAYER_TABLE}" layer)

set(problems "")
foreach(folder IN LISTS layer_folders)
  set(floor ${layer_floor_${folder}})
  file(GLOB_RECURSE files "${LV_SOURCE_ROOT}/${folder}/*.h" "${LV_SOURCE_ROOT}/${folder}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/[^\"]*\"")
        continue()
      endif()
      set(target_folder ${CMAKE_MATCH_1})
      if(target_folder STREQUAL "platform" OR target_folder STREQUAL folder)
        continue()
      endif()
      file(RELATIVE_PATH where "${LV_SOURCE_ROOT}" "${file}")
      if(NOT DEFINED layer_floor_${target_folder})
        string(APPEND problems "  ${where}:${number}: ${line}: ${target_folder}/ has no row in "
               "the layer table\n")
      elseif(NOT layer_floor_${target_folder} LESS floor)
        string(APPEND problems "  ${where}:${number}: ${line}: ${folder}/ (floor ${floor}) may "
               "not include ${target_folder}/ (floor ${layer_floor_${target_folder}}); only "
               "platform/ and folders on lower floors\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "includes that climb the layers (table: ${LV_LAYER_TABLE}):\n${problems}")
endif()
if(LV_STAMP)
  file(TOUCH "${LV_STAMP}")
endif()
