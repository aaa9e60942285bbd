#!/usr/bin/env bash
# Redraws the hicolor PNGs of data/icons from the same shapes as data/icons/brevomatrix.svg
# (the program's speech bubble), so that every size is drawn, not scaled from 64 px.
# Needs ImageMagick; the PNGs are committed, the build does not run this.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for s in 16 22 24 32 48 64 128 256; do
    k=$(awk "BEGIN { print $s / 64 }")
    convert -size "${s}x${s}" xc:none -fill '#1f5fbf' \
        -draw "scale $k,$k roundrectangle 4,6 60,47 7,7" -draw "scale $k,$k polygon 12,44 12.5,61 28,46" \
        -fill white -draw "scale $k,$k rectangle 14,17 51,22" -draw "scale $k,$k rectangle 14,27 43,32" \
        -strip "PNG32:brevomatrix-$s.png"
done
