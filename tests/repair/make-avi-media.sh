#!/usr/bin/env bash
# Generates the AVI test media into $VR_MEDIA_DIR/avi (skips files that exist).
set -euo pipefail
out="${VR_MEDIA_DIR:?VR_MEDIA_DIR is not set}/avi"
mkdir -p "$out"

make() {
  local name="$1" seconds="$2"; shift 2
  [ -s "$out/$name" ] && return 0
  local tmp="$out/.$name.$$.tmp.avi"
  ffmpeg -nostdin -v error -y \
    -f lavfi -i testsrc2=size=640x360:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=44100 \
    -t "$seconds" "$@" -f avi "$tmp"
  mv -f "$tmp" "$out/$name"
}

make xvid_pcm.avi 4 -c:v mpeg4 -vtag XVID -q:v 4 -c:a pcm_s16le
make mjpeg_pcm.avi 4 -c:v mjpeg -q:v 6 -c:a pcm_s16le -ac 2
make h264_pcm.avi 6 -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a pcm_s16le
