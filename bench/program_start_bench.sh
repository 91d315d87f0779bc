#!/usr/bin/env bash
# The program's start on a virtual X display with a window manager: from the
# launch to the language window, from OK to the list window shown with its
# rows painted, and their sum, for a first start (no index: it is built) and
# a later start (index present), with the program's peak resident memory
# (VmHWM just before it is closed). Several runs; medians are printed.
#
#   bench/program_start_bench.sh --program build-bench/quorvat --cache DIR --sizes 70000,1000000
#
# Windows are found by build-bench/bench/quorvat_window_poll (--poller FILE),
# which looks every millisecond; the rows by captures of the list window.
#
# tools/bench.sh runs it with the generated tables of its cache. Each size is
# run on a copy of the table in a scratch folder, so the cache is not touched.
# BENCH_START_RUNS sets the runs per case (5 by default).
set -uo pipefail

PROGRAM="" POLLER="" CACHE="" SIZES="70000,1000000"
while [ $# -ge 2 ]; do
  case $1 in
    --program) PROGRAM=$2 ;;
    --poller) POLLER=$2 ;;
    --cache) CACHE=$2 ;;
    --sizes) SIZES=$2 ;;
    *) echo "unknown option $1 (use --program FILE [--poller FILE] --cache DIR --sizes N,M)" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "${BENCH_TRACE:-}" ] && set -x
RUNS=${BENCH_START_RUNS:-5}
[ -n "$PROGRAM" ] && PROGRAM=$(realpath "$PROGRAM")
POLLER=${POLLER:-$(dirname "$PROGRAM")/bench/quorvat_window_poll}
TITLE="Lista Elo RORO Darur 2006 - 6.07.2006 - v1.24"
TITLE_RE="^$(printf '%s' "$TITLE" | sed 's/[].[^$*?+(){}|\\]/\\&/g')\$"
LANGUAGE_SIZE=250x200
LIST_SIZE=675x310
# The even rows of the list are painted in this colour (red 227, green 232,
# blue 250); a capture of the window holding it shows the rows filled.
ROW_COLOUR=$'\xe3\xe8\xfa'
WAIT_MS=60000  # longest wait for a window or its rows

WORK=$(mktemp -d)
XVFB_PID="" WM_PID="" APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Milliseconds since the epoch with microseconds, without a subprocess per
# call: EPOCHREALTIME is bash's own clock.
now() { local t=${EPOCHREALTIME/[.,]/}; printf '%d.%03d' $((t / 1000)) $((t % 1000)); }

row() {  # measure players ours note
  printf '%-44s %9s %12s %12s %8s  %-18s %s\n' "$1" "$2" "$3" "-" "-" "-" "${4:-}"
}

# The display and outer_size, shared with the end-to-end tests.
source "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/e2e/display.sh"

# Waits for a visible window of the edition's title and outer size SIZE with
# the poller (one look at the X server every millisecond). Sets FOUND_ID,
# FOUND_AT (ms since the epoch, when the poller saw it), POLL_MS (mean length
# of a round) and LAST_MS (the last round: how late it may have been seen).
wait_window() {
  local size=$1 out rounds
  FOUND_ID="" FOUND_AT="" POLL_MS="" LAST_MS=""
  out=$("$POLLER" "$TITLE" "$size" "$WAIT_MS") || return 1
  read -r FOUND_ID FOUND_AT rounds POLL_MS LAST_MS <<<"$out"
}

# Captures window ID until a capture shows the list's rows. Sets ROWS_AT (ms,
# the end of that capture) and CAPTURES (how many were taken).
wait_rows() {
  local id=$1 start
  start=$(now)
  CAPTURES=0 ROWS_AT=""
  while :; do
    CAPTURES=$((CAPTURES + 1))
    # Into a file: with pipefail, grep -q ending the pipe early would fail it.
    if import -window "$id" -depth 8 rgb:"$WORK/capture.rgb" 2>/dev/null &&
      LC_ALL=C grep -qaF "$ROW_COLOUR" "$WORK/capture.rgb"; then
      ROWS_AT=$(now)
      return 0
    fi
    kill -0 "$APP_PID" 2>/dev/null || return 1
    awk -v a="$start" -v b="$(now)" -v w="$WAIT_MS" 'BEGIN {exit !(b - a > w)}' && return 1
  done
}

stop_program() {
  local id=$1
  if [ -n "$id" ]; then
    xdotool windowactivate --sync "$id" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1
  fi
  for _ in $(seq 100); do
    [ -z "$id" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && kill "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null
  APP_PID=""
}

# One start in FOLDER: prints "launch_to_language ok_to_list_shown
# ok_to_rows_seen hwm_kb language_poll_ms list_poll_ms captures
# language_last_round_ms list_last_round_ms" or "error TEXT".
one_start() {
  local folder=$1 launched language_at ok_at hwm lang_poll lang_last
  launched=$(now)
  (cd "$folder" && exec "$PROGRAM") >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  if ! wait_window "$LANGUAGE_SIZE"; then
    echo "error the language window did not appear ($(tail -c 200 "$WORK/program.log" | tr '\n' ' '))"
    stop_program ""; return
  fi
  language_at=$FOUND_AT lang_poll=$POLL_MS lang_last=$LAST_MS
  local language_id=$FOUND_ID
  xdotool windowactivate --sync "$language_id" >/dev/null 2>&1
  xdotool key --clearmodifiers Tab >/dev/null 2>&1
  sleep 0.2
  ok_at=$(now)
  xdotool key --clearmodifiers space >/dev/null 2>&1
  if ! wait_window "$LIST_SIZE"; then
    echo "error the list window did not appear"; stop_program ""; return
  fi
  if ! wait_rows "$FOUND_ID"; then
    echo "error the list window showed no rows"; stop_program ""; return
  fi
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$APP_PID/status" 2>/dev/null)
  echo "$(awk -v a="$launched" -v b="$language_at" -v c="$ok_at" -v d="$FOUND_AT" -v e="$ROWS_AT" \
    'BEGIN {printf "%.3f %.3f %.3f", b - a, d - c, e - c}') ${hwm:-0} $lang_poll $POLL_MS $CAPTURES $lang_last $LAST_MS"
  stop_program "$FOUND_ID"
}

median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

measure() {  # players folder kind(first|later)
  local players=$1 folder=$2 kind=$3 i out errors="" results="$WORK/results"
  : >"$results"
  for i in $(seq "$RUNS"); do
    [ "$kind" = first ] && rm -f "$folder/fidejl06.cdx"
    out=$(one_start "$folder")
    case $out in
      error*) errors="${out#error }" ;;
      *) echo "$out" >>"$results" ;;
    esac
    [ "$kind" = first ] && [ ! -s "$folder/fidejl06.cdx" ] && errors="the index was not built"
  done
  local n label="$kind start" note
  n=$(wc -l <"$results")
  if [ "$n" -eq 0 ]; then
    row "$label: launch -> list window filled" "$players" "-" "not measured: ${errors:-no run ended}"
    return
  fi
  note="median of $n runs${errors:+; a run failed: $errors}"
  local lang list rows sum hwm lp pp first ll pl
  lang=$(awk '{print $1}' "$results" | median)
  list=$(awk '{print $2}' "$results" | median)
  rows=$(awk '{print $3}' "$results" | median)
  sum=$(awk '{print $1 + $2}' "$results" | median)
  hwm=$(awk '{print $4 / 1024}' "$results" | median)
  lp=$(awk '{print $5}' "$results" | median)
  pp=$(awk '{print $6}' "$results" | median)
  first=$(awk '$7 == 1' "$results" | wc -l)
  ll=$(awk '{print $8}' "$results" | sort -n | tail -1)
  pl=$(awk '{print $9}' "$results" | sort -n | tail -1)
  row "$label: launch -> language window" "$players" "$(printf '%.2f ms' "$lang")" "$note; poll round $lp ms, last round at most $ll ms"
  row "$label: OK -> list window shown" "$players" "$(printf '%.2f ms' "$list")" "$note; poll round $pp ms, last round at most $pl ms"
  row "$label: OK -> rows seen in a capture" "$players" "$(printf '%.2f ms' "$rows")" \
    "$note; capture included; rows in the first capture in $first of $n runs"
  row "$label: launch -> list shown (sum)" "$players" "$(printf '%.2f ms' "$sum")" "$note, per-run sums"
  row "$label: peak resident memory (VmHWM)" "$players" "$(printf '%.1f MB' "$hwm")" "$note"
}

printf '\n%s\n' "Program start on Xvfb + openbox (real binary, warm file cache)"
printf '%-44s %9s %12s %12s %8s  %-18s %s\n' "measure" "players" "ours" "-" "ratio" "target" ""
printf '%s\n' "$(printf '%*s' 120 '' | tr ' ' -)"
if [ ! -x "$PROGRAM" ]; then
  row "program start" "-" "-" "not measured: no program at '$PROGRAM'"
  exit 1
fi
for tool in Xvfb openbox xdotool xwininfo xprop xdpyinfo import; do
  if ! command -v "$tool" >/dev/null; then
    row "program start" "-" "-" "not measured: $tool is not installed (tools/install-deps.sh)"
    exit 1
  fi
done
if [ ! -x "$POLLER" ]; then
  row "program start" "-" "-" "not measured: no window poller at '$POLLER'"
  exit 1
fi
if ! start_display 200 260; then  # the test runs use lower numbers
  row "program start" "-" "-" "not measured: no X display could be started on :200..:260"
  exit 1
fi
unset LANG LC_ALL
export WINDIR="$WORK/windows"  # no qz.ini: the program reads the table in its folder
mkdir -p "$WINDIR"
IFS=, read -r -a sizes <<<"$SIZES"
for players in "${sizes[@]}"; do
  source_dbf="$CACHE/$players/fidejl06.dbf"
  if [ ! -f "$source_dbf" ]; then
    row "program start" "$players" "-" "not measured: no table $source_dbf"
    continue
  fi
  folder="$WORK/$players"
  mkdir -p "$folder"
  cp "$source_dbf" "$folder/fidejl06.dbf"
  measure "$players" "$folder" first
  measure "$players" "$folder" later
  rm -rf "$folder"
done
