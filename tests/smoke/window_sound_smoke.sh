#!/usr/bin/env bash
# Plays the sample game in a window on a private Xvfb display with SDL's file-writing audio
# driver, clicks through the first lines, and checks the written samples for the music (at its
# level) and the voices.
#   window_sound_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR SOUND_CHECK_EXE
set -uo pipefail
exe=$1
game=$2
check=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue "sound smoke"
command -v xdotool >/dev/null || { echo "sound smoke: xdotool is not installed (tools/dev installs it)"; exit 1; }

start_xvfb 141 190 "sound smoke"

DISPLAY=":$display" WAYLAND_DISPLAY= SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
  timeout 60 "$exe" --game "$game" --save-dir "$work/save" --quit-after 14 >"$work/out.txt" 2>"$work/err.txt" &
run_pid=$!
# The reader presses the title's continue, then clicks the window every 1.5 s once the story has
# begun.
press_continue "sound smoke" || exit 1
for _ in $(seq 1 100); do
  [ -s "$work/out.txt" ] && break
  sleep 0.1
done
sleep 0.5
for _ in 1 2 3 4; do
  DISPLAY=":$display" xdotool mousemove 800 450 click 1 2>/dev/null
  sleep 1.5
done
wait "$run_pid"
code=$?
run_pid=
echo "--- stdout"; cat "$work/out.txt"
echo "--- stderr"; cat "$work/err.txt"
[ "$code" -eq 0 ] || { echo "sound smoke: bramble exited with $code, not 0"; exit 1; }
[ -s "$work/sound.raw" ] || { echo "sound smoke: nothing was written by the audio driver"; exit 1; }
"$check" "$work/sound.raw"
