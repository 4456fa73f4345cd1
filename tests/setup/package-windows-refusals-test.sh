#!/usr/bin/env bash
# scripts/package-windows refuses, before it builds anything, a setup program
# without the dealer's defaults (unless --without-defaults), one with both
# our stand-in and the maker's library, and one with a file that fails the
# check of the maker's library. A cmake that fails loudly stands in for the
# build, so that a refusal that does not happen shows instead of building.
set -euo pipefail

package=$(cd "$(dirname "$0")/../.." && pwd)/scripts/package-windows
work=$(mktemp -d -t kvr-package-windows.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "cmake must not run" >&2\nexit 99\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
printf 'Das ist keine Bibliothek.\n' >"$work/VTX5.dll"
key=-DKVR_DEFAULT_ACCESS_KEY=ABCDEFGHIJKLMNOPQRSTUVWXYZ
shop=-DKVR_SHOP_ADDRESS=https://shop.example.de/
library=-DKVR_VTX5_DLL=$work/VTX5.dll

failures=0
# expect TEXT ARGUMENTS...: exit status 2 and TEXT on standard error.
expect() {
  local text=$1 status=0 output
  shift
  output=$(PATH="$work/bin:$PATH" "$package" "$@" 2>&1 >/dev/null) || status=$?
  if [ "$status" != 2 ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL package-windows $*: status $status, output: $output (expected status 2 and: $text)"
    failures=$((failures + 1))
  else
    echo "ok   package-windows $*: $(head -n1 <<<"$output")"
  fi
}

expect "missing the dealer's defaults: -DKVR_DEFAULT_ACCESS_KEY=... -DKVR_SHOP_ADDRESS=..."
expect "missing the dealer's defaults: -DKVR_SHOP_ADDRESS=..." "$key"
expect "missing the dealer's defaults: -DKVR_DEFAULT_ACCESS_KEY=..." --demo "$shop" -DKVR_DEFAULT_ACCESS_KEY=
expect "give one of them" --demo "$key" "$shop" "$library"
expect "no Windows library (no MZ header)" "$key" -D KVR_SHOP_ADDRESS:STRING=https://shop.example.de/ "$library"
expect "no Windows library (no MZ header)" --without-defaults "$library"
[ "$failures" -eq 0 ]
