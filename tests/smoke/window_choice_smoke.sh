#!/usr/bin/env bash
# Plays the sample game in its default 1280 x 720 window on a private Xvfb display: a reader holds
# Control to skip to the choice, then clicks the middle of the first option's plate where the
# window draws it (its place in the 1920 x 1080 layout, scaled by 2/3). The story must go on with
# that option's branch.
#   window_choice_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_CLICK_EXE
set -uo pipefail
exe=$1
game=$2
clicker=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue smoke

start_xvfb 141 190 smoke

start_player "$exe" "$game" 20 10 smoke
# The first option's plate: centred, 150 above the middle of the 1920 x 1080 layout.
DISPLAY=":$display" "$clicker" 1280 720 640 260 5000 || { echo "smoke: the reader could not click"; kill "$player"; exit 1; }
for _ in $(seq 1 100); do
  grep -q 'Sunflowers, then\|Beans, then' "$work/out.txt" && break
  sleep 0.1
done
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
echo "--- stdout"; cat "$work/out.txt"
echo "--- stderr"; cat "$work/err.txt"
grep -q 'Which seeds shall we sow first' "$work/out.txt" || { echo "smoke: the choice was not reached"; exit 1; }
grep -q 'Sunflowers, then' "$work/out.txt" || { echo "smoke: the click on the first plate did not choose it"; exit 1; }
echo "smoke: the click on the drawn plate chose its option"
