# Sourced by the scripts that run a Windows build under Wine, once
# windows_build names it: the build's Wine loader and prefix architecture
# (WINEARCH, exported), the matching wineserver, and the helpers the scripts
# share. wait_for gives up through the script's own fail; stop_processes ends
# the script's background processes (pids) and the prefix's Wine processes;
# show_logs prints the end of every log in the work folder.

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$windows_build/CMakeCache.txt"; }

wine_loader=$(cache_value KVR_WINE)
export WINEARCH
WINEARCH=$(cache_value KVR_WINEARCH)
wineserver=/usr/lib/wine/wineserver
[ "$WINEARCH" = win64 ] && wineserver=/usr/lib/wine/wineserver64
[ "$WINEARCH" = win32 ] && [ -x /usr/lib/wine/wineserver32 ] && wineserver=/usr/lib/wine/wineserver32

stop_processes() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
  wait 2>/dev/null || true
}

show_logs() {
  for log in "$work"/*.out "$work"/*.log; do
    [ -f "$log" ] || continue
    echo "--- $log" >&2
    tail -n 20 "$log" >&2
  done
}

wait_for() {
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  fail "timed out after $seconds s waiting for $what"
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window_named "$1")" ]; }
