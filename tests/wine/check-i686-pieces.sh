#!/usr/bin/env bash
# The 32-bit pieces beside the 64-bit program, looked at without running them
# (a machine whose kernel runs no 32-bit programs cannot): the bridge imports
# only system libraries, not VTX5.dll, and calls the library through the
# stack-restoring call; our 32-bit VTX5.dll exports the twelve ordinals in
# both builds, one returning as __stdcall does, the other as __cdecl.
#
#   tests/wine/check-i686-pieces.sh BIN_DIR OBJDUMP
set -euo pipefail
bin=$1 objdump=$2
fail() { echo "check-i686-pieces: $*" >&2; exit 1; }

bridge=$bin/kvr-scanner-bridge-i686.exe
"$objdump" -f "$bridge" | grep -q "file format pei-i386" || fail "$bridge is no 32-bit Windows program"
imports=$("$objdump" -p "$bridge" | sed -n 's/^\tDLL Name: //p')
echo "kvr-scanner-bridge-i686.exe imports: $(echo $imports)"
grep -qix vtx5.dll <<<"$imports" && fail "the bridge imports VTX5.dll"
thunk=$("$objdump" -d --disassemble=_kvr_call_restoring_stack "$bridge" | sed -n '/<_kvr_call_restoring_stack>:/,$p')
# After the call, the stack pointer comes back from %esi, saved before it.
grep -A6 'call   \*0x8(%ebp)' <<<"$thunk" | grep -q 'mov    %esi,%esp' ||
  fail "the bridge lacks the stack-restoring call"

ordinals="1 5 9 11 14 18 22 30 36 40 64 67"
# The return of the function at ordinal 67 (ProbePort, one argument).
probe_return() {
  local dll=$1 base rva address
  base=$("$objdump" -p "$dll" | awk '/^ImageBase/ {print $2}')
  rva=$("$objdump" -p "$dll" | grep '+base\[  67\]' | awk '{print $(NF-2)}')
  address=$((0x$base + 0x$rva))
  "$objdump" -d --start-address="$address" --stop-address=$((address + 0x100)) "$dll" |
    grep -m1 -E $'\tret' | sed 's/.*\t//'
}
for convention in stdcall cdecl; do
  dll=$bin/i686/VTX5.dll
  [ "$convention" = cdecl ] && dll=$bin/i686/cdecl/VTX5.dll
  "$objdump" -f "$dll" | grep -q "file format pei-i386" || fail "$dll is no 32-bit Windows library"
  exported=$("$objdump" -p "$dll" | sed -n 's/^\t\[ *[0-9]*\] +base\[ *\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
  [ "$(echo $exported)" = "$ordinals" ] || fail "$dll exports the ordinals $exported"
  returned=$(probe_return "$dll")
  case $convention in
    stdcall) [[ $returned == "ret    \$0x4" ]] || fail "$dll returns with '$returned', not as __stdcall" ;;
    cdecl) [[ $returned == "ret" || $returned == "ret    " ]] || fail "$dll returns with '$returned', not as __cdecl" ;;
  esac
  echo "i686/$([ "$convention" = cdecl ] && echo cdecl/)VTX5.dll: ordinals $ordinals, $convention ($returned)"
done
