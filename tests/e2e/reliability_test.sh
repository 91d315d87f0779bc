#!/usr/bin/env bash
# Faults around the table: the program killed while it builds the index, a
# read-only table, a table or index cut short while the list is open, a
# read-only data folder, a disk that fills up at each tag of the index. Each
# ends with the error the program names (or, after the kill, a complete index
# on the next start) and leaves the table's bytes unchanged.
source "$(dirname "$0")/lib.sh"

start_display || fail "no X display could be started"
make_data_folder 200000 10
data="$WORK/data"
cp "$data/fidejl06.dbf" "$WORK/pristine.dbf"
program_dir=$(dirname "$QUORVAT")
MOUNTS=()
cleanup_mounts() {
  local m
  for m in "${MOUNTS[@]}"; do umount "$m" 2>/dev/null || true; done
}
trap 'cleanup_mounts; cleanup' EXIT

# The table may differ from its pristine copy only in the header's date and
# index flag.
table_intact() {
  local table=$1
  { cmp -l "$WORK/pristine.dbf" "$table" || true; } | awk '$1 != 2 && $1 != 3 && $1 != 4 && $1 != 29 {bad=1} END {exit bad}'
}

choose_spanish() {
  local lang
  lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window"
  keys "$lang" Tab space
}

# Starts the program in a folder, presses OK, and expects the stop box with
# the text; the program must end with 0 and log the text. While the box
# waits, the entry is in the log and the table is closed: no lock is held on
# it any more.
expect_program_error() {
  local folder=$1 text=$2 name=$3 stop
  rm -f "$program_dir/ErrorLog.htm"
  (cd "$folder" && exec "$QUORVAT") >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  choose_spanish
  stop=$(find_window "Program Error" "") || fail "$name: no 'Program Error' box"
  screenshot "$stop" "$name"
  grep -qF "$text" "$program_dir/ErrorLog.htm" || fail "$name: ErrorLog.htm lacks '$text' while the box waits"
  flock --nonblock --exclusive "$folder/fidejl06.dbf" true || fail "$name: the table is still locked while the box waits"
  keys "$stop" Return
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "$name: exit code $EXIT_CODE"
  grep -qF "$text" "$program_dir/ErrorLog.htm" || fail "$name: ErrorLog.htm lacks '$text'"
}

# 1. Killed while the index is written: no index is left with some of its
#    tags only, and the next start builds a complete one or finds it.
start_program
choose_spanish
for _ in $(seq 2000); do
  ls "$data"/fidejl06.cdx.tmp* >/dev/null 2>&1 && break
  [ -f "$data/fidejl06.cdx" ] && break
  sleep 0.005
done
kill -9 "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
[ -f "$data/fidejl06.cdx" ] && echo "note: the kill came after the index was renamed into place"
# What an earlier kill would have left too; the next start removes it with
# whatever this kill left, and nothing else.
echo torn >"$data/fidejl06.cdx.tmp1_0"
echo keep >"$data/fidejl06.cdx.notes"
table_intact "$data/fidejl06.dbf" || fail "the kill changed the table"
start_program
choose_spanish
list=$(find_window "$EDITION_TITLE" 675x310) || fail "no list window after the kill"
! ls "$data"/fidejl06.cdx.tmp* >/dev/null 2>&1 || fail "the start after the kill left temporary indexes"
[ "$(cat "$data/fidejl06.cdx.notes")" = keep ] || fail "the start after the kill removed another file"
rm -f "$data/fidejl06.cdx.notes"
# Every order of the index, built now or found, gives the rows of the table:
# names, then a click on the rating header, then on the games header.
check_order() {  # check_order ORDER
  menu "$list" alt+l h
  wait_until page_complete || fail "no EloFIDE.htm in $1 order after the kill"
  diff <(page_rows) <(expected_rows "$1") >"$WORK/diff.txt" \
    || { head "$WORK/diff.txt" >&2; fail "the index after the kill gives other rows in $1 order"; }
  rm -f "$WORK/data/EloFIDE.htm"
}
check_order name
click_at "$list" $((5 + 370 + 25)) "$LIST_HEADER_Y"
check_order elo
click_at "$list" $((5 + 420 + 30)) "$LIST_HEADER_Y"
check_order games
close_window "$list"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code after the kill: $EXIT_CODE"
table_intact "$data/fidejl06.dbf" || fail "the table changed beyond its header"

# 2. A read-only table (no write permission) ends with the open error.
ro="$WORK/readonly-table"
mkdir -p "$ro"
cp "$WORK/pristine.dbf" "$ro/fidejl06.dbf"
chmod a-w "$ro/fidejl06.dbf"
expect_program_error "$ro" 'Error DBFCDX/1001  Open error: .\fidejl06.dbf (DOS Error 5)' readonly-table
cmp -s "$WORK/pristine.dbf" "$ro/fidejl06.dbf" || fail "the read-only table changed"

# 3. A table or index that another program cuts short while the list is
#    open: the next read past the new end (a click on the Partidas header
#    reads the games order and its players) ends with that file's error in
#    the stop box and the log, and exit code 0.
cut_while_open() {
  local file=$1 text=$2 name=$3 folder="$WORK/$3" list stop=""
  mkdir -p "$folder"
  cp "$WORK/pristine.dbf" "$folder/fidejl06.dbf"
  cp "$data/fidejl06.cdx" "$folder/fidejl06.cdx"
  rm -f "$program_dir/ErrorLog.htm"
  (cd "$folder" && exec "$QUORVAT") >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  choose_spanish
  list=$(find_window "$EDITION_TITLE" 675x310) || fail "$name: no list window"
  # Clicks go to it once the window manager has placed and activated it.
  list_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$list" ]; }
  xdotool windowactivate --sync "$list" >/dev/null 2>&1 || true
  wait_until list_active || fail "$name: the list window is not the active one"
  truncate -s 4096 "$folder/$file"
  # A click that comes before the window takes input is lost: click again.
  local try
  for try in 1 2 3; do
    click_at "$list" $((5 + 420 + 30)) "$LIST_HEADER_Y"
    stop=$(find_window "Program Error" "") && break
    kill -0 "$APP_PID" 2>/dev/null || break
  done
  [ -n "$stop" ] || fail "$name: no 'Program Error' box"
  screenshot "$stop" "$name"
  keys "$stop" Return
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "$name: exit code $EXIT_CODE"
  grep -qF "$text" "$program_dir/ErrorLog.htm" || fail "$name: ErrorLog.htm lacks '$text'"
}
cut_while_open fidejl06.dbf 'Error DBFCDX/1010  Read error: .\fidejl06.dbf' cut-table
cut_while_open fidejl06.cdx 'Error DBFCDX/1012  Corruption detected: .\fidejl06.cdx' cut-index

# 3b. A table cut by a few bytes while the list is open: what is cut lies in
#     the file's last page, which stays, so reading those bytes faults not
#     at all (they read as zeros). Bringing the last record into view (its
#     name typed into the name box, the last letter after the cut) ends with
#     the read error in the stop box and the log, and exit code 0; the table
#     keeps every byte the cut left.
cut_few_bytes_in_view() {
  local folder="$WORK/cut-few-bytes" text='Error DBFCDX/1010  Read error: .\fidejl06.dbf'
  local table lang list about stop size prefix code
  table="$folder/fidejl06.dbf"
  mkdir -p "$folder"
  cp "$WORK/pristine.dbf" "$table"
  cp "$data/fidejl06.cdx" "$folder/fidejl06.cdx"
  # An unsigned number of N bytes at an offset of the table's header.
  header_number() { od -An -t "u$1" -j "$2" -N "$1" "$table" | tr -d ' '; }
  # The last record's name up to its first byte that is not printable ASCII,
  # without trailing blanks: what can be typed of it.
  last_name_prefix() {
    local count length record at=32 offset=1 field width
    count=$(header_number 4 4)
    length=$(header_number 2 8)
    record=$(header_number 2 10)
    while [ "$(header_number 1 "$at")" != 13 ]; do
      field=$(dd if="$table" bs=1 skip="$at" count=11 status=none | tr -d '\0')
      width=$(header_number 1 $((at + 16)))
      if [ "$field" = JUG ]; then
        dd if="$table" bs=1 skip=$((length + (count - 1) * record + offset)) count="$width" status=none |
          LC_ALL=C sed 's/[^ -~].*//; s/ *$//'
        return 0
      fi
      offset=$((offset + width))
      at=$((at + 32))
    done
    return 1
  }
  # The About box: the edition title, another size than the program's windows.
  about_box_now() {
    local id box_size
    for id in $(xdotool search --onlyvisible --name "^Lista Elo" 2>/dev/null); do
      box_size=$(outer_size "$id")
      [ "$box_size" != 675x310 ] && [ "$box_size" != 250x200 ] && { echo "$id"; return 0; }
    done
    return 1
  }
  prefix=$(last_name_prefix) || fail "cut-few-bytes: no JUG field in the table"
  [ ${#prefix} -ge 4 ] || fail "cut-few-bytes: the last name has too little to type: '$prefix'"
  size=$(stat -c %s "$table")
  [ $(((size - 50) / $(getconf PAGESIZE))) = $(((size - 1) / $(getconf PAGESIZE))) ] ||
    fail "cut-few-bytes: a cut of 50 bytes would take a whole page"
  rm -f "$program_dir/ErrorLog.htm"
  (cd "$folder" && exec "$QUORVAT") >"$WORK/program.log" 2>&1 &
  APP_PID=$!
  lang=$(find_window "$EDITION_TITLE" 250x200) || fail "cut-few-bytes: no language window"
  keys "$lang" Tab space
  list=$(find_window "$EDITION_TITLE" 675x310) || fail "cut-few-bytes: no list window"
  # Into the name box (50,200 below the menu bar, 120 x 24), all but the
  # last letter of the name.
  click_at "$list" 110 234
  type_text "$list" "${prefix%?}"
  # Once a box asked for after the letters is shown, the program has taken
  # every letter: the table is cut only then.
  menu "$list" alt+a Return
  about=$(wait_until about_box_now) || fail "cut-few-bytes: no About box"
  answer "$about" Return
  truncate -s $((size - 50)) "$table"
  type_text "$list" "${prefix: -1}"
  stop=$(find_window "Program Error" "") || fail "cut-few-bytes: no 'Program Error' box"
  screenshot "$stop" cut-few-bytes
  grep -qF "$text" "$program_dir/ErrorLog.htm" || fail "cut-few-bytes: ErrorLog.htm lacks '$text' while the box waits"
  keys "$stop" Return
  wait_exit
  [ "$EXIT_CODE" = 0 ] || fail "cut-few-bytes: exit code $EXIT_CODE"
  grep -qF "$text" "$program_dir/ErrorLog.htm" || fail "cut-few-bytes: ErrorLog.htm lacks '$text'"
  [ "$(stat -c %s "$table")" = $((size - 50)) ] || fail "cut-few-bytes: the table's size changed"
  # Beyond the header's date and index mark, the bytes the cut left are the
  # table's own.
  { cmp -l <(head -c $((size - 50)) "$WORK/pristine.dbf") "$table" || true; } |
    awk '$1 != 2 && $1 != 3 && $1 != 4 && $1 != 29 {bad=1} END {exit bad}' ||
    fail "cut-few-bytes: the table changed"
}
cut_few_bytes_in_view

# 4 and 5 need mounts of our own (root); without them they are skipped.
if mkdir -p "$WORK/rofs" && mount -t tmpfs -o size=64m tmpfs "$WORK/rofs" 2>/dev/null; then
  MOUNTS+=("$WORK/rofs")
  cp "$WORK/pristine.dbf" "$WORK/rofs/fidejl06.dbf"
  mount -o remount,ro "$WORK/rofs"
  expect_program_error "$WORK/rofs" 'Error DBFCDX/1001  Open error: .\fidejl06.dbf (DOS Error 5)' readonly-folder
  cmp -s "$WORK/pristine.dbf" "$WORK/rofs/fidejl06.dbf" || fail "the table on a read-only folder changed"

  # A disk with room for the table and a little more: the index cannot be
  # written, whichever tag finds the disk full. Each tag is written as a
  # new file beside the file of the tags before it, which stays until the new
  # one is whole. A tag's header begins 512 bytes before its key text, at
  # the size of the file of the tags before it.
  tag_at() {
    local at
    at=$(grep -m 1 -obaF "$1" "$data/fidejl06.cdx" || true)
    at=${at%%:*}
    [ -n "$at" ] || fail "no tag with the key $1 in the index"
    echo $((at - 512))
  }
  one=$(tag_at "5000-listaelo->Elo")  # the size of the file with Jug alone
  two=$(tag_at "500-listaelo->NPar")  # and with Jug and ELO
  table_k=$(( $(stat -c %s "$WORK/pristine.dbf") / 1024 ))
  # Room beyond the table, in KB: less than the first file; the first file
  # but not the second beside it; the first two but not the third beside the
  # second.
  for room in "first-tag:600" "second-tag:$(( (one + one / 2) / 1024 ))" \
              "third-tag:$(( (one + two + (two - one) / 2) / 1024 ))"; do
    name=full-disk-at-${room%%:*}
    full="$WORK/$name"
    mkdir -p "$full"
    mount -t tmpfs -o size=$((table_k + ${room#*:}))k tmpfs "$full"
    MOUNTS+=("$full")
    cp "$WORK/pristine.dbf" "$full/fidejl06.dbf"
    expect_program_error "$full" 'Error DBFCDX/1006  Create error: .\fidejl06.cdx' "$name"
    cmp -s "$WORK/pristine.dbf" "$full/fidejl06.dbf" || fail "$name: the table changed"
    [ ! -f "$full/fidejl06.cdx" ] || fail "$name: an index was left with some of its tags"
    ! ls "$full"/fidejl06.cdx.tmp* >/dev/null 2>&1 || fail "$name: a temporary index was left"
  done
else
  echo "skipped: read-only folder and full disk (no tmpfs mount allowed here)"
fi
rm -f "$program_dir/ErrorLog.htm"
echo "reliability: passed"
