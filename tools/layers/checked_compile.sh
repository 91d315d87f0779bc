#!/usr/bin/env bash
# The compiler launcher of every layer's library: compiles one source as the
# build asks, with -H added, and checks each include the compiler resolved
# (the file it opened, however the #include was spelled) against the layers.
#
#   checked_compile.sh <layers map> <layer> <rules digest> <compiler> <arguments>...
#
# The digest changes whenever the map or these scripts do, so that a change of
# the rules changes every checked command and the build compiles them again.
# The map is written by the configure (cmake/Layers.cmake). A source must lie
# in its layer's folder; a file may include files of its own layer or of lower
# ones, and only the toolkit may include Qt's headers. A breach fails the
# compile, names the file and the header, and removes the object file.
set -uo pipefail
map=$1 layer=$2
shift 3
here=$(dirname "${BASH_SOURCE[0]}")

tree=$(mktemp) || exit 1
trap 'rm -f "$tree"' EXIT
"$@" -H 2>"$tree"
status=$?
awk -f "$here/compiler_messages.awk" "$tree" >&2
((status == 0)) || exit "$status"

source="" object=""
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  case ${args[i]} in
    -c) source=${args[i + 1]} ;;
    -o) object=${args[i + 1]} ;;
  esac
done
if ! awk -v map="$map" -v layer="$layer" -v source="$source" -v cwd="$PWD" \
     -f "$here/check_includes.awk" "$tree" >&2; then
  [[ -n "$object" ]] && rm -f "$object"
  exit 1
fi
