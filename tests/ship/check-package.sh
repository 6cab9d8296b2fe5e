#!/bin/bash
# The Debian package holds the program, its desktop entry and icons, and names what it runs; it
# and the install work right after a build of the program alone.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
. "$(dirname "$0")/xsession.sh"

# The README's order: a build of the program alone, then the package and the install, in a
# build folder of their own (made afresh each time; its place stays the same for the compiler
# cache).
out=$(mktemp -d)
fresh="$build/readme-order"
trap 'stop_all; rm -rf "$out" "$fresh"' EXIT
rm -rf "$fresh"
run() { "$@" >"$out/log" 2>&1 || fail "$*: $(tail -n 20 "$out/log")"; }
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
run cmake -S "$source" -B "$fresh" -G Ninja ${launcher:+"-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"}
run cmake --build "$fresh" --target tarvelle
(cd "$fresh" && run cpack -G DEB -B "$out")
deb="$out/tarvelle_1.7.0_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$out")"
DESTDIR="$out/root" run cmake --install "$fresh"

files="./usr/bin/tarvelle ./usr/share/applications/tarvelle.desktop
    ./usr/share/icons/hicolor/scalable/apps/tarvelle.svg ./usr/share/man/man1/tarvelle.1.gz
    ./usr/share/doc/tarvelle/copyright ./usr/share/doc/tarvelle/changelog.gz
    ./usr/share/metainfo/org.tarvelle.Tarvelle.metainfo.xml
    ./usr/lib/systemd/system/tarvelle-index.service ./usr/lib/systemd/system/tarvelle-index.timer"
for size in 16 22 24 32 48 64 128 256; do
    files="$files ./usr/share/icons/hicolor/${size}x$size/apps/tarvelle.png"
done
contents=$(dpkg-deb -c "$deb")
for file in $files; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
    installed="$out/root/usr/local/${file#./usr/}"
    [ -f "$installed" ] || fail "the install lacks $installed"
done
# The desktop database is the system's to update after a staged install; an install into a
# prefix of its own updates it, so that man: addresses open the program.
applications=share/applications
[ ! -e "$out/root/usr/local/$applications/mimeinfo.cache" ] ||
    fail "the install into DESTDIR wrote the desktop database"
! grep -q mimeinfo.cache <<<"$(dpkg-deb -c "$deb")" || fail "the package holds a desktop database"
run cmake --install "$fresh" --prefix "$out/prefix"
grep -qx 'x-scheme-handler/man=tarvelle.desktop;' "$out/prefix/$applications/mimeinfo.cache" ||
    fail "the install did not update the desktop database: $(cat "$out/prefix/$applications/mimeinfo.cache")"

# The system's index of the pages' text: updated when a package installs or removes pages,
# without dpkg waiting for it, and daily; removed with the package's purge.
control="$out/control"
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "the package lacks an executable $script"
    sh -n "$control/$script" || fail "$script is no shell script"
done
grep -qx 'interest-noawait /usr/share/man' "$control/triggers" ||
    fail "the package's triggers lack /usr/share/man: $(cat "$control/triggers" 2>&1)"
grep -A3 '^triggered)' "$control/postinst" | grep -q update_index ||
    fail "postinst does nothing when triggered"
grep -A2 'setpriv --reuid man' "$control/postinst" |
    grep -q -- '--update-index --system </dev/null >/dev/null 2>&1 &$' ||
    fail "postinst does not update the index as man in the background"
grep -q 'deb-systemd-helper enable tarvelle-index.timer' "$control/postinst" ||
    fail "postinst does not enable the daily update"
grep -A8 '^purge)' "$control/postrm" | grep -q 'rm -rf /var/cache/tarvelle' ||
    fail "postrm keeps the system's index on purge"
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/tarvelle-index.service)
for line in 'ExecStart=tarvelle --update-index --system' User=man CacheDirectory=tarvelle \
    Nice=19 IOSchedulingClass=idle; do
    grep -qx "$line" <<<"$unit" || fail "tarvelle-index.service lacks $line"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/tarvelle-index.timer |
    grep -qx 'OnCalendar=daily' || fail "tarvelle-index.timer is not daily"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libpcre2-16-0 qt6-qpa-plugins man-db \
    groff-base ghostscript cups-client; do
    grep -qw "$package" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = mandoc ] ||
    fail "Recommends is not mandoc: $(dpkg-deb -f "$deb" Recommends)"
desktop-file-validate "$source/src/resources/tarvelle.desktop"
# No errors or warnings from Debian's own checker, and no overrides to hide any.
tags=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || fail "lintian: $tags"

# On CI, a throwaway root machine: install the package for real and start the program.
checks=1
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
    start_x
    # With settings, caches and a temporary folder of its own, which it empties when it ends.
    own="$out/own"
    mkdir -p "$own/tmp"
    mkdir -m 700 "$own/runtime"
    HOME="$own" XDG_CONFIG_HOME="$own/config" XDG_CACHE_HOME="$own/cache" \
        XDG_DATA_HOME="$own/data" XDG_RUNTIME_DIR="$own/runtime" TMPDIR="$own/tmp" \
        /usr/bin/tarvelle >/dev/null 2>&1 &
    children="$!"
    window_titled Tarvelle >/dev/null || fail "the installed tarvelle shows no window"
    MANWIDTH=80 man tarvelle | grep -q "desktop viewer for Unix manual pages" ||
        fail "man tarvelle does not show the installed page"
    kill "$children"
    wait "$children" || true
    [ -z "$(ls -A "$own/tmp")" ] || fail "the installed tarvelle left $(ls "$own/tmp") behind"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvelle >/dev/null
    checks=2
    echo "installed the package with apt-get and started /usr/bin/tarvelle"
fi
echo "$checks passed, 0 failed"
