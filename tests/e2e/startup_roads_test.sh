#!/usr/bin/env bash
# The roads of start-up: closing the language window before OK; the first
# start that builds the index and the second that reuses it; no table (the
# "Program Error" box and ErrorLog.htm); a second copy on the same folder; a
# data folder that does not exist.
source "$(dirname "$0")/lib.sh"

start_display || fail "no X display could be started"
make_data_folder 500
program_dir=$(dirname "$QUORVAT")
rm -f "$program_dir/ErrorLog.htm"

# 1. Closing the language window before OK opens no table and ends with 0.
start_program
lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window"
close_window "$lang"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "closing the language window: exit code $EXIT_CODE"
[ ! -f "$WORK/data/fidejl06.cdx" ] || fail "closing the language window built the index"

# 2. First start builds the index and marks the table; the second reuses it.
before=$(od -An -tx1 -j28 -N1 "$WORK/data/fidejl06.dbf" | tr -d ' ')
cp "$WORK/data/fidejl06.dbf" "$WORK/table-before.dbf"
start_program
lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window (first start)"
keys "$lang" Tab space
list=$(find_window "$EDITION_TITLE" 675x310) || fail "no list window (first start)"
[ -f "$WORK/data/fidejl06.cdx" ] || fail "the first start built no index"
after=$(od -An -tx1 -j28 -N1 "$WORK/data/fidejl06.dbf" | tr -d ' ')
[ $((0x$after & 1)) = 1 ] || fail "the table's index flag is not set (was $before, is $after)"
# Only the update date (bytes 1..3) and the flag byte (28) may differ.
{ cmp -l "$WORK/table-before.dbf" "$WORK/data/fidejl06.dbf" || true; } | awk '$1 != 2 && $1 != 3 && $1 != 4 && $1 != 29 {bad=1} END {exit bad}' \
  || fail "the table changed beyond its header's date and index flag"
close_window "$list"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "first start: exit code $EXIT_CODE"

index_sum=$(md5sum <"$WORK/data/fidejl06.cdx")
table_sum=$(md5sum <"$WORK/data/fidejl06.dbf")
start_program
lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window (second start)"
keys "$lang" Tab space
list=$(find_window "$EDITION_TITLE" 675x310) || fail "no list window (second start)"

# 3. A second copy on the same folder ends with "Workarea not in use".
(cd "$WORK/data" && exec "$QUORVAT") >"$WORK/second.log" 2>&1 &
second=$!
second_language_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^Lista Elo" 2>/dev/null); do
    [ "$(outer_size "$id")" = 250x200 ] && [ "$id" != "$lang" ] && { echo "$id"; return 0; }
  done
  return 1
}
lang2=$(wait_until second_language_window) || fail "the second copy shows no language window"
keys "$lang2" Tab space
stop=$(find_window "Program Error" "") || fail "the second copy shows no 'Program Error' box"
screenshot "$stop" second-copy-error
keys "$stop" Return
wait_until process_gone "$second" || fail "the second copy did not end"
code2=0
wait "$second" || code2=$?
[ "$code2" = 0 ] || fail "second copy: exit code $code2"
grep -q "Workarea not in use" "$program_dir/ErrorLog.htm" || fail "ErrorLog.htm has no 'Workarea not in use' entry"

close_window "$list"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "second start: exit code $EXIT_CODE"
[ "$(md5sum <"$WORK/data/fidejl06.cdx")" = "$index_sum" ] || fail "the second start changed the index"
[ "$(md5sum <"$WORK/data/fidejl06.dbf")" = "$table_sum" ] || fail "the second start changed the table"

# 4. No table: the open error in the "Program Error" box and in ErrorLog.htm.
rm -f "$WORK/data/fidejl06.dbf" "$WORK/data/fidejl06.cdx" "$program_dir/ErrorLog.htm"
start_program
lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window (no table)"
keys "$lang" Tab space
stop=$(find_window "Program Error" "") || fail "no 'Program Error' box for a missing table"
screenshot "$stop" missing-table-error
keys "$stop" Return
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "missing table: exit code $EXIT_CODE"
grep -qF 'Error DBFCDX/1001  Open error: .\fidejl06.dbf (DOS Error 2)' "$program_dir/ErrorLog.htm" \
  || fail "ErrorLog.htm lacks the open error"
rm -f "$program_dir/ErrorLog.htm"

# 5. qz.ini naming a folder that does not exist: the path is not found.
printf '[Quorvat]\r\nfidejl06=%s\r\n' "$WORK/nowhere" >"$WINDIR/qz.ini"
start_program
lang=$(find_window "$EDITION_TITLE" 250x200) || fail "no language window (missing folder)"
keys "$lang" Tab space
stop=$(find_window "Program Error" "") || fail "no 'Program Error' box for a missing folder"
keys "$stop" Return
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "missing folder: exit code $EXIT_CODE"
grep -qF "Error DBFCDX/1001  Open error: $WORK/nowhere\\fidejl06.dbf (DOS Error 3)" "$program_dir/ErrorLog.htm" \
  || fail "ErrorLog.htm lacks the path-not-found error"
rm -f "$program_dir/ErrorLog.htm" "$WINDIR/qz.ini"
echo "start-up roads: passed"
