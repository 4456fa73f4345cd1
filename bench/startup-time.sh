#!/usr/bin/env bash
# Times the program from its start until its window is on the screen, under
# Xvfb, with a fresh settings folder each run: once with an empty serial
# folder (nothing to probe) and once with SERIAL_DIR, run by run in turn, and
# prints both means and their ratio.
#   bench/startup-time.sh [BUILD_DIR] [RUNS] [SERIAL_DIR]
# SERIAL_DIR defaults to /dev, where an empty UART makes the probe wait for
# the library's whole time-out.
set -euo pipefail
build=${1:-build}
runs=${2:-10}
serial=${3:-/dev}
program=$(realpath "$build/bin/kvr-companion")

if [ -z "${DISPLAY:-}" ]; then
  # -noreset: a server that resets when its last client leaves refuses the
  # next program started at that moment.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$build" "$runs" "$serial"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty-serial"
export ASAN_OPTIONS=detect_leaks=0

# Milliseconds from the start until the window is visible.
time_start() {
  local folder=$1 run=$2
  export KVR_SERIAL_DIR=$folder PROGRAMDATA="$work/$run" XDG_DATA_HOME="$work/$run/user"
  mkdir -p "$PROGRAMDATA"
  local start pid
  start=$(date +%s%N)
  "$program" &
  pid=$!
  until xdotool search --onlyvisible --name "Lumadent Borvia" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "kvr-companion ended before its window showed" >&2
      exit 1
    fi
    sleep 0.01
  done
  echo $((($(date +%s%N) - start) / 1000000))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

empty_total=0
serial_total=0
for run in $(seq "$runs"); do
  empty=$(time_start "$work/empty-serial" "empty$run")
  probed=$(time_start "$serial" "serial$run")
  empty_total=$((empty_total + empty))
  serial_total=$((serial_total + probed))
  echo "run $run: ${empty} ms empty, ${probed} ms with $serial"
done
empty_mean=$((empty_total / runs))
serial_mean=$((serial_total / runs))
echo "mean over $runs runs: ${empty_mean} ms with an empty serial folder, ${serial_mean} ms with $serial" \
  "(ratio $(awk "BEGIN { printf \"%.2f\", $serial_mean / $empty_mean }"))"
