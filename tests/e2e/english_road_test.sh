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
sleep 1
screenshot "$list" list-window-english

# Lists -> HTML list of the visible players: all players in name order.
menu "$list" alt+l h
sleep 1
diff <(page_rows) <(expected_rows name) >/dev/null || fail "the English HTML list differs"
rm -f "$WORK/data/EloFIDE.htm"

# Players -> the players of one country.
menu "$list" alt+p c
box=$(find_window_re 'Please enter\.\.\.!$' "") || fail "no country box"
screenshot "$box" country-box-english
type_text "esp"
keys "$box" Return
menu "$list" alt+l h
sleep 1
diff <(page_rows) <(expected_rows name pais=ESP) >/dev/null || fail "the country filter in English differs"

# The any-part search: the first hit answered No (Esc), the next one Yes.
keys "$list" Tab Tab
type_text "anand"
keys "$list" alt+n
first=$(find_window "Is this the player?" "") || fail "no question for the first hit"
screenshot "$first" question-english
keys "$first" Escape
second=$(find_window "Is this the player?" "") || fail "no question for the second hit"
keys "$second" Return
sleep 0.5
if find_window_re '^Information$' "" >/dev/null 2>&1; then fail "an accepted hit still ended with 'not found'"; fi

close_window "$list"
code=$(wait_exit)
[ "$code" = 0 ] || fail "exit code $code"
echo "english road: passed"
