#!/usr/bin/env bash
# AVI repair benchmark: generates a ~1 GB AVI (1080p MJPEG + PCM) in a temporary
# folder, damages it (index and tail cut, first bytes zeroed), and compares the
# wall time and peak memory of videorepair-cli with a plain cp of the same file.
# Usage: bench/avi-bench.sh [path/to/videorepair-cli] [target MB]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-$root/build/cli/videorepair-cli}"
target_mb="${2:-1000}"
[ -x "$cli" ] || { echo "videorepair-cli not found at $cli (build first)" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/install-deps.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (scripts/install-deps.sh)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/avi-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "generating a ${target_mb} MB AVI in $work ..."
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 \
  -f lavfi -i sine=frequency=440:sample_rate=48000 -t 10 \
  -c:v mjpeg -q:v 2 -c:a pcm_s16le -ac 2 "$work/part.avi"
part=$(stat -c %s "$work/part.avi")
loops=$(( target_mb * 1000000 / part ))
ffmpeg -nostdin -v error -y -stream_loop "$loops" -i "$work/part.avi" -c copy \
  -fs $(( target_mb * 1000000 )) "$work/original.avi"
rm -f "$work/part.avi"
size=$(stat -c %s "$work/original.avi")

# Damage: the end of the file (index included) is cut and the first bytes zeroed.
cp "$work/original.avi" "$work/damaged.avi"
truncate -s $(( size - size / 100 )) "$work/damaged.avi"
dd if=/dev/zero of="$work/damaged.avi" bs=16 count=1 conv=notrunc status=none
damaged_size=$(stat -c %s "$work/damaged.avi")
rm -f "$work/original.avi"

measure() {  # label, command...: prints "seconds peak_kb"
  local log="$work/time.log"
  /usr/bin/time -v -o "$log" "$@" >/dev/null
  local wall peak
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  python3 - "$wall" "$peak" <<'PY'
import sys
w = sys.argv[1].split(':')
s = sum(float(x) * 60 ** i for i, x in enumerate(reversed(w)))
print(f"{s:.3f} {sys.argv[2]}")
PY
}

# Each run starts with no dirty data of an earlier run. "warm": the damaged file
# is in the page cache; "cold": its cached pages are dropped first.
run() {  # mode label command...
  local mode="$1"; shift
  sync
  if [ "$mode" = cold ]; then dd if="$work/damaged.avi" iflag=nocache count=0 status=none; else cat "$work/damaged.avi" >/dev/null; fi
  measure "$@"
}
report() {  # mode
  local mode="$1" cp_s cp_kb rp_s rp_kb
  read -r cp_s cp_kb < <(run "$mode" cp "$work/damaged.avi" "$work/copy.avi")
  rm -f "$work/copy.avi"
  read -r rp_s rp_kb < <(run "$mode" "$cli" --quiet "$work/damaged.avi" "$work/repaired.avi")
  [ -s "$work/repaired.avi" ] || { echo "the repair produced no file" >&2; exit 1; }
  repaired_size=$(stat -c %s "$work/repaired.avi")
  rm -f "$work/repaired.avi"
  python3 - "$mode" "$cp_s" "$rp_s" "$rp_kb" <<'PY'
import sys
mode, cp, rp, kb = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
ratio = rp / cp if cp > 0 else float('inf')
print(f"{mode:5} cache: cp {cp:.2f} s, repair {rp:.2f} s, ratio {ratio:.2f} x (target <= 1.5), "
      f"repair peak {kb / 1024:.1f} MB (target < 100)")
PY
}

echo "damaged file: $damaged_size bytes"
report warm
report warm
report cold
echo "repaired file: $repaired_size bytes"
