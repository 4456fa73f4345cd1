#!/usr/bin/env bash
# The program's start against a bare Qt Widgets dialog built with the same
# flags (kvr-bare-dialog), in one run on a desktop of its own (x-session.sh),
# round by round in turn so that whatever else loads the machine meets both
# alike:
#
#   mapped    ms from the start until the window is mapped (on the screen)
#   painted   ms until the middle of the window shows its first paint
#   peak      peak resident memory (MB), the process ended 1 s after mapping
#   faults    minor page faults up to then
#   processor processor time (user and system) up to then
#
#   bench/startup-time.sh [BUILD_DIR] [ROUNDS] [VARIANT...]
#
# BUILD_DIR defaults to build, ROUNDS to 25 (a Release build without
# sanitizers). The program starts with a settings folder that one start before
# the rounds has filled, as it starts in a practice every day, and an empty
# serial folder. Each VARIANT adds a column:
#   serial=DIR       the program with DIR as its serial folder (/dev: a UART
#                    without a scanner makes the probe wait its whole time-out)
#   program=[LABEL=]PATH
#                    another build of the program, e.g. one from before a change
#   first-start      the program with a fresh settings folder each round
#
# Prints each round and a table of medians with each column's ratio to the
# bare dialog, and leaves the table in BUILD_DIR/bench/startup-time.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-25}
shift $(($# < 2 ? $# : 2))
clock="$build/bin/kvr-startup-clock"
bare="$build/bin/kvr-bare-dialog"
program="$build/bin/kvr-companion"
for tool in "$clock" "$bare" "$program"; do
  [ -x "$tool" ] || { echo "missing $tool: build kvr-companion, kvr-bare-dialog and kvr-startup-clock" >&2; exit 1; }
done
source "$root/bench/x-session.sh"

work=$(mktemp -d)
chmod 700 "$work"
trap 'stop_x_session; rm -rf "$work"' EXIT
start_x_session "$work"
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$work/empty-serial"

# Columns: a label and what to start, fields split by |: the bare dialog's
# path, or "program", its path, the serial folder and which settings.
labels=(bare program)
commands=("$bare" "program|$program|$work/empty-serial|settings")
for variant in "$@"; do
  case $variant in
    serial=*) labels+=("serial ${variant#serial=}") commands+=("program|$program|${variant#serial=}|settings") ;;
    program=*=*)
      named=${variant#program=}
      labels+=("${named%%=*}") commands+=("program|$(realpath "${named#*=}")|$work/empty-serial|settings")
      ;;
    program=*) labels+=("${variant#program=}") commands+=("program|$(realpath "${variant#program=}")|$work/empty-serial|settings") ;;
    first-start) labels+=("first start") commands+=("program|$program|$work/empty-serial|fresh") ;;
    *) echo "unknown variant $variant" >&2; exit 2 ;;
  esac
done

# One start of a column; prints mapped, painted, peak kB, minor and major
# faults and processor ms.
start() {
  local column=$1 round=$2
  IFS='|' read -r -a command <<<"${commands[$column]}"
  if [ "${command[0]}" != program ]; then
    "$clock" 1000 "${command[@]}"
    return
  fi
  local settings="$work/settings"
  [ "${command[3]}" = fresh ] && settings="$work/fresh-$column-$round"
  mkdir -p "$settings/shared"
  PROGRAMDATA="$settings/shared" XDG_DATA_HOME="$settings/user" KVR_SERIAL_DIR="${command[2]}" \
    "$clock" 1000 "${command[1]}" 2>>"$work/program.err"
}

# The first start creates the settings and the key file; the rounds then
# start as on any later day.
mkdir -p "$work/settings/shared"
PROGRAMDATA="$work/settings/shared" XDG_DATA_HOME="$work/settings/user" KVR_SERIAL_DIR="$work/empty-serial" \
  "$clock" 500 "$program" >/dev/null 2>>"$work/program.err"

columns=${#labels[@]}
for round in $(seq "$rounds"); do
  line="round $round:"
  for step in $(seq 0 $((columns - 1))); do
    # Every other round runs the columns backwards, so that none always
    # follows the same neighbour.
    column=$((round % 2 == 1 ? step : columns - 1 - step))
    result=$(start "$column" "$round")
    echo "$column $result" >>"$work/results"
    line+=" ${labels[$column]} [$result]"
  done
  echo "$line"
done

mkdir -p "$build/bench"
report="$build/bench/startup-time.md"
awk -v columns="$columns" -v rounds="$rounds" -v labels="$(printf '%s\n' "${labels[@]}")" '
  function median(column, field,   n, i, j, v, t) {
    n = 0
    for (i = 1; i <= count[column]; ++i) {
      t = value[column, i, field]
      if (t == "-") continue
      v[++n] = t
    }
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    if (n == 0) return -1
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  BEGIN { split(labels, label, "\n") }
  { c = $1; ++count[c]; for (f = 2; f <= 7; ++f) value[c, count[c], f] = $f }
  END {
    printf "Medians of %d rounds:\n\n", rounds
    printf "| | mapped | painted | peak memory | minor faults | processor | mapped / bare | painted / bare |"
    printf " peak / bare | faults / bare | processor / bare |\n"
    printf "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
    for (c = 0; c < columns; ++c) {
      mapped[c] = median(c, 2); painted[c] = median(c, 3); peak[c] = median(c, 4); faults[c] = median(c, 5)
      processor[c] = median(c, 7)
      printf "| %s | %.0f ms | %.0f ms | %.1f MiB | %d | %.0f ms | %.2f | %.2f | %.2f | %.2f | %.2f |\n", label[c + 1],
             mapped[c], painted[c], peak[c] / 1024, faults[c], processor[c], mapped[c] / mapped[0],
             painted[c] / painted[0], peak[c] / peak[0], faults[c] / faults[0], processor[c] / processor[0]
    }
  }' "$work/results" | tee "$report"
if [ -s "$work/program.err" ]; then
  echo "program's error output (first lines):" >&2
  sort "$work/program.err" | uniq -c | sort -rn | head -5 >&2
fi
