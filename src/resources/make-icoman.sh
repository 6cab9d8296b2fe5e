#!/bin/sh
# Draws the application's pictures from tarvelle.svg: icoman.png (64x64, shown in the main
# window) and tarvelle-SIZE.png for the window icon and the desktop's icon theme at every size
# a desktop asks for. Up to 32 pixels the same drawing is drawn with thicker strokes, an opaque
# lens and one match line, so that its lines do not wash out.
# Needs rsvg-convert (Debian package librsvg2-bin). Run from this folder.
set -e
small=$(mktemp)
trap 'rm -f "$small"' EXIT
cat >"$small" <<'CSS'
.outline, .text, .match { stroke-width: 4 !important; }
.handle { stroke-width: 8 !important; }
.lens { fill-opacity: 1 !important; }
.detail { display: none !important; }
CSS
for size in 16 22 24 32; do
    rsvg-convert --stylesheet "$small" -w $size -h $size tarvelle.svg -o tarvelle-$size.png
done
rsvg-convert -w 64 -h 64 tarvelle.svg -o icoman.png
for size in 48 128 256; do
    rsvg-convert -w $size -h $size tarvelle.svg -o tarvelle-$size.png
done
