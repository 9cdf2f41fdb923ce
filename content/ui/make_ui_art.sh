#!/bin/sh
# Rasterises the UI's SVG art (svg/) into the PNGs the game loads (committed, so the build needs no rasteriser).
# Needs rsvg-convert (Debian's librsvg2-bin). Nine-slice surfaces and the menu backdrop keep their drawn size (the
# theme's borders are in their pixels); icons are made at the largest size a layout draws them, and shrink from there.
set -eu
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "make_ui_art.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2; exit 1; }

ICON_PIXELS=128
for svg in svg/*.svg; do
  name=$(basename "$svg" .svg)
  case "$name" in
    button | panel | chip | frame | menu_backdrop) rsvg-convert --format=png --output="$name.png" "$svg" ;;
    *) rsvg-convert --format=png --width=$ICON_PIXELS --height=$ICON_PIXELS --keep-aspect-ratio --output="$name.png" "$svg" ;;
  esac
done
echo "make_ui_art.sh: $(ls svg/*.svg | wc -l) images written to $(pwd)"
