#!/usr/bin/env bash
# The in-game overlays in a window on a private Xvfb display, through XTest, as a reader uses
# them: a right click slides the side menu in (its plate is drawn down the right edge) and its
# cancel button slides it out again; the M key slides the mode panel down from the top, and a
# click on its auto button makes the story advance alone.
#   window_overlays_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE [SHOT_DIR]
set -uo pipefail
exe=$1
game=$2
reader=$3
shots=${4:-}
source "$(dirname "$0")/xvfb.sh"
smoke_prologue overlays
# The screen is the window's size, so the window shows the whole frame scaled by 2/3.
start_xvfb 141 190 overlays 1280x720
start_player "$exe" "$game" 55 15 overlays

fail() {
  echo "overlays: $1"
  echo "--- stdout"; cat "$work/out.txt"
  echo "--- stderr"; cat "$work/err.txt"
  kill "$player" 2>/dev/null
  exit 1
}
lines() { wc -l <"$work/out.txt"; }
x() { DISPLAY=":$display" "$reader" do "$@"; }
shot() { [ -n "$shots" ] && x "shot $shots/$1.ppm"; }

sleep 2
read -r w h < <(x size)
[ "$w" = 1280 ] && [ "$h" = 720 ] || fail "the window is $w x $h"

# The side menu: a point of its plate above the first button (1700, 120 in the 1920 x 1080 frame).
plate="1133 80"
before=$(x "pixel $plate")
x "rclick 640 300"
point_is "$plate" not "$before" || fail "a right click did not slide the side menu in"
sleep 1
shot sidemenu
# Its cancel button (1628, 870 in the frame) slides it out.
x "click 1085 580"
point_is "$plate" "$before" || fail "the side menu's cancel button did not slide it out"
sleep 1

# The mode panel: a point of the bar under its buttons (330, 67 in the frame).
bar="220 45"
before=$(x "pixel $bar")
x "key m"
point_is "$bar" not "$before" || fail "the M key did not slide the mode panel in"
sleep 1
shot modepanel
# Its auto button (960, 34 in the frame): the panel slides out and the story goes on alone.
now=$(lines)
x "click 640 23"
point_is "$bar" "$before" || fail "the auto button did not slide the mode panel out"
lines_above "$now" 160 || fail "the auto button did not make the story advance alone"

kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
echo "overlays: the side menu and the mode panel slide in and out, auto acts ($(lines) lines)"
