#!/usr/bin/env bash
# scripts/check-vtx5-dll against small libraries built here with the MinGW
# compilers: the twelve ordinals in either bitness pass and name it; a
# library short of ordinals, a program, a file for another processor and
# files that are no Windows library at all are refused with the reason.
set -euo pipefail

check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-vtx5-dll
work=$(mktemp -d -t kvr-check-vtx5.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

all=(1 5 9 11 14 18 22 30 36 40 64 67)
printf 'int __stdcall operation(int value) { return value; }\n' >operation.c
# A library exporting an operation at each given ordinal, by ordinal only.
library() {
  local compiler=$1 output=$2 ordinal
  shift 2
  {
    echo "LIBRARY $output"
    echo EXPORTS
    for ordinal in "$@"; do echo "  operation$ordinal=operation@4 @$ordinal NONAME"; done
  } >"$output.def"
  "$compiler" -shared -o "$output" operation.c "$output.def" -Wl,--enable-stdcall-fixup
}
library i686-w64-mingw32-gcc all32.dll "${all[@]}"
library x86_64-w64-mingw32-gcc all64.dll "${all[@]}"
library x86_64-w64-mingw32-gcc without67.dll "${all[@]:0:11}"
library i686-w64-mingw32-gcc without1and40.dll 5 9 11 14 18 22 30 36 64 67
library x86_64-w64-mingw32-gcc numbered.dll 1 2 3 4 5 6 7 8 9 10 11 12
x86_64-w64-mingw32-gcc -shared -o nothing.dll operation.c -Wl,--exclude-all-symbols
printf 'int main(void) { return 0; }\n' >program.c
x86_64-w64-mingw32-gcc -o program.exe program.c
printf 'Das ist keine Bibliothek.\n' >text.dll
head -c 200 all64.dll >cut.dll
# The same library marked as one for 64-bit ARM (machine 0xaa64), and with
# its export table taken out of the header's list of tables.
pe=$(od -An -t u4 --endian=little -j 60 -N 4 all64.dll | tr -d ' ')
cp all64.dll arm64.dll
printf '\x64\xaa' | dd of=arm64.dll bs=1 seek=$((pe + 4)) conv=notrunc status=none
cp all64.dll unlisted.dll
head -c 8 /dev/zero | dd of=unlisted.dll bs=1 seek=$((pe + 24 + 112)) conv=notrunc status=none

failures=0
# file | exit status | what the output must contain
while IFS='|' read -r file status text; do
  actual_status=0
  output=$("$check" "$file" 2>&1) || actual_status=$?
  if [ "$actual_status" != "$status" ] || [[ "$output" != *"$text"* ]]; then
    echo "FAIL $file: status $actual_status, output: $output (expected status $status and: $text)"
    failures=$((failures + 1))
  else
    echo "ok   $file: $output"
  fi
done <<'CASES'
all32.dll|0|32-bit (i386)
all64.dll|0|64-bit (x86-64)
without67.dll|1|lacks the operation(s) with ordinal 67:
without1and40.dll|1|lacks the operation(s) with ordinal 1 40:
numbered.dll|1|ordinal 14 18 22 30 36 40 64 67:
nothing.dll|1|lacks the operation(s) with ordinal 1 5 9 11 14 18 22 30 36 40 64 67:
unlisted.dll|1|exports nothing
program.exe|1|a Windows program, not a library
arm64.dll|1|another processor (machine 0xaa64)
text.dll|1|no Windows library (no MZ header)
cut.dll|1|no Windows library (the file ends inside its header)
missing.dll|1|no such file
CASES
[ "$failures" -eq 0 ]
