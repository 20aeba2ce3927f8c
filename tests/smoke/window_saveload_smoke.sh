#!/usr/bin/env bash
# Saving and loading in a window on a private Xvfb display, as a reader does it through XTest.
# First run: the title's "continue" (pressed as the reader) starts a new game; two lines on, the
# side menu opens the save screen (which makes the autosave), a new slot is added and
# saved into, back to the story (shot A); two lines more, the menu's title button (asked, yes: it
# autosaves there), the player closes. Second run: "continue" goes on from the newest save (a
# later line: shot C), the menu's title button again, the title's load screen, the saved slot:
# the story shows the saved line and background again (shot B, the same as shot A; C is not).
#   window_saveload_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE SHOT_COMPARE_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
compare=$4
source "$(dirname "$0")/xvfb.sh"
smoke_prologue saveload
# The screen is the window's size: the window shows the 1920 x 1080 frame scaled by 2/3.
start_xvfb 191 240 saveload 1280x720

fail() {
  echo "saveload: $1"
  echo "--- stdout"; cat "$work/out.txt"
  echo "--- stderr"; cat "$work/err.txt"
  exit 1
}
x() { DISPLAY=":$display" "$reader" do "$@"; }
lines() { wc -l <"$work/out.txt"; }
# Waits up to 15 s until the point $1 $2 shows about the colour $3 $4 $5.
wait_colour() {
  for _ in $(seq 1 60); do
    local r g b
    read -r r g b < <(x "pixel $1 $2")
    if [ $((r > $3 ? r - $3 : $3 - r)) -le 12 ] && [ $((g > $4 ? g - $4 : $4 - g)) -le 12 ] &&
       [ $((b > $5 ? b - $5 : $5 - b)) -le 12 ]; then return 0; fi
    sleep 0.25
  done
  return 1
}
# Waits up to 15 s until the story has more than $1 lines.
lines_above() {
  for _ in $(seq 1 60); do
    [ "$(lines)" -gt "$1" ] && return 0
    sleep 0.25
  done
  return 1
}
# Clicks the middle of the scene (the story advances) and waits for the next line.
advance() {
  local before
  before=$(lines)
  x "click 640 300"
  lines_above "$before" || fail "a click did not advance the story"
  sleep 1.5
}
run() {
  DISPLAY=":$display" WAYLAND_DISPLAY= timeout 150 "$exe" --game "$game" --save-dir "$work/save" --quit-after "$1" \
    >"$work/out.txt" 2>"$work/err.txt" &
  player=$!
  press_continue saveload || fail "the title's continue was not pressed"
  for _ in $(seq 1 300); do
    [ -s "$work/out.txt" ] && break
    kill -0 "$player" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/out.txt" ] || fail "no story line within 15 s"
  sleep 1.5
}
# The text window's menu button, then one of its buttons (by its place when the menu is open).
menu() {
  x "click 1231 548"
  wait_colour 1130 403 52 84 128 || fail "the text window's menu did not open"
  x "click $1"
}
# The title's prompt (yes), then the title screen's column.
to_title() {
  menu "1190 486"
  wait_colour 527 400 74 152 88 || fail "the title button did not ask"
  x "click 527 387"
  wait_colour 72 303 52 84 128 || fail "the title did not come back"  # its load button
  sleep 1
}
backdrop="30 650 18 26 38"  # the slot screens' backdrop, left of the list

# --- First run: save to a new slot from the side menu.
run 120
advance
advance
# The side menu (a right click) and its save button (1628, 210 in the frame).
x "rclick 640 300"
x "press 1628 210"
wait_colour $backdrop || fail "the side menu's save button did not open the save screen"
sleep 1
ls "$work/save/SaveData/Vestory 000000.dat" >/dev/null 2>&1 || fail "the save screen did not make the autosave"
x "click 640 447" "wait 1000" "click 800 368"  # the new-slot button, then the new row
for _ in $(seq 1 40); do [ -e "$work/save/SaveData/Vestory 000001.dat" ] && break; sleep 0.25; done
[ -e "$work/save/SaveData/Vestory 000001.dat" ] || fail "the new slot was not saved"
saved=$(tail -n 1 "$work/out.txt")
x "click 1107 57"  # back to the story
wait_colour 1231 539 250 248 240 || fail "the back button did not return to the story"
sleep 2.5
x "shot $work/a.ppm"
advance
advance
to_title
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
player=

# --- Second run: continue goes on from the newest save; the saved slot from the title's load screen.
run 120
[ "$(tail -n 1 "$work/out.txt")" != "$saved" ] || fail "continue went on from the saved slot, not the newest save"
sleep 1.5
x "shot $work/c.ppm"
to_title
x "press 278 424"  # the title's load button (frame coordinates)
wait_colour $backdrop || fail "the title's load button did not open the load screen"
wait_colour 1150 500 44 58 78 || fail "the load screen shows no second row"
sleep 1
before=$(lines)
x "click 800 435"  # slot 1, the second row: from the title it loads without asking
lines_above "$before" || fail "the slot did not load"
[ "$(tail -n 1 "$work/out.txt")" = "$saved" ] || fail "the load went on from another line than the saved one"
sleep 3.5
x "shot $work/b.ppm"
same=$("$compare" "$work/a.ppm" "$work/b.ppm") || fail "the loaded screen is not the saved one: $same"
other=$("$compare" "$work/a.ppm" "$work/c.ppm") && fail "the comparison cannot tell two lines apart: $other"
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
player=
echo "saveload: saved from the menu, loaded from the title's load screen: $same (another line: $other)"
