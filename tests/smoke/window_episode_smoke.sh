#!/usr/bin/env bash
# The episode select in a window on a private Xvfb display: a first run (headless) reads the
# sample's first chapter, which opens the title's "episode" button; with the first episode's
# package in place, a reader presses that button and then the first episode's plate, where the
# window draws them. The story must start at the episode's first line.
#   window_episode_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR SAMPLE_SERVER_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
server=$3
reader=$4
source "$(dirname "$0")/xvfb.sh"
smoke_prologue smoke

timeout 60 "$exe" --headless --game "$game" --save-dir "$work/save" --choices 1 >"$work/first.txt" 2>&1 ||
  { echo "smoke: the first chapter could not be read"; cat "$work/first.txt"; exit 1; }
mkdir -p "$work/save/cache"
cp "$server/ep1.dat" "$work/save/cache/" || { echo "smoke: no ep1.dat in $server"; exit 1; }

start_xvfb 191 240 smoke

DISPLAY=":$display" WAYLAND_DISPLAY= timeout 60 "$exe" --game "$game" --save-dir "$work/save" --quit-after 30 \
  >"$work/out.txt" 2>"$work/err.txt" &
player=$!
# The column on the title after the first chapter: prestory, start, afterstory, continue, load,
# option, extra, episode (the eighth, 102 apart); then the first episode's name picture in the list.
DISPLAY=":$display" "$reader" do "press 278 934" "press 600 420" ||
  { echo "smoke: the reader could not press the episode select"; kill "$player"; exit 1; }
for _ in $(seq 1 100); do
  grep -q 'Spring came late that year' "$work/out.txt" && break
  sleep 0.1
done
kill "$player" 2>/dev/null
wait "$player" 2>/dev/null
echo "--- stdout"; cat "$work/out.txt"
echo "--- stderr"; cat "$work/err.txt"
[ "$(head -n 1 "$work/out.txt")" = "Spring came late that year, but it came." ] ||
  { echo "smoke: the first episode did not start at its first line"; exit 1; }
echo "smoke: the episode select started the first episode"
