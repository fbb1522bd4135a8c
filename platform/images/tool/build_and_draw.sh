#!/usr/bin/env bash
# Rebuilds the images in platform/images from draw_images.cpp (needs Qt 6 and ffmpeg).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC -o "$tmp/draw_images" "$here/draw_images.cpp" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/draw_images" "$tmp"
for f in "$tmp"/*.png; do
  case "$(basename "$f")" in splash_*|work_*) ;; *) cp "$f" "$here/../" ;; esac
done
gif() {  # frames-prefix output-name
  ffmpeg -v error -y -framerate 12 -i "$tmp/$1_%02d.png" \
    -vf "split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse" -loop 0 "$here/../$2.gif"
}
gif splash "Splash-Screen_Animations_1"
gif work "Working_Animation"
