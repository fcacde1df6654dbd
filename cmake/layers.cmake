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

# lv_refuse_links_above(TARGET FLOOR TABLE_FILE) stops the configure step when TARGET links,
# directly or through any target it links, the target of a show folder above FLOOR. A tool that
# only reads data of the lower floors keeps from pulling in the scenes and the show this way.
# Call it once every target it may reach exists (at the end of the configure step, say).
function(lv_refuse_links_above target floor table_file)
  lv_read_layers("${table_file}" layer)
  set(above "")
  foreach(folder IN LISTS layer_folders)
    if(layer_floor_${folder} GREATER floor)
      list(APPEND above ${layer_target_${folder}})
    endif()
  endforeach()
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST above)
      message(FATAL_ERROR "${target} links ${current}, above floor ${floor} of the layer table "
                          "(${table_file}); link the lower target that holds what it uses")
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${current} ${property})
      if(libs)
        # A static library's private links reach its users as $<LINK_ONLY:name>.
        string(REGEX REPLACE "\\$<LINK_ONLY:([^>]+)>" "\\1" libs "${libs}")
        list(APPEND queue ${libs})
      endif()
    endforeach()
  endwhile()
endfunction()
