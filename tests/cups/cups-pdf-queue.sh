#!/bin/sh
# A CUPS scheduler with a cups-pdf queue, TarvellePDF, for the printing tests, and taken away
# again afterwards. Print to it by naming it (LPDEST=TarvellePDF): the machine's default
# destination is never changed.
#   cups-pdf-queue.sh start STATE   starts cupsd when none runs (as root, without systemd) and
#                                   adds the queue when missing; on failure prints why, exits 1
#   cups-pdf-queue.sh stop STATE    removes what start added and stops what start started
# STATE is a folder of the caller's own where start notes what it did.
set -u
queue=TarvellePDF
action=${1:-}
state=${2:-}
[ -n "$state" ] && [ -d "$state" ] || { echo "usage: $0 start|stop STATE-FOLDER"; exit 2; }

case "$action" in
start)
    command -v cupsd >/dev/null 2>&1 || { echo "cupsd is not installed (package cups)"; exit 1; }
    [ -x /usr/lib/cups/backend/cups-pdf ] ||
        { echo "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"; exit 1; }
    if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
        [ "$(id -u)" -eq 0 ] ||
            { echo "no CUPS scheduler runs, and only root can start one"; exit 1; }
        cupsd || { echo "cupsd did not start"; exit 1; }
        : >"$state/started-cupsd"
        tries=0
        until lpstat -r 2>/dev/null | grep -q 'is running'; do
            tries=$((tries + 1))
            [ $tries -le 50 ] || { echo "cupsd started but does not answer"; exit 1; }
            sleep 0.2
        done
    fi
    if ! lpstat -p "$queue" >/dev/null 2>&1; then
        # Poppler's cairo renderer keeps the text of a printout extractable from the PDF.
        lpadmin -p "$queue" -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E \
            -o pdftops-renderer-default=pdftocairo 2>/dev/null ||
            { echo "cannot add the cups-pdf queue $queue"; exit 1; }
        : >"$state/added-queue"
    fi
    ;;
stop)
    [ -e "$state/added-queue" ] && lpadmin -x "$queue"
    if [ -e "$state/started-cupsd" ]; then
        pid=$(cat /run/cups/cupsd.pid 2>/dev/null || cat /var/run/cups/cupsd.pid 2>/dev/null)
        [ -n "$pid" ] && kill "$pid"
    fi
    rm -f "$state/added-queue" "$state/started-cupsd"
    ;;
*)
    echo "usage: $0 start|stop STATE-FOLDER"
    exit 2
    ;;
esac
exit 0
