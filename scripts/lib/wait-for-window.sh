# Sourced by the scripts that look for a window on an X display (run under
# `xvfb-run -a`: scripts/screenshot, scripts/bench); needs xdotool.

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
