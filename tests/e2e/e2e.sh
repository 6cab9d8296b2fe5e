#!/bin/bash
# Drives the real tarvelle binary under Xvfb the way a person would: keyboard and mouse through
# X (xdotool), the clipboard (xclip), screenshots (ImageMagick), real man, CUPS and ps2pdf.
# Usage: e2e.sh TARVELLE FIXTURE_MANPATH ARTIFACT_DIR
set -euo pipefail
tarvelle=$1
manpath=$2
artifacts=$3
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/ship/xsession.sh"

work=$(mktemp -d)
trap 'stop_all; "$here/cups/cups-pdf-queue.sh" stop "$work/cups" >/dev/null 2>&1; rm -rf "$work"' EXIT
mkdir -p "$artifacts" "$work/tmp" "$work/saved pdfs"
rm -f "$artifacts"/*.png
ran=()
skipped=()

step() { echo "== step $1"; }
shot() { import -window root "$artifacts/$1.png"; }
clipboard() { xclip -o -selection clipboard 2>/dev/null; }
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.3; }
# Menu titles and the text area, in the window's own coordinates (the menu bar is on top).
menu_file() { click 20 9; }
menu_find() { click 57 9; }
# Waits for the program to end; it must end with status 0 and leave no temporary files.
ends_cleanly() {
    local status=0
    wait "$app" || status=$?
    children=""
    [ "$status" -eq 0 ] || fail "exit status $status $1"
    [ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left behind $1: $(ls -A "$work/tmp")"
}
# Starts the program with the environment assignments given, once its window is there.
start_program() {
    env "$@" "$tarvelle" >"$work/tarvelle.log" 2>&1 &
    app=$!
    children="$app"
    main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
    sleep 0.5
}
# Starts the program with the environment assignments given after the page's name, and views
# that page in it.
start_and_view() {
    local page=$1
    shift
    start_program "$@"
    click 323 73
    xdotool type --delay 20 "$page"
    xdotool key Tab space
}
red_pixels() {
    import -window "$main" "$work/window.png"
    convert "$work/window.png" -crop 760x480+20+115 +repage -fuzz 20% -fill black +opaque '#ff0000' \
        -fill white -opaque '#ff0000' -format '%[fx:round(mean*w*h)]' info:
}

mkdir -m 700 "$work/runtime" "$work/home" "$work/cups"
# Settings, caches and printers of the test's own: nothing the user kept reaches it, and the
# machine is left as it was.
export MANPATH="$manpath" LC_ALL=C.UTF-8 TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" LPDEST=TarvellePDF \
    TARVELLE_SYSTEM_INDEX="$work/no-system-index.sqlite"
export QT_QPA_PLATFORM=xcb
unset MANOPT
start_x

step "1: the window appears; a page is viewed"
"$tarvelle" >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
[ -n "$(ls -A "$work/tmp")" ] || fail "no private temporary folder while running"
sleep 0.5
click 323 73 # the page-name field
xdotool type --delay 20 tarvfix
xdotool key Tab space
sleep 1.5
shot 1-viewed
ran+=(1)

step "2: select all and copy: the clipboard holds what man writes"
click 400 300
xdotool key ctrl+a ctrl+c
sleep 0.3
clipboard >"$work/copied"
man -- tarvfix >"$work/expected" 2>&1 || true
cmp "$work/copied" "$work/expected" || fail "the copied page differs from man's output"
ran+=(2)

step "3: find colours the matches"
find_pattern() {
    menu_find
    xdotool key Down Return
    search=$(window_titled Search) || fail "no Search window"
    sleep 0.3
    xdotool mousemove --window "$search" 100 28 click 1 # into the pattern field
    xdotool type --delay 20 "$1"
    xdotool key shift+Tab space # back to Find, press it
    window_gone Search || fail "the Search window stays open after Find"
    sleep 0.5
}
find_pattern needle
shot 3-found
matched=$(red_pixels)
[ "$matched" -gt 20 ] || fail "no match-coloured pixels after finding 'needle' ($matched)"
find_pattern zzqxnothing
unmatched=$(red_pixels)
[ "$unmatched" -eq 0 ] || fail "$unmatched match-coloured pixels for a pattern that matches nothing"
ran+=(3)

step "4: print through a real CUPS scheduler"
if reason=$("$here/cups/cups-pdf-queue.sh" start "$work/cups" 2>&1); then
    # cups-pdf writes into ~/PDF of the user's account.
    pdfs="$(getent passwd "$(id -u)" | cut -d: -f6)/PDF"
    [ -d "$pdfs" ] && pdfs_existed=1 || pdfs_existed=0
    ls "$pdfs" >"$work/before" 2>/dev/null || true
    menu_file
    xdotool key Down Down Return
    printed=""
    for _ in $(seq 1 150); do
        for file in "$pdfs"/*.pdf; do
            [ -e "$file" ] && ! grep -qxF "$(basename "$file")" "$work/before" &&
                pdftotext "$file" - 2>/dev/null | grep -q "fixture page in section one" &&
                printed=$file && break
        done
        [ -n "$printed" ] && break
        sleep 0.2
    done
    [ -n "$printed" ] || fail "no printed PDF holds the page's words"
    rm -f "$printed"
    [ "$pdfs_existed" = 1 ] || rmdir "$pdfs" 2>/dev/null || true
    shot 4-printed
    ran+=(4)
else
    echo "SKIP step 4: $reason"
    skipped+=("4 ($reason)")
fi

step "5: save as pdf into a folder typed in the dialog"
menu_file
xdotool key Down Return
window_titled "Select Folder" >/dev/null || fail "no Select Folder dialog"
sleep 0.5
shot 5-dialog
xdotool type --delay 10 "$work/saved pdfs"
sleep 0.5
xdotool key Return
sleep 0.5
# A first Return may only take the completion the dialog offers for the typed path.
if xdotool search --onlyvisible --name '^Select Folder$' >/dev/null 2>&1; then
    xdotool key Return
fi
message=""
for _ in $(seq 1 100); do
    message=$(xdotool search --onlyvisible --name '^Tarvelle$' | grep -vx "$main" | head -n 1 || true)
    [ -n "$message" ] && break
    sleep 0.2
done
[ -n "$message" ] || fail "no message after saving"
sleep 0.5
shot 5-saved
xdotool mousemove --window "$message" 150 17 click 1 # into the message's text, right of its icon
xdotool key ctrl+a ctrl+c
sleep 0.3
clipboard | grep -qF "Man page was saved in $work/saved pdfs" ||
    fail "the message does not name the folder: $(clipboard)"
xdotool key Return
pdftotext "$work/saved pdfs/tarvfix.pdf" - | grep -q "fixture page in section one" ||
    fail "no PDF of the page in the chosen folder"
ran+=(5)

step "6: a hostile page name runs nothing"
sleep 0.5
click 323 73
xdotool key ctrl+a
xdotool type --delay 10 "tarvfix; touch $work/marker \$(touch $work/marker2) --html=touch"
xdotool key Tab space
sleep 1.5
[ ! -e "$work/marker" ] && [ ! -e "$work/marker2" ] || fail "the page name ran a command"
click 400 300
xdotool key ctrl+a ctrl+c
sleep 0.3
clipboard | grep -q "No manual entry for" || fail "man's complaint is not shown"
shot 6-hostile
ran+=(6)

step "7: Ctrl+Q ends the program cleanly"
xdotool key ctrl+q
ends_cleanly "after Ctrl+Q"
ran+=(7)

step "8: a search that never ends keeps the windows answering; Ctrl+Q in Search quits"
mkdir -p "$work/big/man1"
{
    echo '.TH TARVBIG 1 2026-12-01 Tests Tests'
    echo '.SH NAME'
    echo 'tarvbig \- a long page'
    echo '.SH DESCRIPTION'
    for i in $(seq 1 4000); do echo "Line $i of a long page, with words and no control characters."; done
} >"$work/big/man1/tarvbig.1"
start_and_view tarvbig MANPATH="$work/big"
sleep 1.5
menu_find
xdotool key Down Return
search=$(window_titled Search) || fail "no Search window"
sleep 0.3
xdotool mousemove --window "$search" 100 28 click 1
xdotool type --delay 5 '(.{0,40}){3}[\x01\x02]'
xdotool key shift+Tab space
sleep 1
# The main window still repaints: scrolling it changes what it shows.
import -window "$main" "$work/before-scroll.png"
xdotool mousemove --window "$main" 400 450 click 5 click 5 click 5 # below the Search window
sleep 0.5
import -window "$main" "$work/after-scroll.png"
cmp -s "$work/before-scroll.png" "$work/after-scroll.png" && fail "the window does not repaint during a search"
shot 8-searching
xdotool mousemove --window "$search" 100 28 click 1 # Ctrl+Q typed in the Search window
xdotool key ctrl+q
for _ in $(seq 1 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running 2 s after Ctrl+Q during a search"
ends_cleanly "after Ctrl+Q during a search"
ran+=(8)

step "9: SIGTERM, SIGINT and SIGHUP end it cleanly, with exit status 0"
for signal in TERM INT HUP; do
    "$tarvelle" >"$work/tarvelle.log" 2>&1 &
    app=$!
    children="$app"
    window_titled Tarvelle >/dev/null || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
    [ -n "$(ls -A "$work/tmp")" ] || fail "no private temporary folder while running"
    kill -"$signal" "$app"
    ends_cleanly "after SIG$signal"
done
ran+=(9)

step "10: a man that hangs after the top of a page: the top is read, Esc stops it, Ctrl+Q ends all"
mkdir -p "$work/hung"
mkfifo "$work/hung/gate" # never opened: man waits there until it is stopped
cat >"$work/hung/man" <<'TOOL'
#!/bin/sh
echo $$ >"$(dirname "$0")/pid"
echo 'THE TOP OF A PAGE THAT NEVER ENDS'
read _ <"$(dirname "$0")/gate"
TOOL
chmod +x "$work/hung/man"
start_and_view hung PATH="$work/hung:$PATH"
sleep 1
click 400 300 # into the page
xdotool key ctrl+a ctrl+c
[ "$(clipboard)" = "THE TOP OF A PAGE THAT NEVER ENDS" ] || fail "the top of the page cannot be read: $(clipboard)"
shot 10-hung
man_pid=$(cat "$work/hung/pid")
kill -0 "$man_pid" || fail "man is not running"
xdotool key Escape
for _ in $(seq 1 20); do kill -0 "$man_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$man_pid" 2>/dev/null && fail "man still runs 2 s after Esc"
click 323 73
xdotool key Tab space # a View again, left hanging
sleep 1
man_pid=$(cat "$work/hung/pid")
kill -0 "$man_pid" || fail "man is not running again"
xdotool key ctrl+q
for _ in $(seq 1 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running 2 s after Ctrl+Q during a hung man"
ends_cleanly "after Ctrl+Q during a hung man"
kill -0 "$man_pid" 2>/dev/null && fail "man left running after the program ended"
ran+=(10)

step "11: the window closed from its title bar while man runs: the program ends, man too"
cat >"$work/hung/man" <<'TOOL'
#!/bin/sh
echo $$ >"$(dirname "$0")/pid"
echo 'partial page'
read _ <"$(dirname "$0")/gate"
echo 'rest of the page'
TOOL
start_and_view slow PATH="$work/hung:$PATH"
sleep 0.5
man_pid=$(cat "$work/hung/pid")
python3 "$here/e2e/wm-close.py" "$main"
for _ in $(seq 1 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running 2 s after the window was closed during View"
ends_cleanly "after the window was closed during View"
kill -0 "$man_pid" 2>/dev/null && fail "man left running after the window was closed"
grep -q 'AddressSanitizer\|runtime error' "$work/tarvelle.log" && fail "$(cat "$work/tarvelle.log")"
ran+=(11)

step "12: started on a man: address; Ctrl+click follows a reference, Alt+Left goes back"
cp -r "$manpath" "$work/indexed"
mandb -q -c "$work/indexed" || fail "mandb cannot index the test pages"
field_text() {
    click 323 73
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    clipboard
}
MANPATH="$work/indexed" "$tarvelle" man:tarvlinks >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
sleep 1.5
[ "$(field_text)" = tarvlinks ] || fail "man:tarvlinks did not view tarvlinks: $(field_text)"
# tarvfix(1) in the first line of DESCRIPTION, 46 columns in.
xdotool mousemove --window "$main" 357 205 keydown ctrl click 1 keyup ctrl
sleep 1.5
shot 12-followed
[ "$(field_text)" = "1 tarvfix" ] || fail "Ctrl+click did not follow tarvfix(1): $(field_text)"
xdotool key alt+Left
sleep 1.5
[ "$(field_text)" = tarvlinks ] || fail "Alt+Left did not go back: $(field_text)"
click 400 300
xdotool key ctrl+a ctrl+c
sleep 0.3
clipboard | grep -q "fixture page whose references lead" || fail "going back did not show tarvlinks"
xdotool key ctrl+q
ends_cleanly "after following a reference"
ran+=(12)

step "13: on a 1024x600 screen with a window manager, the whole window, title bar included, is on it"
if command -v openbox >/dev/null 2>&1; then
    fifo="$work/small-display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    small_x=$!
    read -r small <"$fifo" || fail "the second Xvfb did not start"
    children="$children $small_x"
    # Openbox runs its --startup command once it manages windows.
    DISPLAY=":$small" openbox --startup "touch $work/wm-ready" >/dev/null 2>&1 &
    wm=$!
    children="$children $wm"
    for _ in $(seq 1 100); do
        [ -e "$work/wm-ready" ] && break
        sleep 0.1
    done
    [ -e "$work/wm-ready" ] || fail "openbox did not start"
    DISPLAY=":$small" "$tarvelle" >"$work/tarvelle.log" 2>&1 &
    app=$!
    children="$children $app"
    main=$(DISPLAY=":$small" window_titled Tarvelle) ||
        fail "no window titled Tarvelle: $(cat "$work/tarvelle.log"; DISPLAY=":$small" xwininfo -root -tree)"
    extents=""
    for _ in $(seq 1 100); do
        extents=$(DISPLAY=":$small" xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)
        [ -n "$extents" ] && break
        sleep 0.1
    done
    [ -n "$extents" ] || fail "the window manager told no frame"
    IFS=', ' read -r left right top bottom <<<"$extents"
    info=$(DISPLAY=":$small" xwininfo -id "$main")
    X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    frame="$((X - left)),$((Y - top)) $((WIDTH + left + right))x$((HEIGHT + top + bottom))"
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] && [ $((X + WIDTH + right)) -le 1024 ] &&
        [ $((Y + HEIGHT + bottom)) -le 600 ] || fail "the frame $frame is not within 1024x600"
    DISPLAY=":$small" import -window root "$artifacts/13-small-screen.png"
    DISPLAY=":$small" xdotool windowactivate --sync "$main" key ctrl+q
    ends_cleanly "on the small screen"
    kill "$wm" "$small_x" 2>/dev/null || true
    wait "$wm" "$small_x" 2>/dev/null || true
    ran+=(13)
else
    echo "SKIP step 13: openbox is not installed"
    skipped+=("13 (openbox is not installed)")
fi

step "14: Ctrl+Q or the window's close while a progress box or the folder dialog is up"
mkdir -p "$work/held"
mkfifo "$work/held/gate" # never opened: the tools wait there until they are stopped
cat >"$work/held/lp" <<'TOOL'
#!/bin/sh
echo $$ >"$(dirname "$0")/pid"
read _ <"$(dirname "$0")/gate"
TOOL
# man -t starts a PostScript page and hangs; the real ps2pdf (ghostscript) waits for the rest.
cat >"$work/held/man" <<'TOOL'
#!/bin/sh
[ "$1" = -t ] || exec /usr/bin/man "$@"
echo $$ >"$(dirname "$0")/pid"
printf '%%!PS-Adobe-3.0\n'
read _ <"$(dirname "$0")/gate"
TOOL
chmod +x "$work/held/lp" "$work/held/man"
# The id of a second visible window of the program, waiting up to 20 s for it.
second_window() {
    local id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$main" | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}
for case in "print ctrl+q" "print close" "folder ctrl+q" "folder close" "save ctrl+q"; do
    rm -f "$work/held/pid"
    start_and_view tarvfix PATH="$work/held:$PATH"
    sleep 1.5
    menu_file
    case $case in
    print*) xdotool key Down Down Return ;;
    *) xdotool key Down Return ;;
    esac
    case $case in
    folder*) window_titled "Select Folder" >/dev/null || fail "no folder dialog ($case)" ;;
    save*)
        window_titled "Select Folder" >/dev/null || fail "no folder dialog ($case)"
        sleep 0.5
        xdotool type --delay 10 "$work/saved pdfs"
        xdotool key Return
        sleep 0.5
        if xdotool search --onlyvisible --name '^Select Folder$' >/dev/null 2>&1; then
            xdotool key Return
        fi
        second_window >/dev/null || fail "no progress box ($case)"
        ;;
    print*) second_window >/dev/null || fail "no progress box ($case)" ;;
    esac
    sleep 0.5
    shot "14-${case// /-}"
    tool_pid=$(cat "$work/held/pid" 2>/dev/null || true)
    case $case in
    *ctrl+q) xdotool key ctrl+q ;;
    *close) python3 "$here/e2e/wm-close.py" "$main" ;;
    esac
    for _ in $(seq 1 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "still running 2 s after $case"
    ends_cleanly "after $case"
    [ -z "$tool_pid" ] || ! kill -0 "$tool_pid" 2>/dev/null || fail "the tool still runs after $case"
done
[ -z "$(ls -A "$work/saved pdfs" | grep -vx tarvfix.pdf)" ] || fail "a file was saved: $(ls -A "$work/saved pdfs")"
ran+=(14)

step "15: SIGTERM stops also what man left behind"
cat >"$work/held/man" <<'TOOL'
#!/bin/sh
sleep 998 &
echo $! >"$(dirname "$0")/pid"
echo 'a page whose man left a child behind'
exit 0
TOOL
rm -f "$work/held/pid"
start_and_view leaving PATH="$work/held:$PATH"
sleep 1.5
child=$(cat "$work/held/pid")
kill -TERM "$app"
ends_cleanly "after SIGTERM"
for _ in $(seq 1 20); do kill -0 "$child" 2>/dev/null || break; sleep 0.1; done
kill -0 "$child" 2>/dev/null && { kill "$child"; fail "man's child still runs after SIGTERM"; }
ran+=(15)

step "16: Search all pages for words, open the page found with the keyboard: the match is selected"
cp -r "$manpath" "$work/searched"
index="$XDG_CACHE_HOME/tarvelle/search-index.sqlite"
indexed_pages() { sqlite3 "$index" 'SELECT count(*) FROM files' 2>/dev/null || echo 0; }
MANPATH="$work/searched" "$tarvelle" >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
sleep 0.5
click 323 73
xdotool key ctrl+shift+f
window_titled "Search all pages" >/dev/null || fail "no Search all pages window"
# The index is brought up to date on first use.
pages=$(find "$work/searched" -type f | wc -l)
for _ in $(seq 1 150); do
    [ "$(indexed_pages)" = "$pages" ] && break
    sleep 0.2
done
[ "$(indexed_pages)" = "$pages" ] || fail "the index holds $(indexed_pages) of $pages pages"
xdotool type --delay 20 "needle again"
xdotool key Return # searches, and the pages found take the keys
sleep 1
shot 16-found
xdotool key Return # views the page found first
sleep 1.5
shot 16-opened
[ "$(red_pixels)" -gt 20 ] || fail "the matches are not coloured in the page viewed"
xdotool key ctrl+c # the page found has the focus: its selection is copied
sleep 0.3
[ "$(clipboard)" = needle ] || fail "the match is not selected: '$(clipboard)'"
xdotool key F3 ctrl+c
sleep 0.3
[ "$(clipboard)" = needle ] || fail "F3 does not select the next match: '$(clipboard)'"
[ "$(field_text)" = "1 tarvfix" ] || fail "the page found is not the one viewed: $(field_text)"
xdotool key ctrl+q
ends_cleanly "after searching all pages"
ran+=(16)

step "17: Ctrl+Q while the index is being made: the program ends, the index keeps what it holds"
mkdir -p "$work/many/man1" "$work/slowman"
for i in $(seq 1 30); do
    printf '.TH TARVMANY%s 1\n.SH NAME\ntarvmany%s \\- page %s of many\n' "$i" "$i" "$i" \
        >"$work/many/man1/tarvmany$i.1"
done
mkfifo "$work/slowman/gate" # never opened: the pages 2 and 20 to 29 are never formatted
# mandoc is given the pages in order of names, many at once: this one formats those before
# tarvmany2, then hangs as if on it.
cat >"$work/slowman/mandoc" <<'TOOL'
#!/bin/bash
before=()
for argument; do
    [ -f "$argument" ] && grep -q 'tarvmany2' "$argument" && break
    before+=("$argument")
done
/usr/bin/mandoc "${before[@]}"
echo $$ >>"$(dirname "$0")/pids"
read _ <"$(dirname "$0")/gate"
TOOL
chmod +x "$work/slowman/mandoc"
rm -f "$index"*
start_program PATH="$work/slowman:$PATH" MANPATH="$work/many"
click 323 73
xdotool key ctrl+shift+f
window_titled "Search all pages" >/dev/null || fail "no Search all pages window"
for _ in $(seq 1 150); do
    [ "$(indexed_pages)" -ge 11 ] && [ -s "$work/slowman/pids" ] && break
    sleep 0.2
done
[ "$(indexed_pages)" -ge 11 ] || fail "the pages before the slow ones are not indexed"
shot 17-indexing
xdotool key ctrl+q
for _ in $(seq 1 20); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running 2 s after Ctrl+Q during the index's build"
ends_cleanly "after Ctrl+Q during the index's build"
while read -r pid; do
    kill -0 "$pid" 2>/dev/null && fail "mandoc left running after the program ended"
done <"$work/slowman/pids"
[ "$(sqlite3 "$index" 'PRAGMA integrity_check')" = ok ] || fail "the index is damaged after Ctrl+Q"
[ "$(indexed_pages)" -ge 11 ] || fail "the index lost what it held: $(indexed_pages) pages"
ran+=(17)

step "18: with the offers open, one click on View views the page, and so do one Tab and one Space"
# The offers lie under the field, where the window is otherwise plain white.
offers_open() {
    import -window "$main" "$work/window.png"
    [ "$(convert "$work/window.png" -crop 370x12+230+92 +repage -fuzz 10% -fill black +opaque white \
        -fill white -opaque white -format '%[fx:round((1-mean)*w*h)]' info:)" -gt 30 ]
}
type_until_offered() {
    click 323 73
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    for _ in $(seq 1 50); do offers_open && return 0; sleep 0.2; done
    fail "no offers for $1"
}
page_text() {
    click 400 300
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    clipboard
}
MANPATH="$work/indexed" "$tarvelle" >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
sleep 0.5
type_until_offered tarvfix
shot 18-offers
click 485 73 # View, once
sleep 1.5
shot 18-viewed-by-click
offers_open && fail "the offers are still open after View"
page_text | grep -q "fixture page in section one" || fail "one click on View did not view tarvfix"
type_until_offered tarvemph
xdotool key Tab space
sleep 1.5
shot 18-viewed-by-keys
offers_open && fail "the offers are still open after Tab and Space"
[ "$(field_text)" = tarvemph ] || fail "Tab and Space went into the field: '$(field_text)'"
page_text | grep -q "fixture page with emphasis" || fail "Tab and Space did not view tarvemph"
xdotool key ctrl+q
ends_cleanly "after viewing with the offers open"
ran+=(18)

step "19: Ctrl+click follows a reference to a page in a folder of MANPATH that mandb has not indexed"
# tarvlinks(7) again, its first reference now to a page only in the folder without an index.
mkdir -p "$work/unindexed/man1" "$work/unindexed/man7"
sed 's/tarvfix/tarvnix/g; s/TARVFIX/TARVNIX/g' "$manpath/man1/tarvfix.1" \
    >"$work/unindexed/man1/tarvnix.1"
sed 's/tarvlinks/tarvlater/g; s/TARVLINKS/TARVLATER/g; s/is tarvfix(1)/is tarvnix(1)/' \
    "$manpath/man7/tarvlinks.7" >"$work/unindexed/man7/tarvlater.7"
MANPATH="$work/indexed:$work/unindexed" "$tarvelle" man:tarvlater >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
sleep 1.5
[ "$(field_text)" = tarvlater ] || fail "man:tarvlater did not view tarvlater: $(field_text)"
# tarvnix(1), where tarvfix(1) is in tarvlinks(7).
xdotool mousemove --window "$main" 357 205 keydown ctrl click 1 keyup ctrl
sleep 1.5
shot 19-followed
[ "$(field_text)" = "1 tarvnix" ] || fail "Ctrl+click did not follow tarvnix(1): $(field_text)"
page_text | grep -q "tarvnix - fixture page in section one" || fail "tarvnix(1) is not shown"
xdotool key ctrl+q
ends_cleanly "after following a reference to a page not indexed"
ran+=(19)

step "20: started on page(1)#-X, where -x comes first: the text cursor stands on the line that defines -X"
"$tarvelle" 'tarvoutline(1)#-X' >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
# No window manager here gives the window the keyboard: it is given by hand.
xdotool windowfocus --sync "$main"
cursor_line=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.5
    xdotool key Home shift+End ctrl+c
    sleep 0.2
    cursor_line=$(clipboard | sed 's/^ *//')
    [[ $cursor_line == "-X "* ]] && break
done
shot 20-entry
[[ $cursor_line == "-X "* ]] || fail "tarvoutline(1)#-X did not land on -X: '$cursor_line'"
xdotool windowfocus --sync "$main" key ctrl+q
ends_cleanly "after starting on an entry of a page"
ran+=(20)

step "21: keyboard first: Return views, the page takes the focus, references by keys, Esc keeps"
# What the control with the focus holds, by Ctrl+A and Ctrl+C.
focused_text() {
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    clipboard
}
# The WCAG contrast of the commonest red on the commonest black in the page, and of black on the
# commonest amber (the selected match), from the screenshot's pixels.
match_contrast() {
    convert "$1" -crop 760x480+20+115 +repage -format %c histogram:info:- | python3 -c '
import re, sys
counts = {}
for line in sys.stdin:
    m = re.search(r"^\s*(\d+):.*#([0-9A-Fa-f]{6})", line)
    if m:
        counts[m.group(2).upper()] = int(m.group(1))
def lum(h):
    c = [int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    c = [v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
def ratio(a, b):
    la, lb = lum(a), lum(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)
def commonest(test):
    found = [h for h in counts if test(*(int(h[i:i + 2], 16) for i in (0, 2, 4)))]
    return max(found, key=counts.get) if found else None
red = commonest(lambda r, g, b: r > 200 and g < 60 and b < 60)
black = commonest(lambda r, g, b: r < 20 and g < 20 and b < 20)
amber = commonest(lambda r, g, b: r > 200 and 150 < g < 230 and b < 120)
if not (red and black and amber):
    sys.exit("no match colours painted: red %s, black %s, amber %s" % (red, black, amber))
print("match #%s on #%s %.2f; selected #%s on #%s %.2f" % (red, black, ratio(red, black), black, amber, ratio(black, amber)))
sys.exit(0 if ratio(red, black) >= 4.5 and ratio(black, amber) >= 4.5 else 1)
'
}
MANPATH="$work/indexed" "$tarvelle" >"$work/tarvelle.log" 2>&1 &
app=$!
children="$app"
main=$(window_titled Tarvelle) || fail "no window titled Tarvelle: $(cat "$work/tarvelle.log")"
sleep 1
shot 21-start
click 400 300 # into the page; Ctrl+L goes to the field
xdotool key ctrl+l
xdotool type --delay 20 tarvlinks
xdotool key Return
sleep 1.5
shot 21-viewed-by-return
[ "$(focused_text)" = tarvlinks ] || fail "Return in the field did not leave the focus there"
xdotool key ctrl+Down ctrl+c
sleep 0.3
[ "$(clipboard)" = "tarvfix(1)" ] || fail "Ctrl+Down did not select the first reference: $(clipboard)"
shot 21-reference-selected
xdotool key Return
sleep 1.5
focused_text | grep -q "fixture page in section one" ||
    fail "Return on the reference did not view tarvfix(1) with the focus in the page"
xdotool key alt+Left
sleep 1.5
focused_text | grep -q "fixture page whose references lead" || fail "Alt+Left: the page has no focus"
xdotool key ctrl+Home ctrl+Down Menu
sleep 0.5
shot 21-menu-key
xdotool key Return
sleep 1.5
focused_text | grep -q "fixture page in section one" || fail "Menu and Return did not follow"
xdotool key alt+Left
sleep 1.5
xdotool key ctrl+Home ctrl+Down ctrl+Down ctrl+Return
sleep 0.5
shot 21-not-installed
focused_text | grep -q "fixture page whose references lead" || fail "tarvnowhere(1) was followed"
xdotool key ctrl+Home ctrl+f
window_titled Search >/dev/null || fail "Ctrl+F opened no Search window"
xdotool type --delay 20 page
xdotool key Return
window_gone Search || fail "Return in the Search window's field did not run Find"
sleep 0.5
shot 21-matches
match_contrast "$artifacts/21-matches.png" || fail "matches are not legible"
xdotool key slash
window_titled Search >/dev/null || fail "/ in the page opened no Search window"
xdotool key Escape
window_gone Search || fail "Esc did not close the Search window"
click 400 300 # with no window manager, the closed window took the keyboard's focus along
xdotool key ctrl+shift+a
window_titled "All pages" >/dev/null || fail "no All pages window"
xdotool type --delay 20 tarvf
xdotool key Escape
window_gone "All pages" || fail "Esc did not put All pages away"
click 400 300
xdotool key ctrl+shift+a
window_titled "All pages" >/dev/null || fail "All pages did not come back"
xdotool key ctrl+c
sleep 0.3
[ "$(clipboard)" = tarvf ] || fail "All pages forgot its filter: $(clipboard)"
xdotool key Escape
window_gone "All pages" || fail "Esc did not put All pages away again"
click 400 300
xdotool key F1
sleep 2
xdotool key ctrl+l ctrl+c
sleep 0.3
[ "$(clipboard)" = "tarvelle(1)" ] || fail "F1 put '$(clipboard)' into the field"
xdotool key ctrl+q
ends_cleanly "after the keyboard's way through"
ran+=(21)

step "22: a query typed while the index is being made lists the page once it is indexed, no key pressed again"
mkdir -p "$work/early/man1" "$work/late/man1" "$work/gated"
for i in 1 2 3; do
    printf '.TH TARVEARLY%s 1\n.SH NAME\ntarvearly%s \\- page %s indexed at once\n' "$i" "$i" "$i" \
        >"$work/early/man1/tarvearly$i.1"
done
printf '.TH TARVLATE 1\n.SH NAME\ntarvlate \\- indexed late\n.SH DESCRIPTION\nA quince.\n' \
    >"$work/late/man1/tarvlate.1"
# mandoc is given the pages of one folder at once: the late page's waits for the gate.
mkfifo "$work/gated/gate"
cat >"$work/gated/mandoc" <<'TOOL'
#!/bin/bash
for argument; do
    if [ -f "$argument" ] && grep -q tarvlate "$argument"; then
        echo $$ >"$(dirname "$0")/waiting"
        read _ <"$(dirname "$0")/gate"
        break
    fi
done
exec /usr/bin/mandoc "$@"
TOOL
chmod +x "$work/gated/mandoc"
# The dark pixels in a part of the Search all pages window: its text.
inked() {
    import -window "$search" "$work/search.png"
    convert "$work/search.png" -crop "$1" +repage -colorspace Gray -threshold 50% \
        -format '%[fx:round((1-mean)*w*h)]' info:
}
# Inside the list's frame, and the count under it.
list_area=610x390+14+68
found_area=400x16+8+467
rm -f "$index"*
start_program PATH="$work/gated:$PATH" MANPATH="$work/early:$work/late"
click 323 73
xdotool key ctrl+shift+f
search=$(window_titled "Search all pages") || fail "no Search all pages window"
for _ in $(seq 1 150); do
    [ "$(indexed_pages)" -ge 3 ] && [ -s "$work/gated/waiting" ] && break
    sleep 0.2
done
[ "$(indexed_pages)" -ge 3 ] && [ -s "$work/gated/waiting" ] || fail "the early pages are not indexed"
xdotool type --delay 20 quince
# The search has ended, with no page: its count is told under the empty list.
for _ in $(seq 1 100); do
    [ "$(inked "$found_area")" -gt 30 ] && break
    sleep 0.2
done
[ "$(inked "$found_area")" -gt 30 ] || fail "the search for quince told no end"
[ "$(inked "$list_area")" -lt 10 ] || fail "a page is listed before the late page is indexed"
shot 22-not-yet
echo open >"$work/gated/gate"
for _ in $(seq 1 100); do
    [ "$(inked "$list_area")" -gt 30 ] && break
    sleep 0.2
done
shot 22-listed
[ "$(inked "$list_area")" -gt 30 ] || fail "the page indexed late is not listed"
xdotool key Down Return # the page listed, viewed
sleep 1.5
[ "$(field_text)" = "1 tarvlate" ] || fail "the page listed is not tarvlate: $(field_text)"
xdotool key ctrl+q
ends_cleanly "after a search that followed the index"
ran+=(22)

echo "steps run: ${ran[*]}"
[ ${#skipped[@]} -eq 0 ] || echo "steps skipped: ${skipped[*]}"
echo "${#ran[@]} passed, 0 failed, ${#skipped[@]} skipped"
