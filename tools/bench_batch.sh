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

# The same real-shaped file as tools/bench_many.py makes.
python3 - "$(dirname "$0")" "$work/in/quake.v2" "$npts" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from bench_many import volume
with open(sys.argv[2], "w", newline="") as f:
    f.write(volume(int(sys.argv[3])))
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
