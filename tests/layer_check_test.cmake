# The layer check on a tree of its own: it must pass a tree that keeps the
# layers and name every include that breaks them.
#   cmake -DCHECKER=tools/check_layers.cmake -DWORK=<scratch folder> -P layer_check_test.cmake
file(REMOVE_RECURSE "${WORK}")

function(write path text)
  file(WRITE "${WORK}/${path}" "${text}")
endfunction()

function(run_check out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DMAP=${WORK}/layers.txt -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "expected '${text}' in:\n${output}")
  endif()
endfunction()

# A tree that keeps the layers: lower includes, own layer, system and Qt
# headers where they may be.
write(platform/names.h "#include <string>\n")
write(app/data/engine/table.h "#include \"platform/names.h\"\n#include <vector>\n")
write(app/data/engine/table.cpp "#include \"app/data/engine/table.h\"\n")
write(app/list/rows.h "  #  include \"app/data/engine/table.h\"\n")
write(toolkit/window.h "#include <QWidget>\n#include \"app/list/rows.h\"\n")
write(app/main.cpp "#include \"toolkit/window.h\"\n#include <queue>\n")
write(layers.txt "0 platform platform/names.h\n1 engine app/data/engine/table.h\n1 engine app/data/engine/table.cpp\n2 logic app/list/rows.h\n3 toolkit toolkit/window.h\n4 program app/main.cpp\n")
run_check(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a tree that keeps the layers failed the check:\n${output}")
endif()

# Each way of breaking them.
write(app/data/engine/table.cpp "#include \"app/data/engine/table.h\"\n#include \"toolkit/window.h\"\n#include <QString>\n")
write(platform/names.h "#include <string>\n#include \"app/list/rows.h\"\n")
write(app/list/rows.h "#include \"app/list/unlisted.h\"\n")
write(app/list/unlisted.h "\n")
write(app/main.cpp "#include \"toolkit/window.h\"\n#include <QtCore/QObject>\n")
run_check(result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree that breaks the layers:\n${output}")
endif()
expect_in("${output}" "app/data/engine/table.cpp: includes \"toolkit/window.h\" (toolkit above engine)")
expect_in("${output}" "app/data/engine/table.cpp: includes <QString>, a Qt header outside the toolkit (engine)")
expect_in("${output}" "platform/names.h: includes \"app/list/rows.h\" (logic above platform)")
expect_in("${output}" "app/list/rows.h: includes \"app/list/unlisted.h\", which no layer lists")
expect_in("${output}" "app/main.cpp: includes <QtCore>, a Qt header outside the toolkit (program)")
expect_in("${output}" "5 include(s) against the layers")
