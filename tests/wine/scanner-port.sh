#!/usr/bin/env bash
# A simulated KVR-7100 for the tests under Wine: kvr-scanner-sim on a
# pseudo-terminal on the Linux side, made the Wine prefix's COM port, with its
# memory file where the tests write the scans (scanner_bridge_test and the
# 32-bit bridge's test read KVR_TEST_SCANNER_PORT and KVR_TEST_SCANNER_MEMORY).
#
#   tests/wine/scanner-port.sh start SIMULATOR FOLDER WINEPREFIX PORT
#   tests/wine/scanner-port.sh stop FOLDER WINEPREFIX PORT
set -euo pipefail

case ${1:-} in
  start)
    simulator=$2 folder=$3 prefix=$4 port=$5
    "$0" stop "$folder" "$prefix" "$port"
    mkdir -p "$folder"
    : >"$folder/memory.txt"
    # A session of its own, so that the simulator outlives this script and ctest's wait for it.
    setsid "$simulator" --link "$folder/tty" --memory "$folder/memory.txt" --serial 000A1B2C \
      </dev/null >"$folder/simulator.out" 2>&1 &
    echo $! >"$folder/simulator.pid"
    for _ in $(seq 100); do
      [ -e "$folder/tty" ] && break
      sleep 0.1
    done
    [ -e "$folder/tty" ] || { cat "$folder/simulator.out" >&2; exit 1; }
    ln -sfn "$folder/tty" "$prefix/dosdevices/com$port"
    ;;
  stop)
    folder=$2 prefix=$3 port=$4
    if [ -f "$folder/simulator.pid" ]; then
      kill "$(cat "$folder/simulator.pid")" 2>/dev/null || true
      rm -f "$folder/simulator.pid"
    fi
    rm -f "$prefix/dosdevices/com$port"
    ;;
  *)
    echo "usage: $0 start SIMULATOR FOLDER WINEPREFIX PORT | stop FOLDER WINEPREFIX PORT" >&2
    exit 2
    ;;
esac
