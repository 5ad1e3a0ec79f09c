#!/usr/bin/env bash
# The Debian package: its file list holds the programs, desktop entries, icons,
# manual page and completion, and its dependencies name the libraries the
# programs use and the Qt plugins they load.
#   check-package.sh BUILD_DIR
set -euo pipefail
BUILD=$1
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
command -v dpkg-deb >/dev/null || { echo "no dpkg-deb: skipped"; exit 77; }
(cd "$BUILD" && cpack -G DEB -B "$OUT" >/dev/null)
deb=$(ls "$OUT"/velmar_*.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/velmar ./usr/bin/velmar-ledger ./usr/bin/velmar-sysadmin ./usr/libexec/velmar/ledger ./usr/libexec/velmar/sysadmin \
         ./usr/share/applications/velmar-ledger.desktop ./usr/share/applications/velmar-sysadmin.desktop \
         ./usr/share/icons/hicolor/scalable/apps/velmar-ledger.svg ./usr/share/icons/hicolor/scalable/apps/velmar-sysadmin.svg \
         ./usr/share/man/man1/velmar.1.gz ./usr/share/bash-completion/completions/velmar; do
  grep -qxF "$f" <<<"$files" || fail "$f not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins \
           libpq5 libsqlite3-0 libzip4 libxlsxwriter libsodium23 liborcus-0.17 libixion-0.17; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = velmar ] || fail "package name"
echo "package ok: $(basename "$deb")"
