#!/bin/bash
# The bundle runs from a folder of its own with the Qt libraries it carries.
# Usage: check-bundle.sh BUILD_DIR
set -euo pipefail
build=$1
. "$(dirname "$0")/xsession.sh"

cmake --build "$build" --target bundle >/dev/null
place=$(mktemp -d)
trap 'stop_all; rm -rf "$place"' EXIT
cp -a "$build/Tarvelle" "$place/copied away"
bundle="$place/copied away"
libs="$bundle/Tarvelle Libs"

readelf -d "$bundle/tarvelle" | grep -q 'RUNPATH.*\[\$ORIGIN/Tarvelle Libs:\$ORIGIN/Libs\]' ||
    fail "the executable has no RUNPATH \$ORIGIN/Tarvelle Libs:\$ORIGIN/Libs"
for binary in "$bundle/tarvelle" "$libs/plugins/platforms/libqxcb.so"; do
    ldd "$binary" | grep -q 'not found' && fail "$binary: $(ldd "$binary" | grep 'not found')"
    outside=$(ldd "$binary" | grep 'libQt6' | grep -v -F "$libs/" || true)
    [ -z "$outside" ] || fail "$binary uses Qt libraries outside the bundle: $outside"
done

start_x
# With settings, caches and a temporary folder of its own, which it empties when it ends.
own="$place/own"
mkdir -p "$own/tmp"
mkdir -m 700 "$own/runtime"
HOME="$own" XDG_CONFIG_HOME="$own/config" XDG_CACHE_HOME="$own/cache" \
    XDG_DATA_HOME="$own/data" XDG_RUNTIME_DIR="$own/runtime" TMPDIR="$own/tmp" \
    QT_QPA_PLATFORM=xcb "$bundle/tarvelle" >/dev/null 2>&1 &
pid=$!
children="$pid"
window_titled Tarvelle >/dev/null || fail "the bundled program shows no window"
loaded=$(grep -o '/.*libQt6[^ ]*\|/.*libqxcb[^ ]*' "/proc/$pid/maps" | sort -u)
[ -n "$loaded" ] || fail "no Qt library is mapped"
outside=$(echo "$loaded" | grep -v -F "$libs/" || true)
[ -z "$outside" ] || fail "the running program maps Qt libraries outside the bundle: $outside"
kill "$pid"
wait "$pid" || true
[ -z "$(ls -A "$own/tmp")" ] || fail "the bundled program left $(ls "$own/tmp") behind"
echo "bundle: $(echo "$loaded" | wc -l) Qt libraries and plugins, all from the bundle"
echo "1 passed, 0 failed"
