#!/usr/bin/env bash
# Installs the build tree into a staging folder (DESTDIR) with a prefix chosen at install time and
# checks that the link in bin and the desktop entry name that prefix, not the configured one.
set -uo pipefail
build=$1
stage=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
prefix=/opt/quillbank-test

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

program=$(find "$stage$prefix" -path '*/quillbank/quillbank' -type f | head -1)
[ -n "$program" ] || fail "the program is not under the prefix"
link=$stage$prefix/bin/quillbank
[ -L "$link" ] || fail "no link at $prefix/bin/quillbank"
[ "$(readlink "$link")" = "${program#"$stage"}" ] ||
  fail "the link points at $(readlink "$link"), not ${program#"$stage"}"
[ -d "$(dirname "$program")/Quillbank_QuillbankCore.bundle" ] || fail "no resource bundle next to the program"

entry=$stage$prefix/share/applications/quillbank.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=$prefix/bin/quillbank" "$entry" || fail "the desktop entry says $(grep '^Exec=' "$entry")"

# Nothing lands outside the prefix.
outside=$(cd "$stage" && find . -mindepth 1 -not -path ".$prefix" -not -path ".$prefix/*" \
  -not -path . -not -path ./opt)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
echo "PASS"
