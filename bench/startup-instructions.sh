#!/usr/bin/env bash
# Instructions the program runs before its window shows, against the bare
# dialog, counted by callgrind: a figure that other work on the machine does
# not move, beside the times of startup-time.sh.
#
#   to map       from the start until the window is asked to map (xcb_map_window)
#   to 1st frame until the first frame is handed to the X server (QBackingStore::flush)
#
# Both count every thread of the process, the dynamic loader included.
#
#   bench/startup-instructions.sh [BUILD_DIR] [[LABEL=]PROGRAM...]
#
# Each PROGRAM (another build of kvr-companion) adds a row. The program starts
# with a settings folder that one start before has filled and an empty serial
# folder, as in startup-time.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(($# < 1 ? $# : 1))
clock="$build/bin/kvr-startup-clock"
bare="$build/bin/kvr-bare-dialog"
program="$build/bin/kvr-companion"
for tool in "$clock" "$bare" "$program"; do
  [ -x "$tool" ] || { echo "missing $tool: build kvr-companion, kvr-bare-dialog and kvr-startup-clock" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps)" >&2; exit 1; }
source "$root/bench/x-session.sh"

work=$(mktemp -d)
chmod 700 "$work"
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"
mkdir -p "$work/empty-serial" "$work/settings/shared"
export PROGRAMDATA="$work/settings/shared" XDG_DATA_HOME="$work/settings/user" KVR_SERIAL_DIR="$work/empty-serial"
"$clock" 500 "$program" >/dev/null 2>&1

# Prints the instructions to the map request and to the first frame.
count() {
  local name=$1 executable=$2 out="$work/callgrind-$1"
  mkdir "$out"
  valgrind --tool=callgrind --callgrind-out-file="$out/run.%p" --dump-before=xcb_map_window \
    --dump-after='QBackingStore::flush*' "$executable" >"$out/log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    [ -f "$out/run.$pid.2" ] && break
    sleep 0.2
  done
  kill "$pid" && wait "$pid" 2>/dev/null || true
  [ -f "$out/run.$pid.2" ] || { echo "$name showed no frame under callgrind (see $out/log)" >&2; exit 1; }
  local toMap toFrame
  toMap=$(awk '/^totals:/ { print $2 }' "$out/run.$pid.1")
  toFrame=$((toMap + $(awk '/^totals:/ { print $2 }' "$out/run.$pid.2")))
  echo "$toMap $toFrame"
}

# A table row: label, instructions to map and to the first frame, and the
# bare dialog's two.
row() {
  awk -v label="$1" -v map="$2" -v frame="$3" -v bareMap="$4" -v bareFrame="$5" 'BEGIN {
    printf "| %s | %.1f M | %.1f M | %.2f | %.2f |\n", label, map / 1e6, frame / 1e6, map / bareMap, frame / bareFrame
  }'
}

read -r bareMap bareFrame <<<"$(count bare "$bare")"
echo "| | to map | to 1st frame | to map / bare | to 1st frame / bare |"
echo "|---|---:|---:|---:|---:|"
row bare "$bareMap" "$bareFrame" "$bareMap" "$bareFrame"
index=0
for named in "program=$program" "$@"; do
  label=${named%%=*} executable=${named#*=}
  [ "$named" = "${named#*=}" ] && label=$named
  read -r toMap toFrame <<<"$(count "row$index" "$(realpath "$executable")")"
  row "$label" "$toMap" "$toFrame" "$bareMap" "$bareFrame"
  index=$((index + 1))
done
