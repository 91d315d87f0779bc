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
screenshot "$list" list-window
[ -f "$WORK/data/fidejl06.cdx" ] || fail "the index file was not built"

# The page is written to its end and then handed to xdg-open.
page_opened() { grep -q 'EloFIDE.htm' "$WORK/xdg-open.log" 2>/dev/null; }
wait_page() {
  wait_until page_complete || fail "$1: EloFIDE.htm was not written"
  wait_until page_opened || fail "$1: the page was not handed to xdg-open"
}

check_page() {  # check_page WHAT ORDER [FILTER]
  local what=$1
  shift
  wait_page "$what"
  diff <(page_rows) <(expected_rows "$@") >"$WORK/diff.txt" || { head "$WORK/diff.txt" >&2; fail "$what: rows differ"; }
  rm -f "$WORK/data/EloFIDE.htm" "$WORK/xdg-open.log"
}

html_all() { menu "$list" alt+l h; }

html_all
check_page "all players by name" name

# The rating header: columns 70 + 200 + 50 + 50 to its left, the list at 5,5
# below the menu bar.
click_at "$list" $((5 + 370 + 25)) "$LIST_HEADER_Y"
html_all
check_page "rating order" elo

# Typing in the name box switches to name order.
keys "$list" Tab
type_text "$list" "gar"
html_all
check_page "name order after typing" name

# Country filter through the input box (second item of the first menu).
menu "$list" alt+j Down Return
box=$(find_window_re 'Introduzca\.\.\.!$' "") || fail "the country box did not appear"
screenshot "$box" country-box
type_text "$box" " fra "
answer "$box" Return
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
type_text "$box" "5"
answer "$box" Return
wait_page "the first n"
[ "$(page_rows | wc -l)" -eq 5 ] || fail "the first-n list does not hold 5 rows"
diff <(page_rows) <(expected_rows name | head -5) >/dev/null || fail "the first-n list holds other players"
rm -f "$WORK/data/EloFIDE.htm" "$WORK/xdg-open.log"

# The any-part search: a text found nowhere gives the information box.
keys "$list" Tab Tab
type_text "$list" "qqqzzz"
keys "$list" alt+s
info=$(find_window "Information" "") || fail "no 'Texto no encontrado' box"
screenshot "$info" not-found-box
answer "$info" Return

# A text that is found: the first hit answered No, the second Yes.
keys "$list" shift+Tab
xdotool key --clearmodifiers ctrl+a
type_text "$list" "anand"
keys "$list" alt+s
first=$(find_window "Es este?" "") || fail "no question for the first hit"
screenshot "$first" question-box
answer "$first" Escape
second=$(find_window "Es este?" "") || fail "no question for the second hit"
answer "$second" Return
# A list written after the answer shows that the search has ended.
html_all
wait_page "after the search"
if window_now '^Information$' "" >/dev/null; then fail "an accepted hit still ended with 'not found'"; fi
rm -f "$WORK/data/EloFIDE.htm" "$WORK/xdg-open.log"

# The About box: a box of its own with the edition title.
menu "$list" alt+a Return
about_box() {
  local id size
  for id in $(xdotool search --onlyvisible --name "^Lista Elo" 2>/dev/null); do
    size=$(outer_size "$id")
    [ "$size" != 675x310 ] && [ "$size" != 250x200 ] && { echo "$id"; return 0; }
  done
  return 1
}
about=$(wait_until about_box) || fail "no About box"
screenshot "$about" about-box
answer "$about" Return

# Closing the list window ends the program with exit code 0.
close_window "$list"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "main road: passed"
