# The include check of the layers, in the manner of a dependency checker.
#
#   cmake -DROOT=<source folder> -DMAP=<build>/layers.txt -P tools/check_layers.cmake
#
# MAP has a line "rank layer path" for every file of a layer (the build
# writes it from the layers' source lists, bottom layer rank 0). Each file may
# include headers of its own layer or of lower ones; a project header that
# no layer lists is an error as well, and so is a Qt header outside the
# toolkit layer. Every fault is printed, "file: includes header (layer > layer)",
# and the script fails when there is one.
if(NOT ROOT OR NOT MAP)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -DMAP=<layers.txt> -P check_layers.cmake")
endif()

set(qt_layer toolkit)
file(STRINGS "${MAP}" entries)
set(files)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^([0-9]+) ([a-z]+) (.+)$")
    message(FATAL_ERROR "${MAP}: unreadable line '${entry}'")
  endif()
  set("rank_${CMAKE_MATCH_3}" ${CMAKE_MATCH_1})
  set("layer_${CMAKE_MATCH_3}" ${CMAKE_MATCH_2})
  list(APPEND files "${CMAKE_MATCH_3}")
endforeach()

set(faults)
foreach(file IN LISTS files)
  set(rank "${rank_${file}}")
  set(layer "${layer_${file}}")
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      if(DEFINED "rank_${header}")
        if(rank_${header} GREATER rank)
          list(APPEND faults "${file}: includes \"${header}\" (${layer_${header}} above ${layer})")
        endif()
      elseif(EXISTS "${ROOT}/${header}" AND header MATCHES "^(app|platform|toolkit)/")
        list(APPEND faults "${file}: includes \"${header}\", which no layer lists")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)")
      if(NOT layer STREQUAL qt_layer)
        list(APPEND faults "${file}: includes <${CMAKE_MATCH_1}>, a Qt header outside the toolkit (${layer})")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files checked)
if(faults)
  list(JOIN faults "\n" text)
  message("${text}")
  list(LENGTH faults count)
  message(FATAL_ERROR "Layer check: ${count} include(s) against the layers in ${checked} files.")
endif()
message(STATUS "Layer check: ${checked} files, every include within its layer or below.")
