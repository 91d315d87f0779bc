#!/usr/bin/env bash
# The road in English: the language window's third option, the list window
# with its English title and menus, the country filter and the HTML list
# through the English access keys, the any-part search answered No and Yes.
source "$(dirname "$0")/lib.sh"

start_display || fail "no X display could be started"
make_data_folder 2000
start_program

lang=$(find_window "$EDITION_TITLE" 250x200) || fail "the language window did not appear"
keys "$lang" Down Down   # Castellano -> Euskera -> English
screenshot "$lang" language-window-english
keys "$lang" Tab space

english_title="Elo Rating List RORO Darur 2006 - 6.07.2006 - v1.24"
list=$(find_window "$english_title" 675x310) || fail "no list window with the English title"
screenshot "$list" list-window-english

# Lists -> HTML list of the visible players, waited for to its last line.
html_all() {
  rm -f "$WORK/data/EloFIDE.htm"
  menu "$list" alt+l h
  wait_until page_complete || fail "$1: EloFIDE.htm was not written"
}

# All players in name order.
html_all "all players"
diff <(page_rows) <(expected_rows name) >/dev/null || fail "the English HTML list differs"

# Players -> the players of one country.
menu "$list" alt+p c
box=$(find_window_re 'Please enter\.\.\.!$' "") || fail "no country box"
screenshot "$box" country-box-english
type_text "$box" "esp"
answer "$box" Return
html_all "country filter"
diff <(page_rows) <(expected_rows name pais=ESP) >/dev/null || fail "the country filter in English differs"

# The any-part search: the first hit answered No (Esc), the next one Yes.
keys "$list" Tab Tab
type_text "$list" "anand"
keys "$list" alt+n
first=$(find_window "Is this the player?" "") || fail "no question for the first hit"
screenshot "$first" question-english
answer "$first" Escape
second=$(find_window "Is this the player?" "") || fail "no question for the second hit"
answer "$second" Return
# A list written after the answer shows that the search has ended.
html_all "after the search"
if window_now '^Information$' "" >/dev/null; then fail "an accepted hit still ended with 'not found'"; fi

close_window "$list"
wait_exit
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "english road: passed"
