#!/usr/bin/env bash
# Encodes short clips with ffmpeg and extracts, per stream, the sample
# entry's decoder configuration box (.avcC / .hvcC), a leading run of the
# media data cut at a unit boundary (.mdat, 4-byte length prefixes) and the
# nal_unit_type of every unit in that run as ffmpeg's trace_headers reads it
# (.types). Run once; the outputs in fixtures/ are committed.
# Needs ffmpeg (libx264, libx265) and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/fixtures"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

limit=3000   # bytes of media data kept per stream

encode() {  # name, ffmpeg video arguments...
    local name="$1"; shift
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$source" -frames:v 6 "$@" -an "$work/$name.mp4"
    ffmpeg -hide_banner -i "$work/$name.mp4" -c copy -bsf:v trace_headers -f null - 2>"$work/$name.trace" || true
    python3 - "$work/$name.mp4" "$work/$name.trace" "$out/$name" "$limit" <<'PY'
import re, struct, sys
mp4, trace, dest, limit = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
data = open(mp4, 'rb').read()

def boxes(buf, start, end):
    p = start
    while p + 8 <= end:
        size, kind = struct.unpack('>I4s', buf[p:p + 8])
        if size < 8 or p + size > end:
            break
        yield kind.decode('latin1'), p, size
        p += size

def find(buf, start, end, path):
    for kind, p, size in boxes(buf, start, end):
        if kind == path[0]:
            if len(path) == 1:
                return p, size
            inner = p + 8
            if kind == 'stsd':
                inner = p + 16
            elif kind in ('avc1', 'hvc1'):
                inner = p + 8 + 78
            r = find(buf, inner, p + size, path[1:])
            if r:
                return r
    return None

moov = find(data, 0, len(data), ['moov'])
mdat = find(data, 0, len(data), ['mdat'])
stsd = find(data, moov[0] + 8, moov[0] + moov[1], ['trak', 'mdia', 'minf', 'stbl', 'stsd'])
cfg = (find(data, stsd[0], stsd[0] + stsd[1], ['stsd', 'avc1', 'avcC'])
       or find(data, stsd[0], stsd[0] + stsd[1], ['stsd', 'hvc1', 'hvcC']))
open(dest + ('.avcC' if data[cfg[0] + 4:cfg[0] + 8] == b'avcC' else '.hvcC'), 'wb').write(data[cfg[0]:cfg[0] + cfg[1]])

types = []
seen_packet = False
for line in open(trace, encoding='latin1'):
    if '] Packet:' in line:
        seen_packet = True
    m = re.search(r'\] \d+\s+nal_unit_type\s+[01]+ = (\d+)', line)
    if m and seen_packet:
        types.append(int(m.group(1)))

payload = data[mdat[0] + 8:mdat[0] + mdat[1]]
p, kept = 0, 0
while p + 4 <= len(payload):
    n = struct.unpack('>I', payload[p:p + 4])[0] + 4
    if p + n > limit and kept >= 4:
        break
    p += n
    kept += 1
open(dest + '.mdat', 'wb').write(payload[:p])
open(dest + '.types', 'w').write(''.join('%d\n' % t for t in types[:kept]))
PY
}

source="testsrc=size=160x120:rate=10"
encode x264-baseline -c:v libx264 -profile:v baseline -preset veryfast -g 3 -crf 38 -pix_fmt yuv420p \
    -x264-params repeat-headers=1:aud=1
encode x264-high -c:v libx264 -profile:v high -preset veryfast -g 3 -bf 1 -crf 38 -pix_fmt yuv420p \
    -x264-params repeat-headers=1:aud=1:slices=2
source="testsrc=size=320x240:rate=10"
limit=4200
encode x265-main -c:v libx265 -tag:v hvc1 -preset veryfast -crf 38 -pix_fmt yuv420p \
    -x265-params keyint=3:bframes=0:repeat-headers=1:aud=1:info=0:slices=2:log-level=error
ls -l "$out"
