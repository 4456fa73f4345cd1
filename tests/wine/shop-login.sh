#!/usr/bin/env bash
# The way to the shop under Wine, as practices have it: the shop's authority
# trusted by Windows itself (the prefix's machine Root store), a proxy server
# set in the current user's proxy settings, and a settings file of the
# earlier version in Windows-1252. Each case runs one cart deletion (a login,
# then the deletion) with kvr-wine-shop-login.exe and checks what the shop,
# the proxy and the user got:
#
#   direct, CA_BUNDLE naming an unrelated authority in a folder with umlauts
#     (the system's roots still count)        -> emptied, no proxy
#   through a proxy that opens tunnels        -> emptied, both requests tunneled
#   through a proxy that wants a Basic login  -> "Proxy-Server lehnt ab", nothing sent
#   that proxy, its bypass list naming the shop -> emptied, no proxy
#
#   tests/wine/shop-login.sh WINDOWS_BUILD NATIVE_BUILD
set -euo pipefail

windows_build=$(realpath "$1")
native_build=$(realpath "$2")
cd "$(dirname "$0")"
source ./proxy-settings.sh

source ./wine-build.sh
export WINEPREFIX=$windows_build/wine-program
export WINEDEBUG=${KVR_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" QT_QPA_PLATFORM=offscreen

work=$(mktemp -d -t kvr-wine-login.XXXXXX)
pids=()
cleanup() {
  set_proxy_settings "$wine_loader" "$work" "" "" || true
  stop_processes
  [ -n "${KVR_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "shop-login: $*" >&2
  show_logs
  exit 1
}

wait_for_lines() {
  local file=$1 count=$2
  for _ in $(seq 100); do
    [ -f "$file" ] && [ "$(wc -l <"$file")" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "timed out waiting for $file"
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_loader" wineboot --init >"$work/wineboot.out" 2>&1
  "$wineserver" -w
fi

user='jürgen.müller@praxis.example'
password='Grüße-€-2026'
access_key=SWSCDEMOSHOPKEY0123456789A
"$native_build/bin/kvr-shop-sim" --access-key "$access_key" --customer "$user" --password "$password" \
  --cert-dir "$work/shop" --request-log "$work/shop-requests.log" >"$work/shop.out" 2>&1 &
pids+=($!)
wait_for_lines "$work/shop.out" 2
ca_file=$(sed -n 1p "$work/shop.out")
# By name: Windows' TLS matches the host against the certificate's DNS names only.
shop_address=$(sed -n 2p "$work/shop.out" | sed 's#//127\.0\.0\.1:#//localhost:#')
shop_port=${shop_address##*:}

# Another authority, unrelated to the shop, for a CA_BUNDLE that vouches for nothing here.
other_folder="$work/Zertifikate für Jürgen"
"$native_build/bin/kvr-shop-sim" --cert-dir "$other_folder" >"$work/other.out" 2>&1 &
other_pid=$!
wait_for_lines "$work/other.out" 1
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true

"$wine_loader" "$windows_build/bin/kvr-wine-root-ca.exe" "$(windows_path "$ca_file")" >"$work/root-ca.out" 2>&1 ||
  fail "the shop's authority did not go into the Root store"

"$native_build/bin/kvr-proxy-sim" --request-log "$work/open-proxy.log" >"$work/open-proxy.out" 2>&1 &
pids+=($!)
"$native_build/bin/kvr-proxy-sim" --login praxis:Proxy-Kennwort --request-log "$work/login-proxy.log" \
  >"$work/login-proxy.out" 2>&1 &
pids+=($!)
wait_for_lines "$work/open-proxy.out" 1
wait_for_lines "$work/login-proxy.out" 1
open_proxy=$(sed 's#^http://##' "$work/open-proxy.out")
login_proxy=$(sed 's#^http://##' "$work/login-proxy.out")

# The settings of the earlier version: every umlaut one byte of Windows-1252.
write_settings() {
  local ca_bundle=$1
  printf '[GLOBAL]\r\nUSERNAME_INPUT=%s\r\nPASSWORD_INPUT=%s\r\nREST_API_BASKET_URL=%s\r\nCONFIG_APP_KEY=%s\r\nCA_BUNDLE=%s\r\n' \
    "$user" "$password" "$shop_address" "$access_key" "$ca_bundle" | iconv -f UTF-8 -t WINDOWS-1252 >"$work/KVR_APPL.INI"
}

shop_requests() { [ -f "$work/shop-requests.log" ] && wc -l <"$work/shop-requests.log" || echo 0; }
proxy_requests() { [ -f "$1" ] && cat "$1" || true; }

# run_case NAME PROXY BYPASS CA_BUNDLE EXPECTED_EXIT
run_case() {
  local name=$1 proxy=$2 bypass=$3 ca_bundle=$4 expected=$5 status=0
  set_proxy_settings "$wine_loader" "$work" "$proxy" "$bypass"
  write_settings "$ca_bundle"
  shop_before=$(shop_requests)
  "$wine_loader" "$windows_build/bin/kvr-wine-shop-login.exe" "$(windows_path "$work/KVR_APPL.INI")" \
    >"$work/$name.out" 2>"$work/$name.err" || status=$?
  # Windows' C runtime ends the printed lines with CR LF.
  sed -i 's/\r$//' "$work/$name.out"
  [ "$status" = "$expected" ] || fail "$name: ended with $status, not $expected: $(cat "$work/$name.out")"
  shop_sent=$(($(shop_requests) - shop_before))
}

tunnel="CONNECT localhost:$shop_port HTTP/1.1"

run_case direct-with-unrelated-bundle "" "" "$(windows_path "$other_folder/ca.pem")" 0
[ "$shop_sent" = 2 ] || fail "direct: the shop got $shop_sent requests, not 2"
grep -q "^\[proxy=" "$work/direct-with-unrelated-bundle.out" && fail "direct: the log names a proxy"

run_case open-proxy "$open_proxy" "<-loopback>" "" 0
[ "$shop_sent" = 2 ] || fail "open proxy: the shop got $shop_sent requests, not 2"
grep -qxF "[proxy='http://$open_proxy']" "$work/open-proxy.out" || fail "open proxy: the log names no proxy"
[ "$(proxy_requests "$work/open-proxy.log")" = "$tunnel 200"$'\n'"$tunnel 200" ] ||
  fail "open proxy: it was asked for $(proxy_requests "$work/open-proxy.log")"

run_case proxy-wants-a-login "$login_proxy" "<-loopback>" "" 1
[ "$shop_sent" = 0 ] || fail "proxy that wants a login: the shop got $shop_sent requests"
grep -qxF -- "--- box: Proxy-Server lehnt ab" "$work/proxy-wants-a-login.out" ||
  fail "proxy that wants a login: no box \"Proxy-Server lehnt ab\""
grep -qF "Der Proxy-Server http://$login_proxy hat die Verbindung abgelehnt" "$work/proxy-wants-a-login.out" ||
  fail "proxy that wants a login: the box does not name the proxy"
[ "$(proxy_requests "$work/login-proxy.log")" = "$tunnel 407" ] ||
  fail "proxy that wants a login: it was asked for $(proxy_requests "$work/login-proxy.log")"

run_case bypassed "$login_proxy" "<-loopback>;localhost" "" 0
[ "$shop_sent" = 2 ] || fail "bypass list: the shop got $shop_sent requests, not 2"
grep -q "^\[proxy=" "$work/bypassed.out" && fail "bypass list: the log names a proxy"
[ "$(proxy_requests "$work/login-proxy.log")" = "$tunnel 407" ] || fail "bypass list: the proxy was asked"

echo "shop-login: direct with the system's roots, through a proxy, refused by a proxy, past a proxy: as expected"
cat "$work/open-proxy.out"
