#!/usr/bin/env bash
# The main road in Spanish: language window, OK, the list, a header click,
# a typed prefix, the country and federation filters, both HTML lists, the
# any-part search, the About box, closing with exit code 0.
source "$(dirname "$0")/lib.sh"

start_display || fail "no X display could be started"
make_data_folder 3000
start_program

lang=$(find_window "$EDITION_TITLE" 250x200) || fail "the language window did not appear"
screenshot "$lang" language-window
keys "$lang" Tab space   # from the first option to the OK button: Castellano

list=$(find_window "$EDITION_TITLE" 675x310) || fail "the list window did not appear"
sleep 1
screenshot "$list" list-window
[ -f "$WORK/data/fidejl06.cdx" ] || fail "the index file was not built"

check_page() {  # check_page WHAT ORDER [FILTER]
  local what=$1
  shift
  [ -f "$WORK/data/EloFIDE.htm" ] || fail "$what: no EloFIDE.htm"
  diff <(page_rows) <(expected_rows "$@") >"$WORK/diff.txt" || { head "$WORK/diff.txt" >&2; fail "$what: rows differ"; }
  grep -q 'EloFIDE.htm' "$WORK/xdg-open.log" || fail "$what: the page was not handed to xdg-open"
  rm -f "$WORK/data/EloFIDE.htm" "$WORK/xdg-open.log"
}

html_all() { menu "$list" alt+l h; sleep 1; }

html_all
check_page "all players by name" name

# The rating header: columns 70 + 200 + 50 + 50 to its left, the list at 5,5
# below the menu bar.
click_at "$list" $((5 + 370 + 25)) "$LIST_HEADER_Y"
html_all
check_page "rating order" elo

# Typing in the name box switches to name order.
keys "$list" Tab
type_text "gar"
html_all
check_page "name order after typing" name

# Country filter through the input box (second item of the first menu).
menu "$list" alt+j Down Return
box=$(find_window_re 'Introduzca\.\.\.!$' "") || fail "the country box did not appear"
screenshot "$box" country-box
type_text " fra "
keys "$box" Return
html_all
check_page "country filter" name pais=FRA

# Federation filter (first item), then all players again (third item).
menu "$list" alt+j Return
html_all
check_page "federation filter" name qmw
menu "$list" alt+j Down Down Return
html_all
check_page "all players again" name

# The first n players.
menu "$list" alt+l n
box=$(find_window_re 'Introduzca\.\.\.!$' "") || fail "the count box did not appear"
type_text "5"
keys "$box" Return
sleep 1
[ "$(page_rows | wc -l)" -eq 5 ] || fail "the first-n list does not hold 5 rows"
diff <(page_rows) <(expected_rows name | head -5) >/dev/null || fail "the first-n list holds other players"
rm -f "$WORK/data/EloFIDE.htm"

# The any-part search: a text found nowhere gives the information box.
keys "$list" Tab Tab
type_text "qqqzzz"
keys "$list" alt+s
info=$(find_window "Information" "") || fail "no 'Texto no encontrado' box"
screenshot "$info" not-found-box
keys "$info" Return

# A text that is found: the first hit answered No, the second Yes.
keys "$list" shift+Tab
xdotool key --clearmodifiers ctrl+a
type_text "anand"
keys "$list" alt+s
first=$(find_window "Es este?" "") || fail "no question for the first hit"
screenshot "$first" question-box
keys "$first" Escape
second=$(find_window "Es este?" "") || fail "no question for the second hit"
keys "$second" Return
sleep 0.5
if find_window_re '^Information$' "" >/dev/null 2>&1; then fail "an accepted hit still ended with 'not found'"; fi

# The About box: a box of its own with the edition title.
menu "$list" alt+a Return
about=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --name "^Lista Elo" 2>/dev/null); do
    size=$(outer_size "$id")
    [ "$size" != 675x310 ] && [ "$size" != 250x200 ] && about=$id
  done
  [ -n "$about" ] && break
  sleep 0.1
done
[ -n "$about" ] || fail "no About box"
screenshot "$about" about-box
keys "$about" Return

# Closing the list window ends the program with exit code 0.
close_window "$list"
code=$(wait_exit)
[ "$code" = 0 ] || fail "exit code $code"
echo "main road: passed"
