# Helpers for the end-to-end tests: a virtual X display with a small window
# manager, the real program started in a data folder of its own, windows
# found by title and size, keys and clicks sent with xdotool, screenshots.
#
# Each test script is called as: TEST.sh QUORVAT_BINARY TOOLS_DIR OUTPUT_DIR
set -euo pipefail

QUORVAT=$1
TOOLS=$2
OUTPUT=$3
SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$SOURCE/tests/e2e/display.sh"
TEST_NAME=$(basename "$0" .sh)
SHOTS="$OUTPUT/$TEST_NAME"
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
EDITION_TITLE="Lista Elo RORO Darur 2006 - 6.07.2006 - v1.24"
# Row of the list's header in the list window's client area: the menu bar
# (about 22 pixels here), the list at row 5, then half a header row.
LIST_HEADER_Y=36
XVFB_PID=""
WM_PID=""
APP_PID=""

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A data folder with a generated table of N players (deleted share in per mille),
# the catalogues, a recording xdg-open first on PATH and an empty Windows folder.
make_data_folder() {
  local players=$1 deleted=${2:-20}
  mkdir -p "$WORK/data/i18n" "$WORK/bin" "$WORK/windows"
  "$TOOLS/quorvat_make_players" --players "$players" --seed 7 --deleted-permille "$deleted" \
    --out "$WORK/data/fidejl06.dbf" >/dev/null
  local lang
  for lang in en_EN eu_EU; do
    "$TOOLS/quorvat_make_catalogue" "$SOURCE/tools/catalogues/$lang.txt" "$WORK/data/i18n/$lang.hit"
  done
  cat >"$WORK/bin/xdg-open" <<SH
#!/bin/sh
printf '%s\n' "\$*" >> "$WORK/xdg-open.log"
SH
  chmod +x "$WORK/bin/xdg-open"
  export PATH="$WORK/bin:$PATH"
  export WINDIR="$WORK/windows"
  unset LANG LC_ALL || true
}

start_program() {
  (cd "$WORK/data" && exec "$QUORVAT") >"$WORK/program.log" 2>&1 &
  APP_PID=$!
}

# Waits for the program to end; prints its exit code.
wait_exit() {
  local code=0
  for _ in $(seq 300); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
  wait "$APP_PID" || code=$?
  APP_PID=""
  echo "$code"
}

# Prints the id of a visible window whose title matches the extended regular
# expression and whose outer size is WIDTHxHEIGHT ("" for any), waiting up
# to 15 s. Titles are matched as the window manager reads them (Latin-1 for
# plain titles), so patterns keep to ASCII.
find_window_re() {
  local pattern=$1 size=${2:-} id
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
      if [ -z "$size" ] || [ "$(outer_size "$id")" = "$size" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# The same for an exact ASCII title.
find_window() {
  find_window_re "^$(printf '%s' "$1" | sed 's/[].[^$*?+(){}|\\]/\\&/g')\$" "${2:-}"
}

# Top-left corner of a window's client area on the screen: "X Y".
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}'
}

screenshot() {
  local id=$1 name=$2
  import -window "$id" "$SHOTS/$name.png" 2>/dev/null || import -window root "$SHOTS/$name.png"
}

keys() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.3
}

# Opens a menu with its access key, then sends the keys that pick the item.
menu() {
  local id=$1 open=$2
  shift 2
  keys "$id" "$open"
  sleep 0.4
  xdotool key --clearmodifiers --delay 80 "$@"
  sleep 0.5
}

# A close request, as the window manager's Alt+F4 makes it.
close_window() {
  local id=$1
  for _ in 1 2 3; do
    keys "$id" alt+F4
    for _ in $(seq 30); do
      xwininfo -id "$id" >/dev/null 2>&1 || return 0
      xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || return 0
      sleep 0.1
    done
  done
}

type_text() {
  xdotool type --delay 60 "$1"
  sleep 0.3
}

# Clicks at a point of a window's client area.
click_at() {
  local id=$1 x=$2 y=$3 ox oy
  read -r ox oy < <(client_origin "$id")
  xdotool mousemove --sync $((ox + x)) $((oy + y)) click 1
  sleep 0.4
}

# Rows of EloFIDE.htm as "code|name|country" lines (names with trailing blanks cut).
page_rows() {
  perl "$SOURCE/tests/e2e/page_rows.pl" "$WORK/data/EloFIDE.htm"
}

# The visible players of the table in an order: name, elo or games; an optional
# filter "pais=XXX" or "qmw". Same line format as page_rows.
expected_rows() {
  perl "$SOURCE/tests/e2e/expected_rows.pl" "$WORK/data/fidejl06.dbf" "$@"
}
