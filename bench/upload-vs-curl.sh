#!/usr/bin/env bash
# Times one whole cart upload (login + line-item POST) of 10, 1,000 and 10,000
# barcodes: kvr-upload-bench, which runs the program's own upload handler,
# against curl sending the same login and the same body to the same local shop.
# A third row runs the handler with its log shown in no control, which tells
# how much of the time goes into laying out the activity log's text.
#
#   bench/upload-vs-curl.sh [BUILD_DIR]      (default: build; a Release build without sanitizers)
#
# Prints hyperfine's tables and leaves them in BUILD_DIR/bench/upload-vs-curl.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench_bin="$build/bin/kvr-upload-bench"
shop_bin="$build/bin/kvr-shop-sim"
for tool in "$bench_bin" "$shop_bin"; do
  [ -x "$tool" ] || { echo "missing $tool: build the targets kvr-upload-bench and kvr-shop-sim" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (scripts/install-deps)" >&2; exit 1; }

work=$(mktemp -d)
shop_pid=
finish() {
  [ -n "$shop_pid" ] && kill "$shop_pid" 2>/dev/null && wait "$shop_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

key=SWSCBENCHKEY
user=bench@example.com
password=bench
"$shop_bin" --access-key "$key" --customer "$user" --password "$password" --cert-dir "$work/certs" \
  >"$work/shop.out" 2>"$work/shop.err" &
shop_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/shop.out")" -ge 2 ] && break
  kill -0 "$shop_pid" 2>/dev/null || { cat "$work/shop.err" >&2; exit 1; }
  sleep 0.1
done
[ "$(wc -l <"$work/shop.out")" -ge 2 ] || { echo "kvr-shop-sim did not start" >&2; exit 1; }
ca=$(sed -n 1p "$work/shop.out")
shop=$(sed -n 2p "$work/shop.out")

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
  --data-binary @"$work/body-\$1.json" '$shop/store-api/checkout/cart/line-item'
CURL
chmod +x "$work/curl-upload.sh"

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
report="$build/bench/upload-vs-curl.md"
mkdir -p "$(dirname "$report")"
: >"$report"
for n in "${counts[@]}"; do
  echo "## $n barcodes" | tee -a "$report"
  hyperfine --warmup 3 --runs 30 --export-markdown "$work/table.md" \
    -n "kvr-upload-bench ($n)" \
    "'$bench_bin' --shop '$shop' --ca '$ca' --access-key '$key' --user '$user' --password '$password' --barcodes $n" \
    -n "kvr-upload-bench, log in no control ($n)" \
    "'$bench_bin' --shop '$shop' --ca '$ca' --access-key '$key' --user '$user' --password '$password' --barcodes $n --without-log-control" \
    -n "curl ($n)" "'$work/curl-upload.sh' $n"
  cat "$work/table.md" >>"$report"
  echo >>"$report"
done
echo "Tables: $report"
