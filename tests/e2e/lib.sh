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
  if [ -s "$WORK/program.log" ]; then
    echo "---- the program's output (last 60 lines):" >&2
    tail -n 60 "$WORK/program.log" >&2
  fi
  exit 1
}

# Every wait polls for the state it needs and gives up after a bound, so a
# loaded machine only takes longer and a quiet one never waits for nothing.
# The bound in seconds; E2E_TIMEOUT overrides it (slow builds).
WAIT_SECONDS=${E2E_TIMEOUT:-30}

# wait_until [-t SECONDS] COMMAND...: runs the command every 50 ms until it
# succeeds; returns 1 when the time is up, or at once when the program has
# ended without the command succeeding.
wait_until() {
  local seconds=$WAIT_SECONDS deadline
  if [ "$1" = -t ]; then
    seconds=$2
    shift 2
  fi
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then
      "$@" && return 0
      echo "note: the program ended while waiting for: $*" >&2
      return 1
    fi
    sleep 0.05
  done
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

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Waits for the program to end and sets EXIT_CODE to its exit code. Call it
# in the shell that started the program, never inside $(...): only that
# shell can collect the program's exit status.
EXIT_CODE=""
wait_exit() {
  EXIT_CODE=""
  wait_until process_gone "$APP_PID" || fail "the program did not end"
  EXIT_CODE=0
  wait "$APP_PID" || EXIT_CODE=$?
  APP_PID=""
}

# Prints the id of a visible window whose title matches the extended regular
# expression and whose outer size is WIDTHxHEIGHT ("" for any), if there is
# one now.
window_now() {
  local pattern=$1 size=${2:-} id
  for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
    if [ -z "$size" ] || [ "$(outer_size "$id")" = "$size" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# The same, waiting for it. Titles are matched as the window manager reads
# them (Latin-1 for plain titles), so patterns keep to ASCII.
find_window_re() {
  local found
  found=$(wait_until window_now "$@") || return 1
  echo "$found"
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

# Is the window gone or no longer shown?
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# The ids of the program's windows that are shown (its menus' popups
# included), one a line, sorted.
program_windows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | sort; }
# Prints the program's shown windows that are not among the ids given, if any.
new_program_windows() {
  local found
  found=$(comm -13 <(printf '%s\n' "$@" | sort) <(program_windows) | grep .) || return 1
  echo "$found"
}

# Sends keys to a window, once it is the active one.
keys() {
  local id=$1
  shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers --delay 60 "$@"
}

# Answers a box with keys and waits until it is gone.
answer() {
  local id=$1
  shift
  keys "$id" "$@"
  wait_until window_gone "$id" || fail "the box $id is still shown after: $*"
}

# Opens a menu with its access key, waits for its popup, sends the keys that
# pick the item and waits until the popup has closed again.
menu() {
  local id=$1 open=$2 before popups popup
  shift 2
  before=$(program_windows)
  keys "$id" "$open"
  # shellcheck disable=SC2086
  popups=$(wait_until new_program_windows $before) || fail "the menu $open did not open"
  xdotool key --clearmodifiers --delay 80 "$@"
  for popup in $popups; do
    wait_until window_gone "$popup" || fail "the menu $open did not close after: $*"
  done
}

# A close request, as the window manager's Alt+F4 makes it.
close_window() {
  local id=$1
  keys "$id" alt+F4
  wait_until window_gone "$id" && return 0
  screenshot root "close-failed-$id"
  fail "the window $id did not close (active window: $(xdotool getactivewindow getwindowname 2>&1 | tr '\n' ' '))"
}

# Types into a window, once it is the active one.
type_text() {
  local id=$1
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool type --delay 60 "$2"
}

# Clicks at a point of a window's client area.
click_at() {
  local id=$1 x=$2 y=$3 ox oy
  read -r ox oy < <(client_origin "$id")
  xdotool mousemove --sync $((ox + x)) $((oy + y)) click 1
}

# Is EloFIDE.htm written to its end (the page's last line)?
page_complete() { grep -q '</BODY></HTML>' "$WORK/data/EloFIDE.htm" 2>/dev/null; }

# Rows of EloFIDE.htm as "code|name|country" lines (names with trailing blanks cut).
page_rows() {
  perl "$SOURCE/tests/e2e/page_rows.pl" "$WORK/data/EloFIDE.htm"
}

# The visible players of the table in an order: name, elo or games; an optional
# filter "pais=XXX" or "qmw". Same line format as page_rows.
expected_rows() {
  perl "$SOURCE/tests/e2e/expected_rows.pl" "$WORK/data/fidejl06.dbf" "$@"
}
