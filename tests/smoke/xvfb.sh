# Sourced by the window smoke tests: a scratch folder and a private Xvfb display, the player on it
# and the reader's common steps.

# The scratch folder "$work"; at exit the player ("$player" or "$run_pid"), Xvfb and the folder go.
# Without Xvfb says so (prefixed with LABEL) and exits 1.
#   smoke_prologue LABEL
smoke_prologue() {
  work=$(mktemp -d)
  xvfb_pid=
  player=
  run_pid=
  trap smoke_cleanup EXIT
  command -v Xvfb >/dev/null || { echo "$1: Xvfb is not installed (tools/dev installs xvfb)"; exit 1; }
}
smoke_cleanup() {
  [ -n "${player:-}" ] && kill "$player" 2>/dev/null
  [ -n "${run_pid:-}" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# Starts a private Xvfb on the first free display number in FIRST..LAST and waits for its socket. Sets `display` and `xvfb_pid`; logs to "$work/xvfb.log";
# on failure prints why (prefixed with LABEL) and exits 1.
#   start_xvfb FIRST LAST LABEL [WIDTHxHEIGHT]   (the screen, 1600x900 unless given)
start_xvfb() {
  local first=$1 last=$2 label=$3 size=${4:-1600x900} n
  display=
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || { echo "$label: no free X display number"; exit 1; }
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "$label: Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
    sleep 0.05
  done
  [ -e "/tmp/.X11-unix/X$display" ] || { echo "$label: Xvfb did not open its socket"; exit 1; }
}

# The title's "continue" (the second button of the column on a fresh save: a new game), pressed
# as a reader would once the title has come up. BRAMBLE_X_READER is the x_reader tool (CTest sets
# it for every test here).
#   press_continue LABEL
press_continue() {
  [ -n "${BRAMBLE_X_READER:-}" ] || { echo "$1: BRAMBLE_X_READER is not set"; return 1; }
  DISPLAY=":$display" "$BRAMBLE_X_READER" do "press 278 322" ||
    { echo "$1: the title's continue could not be pressed"; cat "$work/err.txt"; return 1; }
}

# Sourced helper: starts EXE on the display with the sample GAME, its own save folder under
# "$work" and --quit-after SECONDS (stdout to "$work/out.txt", stderr to "$work/err.txt"), presses
# the title's continue and waits up to WAIT seconds for the first story line. Sets `player`; on
# failure prints why (prefixed with LABEL), stops the player and exits 1.
#   start_player EXE GAME SECONDS WAIT LABEL
start_player() {
  local exe=$1 game=$2 seconds=$3 wait=$4 label=$5
  DISPLAY=":$display" WAYLAND_DISPLAY= timeout 60 "$exe" --game "$game" --save-dir "$work/save" --quit-after "$seconds" \
    >"$work/out.txt" 2>"$work/err.txt" &
  player=$!
  press_continue "$label" || { kill "$player" 2>/dev/null; exit 1; }
  for _ in $(seq 1 $((wait * 20))); do
    [ -s "$work/out.txt" ] && break
    kill -0 "$player" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/out.txt" ] ||
    { echo "$label: no story line within $wait s"; cat "$work/err.txt"; kill "$player" 2>/dev/null; exit 1; }
}

# Sourced helpers of the reader's waits, for scripts that define `x` (the reader's steps) and
# `lines` (the story lines so far). A machine busy with other tests shows few frames a second.
# Waits up to 10 s until the screen point "X Y" $1 shows the colour $2 (or, with "not", any other
# colour than $3).
point_is() {
  local at=$1 now
  shift
  for _ in $(seq 1 40); do
    now=$(x "pixel $at")
    if [ "$1" = not ]; then [ "$now" != "$2" ] && return 0; else [ "$now" = "$1" ] && return 0; fi
    sleep 0.25
  done
  return 1
}
# Waits up to $2 quarter seconds (10 s unless given) until the story has more than $1 lines.
lines_above() {
  for _ in $(seq 1 "${2:-40}"); do
    [ "$(lines)" -gt "$1" ] && return 0
    sleep 0.25
  done
  return 1
}
