#!/usr/bin/env bash
# The CG gallery in the default 1280 x 720 window on a private Xvfb display. A headless run plays
# the sample story to its end (it shows the event picture ev_seedlings and opens the extras); then
# the window starts on the title, and a reader presses EXTRA, sees the event picture's thumbnail in
# the first slot, presses it and sees the picture full screen. Presses are at points of the
# 1920 x 1080 frame; the colours are read at the screen's points, the window sitting centred on the
# 1600 x 900 screen (at 160, 90) with the frame drawn in it at 2/3.
#   window_gallery_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue smoke

timeout 120 "$exe" --headless --game "$game" --save-dir "$work/save" --choices 1 >"$work/story.txt" 2>&1 ||
  { echo "smoke: the headless story did not end well:"; cat "$work/story.txt"; exit 1; }

start_xvfb 241 290 smoke

DISPLAY=":$display" WAYLAND_DISPLAY= timeout 60 "$exe" --game "$game" --save-dir "$work/save" \
  --quit-after 50 >"$work/out.txt" 2>"$work/err.txt" &
player=$!

# Waits up to $2 tenths of a second for the point $1 ("X Y") to show a colour whose channel $3
# (1 red, 2 green, 3 blue) leads the other two by 30 or more.
wait_for() {
  local point=$1 tenths=$2 channel=$3 rgb
  for _ in $(seq 1 "$tenths"); do
    rgb=$(DISPLAY=":$display" "$reader" do "pixel $point" 2>/dev/null)
    if [ -n "$rgb" ] && echo "$rgb" | awk -v c="$channel" '{ v = $c; for (i = 1; i <= 3; i++) if (i != c && v < $i + 30) exit 1 }'; then
      echo "$rgb"
      return 0
    fi
    sleep 0.1
  done
  echo "$rgb"
  return 1
}

fail() {
  echo "smoke: $1"
  echo "--- stderr"; cat "$work/err.txt"
  exit 1
}

# The title's EXTRA button, the seventh of the column once the story opened the extras.
DISPLAY=":$display" "$reader" do "press 278 832" || fail "the title's EXTRA button could not be pressed"
# The first slot (at 480, 300 of the frame): the thumbnail of ev_seedlings (green) inside its frame.
thumb=$(wait_for "480 290" 200 2) || fail "the first slot shows no thumbnail of the seen event picture ($thumb)"
DISPLAY=":$display" "$reader" do "press 480 300" || fail "the reader could not press the first slot"
# The picture full screen: a seedling's leaf (at 609, 579 of the frame).
leaf=$(wait_for "566 476" 200 2) || fail "the event picture did not open full screen ($leaf)"
kill -0 "$player" 2>/dev/null || fail "bramble ended before the reader was done"
echo "smoke: the gallery showed the seen event picture's thumbnail ($thumb) and the picture ($leaf)"
