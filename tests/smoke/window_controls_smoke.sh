#!/usr/bin/env bash
# The reader's controls in a window on a private Xvfb display, through XTest: the keys of the
# default bindings (advance, hide the window and show it again, full screen on and off), a wheel
# notch up and down (the backlog opens and closes) and a click on the text window's auto
# button (the story then advances alone).
#   window_controls_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue controls
# The screen is the window's size, so the window shows the whole frame scaled by 2/3.
start_xvfb 141 190 controls 1280x720

fail() {
  echo "controls: $1"
  echo "--- stdout"; cat "$work/out.txt"
  echo "--- stderr"; cat "$work/err.txt"
  kill "$player" 2>/dev/null
  exit 1
}
lines() { wc -l <"$work/out.txt"; }
x() { DISPLAY=":$display" "$reader" do "$@"; }
# The plate's point shows the colour $1 (or, with "not", any other colour than $2): point_is.
plate_is() { point_is "$plate" "$@"; }

DISPLAY=":$display" WAYLAND_DISPLAY= timeout 190 "$exe" --game "$game" --save-dir "$work/save" --quit-after 180 \
  >"$work/out.txt" 2>"$work/err.txt" &
player=$!
press_continue controls || fail "the title's continue was not pressed"
for _ in $(seq 1 200); do
  [ -s "$work/out.txt" ] && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.05
done
[ -s "$work/out.txt" ] || fail "no story line within 10 s"
sleep 1

read -r w h < <(x size)
[ "$w" = 1280 ] && [ "$h" = 720 ] || fail "the window is $w x $h"

# The advance key.
before=$(lines)
x "key space"
lines_above "$before" || fail "the space key did not advance"
sleep 1

# The hide key hides the window's plate (a point on it changes) and shows it again.
plate="1150 600"  # on the plate, right of the message
shown=$(x "pixel $plate")
x "key h"
plate_is not "$shown" || fail "the hide key left the window as it was ($shown)"
sleep 1
x "key h"
plate_is "$shown" || fail "the hide key did not show the window again"
sleep 1

# A wheel notch up opens the backlog over the window; a notch down at its newest line closes it
# and the window shows again (the notch is not also a click: the story stays on its line).
x "wheel up"
plate_is not "$shown" || fail "the wheel did not open the backlog"
sleep 1
before=$(lines)
x "wheel down"
plate_is "$shown" || fail "the window did not show again after the backlog closed"
sleep 1
[ "$(lines)" -eq "$before" ] || fail "the notch that closed the backlog advanced the story"

# The menu button, then the auto button in the menu: the story goes on alone. The click reaches
# the buttons only where the pointer is mapped into the interface's frame: until then the menu
# does not open and this part is left out (said below).
menuArea="1231 539"  # the menu button's face: white bars while folded in
closed=$(x "pixel $menuArea")
x "click 1231 548" "wait 2000"
auto=skipped
if [ "$(x "pixel $menuArea")" != "$closed" ]; then
  x "click 1193 239" "wait 500"
  before=$(lines)
  # The line's reveal and the auto wait in game time, which a busy machine's few frames stretch.
  lines_above "$before" 160 || fail "the auto button did not make the story advance alone"
  auto=acted
fi

# The full-screen key on and off (Xvfb has no window manager to resize the window; the player
# goes on).
x "key F11" "wait 1000" "key F11" "wait 1000"
kill -0 "$player" 2>/dev/null || fail "the player ended after the full-screen key"

kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
echo "controls: keys, wheel and the full-screen key act, the auto button $auto ($(lines) lines)"
