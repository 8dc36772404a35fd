#!/usr/bin/env bash
# Writes the hicolor theme's sizes of the program icon from the 1024 px drawing
# (src/res/icon128.png, made by make_icon.py) into data/icons/; they are committed.
# Needs ImageMagick. Usage: tools/make_icon/make_sizes.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
for size in 16 24 32 48 64 128 256 512; do
    out="$here/data/icons/${size}x${size}.png"
    # Lanczos downscaling; no time chunks, so the same drawing gives the same bytes.
    convert "$here/src/res/icon128.png" -filter Lanczos -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG32:$out"
done
