#!/bin/bash
# Generates the movie atom test media into $VR_MEDIA_DIR/atoms-movie, with
# ffprobe's view of every file beside it (NAME.probe.json). Idempotent: files
# that exist are kept; each is written under a temporary name and renamed.
set -euo pipefail
out="${VR_MEDIA_DIR:?VR_MEDIA_DIR must be set}/atoms-movie"
mkdir -p "$out"

video=(-f lavfi -i testsrc2=size=320x240:rate=30)
audio=(-f lavfi -i sine=frequency=440:sample_rate=48000)
x264=(-c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p)

make() {
    local name="$1"; shift
    local target="$out/$name"
    if [[ ! -s "$target" ]]; then
        local ext="${name##*.}"
        local tmp="$out/.tmp-$$-$name"
        ffmpeg -nostdin -v error -y "$@" -f "$( [[ $ext == mov ]] && echo mov || echo mp4 )" "$tmp"
        mv -f "$tmp" "$target"
    fi
    if [[ ! -s "$target.probe.json" ]]; then
        local tmpj="$out/.tmp-$$-$name.json"
        ffprobe -v error -count_packets -show_streams -show_format -of json "$target" > "$tmpj"
        mv -f "$tmpj" "$target.probe.json"
    fi
}

make h264_aac.mp4 "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 0 -c:a aac -b:a 64k -chunk_duration 500000
make h264_bframes.mp4 "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 2 -c:a aac -b:a 64k
make h265_aac.mp4 "${video[@]}" "${audio[@]}" -t 2 -c:v libx265 -tag:v hvc1 \
    -x265-params keyint=30:bframes=0:log-level=error -pix_fmt yuv420p -c:a aac -b:a 64k
make h264_sowt.mov "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 0 -c:a pcm_s16le
make h264_twos.mov "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 0 -c:a pcm_s16be
make h264_timecode.mov "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 0 -c:a aac -b:a 64k -timecode 01:00:00:00
make h264_faststart.mp4 "${video[@]}" "${audio[@]}" -t 2 "${x264[@]}" -bf 0 -c:a aac -b:a 64k -movflags +faststart
# 30000/1001 video beside 44100 Hz AAC whose last frame is short.
make ntsc_aac44.mp4 -f lavfi -i testsrc2=size=320x240:rate=30000/1001 \
    -f lavfi -i sine=frequency=440:sample_rate=44100 -t 2 "${x264[@]}" -bf 0 -c:a aac -b:a 64k
