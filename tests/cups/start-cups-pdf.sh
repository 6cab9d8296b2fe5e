#!/bin/sh
# Makes sure a CUPS scheduler runs with a cups-pdf queue, TarvellePDF, as the default
# destination. Starts cupsd itself when it can (as root, without systemd). On failure it
# prints why and exits 1.
set -u
queue=TarvellePDF
command -v cupsd >/dev/null 2>&1 || { echo "cupsd is not installed (package cups)"; exit 1; }
[ -x /usr/lib/cups/backend/cups-pdf ] ||
    { echo "the cups-pdf backend is not installed (package printer-driver-cups-pdf)"; exit 1; }
if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    [ "$(id -u)" -eq 0 ] || { echo "no CUPS scheduler runs, and only root can start one"; exit 1; }
    cupsd || { echo "cupsd did not start"; exit 1; }
    tries=0
    until lpstat -r 2>/dev/null | grep -q 'is running'; do
        tries=$((tries + 1))
        [ $tries -le 50 ] || { echo "cupsd started but does not answer"; exit 1; }
        sleep 0.2
    done
fi
if ! lpstat -p "$queue" >/dev/null 2>&1; then
    lpadmin -p "$queue" -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E \
        2>/dev/null || { echo "cannot add the cups-pdf queue $queue"; exit 1; }
fi
# Poppler's cairo renderer keeps the text of a printout extractable from the PDF.
lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo &&
    lpadmin -d "$queue" || { echo "cannot make $queue the default destination"; exit 1; }
