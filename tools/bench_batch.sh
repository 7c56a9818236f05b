#!/usr/bin/env bash
# Times quintrel-batch on many copies of one real-shaped V2 file (3 channels,
# NPTS values in each block, 12,000 by default), once with -j 1 and once with
# -j of every processor, and prints both times, their ratio and the peak
# memory and descriptor count of each batch.
#   tools/bench_batch.sh [BUILD_DIR] [COPIES] [NPTS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
copies="${2:-200}"
npts="${3:-12000}"
jobs="$(nproc 2>/dev/null || echo 2)"
batch="$build/quintrel-batch"
[ -x "$batch" ] || { echo "no $batch: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"

python3 - "$work/in/quake.v2" "$npts" <<'PY'
import math, sys

def text(s):
    return s.upper().ljust(80)[:80] + " "

def ints(values):
    v = [values.get(k, 0) for k in range(1, 101)]
    return ["".join("%5d" % x for x in v[i:i + 16]) for i in range(0, 100, 16)]

def reals(values):
    v = [values.get(k, 0.0) for k in range(1, 101)]
    return ["".join("%10.3f" % x for x in v[i:i + 8]) for i in range(0, 100, 8)]

npts, dt = int(sys.argv[2]), 0.005
lines = []
for chn in (1, 2, 3):
    lines.append(text("CORRECTED ACCELEROGRAM  VOLUME 2  STATION 3105 CHANNEL %d" % chn))
    for i in range(2, 26):
        lines.append(text("HEADER LINE %d OF CHANNEL %d  CEDAR RIDGE FIRE STATION" % (i, chn)))
    lines += ints({3: chn, 29: 40, 30: 20, 53: npts, 64: npts, 66: npts})
    lines += reals({61: dt, 74: dt, 75: dt})
    for kind, (label, fmt, scale) in enumerate(
            (("ACCEL", "%10.5f", 980.0), ("VELOC", "%10.4f", 9000.0), ("DISPL", "%10.6f", 99.0))):
        lines.append(text("%d POINTS OF %s DATA EQUALLY SPACED AT %.3f SEC (8F10.%s)"
                          % (npts, label, dt, fmt[-2])))
        values = [fmt % (scale * math.sin(0.013 * i + chn + kind) * math.cos(0.0007 * i))
                  for i in range(npts)]
        lines += ["".join(values[i:i + 8]) for i in range(0, npts, 8)]
    lines.append("/&")
with open(sys.argv[1], "w", newline="") as f:
    f.write("".join(l + "\r\n" for l in lines))
PY

files=()
for i in $(seq -w 1 "$copies"); do
  ln "$work/in/quake.v2" "$work/in/q$i.v2" 2>/dev/null || cp "$work/in/quake.v2" "$work/in/q$i.v2"
  files+=("in/q$i.v2")
done
rm "$work/in/quake.v2"

cd "$work"
run() {  # run JOBS OUT: seconds of one batch; what it held open in OUT.use
  local start=$EPOCHREALTIME
  "$batch" -j "$1" -o "$2" "${files[@]}" > "$2.summary" &
  local pid=$! fds=0 kib=0 first="" n m
  while kill -0 "$pid" 2>/dev/null; do
    n=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    m=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$m" ] || m=0
    [ -z "$first" ] && [ "$m" -gt 0 ] && first="$n descriptors, $m KiB"
    [ "$n" -gt "$fds" ] && fds=$n
    [ "$m" -gt "$kib" ] && kib=$m
    [ "$m" -gt 0 ] && last="$n descriptors, $m KiB"
    sleep 0.2
  done
  wait "$pid" || {
    echo "batch -j $1 failed:" >&2
    grep -v '  ok$' "$2.summary" | head >&2
    exit 1
  }
  echo "-j $1: at most $fds descriptors and $kib KiB resident; first sample $first, last $last" \
    > "$2.use"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'
}
one=$(run 1 out1)
rm -rf out1
all=$(run "$jobs" outn)
cat out1.use outn.use
cmp -s out1.summary outn.summary || echo "the two summaries differ" >&2
echo "copies: $copies of $(stat -c %s "in/q$(seq -w 1 "$copies" | head -1).v2") bytes"
echo "-j 1: $one s"
echo "-j $jobs: $all s"
awk -v a="$one" -v b="$all" 'BEGIN { printf "speed-up: %.1fx\n", a / b }'
