# The layers and their include check.
#
# quorvat_layers(<layer> <folder> ...) names the layers bottom up, each with
# the folder that holds its sources, and writes the map that
# tools/layers/checked_compile.sh reads. quorvat_in_layer(<target> <layer>)
# compiles every source of a target through that launcher: the compile
# fails when the source lies outside the layer's folder or when the compiler
# opened a header of a higher layer, of no layer, or (outside the toolkit) of
# Qt, however the include was written.

set(QUORVAT_LAYER_MAP "${CMAKE_BINARY_DIR}/layers.txt")
set(quorvat_layer_rules
  "${CMAKE_SOURCE_DIR}/tools/layers/checked_compile.sh"
  "${CMAKE_SOURCE_DIR}/tools/layers/check_includes.awk"
  "${CMAKE_SOURCE_DIR}/tools/layers/compiler_messages.awk")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${quorvat_layer_rules})

function(quorvat_layers)
  set(lines "root ${CMAKE_SOURCE_DIR}\nbuild ${CMAKE_BINARY_DIR}\n")
  set(qt_dirs)
  foreach(qt_target Qt6::Core Qt6::Gui Qt6::Widgets)
    get_target_property(dirs ${qt_target} INTERFACE_INCLUDE_DIRECTORIES)
    list(APPEND qt_dirs ${dirs})
  endforeach()
  list(REMOVE_DUPLICATES qt_dirs)
  foreach(dir IN LISTS qt_dirs)
    string(APPEND lines "qt ${dir}\n")
  endforeach()
  set(rank 0)
  set(layers)
  while(ARGN)
    list(POP_FRONT ARGN layer folder)
    string(APPEND lines "layer ${rank} ${layer} ${folder}\n")
    list(APPEND layers ${layer})
    math(EXPR rank "${rank} + 1")
  endwhile()
  file(CONFIGURE OUTPUT "${QUORVAT_LAYER_MAP}" CONTENT "${lines}")
  set(digest_input "${lines}")
  foreach(rule IN LISTS quorvat_layer_rules)
    file(READ "${rule}" text)
    string(APPEND digest_input "${text}")
  endforeach()
  string(MD5 digest "${digest_input}")
  set(QUORVAT_LAYER_DIGEST ${digest} PARENT_SCOPE)
  set(QUORVAT_LAYER_NAMES ${layers} PARENT_SCOPE)
endfunction()

function(quorvat_in_layer target layer)
  if(NOT layer IN_LIST QUORVAT_LAYER_NAMES)
    message(FATAL_ERROR "${target}: unknown layer '${layer}'")
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
    "bash;${CMAKE_SOURCE_DIR}/tools/layers/checked_compile.sh;${QUORVAT_LAYER_MAP};${layer};${QUORVAT_LAYER_DIGEST}")
endfunction()
