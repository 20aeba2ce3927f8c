#!/usr/bin/env bash
# Plays the sample game in a window on a private Xvfb display for a few seconds while a reader
# clicks twice and presses Return twice, and checks that frames were shown at a steady rate, that
# the clicks and keys advanced the story (one line each at most: an input during a transition only
# finishes it), and that the quit request ended the run with exit code 0.
#   window_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue smoke

start_xvfb 90 140 smoke

seconds=12
# The reader starts once the first line is up (the window is open and the story running).
start_player "$exe" "$game" "$seconds" 6 smoke
sleep 0.5
DISPLAY=":$display" "$reader" 2 0 1500 || { echo "smoke: the reader could not click"; kill "$player"; exit 1; }
afterClicks=$(wc -l <"$work/out.txt")
DISPLAY=":$display" "$reader" 0 2 1500 || { echo "smoke: the reader could not press keys"; kill "$player"; exit 1; }
afterKeys=$(wc -l <"$work/out.txt")
wait "$player"
code=$?
echo "--- stdout"; cat "$work/out.txt"
echo "--- stderr"; cat "$work/err.txt"

[ "$code" -eq 0 ] || { echo "smoke: bramble exited with $code, not 0"; exit 1; }
# Without a sound card the player says so in its own one line; ALSA's own lines stay away.
! grep -q '^ALSA lib' "$work/err.txt" || { echo "smoke: ALSA's messages reached the terminal"; exit 1; }
lines=$(wc -l <"$work/out.txt")
# The first line, then at most one more for each of the two clicks and the two Return presses;
# the clicks advanced, and so did the keys.
[ "$afterClicks" -ge 2 ] && [ "$afterClicks" -le 3 ] || { echo "smoke: $afterClicks lines after two clicks"; exit 1; }
[ "$afterKeys" -gt "$afterClicks" ] && [ "$afterKeys" -le $((afterClicks + 2)) ] ||
  { echo "smoke: $afterKeys lines after two Return presses (from $afterClicks)"; exit 1; }
[ "$lines" -eq "$afterKeys" ] || { echo "smoke: $lines lines at the end, $afterKeys after the reader"; exit 1; }
frames=$(sed -n 's/^bramble: \([0-9][0-9]*\) frames shown in .*/\1/p' "$work/err.txt")
[ -n "$frames" ] || { echo "smoke: no frame count reported"; exit 1; }
# The target is the display's 60 Hz; the software renderer on a machine busy with the other
# tests still shows several a second.
[ "$frames" -ge $((seconds * 4)) ] || { echo "smoke: only $frames frames in $seconds s"; exit 1; }
[ "$frames" -le $((seconds * 75)) ] || { echo "smoke: $frames frames in $seconds s: the frame rate is not kept"; exit 1; }
echo "smoke: $frames frames in $seconds s, $lines lines, quit cleanly"
