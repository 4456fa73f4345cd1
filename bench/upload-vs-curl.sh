#!/usr/bin/env bash
# Times one whole cart upload (login, read of the cart, line-item POST) of 10, 1,000 and 10,000
# barcodes: kvr-upload-bench, which runs the program's own upload handler with
# the window's real background work, against curl sending the same login and
# the same body to the same local shop. In one run, side by side:
#
#   offscreen              the handler on Qt's offscreen platform, window not shown
#   X server               the same with the window shown on an X server (Xvfb),
#                          so that the window is painted while the requests run
#   X server, no log       the same without the log control: what the log costs
#   curl                   three curl processes started from a shell script
#
# Then the program's own time from "Ja" to the shop's judged answer to the line
# items, offscreen and on the X server, measured inside it, against curl's
# whole run.
#
#   bench/upload-vs-curl.sh [BUILD_DIR] [RUNS]   (default: build, 30; a Release build without sanitizers)
#
# Prints hyperfine's tables and each row's ratio to curl, and leaves them in
# BUILD_DIR/bench/upload-vs-curl.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-30}
bench_bin="$build/bin/kvr-upload-bench"
shop_bin="$build/bin/kvr-shop-sim"
for tool in "$bench_bin" "$shop_bin"; do
  [ -x "$tool" ] || { echo "missing $tool: build the targets kvr-upload-bench and kvr-shop-sim" >&2; exit 1; }
done
for tool in hyperfine Xvfb; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 700 "$work"
shop_pid=
xvfb_pid=
finish() {
  [ -n "$shop_pid" ] && kill "$shop_pid" 2>/dev/null && wait "$shop_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Waits until a file holds at least the given number of lines.
wait_for_lines() {
  local file=$1 lines=$2 pid=$3
  for _ in $(seq 100); do
    [ "$(wc -l <"$file")" -ge "$lines" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

key=SWSCBENCHKEY
user=bench@example.com
password=bench
"$shop_bin" --access-key "$key" --customer "$user" --password "$password" --cert-dir "$work/certs" \
  >"$work/shop.out" 2>"$work/shop.err" &
shop_pid=$!
wait_for_lines "$work/shop.out" 2 "$shop_pid" || { cat "$work/shop.err" >&2; echo "kvr-shop-sim did not start" >&2; exit 1; }
ca=$(sed -n 1p "$work/shop.out")
shop=$(sed -n 2p "$work/shop.out")

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
wait_for_lines "$work/display" 1 "$xvfb_pid" || { cat "$work/xvfb.err" >&2; echo "Xvfb did not start" >&2; exit 1; }
display=:$(cat "$work/display")

"$bench_bin" --print-login "$user" "$password" >"$work/login.json"
counts=(10 1000 10000)
for n in "${counts[@]}"; do
  "$bench_bin" --print-body "$n" >"$work/body-$n.json"
done

# The same four header lines the program sends; the token comes from the login.
cat >"$work/curl-upload.sh" <<CURL
#!/usr/bin/env bash
set -euo pipefail
headers=(-H 'User-Agent: LumadentBorviaScannerAppC++' -H 'Content-Type: application/json' -H 'sw-access-key: $key')
token=\$(curl -sS -f --cacert '$ca' "\${headers[@]}" -H 'sw-context-token: qa-pilotcase-word' \\
  --data-binary @'$work/login.json' '$shop/store-api/account/login' | sed -n 's/.*"contextToken":"\\([^"]*\\)".*/\\1/p')
curl -sS -f -o /dev/null --cacert '$ca' "\${headers[@]}" -H "sw-context-token: \$token" \\
  '$shop/store-api/checkout/cart'
curl -sS -f -o /dev/null --cacert '$ca' "\${headers[@]}" -H "sw-context-token: \$token" \\
  --data-binary @"$work/body-\$1.json" '$shop/store-api/checkout/cart/line-item'
CURL
chmod +x "$work/curl-upload.sh"

export XDG_RUNTIME_DIR="$work"
upload="'$bench_bin' --shop '$shop' --ca '$ca' --access-key '$key' --user '$user' --password '$password'"
report="$build/bench/upload-vs-curl.md"
mkdir -p "$(dirname "$report")"
: >"$report"
for n in "${counts[@]}"; do
  echo "## $n barcodes" | tee -a "$report"
  hyperfine --warmup 3 --runs "$runs" --export-markdown "$work/table.md" \
    -n "offscreen ($n)" "QT_QPA_PLATFORM=offscreen $upload --barcodes $n" \
    -n "X server ($n)" "QT_QPA_PLATFORM=xcb DISPLAY=$display $upload --barcodes $n --show-window" \
    -n "X server, log in no control ($n)" \
    "QT_QPA_PLATFORM=xcb DISPLAY=$display $upload --barcodes $n --show-window --without-log-control" \
    -n "curl ($n)" "'$work/curl-upload.sh' $n"
  cat "$work/table.md" >>"$report"
  echo >>"$report"
  # The mean is the number before "±" in the second column; every row of a table has the same unit.
  awk -F'|' '/^\| `/ { name = $2; gsub(/^ `|` $/, "", name); split($3, mean, " "); names[++rows] = name; means[rows] = mean[1] }
             END { for (i = 1; i <= rows; ++i) if (names[i] ~ /^curl/) curl = means[i]
                   for (i = 1; i <= rows; ++i) if (names[i] !~ /^curl/) printf "%s: %.2f × curl\n", names[i], means[i] / curl }' \
    "$work/table.md" | tee -a "$report"
  # From "Ja" to the shop's judged answer to the line items, timed inside the
  # program, against the whole curl script: the measure of the upload itself.
  curl_mean=$(awk -F'|' '/^\| `curl/ { split($3, mean, " "); print mean[1] }' "$work/table.md")
  for platform in offscreen xcb; do
    : >"$work/answer-times"
    shown=
    [ "$platform" = xcb ] && shown=--show-window
    for _ in $(seq "$runs"); do
      eval "QT_QPA_PLATFORM=$platform DISPLAY=$display $upload --barcodes $n $shown --answer-times '$work/answer-times'"
    done
    awk -v name="from \"Ja\" to the answer, $platform ($n)" -v curl="$curl_mean" \
      '{ sum += $1; squares += $1 * $1; ++count }
       END { mean = sum / count; sd = sqrt(squares / count - mean * mean)
             printf "%s: %.1f ± %.1f ms, %.2f × curl\n", name, mean, sd, mean / curl }' \
      "$work/answer-times" | tee -a "$report"
  done
  echo >>"$report"
done
echo "Tables: $report"
