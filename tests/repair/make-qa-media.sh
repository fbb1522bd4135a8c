#!/usr/bin/env bash
# Generates the recordings of the repair regression tests into
# $VR_MEDIA_DIR/qa. Existing files are kept; each file is written under a
# temporary name and renamed, so runs may overlap.
set -euo pipefail
out="${VR_MEDIA_DIR:?VR_MEDIA_DIR is not set}/qa"
mkdir -p "$out"

# make NAME FORMAT [ffmpeg options...]: 3 s of 320x240 at 30 fps with a tone.
make() {
    local name="$1" fmt="$2"; shift 2
    local dest="$out/$name"
    [[ -s "$dest" ]] && return 0
    local tmp="$dest.tmp.$$"
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=320x240:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
        -t 3 "$@" -pix_fmt yuv420p -c:a aac -b:a 96k -ac 2 -chunk_duration 500000 -f "$fmt" "$tmp"
    mv -f "$tmp" "$dest"
}

# One key frame, no B-frames: the whole recording hangs on its first frame.
make h264_onekey.mp4 mp4 -c:v libx264 -preset veryfast -g 250 -bf 0
make h265_onekey.mp4 mp4 -c:v libx265 -preset veryfast -x265-params keyint=250:bframes=0:log-level=error -tag:v hvc1
# Movie header in front of the media (as a phone writes it after recording).
make h264_faststart.mp4 mp4 -c:v libx264 -preset veryfast -g 30 -bf 0 -movflags +faststart
