#!/usr/bin/env bash
# Times the program from its start until its window is on the screen, under
# Xvfb, with a fresh settings folder each run.
#   bench/startup-time.sh [BUILD_DIR] [RUNS] [SERIAL_DIR]
# SERIAL_DIR defaults to an empty folder (no ports to probe); pass /dev to
# include probing this machine's serial ports.
set -euo pipefail
build=${1:-build}
runs=${2:-10}
serial=${3:-}
program=$(realpath "$build/bin/kvr-companion")

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$runs" "$serial"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty-serial"
export KVR_SERIAL_DIR=${serial:-$work/empty-serial}
export ASAN_OPTIONS=detect_leaks=0

total=0
for run in $(seq "$runs"); do
  export PROGRAMDATA="$work/run$run" XDG_DATA_HOME="$work/run$run/user"
  mkdir -p "$PROGRAMDATA"
  start=$(date +%s%N)
  "$program" &
  pid=$!
  until xdotool search --onlyvisible --name "Lumadent Borvia" >/dev/null 2>&1; do sleep 0.01; done
  elapsed=$((($(date +%s%N) - start) / 1000000))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  total=$((total + elapsed))
  echo "run $run: ${elapsed} ms"
done
echo "mean: $((total / runs)) ms over $runs runs (serial folder $KVR_SERIAL_DIR)"
