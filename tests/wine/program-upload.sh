#!/usr/bin/env bash
# The whole Windows program under Wine, as a practice uses it: the simulated
# KVR-7100 on a Wine COM port, the local shop over HTTPS with its authority
# trusted by Windows itself (the prefix's machine Root store, CA_BUNDLE
# empty), a settings file of the earlier version in Windows-1252 with the
# password in clear text and umlauts in it and in the user name, and a
# person's keys. The window lists the scans; "Artikel in den Warenkorb
# legen", answered with "Ja", puts them into the cart, and the scanner is
# empty afterwards with the block in the journal.
# The scanner library runs in the bridge's process, not in the program's.
#
#   tests/wine/program-upload.sh WINDOWS_BUILD NATIVE_BUILD
#
# WINDOWS_BUILD holds bin/kvr-companion.exe beside kvr-scanner-bridge.exe,
# VTX5.dll and its runtime;
# NATIVE_BUILD the Linux kvr-scanner-sim and kvr-shop-sim. Screenshots go to
# WINDOWS_BUILD/screenshots.
set -euo pipefail

windows_build=$(realpath "$1")
native_build=$(realpath "$2")
source "$(dirname "$0")/proxy-settings.sh"

if [ -z "${DISPLAY:-}" ]; then
  # -noreset: a server that resets when its last client leaves refuses the
  # next program started at that moment.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$@"
fi

source "$(dirname "$0")/wine-build.sh"
export WINEPREFIX=$windows_build/wine-program
export WINEDEBUG=${KVR_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d -t kvr-wine.XXXXXX)
screenshots=$windows_build/screenshots
mkdir -p "$screenshots"
pids=()
cleanup() {
  stop_processes
  [ -n "${KVR_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "program-upload: $*" >&2
  import -window root "$screenshots/failure.png" 2>/dev/null &&
    echo "program-upload: the screen at that moment: $screenshots/failure.png" >&2
  show_logs
  # What Wine's certificate chain said, when traced (KVR_WINEDEBUG=+chain).
  grep -h "CertGetCertificateChain error status" "$work/program.out" >&2 || true
  exit 1
}

# Polls a condition (a shell command) for up to SECONDS seconds.

openbox >"$work/openbox.out" 2>&1 &
pids+=($!)

# A prefix of this build's own, made once; its settings folder starts empty.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_loader" wineboot --init >"$work/wineboot.out" 2>&1
  # Wine lists COM3 in the spooler's list only; the program asks the
  # device-setup registry first, as on Windows.
  "$wine_loader" "$windows_build/bin/kvr-wine-com-port.exe" COM3 >>"$work/wineboot.out" 2>&1
  "$wineserver" -w
fi
# A direct connection, without automatic detection of a proxy.
set_proxy_settings "$wine_loader" "$work" "" ""
# The settings, the journal and the account's last shop start anew.
programdata="$WINEPREFIX/drive_c/ProgramData"
rm -rf "$programdata/veldmark" "$WINEPREFIX"/drive_c/users/*/AppData/Local/veldmark

# The browser that the desktop shell starts for the checkout page writes the
# address into a file instead.
cat >"$work/browser" <<BROWSER
#!/bin/sh
printf '%s\n' "\$1" >>"$work/browser-pages"
BROWSER
chmod +x "$work/browser"
"$wine_loader" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$work/browser" /f \
  >"$work/reg.out" 2>&1

# Four scans: an article with its quantity, an article alone twice, and a
# label that is no article.
cat >"$work/scanner-memory.txt" <<'SCANS'
400123400002
4005678
4005678
40011
SCANS

"$native_build/bin/kvr-scanner-sim" --link "$work/ttyS2" --memory "$work/scanner-memory.txt" \
  --serial 000A1B2C >"$work/scanner.out" 2>&1 &
scanner_pid=$!
pids+=($scanner_pid)
wait_for 10 "the scanner simulator" test -e "$work/ttyS2"
# The simulator's pseudo-terminal is the prefix's COM3, a present device of
# the "Ports" class (kvr-wine-com-port.exe above).
ln -sfn "$work/ttyS2" "$WINEPREFIX/dosdevices/com3"

access_key=SWSCDEMOSHOPKEY0123456789A
user='jürgen.müller@lumadent.example'
password='Zahn-Grüße-€-2026'
"$native_build/bin/kvr-shop-sim" --access-key "$access_key" \
  --customer "$user" --password "$password" \
  --articles 4001234,4005678 --cert-dir "$work/shop" \
  --request-log "$work/shop-requests.jsonl" >"$work/shop.out" 2>&1 &
pids+=($!)
# It prints its CA file, then its address.
shop_ready() { [ "$(wc -l <"$work/shop.out")" -ge 2 ]; }
wait_for 10 "the shop simulator" shop_ready
ca_file=$(sed -n 1p "$work/shop.out")
# By name: Windows' TLS in this libcurl matches the host against the
# certificate's DNS names only, never its IP addresses.
shop_address=$(sed -n 2p "$work/shop.out" | sed 's#//127\.0\.0\.1:#//localhost:#')
"$wine_loader" "$windows_build/bin/kvr-wine-root-ca.exe" "$(windows_path "$ca_file")" >>"$work/wineboot.out" 2>&1 ||
  fail "the shop's authority did not go into the prefix's Root store"

# The settings of the earlier version: the profile functions wrote every
# umlaut as one byte of Windows-1252, and the password in clear text; the
# program keeps it protected from its first start on.
settings_dir="$programdata/veldmark/KVR Companion Application"
mkdir -p "$settings_dir"
printf '[GLOBAL]\r\nUSERNAME_INPUT=%s\r\nPASSWORD_INPUT=%s\r\nREST_API_BASKET_URL=%s/\r\nCONFIG_APP_KEY=%s\r\nCA_BUNDLE=\r\nUSED_PORT=3\r\nTIMEOUT=1000\r\n' \
  "$user" "$password" "$shop_address" "$access_key" | iconv -f UTF-8 -t WINDOWS-1252 >"$settings_dir/KVR_APPL.INI"

(cd "$windows_build/bin" && exec "$wine_loader" kvr-companion.exe) >"$work/program.out" 2>&1 &
program_pid=$!
pids+=($program_pid)

main_caption="SCAN TO ONLINE SHOP"
wait_for 120 "the main window" has_window "$main_caption"

# The start-up listing is done when the scanner has answered and then stayed
# quiet for two seconds.
scanner_writes() { awk '/^wchar/ { print $2 }' "/proc/$scanner_pid/io"; }
listing_done() {
  local now
  now=$(scanner_writes)
  if [ "$now" != "${last_writes:-}" ]; then
    last_writes=$now
    quiet_since=$(date +%s)
    return 1
  fi
  [ "$now" -gt 0 ] && [ $(($(date +%s) - quiet_since)) -ge 2 ]
}
last_writes=
quiet_since=$(date +%s)
wait_for 60 "the start-up listing" listing_done
window=$(window_named "$main_caption")
import -window root "$screenshots/listed.png"

# The program reaches the scanner library only through its bridge:
# VTX5.dll is mapped into the bridge's process, never into the program's.
maps_library() { grep -qi 'vtx5\.dll' "/proc/$1/maps" 2>/dev/null; }
# The processes of this prefix only: other Wine programs may run on the machine.
prefix_pids() {
  local pid
  for pid in $(pgrep -f "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}
bridge_pids=$(prefix_pids 'kvr-scanner-bridge\.exe')
[ -n "$bridge_pids" ] || fail "no kvr-scanner-bridge.exe runs beside the program"
for pid in $bridge_pids; do
  maps_library "$pid" || fail "the bridge has not loaded VTX5.dll"
done
program_pids=$(prefix_pids 'kvr-companion\.exe')
[ -n "$program_pids" ] || fail "no kvr-companion.exe runs"
for pid in $program_pids; do
  maps_library "$pid" && fail "the program loaded VTX5.dll itself"
done

# The barcode list has the focus; two tabs further is the upload button.
xdotool windowactivate --sync "$window"
xdotool key --delay 100 Tab Tab space
wait_for 30 "the question before the upload" has_window "Webshop-Warenkorb"
import -window root "$screenshots/question.png"
xdotool windowactivate --sync "$(window_named "Webshop-Warenkorb")"
xdotool key Return

wait_for 60 "the notice of the successful upload" has_window "erfolgreich"
import -window root "$screenshots/uploaded.png"
xdotool windowactivate --sync "$(window_named "erfolgreich")"
xdotool key Return

memory_empty() { [ ! -s "$work/scanner-memory.txt" ]; }
wait_for 60 "the scanner to be erased" memory_empty
journal="$settings_dir/KVR_SCANS.LOG"
journal_has_block() { [ -f "$journal" ] && grep -q 400123400002 "$journal" && grep -q 40011 "$journal"; }
wait_for 30 "the journal's block" journal_has_block
sleep_until_listed_again() { has_window "$main_caption"; }
wait_for 10 "the window after the erasing" sleep_until_listed_again
import -window root "$screenshots/erased.png"

# What the shop received: the three articles' line items in scan order, the
# first with the quantity its label carries.
expected_items='{\"items\":[{\"quantity\":2,\"sku\":\"4001234\",\"type\":\"product\"},{\"quantity\":1,\"sku\":\"4005678\",\"type\":\"product\"},{\"quantity\":1,\"sku\":\"4005678\",\"type\":\"product\"}]}'
grep -F "/store-api/checkout/cart/line-item" "$work/shop-requests.jsonl" | grep -qF "\"body\":\"$expected_items\"" ||
  fail "the shop did not receive the three line items"
grep -q 'checkout' "$work/browser-pages" 2>/dev/null || fail "the checkout page was not opened"
grep -qa 'PASSWORD_INPUT=Zahn' "$settings_dir/KVR_APPL.INI" &&
  fail "the password is still in clear text in the settings file"
grep -q 'PASSWORD_INPUT=.' "$settings_dir/KVR_APPL.INI" || fail "the password was not kept"

echo "program-upload: listed, uploaded with \"Ja\", erased; journal $journal:"
cat "$journal"
echo "program-upload: screenshots in $screenshots"
