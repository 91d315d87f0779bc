# Source lists and layers.
#
# Every target names its files. quorvat_require_listed() stops the configure
# when a source file below the given folders is built by no target, so a new
# file is never silently left out.

# Absolute paths of the sources of every target defined so far.
function(quorvat_listed_sources out)
  set(listed)
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      get_target_property(source_dir ${target} SOURCE_DIR)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
        list(APPEND listed "${path}")
      endforeach()
    endforeach()
  endwhile()
  set(${out} "${listed}" PARENT_SCOPE)
endfunction()

# quorvat_require_listed(<glob>...): globs relative to the source folder.
function(quorvat_require_listed)
  set(patterns)
  foreach(glob IN LISTS ARGN)
    list(APPEND patterns "${CMAKE_SOURCE_DIR}/${glob}")
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  quorvat_listed_sources(listed)
  set(missing)
  foreach(path IN LISTS found)
    if(NOT path IN_LIST listed)
      file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${path}")
      list(APPEND missing "${name}")
    endif()
  endforeach()
  if(missing)
    list(SORT missing)
    list(JOIN missing "\n  " names)
    message(FATAL_ERROR "These files are built by no target:\n  ${names}\n"
                        "Add each to the source list of its target (layers in CMakeLists.txt, "
                        "tests in tests/CMakeLists.txt, tools/CMakeLists.txt, bench/CMakeLists.txt).")
  endif()
endfunction()
