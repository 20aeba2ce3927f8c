#!/usr/bin/env bash
# The configuration window in a window on a private Xvfb display, through XTest: opened from the
# title, the language switched to Japanese and the text speed turned down to its slowest, closed
# with Escape; "continue" (a new game: no save yet) then shows the story's first line in Japanese,
# revealed at the new speed (slower than the default reveal could be).
#   window_config_smoke.sh BRAMBLE_EXE SAMPLE_GAME_DIR X_READER_EXE
set -uo pipefail
exe=$1
game=$2
reader=$3
source "$(dirname "$0")/xvfb.sh"
smoke_prologue config
command -v python3 >/dev/null || { echo "config: python3 is needed to read the screenshots"; exit 1; }
# The screen is the window's size: the 1920 x 1080 frame at 2/3.
start_xvfb 231 260 config 1280x720

fail() {
  echo "config: $1"
  echo "--- stdout"; cat "$work/out.txt"
  echo "--- stderr"; cat "$work/err.txt"
  kill "$player" 2>/dev/null
  exit 1
}
x() { DISPLAY=":$display" "$reader" do "$@"; }
# Waits up to 15 s until the screen point $1 $2 shows the colour $3 ("R G B").
wait_colour() {
  for _ in $(seq 1 60); do
    [ "$(x "pixel $1 $2")" = "$3" ] && return 0
    sleep 0.25
  done
  return 1
}

# The title waits for the reader.
DISPLAY=":$display" WAYLAND_DISPLAY= timeout 100 "$exe" --game "$game" --save-dir "$work/save" --quit-after 90 \
  >"$work/out.txt" 2>"$work/err.txt" &
player=$!

# The title's CONFIG button (the fourth of the sample's column on a fresh save, frame units), once
# the title is up; then the page's backdrop in its corner.
x "press 278 525" || fail "the title's CONFIG could not be pressed"
wait_colour 20 20 "13 18 26" || fail "the configuration window did not open (corner: $(x "pixel 20 20"))"
[ ! -s "$work/out.txt" ] || fail "the story started before the reader chose"
sleep 0.5

# OTHER, then JP (the language row once the options scrolled there); TEXT, then the text speed's
# track at its left end.
x "click 1060 30" "wait 800" "click 573 192" "wait 800"
x "click 740 30" "wait 800" "click 418 183" "wait 500"
x "key Escape"
wait_colour 20 20 "13 18 26" && sleep 1.5
[ "$(x "pixel 20 20")" != "13 18 26" ] || fail "Escape did not close the configuration window"

# CONTINUE: a new game. Screenshots every few frames until the first line has shown whole.
x "press 278 322" || fail "the title's continue could not be pressed"
for i in $(seq 1 150); do
  x "shot $work/shot$i.ppm" >/dev/null
  date +%s.%N >"$work/shot$i.time"
  [ -s "$work/out.txt" ] && [ "$i" -gt 5 ] && [ -z "${first:-}" ] && first=$i
  [ -n "${first:-}" ] && [ "$i" -gt $((first + 40)) ] && break
  sleep 0.04
done
[ -s "$work/out.txt" ] || fail "continue showed no story line"
grep -q "温室" "$work/out.txt" || fail "the first line is not in Japanese: $(head -1 "$work/out.txt")"

# The reveal's length: from the first bright text pixels in the message area to (nearly) all of
# them. The default speed reveals the line in under half a second; the slowest takes over one.
reveal=$(python3 - "$work" <<'PY'
import glob, os, sys
work = sys.argv[1]
def bright(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts, i = [], 0
    while len(parts) < 4:
        while data[i:i + 1].isspace(): i += 1
        j = i
        while not data[j:j + 1].isspace(): j += 1
        parts.append(data[i:j]); i = j
    i += 1
    w = int(parts[1])
    n = 0
    for y in range(545, 592):
        row = data[i + (y * w + 130) * 3:i + (y * w + 1000) * 3]
        for k in range(0, len(row), 3):
            if row[k] > 200 and row[k + 1] > 200 and row[k + 2] > 200: n += 1
    return n
shots = sorted(glob.glob(os.path.join(work, 'shot*.ppm')), key=lambda p: int(p[len(work) + 5:-4]))
counts = [(float(open(p[:-4] + '.time').read()), bright(p)) for p in shots]
final = counts[-1][1]
if final < 200:
    print('none'); sys.exit()
start = next(t for t, n in counts if n > final * 0.05)
end = next(t for t, n in counts if n >= final * 0.95)
print('%.2f' % (end - start))
PY
)
[ "$reveal" != none ] || fail "no text in the message area"
awk -v r="$reveal" 'BEGIN { exit !(r >= 0.7) }' || fail "the line revealed in $reveal s: not at the slowest speed"
kill "$player" 2>/dev/null
echo "config: Japanese first line revealed in $reveal s after the window changed the settings"
