#!/usr/bin/env bash
# Plays the sample game in a window on a private Xvfb display for a few seconds and checks that
# frames were shown at a steady rate, the story started, and the quit request ended the run with
# exit code 0.
#   window_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR
set -uo pipefail
exe=$1
game=$2
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

command -v Xvfb >/dev/null || { echo "smoke: Xvfb is not installed (tools/dev installs xvfb)"; exit 1; }

# A display number nobody uses.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "smoke: no free X display number"; exit 1; }

Xvfb ":$display" -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "smoke: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
  sleep 0.05
done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "smoke: Xvfb did not open its socket"; exit 1; }

seconds=3
DISPLAY=":$display" WAYLAND_DISPLAY= timeout 60 "$exe" --game "$game" --save-dir "$work/save" --quit-after "$seconds" \
  >"$work/out.txt" 2>"$work/err.txt"
code=$?
echo "--- stdout"; cat "$work/out.txt"
echo "--- stderr"; cat "$work/err.txt"

[ "$code" -eq 0 ] || { echo "smoke: bramble exited with $code, not 0"; exit 1; }
[ -s "$work/out.txt" ] || { echo "smoke: the story printed no line"; exit 1; }
frames=$(sed -n 's/^bramble: \([0-9][0-9]*\) frames shown in .*/\1/p' "$work/err.txt")
[ -n "$frames" ] || { echo "smoke: no frame count reported"; exit 1; }
# The target is the display's 60 Hz; a slow machine still shows well over 10 a second.
[ "$frames" -ge $((seconds * 10)) ] || { echo "smoke: only $frames frames in $seconds s"; exit 1; }
[ "$frames" -le $((seconds * 75)) ] || { echo "smoke: $frames frames in $seconds s: the frame rate is not kept"; exit 1; }
echo "smoke: $frames frames in $seconds s, quit cleanly"
