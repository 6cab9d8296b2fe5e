#!/bin/sh
# Draws icoman.png, the application's 64x64 picture: a page of text under a magnifier.
# Needs ImageMagick. Run from this folder.
set -e
convert -size 64x64 xc:none \
    -fill '#ffffff' -stroke '#0e33e7' -strokewidth 2 \
    -draw 'path "M 8,3 L 38,3 L 48,13 L 48,60 L 8,60 Z"' \
    -fill '#c9d3fb' -draw 'path "M 38,3 L 38,13 L 48,13 Z"' \
    -stroke '#0e33e7' -strokewidth 2 \
    -draw 'line 14,12 32,12' -draw 'line 14,19 40,19' -draw 'line 14,26 42,26' \
    -draw 'line 14,33 30,33' -draw 'line 14,40 36,40' -draw 'line 14,47 28,47' \
    -stroke '#3a3a3a' -strokewidth 6 -draw 'line 50,50 60,60' \
    -fill '#fff3b0c0' -stroke '#3a3a3a' -strokewidth 4 -draw 'circle 40,40 40,27' \
    -stroke '#ff0000' -strokewidth 2 -draw 'line 34,38 46,38' -draw 'line 34,43 43,43' \
    -define png:exclude-chunks=date,time -strip PNG32:icoman.png
