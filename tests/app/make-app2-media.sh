#!/usr/bin/env bash
# Generates the damaged recordings of the window's end-to-end tests into $1 (default
# $VR_MEDIA_DIR/app2): an AVI with its tail cut off, an MP4 with a zeroed stretch in its media
# data, an MP4 whose movie header is destroyed, and a healthy MP4 made with the same settings.
# Existing files are kept; each file is written under a temporary name and renamed.
set -euo pipefail
out="${1:-${VR_MEDIA_DIR:?VR_MEDIA_DIR is not set}/app2}"
mkdir -p "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
src=(-f lavfi -i "testsrc2=size=320x240:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000")
mp4=(-c:v libx264 -preset veryfast -bf 0 -g 30 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 -chunk_duration 500000)

zero() {  # FILE OFFSET COUNT
    dd if=/dev/zero of="$1" bs=1 seek="$2" count="$3" conv=notrunc status=none
}

if [[ ! -s "$out/damaged.avi" ]]; then
    tmp="$out/damaged.avi.tmp.$$"
    ff "${src[@]}" -t 4 -c:v mpeg4 -vtag XVID -q:v 4 -c:a pcm_s16le -f avi "$tmp"
    size=$(stat -c %s "$tmp")
    truncate -s $((size * 9 / 10)) "$tmp"   # index and last chunks lost
    mv -f "$tmp" "$out/damaged.avi"
fi

if [[ ! -s "$out/damaged.mp4" ]]; then
    tmp="$out/damaged.mp4.tmp.$$"
    ff "${src[@]}" -t 4 "${mp4[@]}" -f mp4 "$tmp"
    size=$(stat -c %s "$tmp")
    zero "$tmp" $((size / 2)) 16384          # a stretch of the media data overwritten
    mv -f "$tmp" "$out/damaged.mp4"
fi

if [[ ! -s "$out/healthy.mp4" ]]; then
    tmp="$out/healthy.mp4.tmp.$$"
    ff "${src[@]}" -t 2 "${mp4[@]}" -f mp4 "$tmp"
    mv -f "$tmp" "$out/healthy.mp4"
fi

if [[ ! -s "$out/headerless.mp4" ]]; then
    tmp="$out/headerless.mp4.tmp.$$"
    ff "${src[@]}" -t 4 "${mp4[@]}" -f mp4 "$tmp"
    at=$(grep -obUa moov "$tmp" | tail -1 | cut -d: -f1)
    zero "$tmp" $((at - 4)) 8                # the movie header's box header destroyed
    mv -f "$tmp" "$out/headerless.mp4"
fi
