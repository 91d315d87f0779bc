#!/usr/bin/env bash
# The include check of the layers on a small tree of its own: each case
# compiles one source through tools/layers/checked_compile.sh with the real
# compiler and expects the compile to pass, or to fail naming the breach.
#
#   layer_check_test.sh <source folder> <work folder> <compiler> <Qt include folder>...
set -uo pipefail
source_root=$1 work=$2 compiler=$3
shift 3
qt_dirs=("$@")
checker="$source_root/tools/layers/checked_compile.sh"

rm -rf "$work"
mkdir -p "$work/tree" "$work/build"
tree="$work/tree" map="$work/layers.txt"
{
  echo "root $tree"
  echo "build $work/build"
  for d in "${qt_dirs[@]}"; do echo "qt $d"; done
  echo "layer 0 platform platform"
  echo "layer 1 engine engine"
  echo "layer 2 logic logic"
  echo "layer 3 toolkit toolkit"
  echo "layer 4 program app"
} >"$map"

write() {  # write <path> <text>
  mkdir -p "$(dirname "$tree/$1")"
  printf '%b' "$2" >"$tree/$1"
}

# Headers of each layer, and one outside every layer.
write platform/names.h '#pragma once\n#include <string>\n'
write engine/table.h '#pragma once\n#include "platform/names.h"\n'
write logic/list/rows.h '#pragma once\n#include "engine/table.h"\n'
write toolkit/toolkit.h '#pragma once\n#include "logic/list/rows.h"\nstruct Font { int size; };\n'
write toolkit/registry.h '#pragma once\n#include <QString>\n#include "toolkit/toolkit.h"\n'
write toolkit/qt/browse_qt.h '#pragma once\n#include "toolkit/registry.h"\n'
write tests/helper.h '#pragma once\n'
write app/players.h '#pragma once\n#include "platform/names.h"\n'

qt_flags=()
for d in "${qt_dirs[@]}"; do qt_flags+=(-I "$d"); done

failures=0
n=0
# check <layer> <source> <text> <expected: "ok" or a piece of the message>
check() {
  local layer=$1 source=$2 text=$3 expected=$4
  n=$((n + 1))
  write "$source" "$text"
  local object="$work/build/case$n.o" output status
  output=$(cd "$work/build" && bash "$checker" "$map" "$layer" digest \
    "$compiler" -std=c++20 -fPIC -I "$tree" "${qt_flags[@]}" -o "$object" -c "$tree/$source" 2>&1)
  status=$?
  if [[ "$expected" == ok ]]; then
    if ((status != 0)); then
      echo "FAIL: $source ($layer) should pass:"; echo "$output"; failures=$((failures + 1))
    elif [[ ! -f "$object" ]]; then
      echo "FAIL: $source: no object file written"; failures=$((failures + 1))
    fi
  else
    if ((status == 0)); then
      echo "FAIL: $source ($layer) passed; expected: $expected"; failures=$((failures + 1))
    elif [[ "$output" != *"$expected"* ]]; then
      echo "FAIL: $source ($layer): expected '$expected' in:"; echo "$output"; failures=$((failures + 1))
    elif [[ -f "$object" ]]; then
      echo "FAIL: $source: the object file of a breach was kept"; failures=$((failures + 1))
    fi
  fi
  rm -f "$tree/$source"
}

# A tree that keeps the layers: lower includes, its own layer, system headers,
# Qt in the toolkit, generated files of the library being built.
check engine engine/table.cpp '#include "engine/table.h"\n#include <vector>\n' ok
check logic logic/list/rows.cpp '#include "logic/list/rows.h"\n' ok
check toolkit toolkit/registry.cpp '#include "toolkit/registry.h"\n#include <QtCore/QString>\n' ok
check program app/quorvat.cpp '#include "toolkit/toolkit.h"\n#include "app/players.h"\n' ok
write "../build/moc_registry.cpp" '#include "../tree/toolkit/registry.h"\n'
check toolkit toolkit/mocs.cpp '#include "../../build/moc_registry.cpp"\n' ok

# Breaches, however the include is spelled.
check engine engine/table.cpp '#include <toolkit/toolkit.h>\nFont f;\n' \
  'engine/table.cpp: includes toolkit/toolkit.h (toolkit above engine)'
check engine engine/table.cpp '#include "../toolkit/toolkit.h"\n' \
  'engine/table.cpp: includes toolkit/toolkit.h (toolkit above engine)'
check engine engine/table.cpp '#include "./toolkit/registry.h"\n' \
  'engine/table.cpp: includes toolkit/registry.h (toolkit above engine)'
check platform platform/names.cpp '#include "engine/table.h"\n' \
  'platform/names.cpp: includes engine/table.h (engine above platform)'
check logic logic/list/paged_list.cpp '#include "../../toolkit/qt/browse_qt.h"\n' \
  'logic/list/paged_list.cpp: includes toolkit/qt/browse_qt.h (toolkit above logic)'
check program app/main_window.cpp '#include <qstring.h>\n' \
  'a Qt header outside the toolkit (program)'
check engine engine/table.cpp '#include <QtCore/QString>\n' \
  'engine/table.cpp: includes '
check engine engine/table.cpp '#include <QtCore/QString>\n' \
  'a Qt header outside the toolkit (engine)'
check logic logic/list/rows.cpp '#include "QString"\n' \
  'a Qt header outside the toolkit (logic)'
check engine engine/table.cpp '#include "tests/helper.h"\n' \
  "engine/table.cpp: includes tests/helper.h, which lies in no layer's folder"
# A lower layer's header that includes a higher one's, met from a higher layer.
write platform/names.h '#pragma once\n#include "logic/list/rows.h"\n'
write logic/list/rows.h '#pragma once\n'
check program app/main.cpp '#include "platform/names.h"\n' \
  'platform/names.h: includes logic/list/rows.h (logic above platform)'
write platform/names.h '#pragma once\n#include <string>\n'
# A source compiled into a layer whose folder it does not lie in.
check toolkit app/browse.cpp '#include "toolkit/toolkit.h"\n' \
  "app/browse.cpp: compiled into the toolkit layer's library, but lies outside toolkit/"
# A compile error reaches the build as the compiler wrote it.
check engine engine/broken.cpp 'int x = ;\n' 'error'

if ((failures)); then
  echo "$failures of $n cases failed"
  exit 1
fi
echo "all $n cases as expected"
