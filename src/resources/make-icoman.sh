#!/bin/sh
# Draws the application's pictures from tarvelle.svg: icoman.png (64x64, shown in the main
# window) and tarvelle-128.png and tarvelle-256.png for the window icon at high resolutions.
# Needs rsvg-convert (Debian package librsvg2-bin). Run from this folder.
set -e
rsvg-convert -w 64 -h 64 tarvelle.svg -o icoman.png
for size in 128 256; do
    rsvg-convert -w $size -h $size tarvelle.svg -o tarvelle-$size.png
done
