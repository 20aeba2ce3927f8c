#!/usr/bin/env bash
# The backlog screen in the default 1280 x 720 window on a private Xvfb display, through XTest as a
# reader would: four lines read with the space key, a wheel notch up opens the backlog (its frame
# plates are drawn where the 1920 x 1080 layout puts them, scaled by 2/3), a click on Mina's first
# line goes back to it, and the story goes on from there (Tomas's answer comes a second time).
# Screenshots of the backlog and of the line gone back to are written to $BRAMBLE_SMOKE_SHOTS
# when it is set.
#   window_backlog_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue backlog
start_xvfb 141 190 backlog 1280x720
shots=${BRAMBLE_SMOKE_SHOTS:-$work}
mkdir -p "$shots"

fail() {
  echo "backlog: $1"
  echo "--- stdout"; cat "$work/out.txt"
  echo "--- stderr"; cat "$work/err.txt"
  kill "$player" 2>/dev/null
  exit 1
}
lines() { wc -l <"$work/out.txt"; }
x() { DISPLAY=":$display" "$reader" do "$@"; }

start_player "$exe" "$game" 50 10 backlog
sleep 1
for n in 1 2 3; do
  before=$(lines)
  x "key space"
  lines_above "$before" || fail "the space key did not advance to line $((n + 1))"
  sleep 1
done
[ "$(lines)" -eq 4 ] || fail "$(lines) lines read instead of 4"

# The first frame's plate, left of its name (1920 x 1080 layout: x 175, y 170).
plate="117 113"
game_here=$(x "pixel $plate")
x "wheel up"
point_is "$plate" not "$game_here" || fail "the wheel did not open the backlog"
sleep 1
# The plate's colour (38 58 86 at 235 over the veil), give or take the window's scaling.
read -r r g b < <(x "pixel $plate")
[ "$b" -gt "$r" ] && [ "$b" -ge 60 ] && [ "$b" -le 100 ] && [ "$r" -le 60 ] ||
  fail "the first frame's plate is not drawn where it belongs ($r $g $b)"
x "shot $shots/backlog.ppm"

# Mina's first line is the second frame's message (layout x 945, y 300).
x "click 630 200"
for _ in $(seq 1 40); do
  [ "$(x "pixel $plate")" != "$r $g $b" ] && break
  sleep 0.25
done
sleep 2.5
x "shot $shots/jumped.ppm"
before=$(lines)
x "key space"
lines_above "$before" || fail "the story did not go on after the jump back"
sleep 0.5
[ "$(grep -c 'Then we carry them to the shed' "$work/out.txt")" -ge 2 ] ||
  fail "the story did not go on from Mina's first line"

kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
echo "backlog: the wheel opened the backlog, a click went back to Mina's first line ($(lines) lines)"
