# Sourced by the start-up benchmarks: a desktop of their own for the programs
# they start, as a practice's computer has one: an X server (Xvfb), a window
# manager (openbox) and a session bus, so that neither side pays for looking
# for a bus that is not there.
#
#   start_x_session WORK_DIR    sets DISPLAY, DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR
#   stop_x_session

x_session_pids=()

start_x_session() {
  local work=$1
  for tool in Xvfb openbox xprop dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps)" >&2; return 1; }
  done
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"

  # -noreset: a server that resets when its last client leaves refuses the
  # next program started at that moment. -br: a black root, so that a
  # window's first paint changes the colour under the clock's eye.
  exec {display_fd}<>"$work/display"
  Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -noreset -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
  x_session_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  exec {display_fd}>&-
  export DISPLAY=":$(head -n1 "$work/display")"

  dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$work/dbus.log" 2>&1 &
  x_session_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

  openbox >"$work/openbox.log" 2>&1 &
  x_session_pids+=($!)
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/bus" ] && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      return 0
    sleep 0.05
  done
  echo "the X session did not start (see $work)" >&2
  return 1
}

stop_x_session() {
  local pid
  for pid in "${x_session_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  x_session_pids=()
}
