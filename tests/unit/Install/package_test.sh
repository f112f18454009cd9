#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks what a user installs: the program, its
# texts, the desktop entry and the icon, the packages it depends on, and lintian's verdict.
set -uo pipefail
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-package.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/quillbank_*_amd64.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no quillbank_*.deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/quillbank ./usr/lib/quillbank/quillbank \
    ./usr/lib/quillbank/Quillbank_QuillbankCore.bundle/en.lproj/Localizable.json \
    ./usr/lib/quillbank/Quillbank_QuillbankCore.bundle/pt-BR.lproj/Localizable.json \
    ./usr/share/applications/quillbank.desktop \
    ./usr/share/icons/hicolor/scalable/apps/quillbank.svg \
    ./usr/share/icons/hicolor/48x48/apps/quillbank.png \
    ./usr/share/doc/quillbank/copyright ./usr/share/doc/quillbank/changelog.gz; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
# Nothing of the build machine: only what belongs under /usr.
stray=$(grep -v '^\./usr/' <<<"$contents" | grep -vx '\./')
[ -z "$stray" ] || fail "outside /usr: $stray"

# The menu entry starts the installed program.
dpkg-deb -x "$deb" "$out/root"
grep -qx 'Exec=/usr/bin/quillbank' "$out/root/usr/share/applications/quillbank.desktop" ||
  fail "the desktop entry says $(grep '^Exec=' "$out/root/usr/share/applications/quillbank.desktop")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$out/root/usr/share/applications/quillbank.desktop" || fail "the desktop entry is not valid"
fi

# The libraries the program links (found by dpkg-shlibdeps) and what Qt loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6dbus6 libsqlite3-0 libssl3 libicu72 libx11-6 \
    libxtst6 libxcb-xfixes0 qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins qt6-translations-l10n; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

if command -v lintian >/dev/null; then
  report=$(lintian "$deb" 2>&1)
  if grep -q '^E:' <<<"$report"; then
    echo "$report" >&2
    fail "lintian reports errors"
  fi
fi
echo "PASS"
