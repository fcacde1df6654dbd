# The show's layers, read from the one table in docs/architecture.md ("Layers" section): each row
# is `| FLOOR | `FOLDER/` | `TARGET` | ... |`. Used by src/CMakeLists.txt to build one target per
# folder and by check_layers.cmake to refuse an include that climbs.
#
# lv_read_layers(TABLE_FILE PREFIX) sets PREFIX_folders (bottom floor first) and, for each
# folder, PREFIX_floor_<folder> and PREFIX_target_<folder>.
function(lv_read_layers table_file prefix)
  file(STRINGS "${table_file}" rows REGEX "^\\| *[0-9]+ *\\| *`[a-z_]+/` *\\| *`[a-z_]+` *\\|")
  if(NOT rows)
    message(FATAL_ERROR "${table_file}: no layer rows (| FLOOR | `folder/` | `target` | ... |)")
  endif()
  set(folders "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^\\| *([0-9]+) *\\| *`([a-z_]+)/` *\\| *`([a-z_]+)` *\\|" _ "${row}")
    set(floor ${CMAKE_MATCH_1})
    set(folder ${CMAKE_MATCH_2})
    if(folder IN_LIST folders)
      message(FATAL_ERROR "${table_file}: the folder ${folder}/ has two rows")
    endif()
    list(APPEND folders ${folder})
    set(${prefix}_floor_${folder} ${floor} PARENT_SCOPE)
    set(${prefix}_target_${folder} ${CMAKE_MATCH_3} PARENT_SCOPE)
  endforeach()
  set(${prefix}_folders ${folders} PARENT_SCOPE)
endfunction()
