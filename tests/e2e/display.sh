# A virtual X display with a small window manager, and the outer size of a
# window on it; sourced by the end-to-end tests and the start-up benchmark.
# Sets DISPLAY, XVFB_PID and WM_PID.

display_up() { xdpyinfo >/dev/null 2>&1; }
window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# display_poll TRIES COMMAND: the command every 50 ms, at most TRIES times.
display_poll() {
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# start_display [FIRST [LAST]]: the first free display number in the range.
start_display() {
  local first=${1:-91} last=${2:-160} n
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    if display_poll 100 display_up; then
      openbox >/dev/null 2>&1 &
      WM_PID=$!
      # Ready once the window manager has announced itself on the root window.
      display_poll 200 window_manager_up && return 0
      kill "$WM_PID" 2>/dev/null || true
      WM_PID=""
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  return 1
}

# Outer size of a window (frame and caption included) as WIDTHxHEIGHT: the
# client size plus the frame extents the window manager reports.
outer_size() {
  local id=$1 w h ext l r t b
  read -r w h < <(xwininfo -id "$id" 2>/dev/null | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}')
  ext=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  read -r l r t b <<<"${ext:-0 0 0 0}"
  echo "$((w + l + r))x$((h + t + b))"
}
