#!/usr/bin/env bash
# scripts/verify-package passes the package as built and refuses one whose
# scanner library had a single byte changed inside the finished archive, as
# an earlier rewrite of the archive did; the refused package is removed.
#
#   tests/package/verify-package-test.sh <package.deb> <build folder>
set -euo pipefail
cd "$(dirname "$0")/../.."

deb=$1
build=$2
work=$(mktemp -d -t kvr-verify-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "verify-package-test: $*" >&2
  exit 1
}

cp "$deb" "$work/as-built.deb"
scripts/verify-package "$work/as-built.deb" "$build" 2>"$work/as-built.out" ||
  fail "the package as built was refused: $(cat "$work/as-built.out")"

# One byte of libvtx5.so changed in place, every other byte of the archive
# as CPack wrote it.
mkdir "$work/parts"
(cd "$work/parts" && ar x "$work/as-built.deb")
data=$(cd "$work/parts" && ls data.tar.*)
case $data in
  data.tar.gz) gzip -d "$work/parts/$data" ;;
  data.tar.xz) xz -d "$work/parts/$data" ;;
  *) fail "unexpected member $data" ;;
esac
tarball=$work/parts/data.tar
member=./opt/kvr-companion/lib/libvtx5.so
header_block=$(tar -t -R -f "$tarball" | awk -v m="$member" '$3 == m { sub(":", "", $2); print $2 }')
[ -n "$header_block" ] || fail "$member not found in the archive"
size=$(tar -t -v -f "$tarball" "$member" | awk '{ print $3 }')
offset=$(((header_block + 1) * 512 + (size > 35841 ? 35840 : size / 2)))
old=$(dd if="$tarball" bs=1 skip="$offset" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
printf "\\$(printf %03o $(((old + 1) % 256)))" | dd of="$tarball" bs=1 seek="$offset" conv=notrunc 2>/dev/null
case $data in
  data.tar.gz) gzip -9n "$tarball" ;;
  data.tar.xz) xz "$tarball" ;;
esac
corrupt=$work/corrupt.deb
(cd "$work/parts" && ar rcD "$corrupt" debian-binary control.tar.* "$data")

status=0
scripts/verify-package "$corrupt" "$build" 2>"$work/corrupt.out" || status=$?
[ "$status" -ne 0 ] || fail "the corrupted package passed"
grep -q "libvtx5.so differs" "$work/corrupt.out" || fail "the refusal does not name libvtx5.so: $(cat "$work/corrupt.out")"
[ ! -e "$corrupt" ] || fail "the refused package was not removed"
echo "verify-package-test: passed (the package as built, and one with a byte of libvtx5.so changed refused)"
