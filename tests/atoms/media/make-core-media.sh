#!/usr/bin/env bash
# Generates the small real files that the sample-description and sample-table
# tests parse, with ffprobe's view of each beside it:
#   NAME           the movie file
#   NAME.probe     ffprobe -show_streams -show_data in flat form
#   NAME.v.packets / NAME.a.packets   size and flags of every packet of the first
#                  video / audio stream
# Usage: make-core-media.sh OUTPUT_DIR. Files that exist are kept.
set -euo pipefail
out="${1:?output folder}"
mkdir -p "$out"
trap 'rm -f "$out"/.tmp.$$.*' EXIT

src=(-f lavfi -i "testsrc2=size=320x240:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" -ac 2 -t 2)
x264=(-c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p)
x265=(-c:v libx265 -tag:v hvc1 -x265-params keyint=30:bframes=0:log-level=error -pix_fmt yuv420p)

generate() {
    local name="$1"; shift
    local target="$out/$name"
    if [[ -s "$target" && -s "$target.probe" && -s "$target.v.packets" && -s "$target.a.packets" ]]; then
        return 0
    fi
    local tmp="$out/.tmp.$$.$name"
    ffmpeg -nostdin -v error -y "${src[@]}" "$@" "$tmp"
    ffprobe -v error -show_streams -show_data -of flat=s=_ "$tmp" > "$tmp.probe"
    ffprobe -v error -select_streams v:0 -show_entries packet=size,flags -of csv=p=0 "$tmp" > "$tmp.v.packets"
    ffprobe -v error -select_streams a:0 -show_entries packet=size,flags -of csv=p=0 "$tmp" > "$tmp.a.packets"
    for suffix in .probe .v.packets .a.packets; do mv -f "$tmp$suffix" "$target$suffix"; done
    mv -f "$tmp" "$target"
}

# The container format follows the final name, not the temporary one.
generate h264-aac.mp4    "${x264[@]}" -bf 0 -c:a aac -b:a 64k -f mp4
generate h264-bf-aac.mp4 "${x264[@]}" -bf 2 -c:a aac -b:a 64k -f mp4
generate hevc-aac.mp4    "${x265[@]}" -c:a aac -b:a 64k -f mp4
generate h264-sowt.mov   "${x264[@]}" -bf 0 -c:a pcm_s16le -f mov
generate hevc-twos.mov   "${x265[@]}" -c:a pcm_s16be -f mov
