#!/usr/bin/env bash
# The setup programs under Wine, as an administrator deploys them: into a
# fresh Wine prefix, silently (/S).
#  1. The dealer's setup program (no scanner library): the program folder
#     holds exactly the program's files and installation.ini with the
#     dealer's defaults; the Start menu entry, the entry in the list of
#     installed programs and the shared settings folder are there. Started
#     from its Start menu entry, the program shows its window and the box
#     about the missing VTX5.dll, and fills the settings from
#     installation.ini.
#  2. The demo setup program over it: our VTX5.dll joins the program folder.
#     Started again, the program lists the simulated scanner's scans through
#     the bridge, and
#     "Scanner leeren" answered with "Ja" erases them into the scan journal.
#  3. Silent removal: the program folder, the Start menu entry and the
#     uninstall entry are gone; the settings, the journal and a user's file
#     in the program folder stay.
#
#   tests/wine/setup-install.sh SETUP DEMO_SETUP WINDOWS_BUILD NATIVE_BUILD ACCESS_KEY SHOP_ADDRESS
#
# WINDOWS_BUILD is the build the setup programs were made from (its Wine
# loader, kvr-wine-com-port.exe); NATIVE_BUILD holds the Linux
# kvr-scanner-sim. Screenshots go to WINDOWS_BUILD/screenshots.
set -euo pipefail

setup=$(realpath "$1")
demo_setup=$(realpath "$2")
windows_build=$(realpath "$3")
native_build=$(realpath "$4")
access_key=$5
shop_address=$6

# A screen that holds the whole window, whose size then places its buttons.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

source "$(dirname "$0")/wine-build.sh"
version=$(cache_value CMAKE_PROJECT_VERSION)
work=$(mktemp -d -t kvr-wine-setup.XXXXXX)
export WINEPREFIX=$work/prefix
# No Linux menu entries for the Windows Start menu, no Mono or Gecko.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

screenshots=$windows_build/screenshots
mkdir -p "$screenshots"
pids=()
cleanup() {
  stop_processes
  [ -n "${KVR_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "setup-install: $*" >&2
  import -window root "$screenshots/setup-failure.png" 2>/dev/null &&
    echo "setup-install: the screen at that moment: $screenshots/setup-failure.png" >&2
  show_logs
  exit 1
}

wine() { "$wine_loader" "$@"; }

openbox >"$work/openbox.out" 2>&1 &
pids+=($!)

wine wineboot --init >"$work/wineboot.out" 2>&1
# Wine lists COM3 in the spooler's list only; the program asks the
# device-setup registry first, as on Windows.
wine "$windows_build/bin/kvr-wine-com-port.exe" COM3 >>"$work/wineboot.out" 2>&1
"$wineserver" -w

drive_c=$WINEPREFIX/drive_c
program_folder="$drive_c/Program Files/KVR Companion"
start_menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KVR Companion.lnk"
settings_dir="$drive_c/ProgramData/veldmark/KVR Companion Application"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVR Companion'
main_caption="SCAN TO ONLINE SHOP"

install_silently() {
  wine "$1" /S >"$work/install.out" 2>&1 || fail "$(basename "$1") /S failed"
  "$wineserver" -w
}

program_files() { (cd "$program_folder" && find . -type f | sed 's#^\./##' | sort); }
expect_program_files() {
  local expected
  expected=$(printf '%s\n' "$@" | sort)
  [ "$(program_files)" = "$expected" ] ||
    fail "the program folder holds other files than expected:$(diff <(echo "$expected") <(program_files))"
}
program_files_without_library=(
  kvr-companion.exe kvr-scanner-bridge.exe kvr-scanner-bridge-i686.exe installation.ini uninstall.exe
  qt.conf qtbase_de.qm
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libcurl.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  platforms/qwindows.dll styles/qwindowsvistastyle.dll
)

# The program from its Start menu entry, as a user starts it.
start_program() {
  (cd "$work" && exec "$wine_loader" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\KVR Companion.lnk") \
    >>"$work/program.out" 2>&1
  wait_for 120 "the main window" has_window "$main_caption"
}
end_program() {
  "$wineserver" -k
  "$wineserver" -w
}

# ---- 1. The dealer's setup program ------------------------------------------

install_silently "$setup"
expect_program_files "${program_files_without_library[@]}"
# Windows line ends, for the editor a dealer opens it with.
grep -q $'\r$' "$program_folder/installation.ini" || fail "installation.ini has no Windows line ends"
[ "$(tr -d '\r' <"$program_folder/installation.ini")" = "$(printf '[GLOBAL]\nCONFIG_APP_KEY=%s\nREST_API_BASKET_URL=%s' \
  "$access_key" "$shop_address")" ] ||
  fail "installation.ini does not hold the dealer's defaults: $(cat -A "$program_folder/installation.ini")"

[ -f "$start_menu_entry" ] || fail "no Start menu entry"
# The link keeps the target's path in 8-bit and in UTF-16 text.
link_text=$(strings -a "$start_menu_entry"; strings -a -el "$start_menu_entry")
[[ "$link_text" == *'C:\Program Files\KVR Companion\kvr-companion.exe'* ]] ||
  fail "the Start menu entry does not start C:\\Program Files\\KVR Companion\\kvr-companion.exe"

wine reg query "$uninstall_key" >"$work/uninstall-entry.out" 2>&1 || fail "no entry in the list of installed programs"
tr -d '\r' <"$work/uninstall-entry.out" >"$work/uninstall-entry.txt"
for value in "DisplayName    REG_SZ    KVR Companion" "Publisher    REG_SZ    veldmark" \
  "DisplayVersion    REG_SZ    $version" \
  "DisplayIcon    REG_SZ    C:\\Program Files\\KVR Companion\\kvr-companion.exe,0" \
  "UninstallString    REG_SZ    \"C:\\Program Files\\KVR Companion\\uninstall.exe\"" \
  "QuietUninstallString    REG_SZ    \"C:\\Program Files\\KVR Companion\\uninstall.exe\" /S"; do
  grep -qF "    $value" "$work/uninstall-entry.txt" || fail "the uninstall entry lacks: $value"
done

[ -d "$settings_dir" ] || fail "the installer made no settings folder"
[ -z "$(ls -A "$settings_dir")" ] || fail "the new settings folder is not empty"

start_program
wait_for 60 "the box about the missing scanner library" has_window "Scanner-Bibliothek fehlt"
settings_hold_defaults() {
  grep -qF "CONFIG_APP_KEY=$access_key" "$settings_dir/KVR_APPL.INI" 2>/dev/null &&
    grep -qF "REST_API_BASKET_URL=$shop_address" "$settings_dir/KVR_APPL.INI"
}
wait_for 30 "the dealer's defaults in the settings" settings_hold_defaults
# The window behind the box paints a moment after the box appears.
sleep 1
import -window root "$screenshots/setup-without-library.png"
end_program

# ---- 2. The demo setup program over it --------------------------------------

install_silently "$demo_setup"
expect_program_files "${program_files_without_library[@]}" VTX5.dll

cat >"$work/scans.txt" <<'SCANS'
400123400002
4005678
4005678
40011
SCANS
cp "$work/scans.txt" "$work/scanner-memory.txt"
"$native_build/bin/kvr-scanner-sim" --link "$work/ttyS2" --memory "$work/scanner-memory.txt" \
  --serial 000A1B2C >"$work/scanner.out" 2>&1 &
scanner_pid=$!
pids+=($scanner_pid)
wait_for 10 "the scanner simulator" test -e "$work/ttyS2"
ln -sfn "$work/ttyS2" "$WINEPREFIX/dosdevices/com3"
printf 'USED_PORT=3\r\n' >>"$settings_dir/KVR_APPL.INI"

start_program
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
import -window root "$screenshots/setup-demo-listed.png"

# "Scanner leeren" is no tab stop; it is clicked where the window's layout
# in dialog units puts it (454 x 325 units, the button at 8, 218, 135 x 12).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" $((WIDTH * (8 + 135 / 2) / 454)) $((HEIGHT * (218 + 6) / 325)) click 1
wait_for 30 "the question before erasing" has_window "Gescannte Barcodes"
xdotool windowactivate --sync "$(window_named "Gescannte Barcodes")"
xdotool key Return
memory_empty() { [ ! -s "$work/scanner-memory.txt" ]; }
wait_for 60 "the scanner to be erased" memory_empty
journal="$settings_dir/KVR_SCANS.LOG"
# One block: its heading, the scans in the scanner's order, its closing line.
journal_has_block() {
  [ -f "$journal" ] && [[ "$(head -n1 "$journal")" == "# "*" scanner 0A1B2C cleared"$'\r' ]] &&
    [ "$(tail -n1 "$journal")" = $'#end\r' ] &&
    [ "$(tr -d '\r' <"$journal" | sed '1d;$d')" = "$(cat "$work/scans.txt")" ]
}
wait_for 30 "the journal's block" journal_has_block
end_program

# ---- 3. Silent removal -------------------------------------------------------

printf 'Barcodes eines Benutzers\r\n' >"$program_folder/Barcodes.txt"
cp "$settings_dir/KVR_APPL.INI" "$work/settings-before-removal.ini"
wine "C:\\Program Files\\KVR Companion\\uninstall.exe" /S >"$work/uninstall.out" 2>&1 || fail "uninstall.exe /S failed"
"$wineserver" -w
# The uninstaller runs from a copy of itself, which ends after it.
removed() { [ "$(program_files)" = Barcodes.txt ]; }
wait_for 30 "the removal of the program's files" removed
[ ! -e "$start_menu_entry" ] || fail "the Start menu entry stayed"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry stayed"
cmp -s "$settings_dir/KVR_APPL.INI" "$work/settings-before-removal.ini" || fail "the settings did not stay"
journal_has_block || fail "the scan journal did not stay"

echo "setup-install: installed $(basename "$setup") and $(basename "$demo_setup") silently, listed and erased" \
  "the simulated scanner, removed silently; the settings and the journal stayed:"
ls -l "$settings_dir"
echo "setup-install: screenshots in $screenshots"
