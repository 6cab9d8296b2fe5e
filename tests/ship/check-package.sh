#!/bin/bash
# The Debian package holds the program, its desktop entry and icon, and names what it runs.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
. "$(dirname "$0")/xsession.sh"

out=$(mktemp -d)
trap 'stop_all; rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$out/tarvelle_1.1.0_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$out")"

contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tarvelle ./usr/share/applications/tarvelle.desktop \
    ./usr/share/icons/hicolor/64x64/apps/tarvelle.png ./usr/share/icons/hicolor/128x128/apps/tarvelle.png \
    ./usr/share/icons/hicolor/256x256/apps/tarvelle.png \
    ./usr/share/icons/hicolor/scalable/apps/tarvelle.svg ./usr/share/man/man1/tarvelle.1.gz \
    ./usr/share/doc/tarvelle/copyright ./usr/share/doc/tarvelle/changelog.gz; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libpcre2-16-0 qt6-qpa-plugins man-db \
    groff-base ghostscript cups-client; do
    grep -qw "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done
desktop-file-validate "$source/src/resources/tarvelle.desktop"
# No errors or warnings from Debian's own checker, and no overrides to hide any.
tags=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || fail "lintian: $tags"

# On CI, a throwaway root machine: install the package for real and start the program.
checks=1
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
    start_x
    /usr/bin/tarvelle >/dev/null 2>&1 &
    children="$!"
    window_titled Tarvelle >/dev/null || fail "the installed tarvelle shows no window"
    MANWIDTH=80 man tarvelle | grep -q "desktop viewer for Unix manual pages" ||
        fail "man tarvelle does not show the installed page"
    kill "$children"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvelle >/dev/null
    checks=2
    echo "installed the package with apt-get and started /usr/bin/tarvelle"
fi
echo "$checks passed, 0 failed"
