# Sourced by the scripts that need an X display without a desktop
# (scripts/screenshot, scripts/bench); needs Xvfb, xdpyinfo and xdotool.

# Starts Xvfb on the first free display number from 99, exports DISPLAY and
# sets XVFB_PID (the caller kills it). Fails when it is not up in 5 s.
start_virtual_display() {
  local display=99
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$display"
  local _
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start on $DISPLAY" >&2
  return 1
}

# Prints the id of the first visible window whose title matches $1, polling
# every 10 ms (xdotool's own --sync looks only every half second); fails
# after $2 seconds (default 10).
wait_for_window() {
  local name=$1 deadline=$((SECONDS + ${2:-10})) window
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) || true
    [ -z "$window" ] || { echo "$window"; return 0; }
    sleep 0.01
  done
  return 1
}
