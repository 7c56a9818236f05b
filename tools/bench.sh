#!/usr/bin/env bash
# Benchmark: builds a Release binary, writes large V1 (digital and film) and V2
# files into a temporary folder and times their conversion against a plain copy
# of the same files (median of RUNS, the two alternating).
#
#   tools/bench.sh                    50 channels of 99,999 values each
#   CHANNELS=5 POINTS=20000 RUNS=3 tools/bench.sh
#
# 99,999 is the largest value count the 5-column integer header holds.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
channels="${CHANNELS:-50}"
points="${POINTS:-99999}"
runs="${RUNS:-5}"
jobs="$(nproc 2>/dev/null || echo 2)"

generator=()
if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
echo "== building Release in $build"
cmake -S "$root" -B "$build" ${generator[@]+"${generator[@]}"} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$build" --target quintrel -j"$jobs" >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/quintrel-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "== writing $channels channels of $points values per block into $work"
gen=(python3 "$root/tools/make_volume.py")
"${gen[@]}" v1 "$work/digital.v1" --channels "$channels" --points "$points" --format "(8f10.3)"
"${gen[@]}" film "$work/film.v1" --channels "$channels" --points "$points"
"${gen[@]}" v2 "$work/record.v2" --channels "$channels" --points "$points" \
  --accel-format "(8f10.3)" --veloc-format "(5e15.7)" --displ-format "(8f10.3)"
"${gen[@]}" v2 "$work/wide.v2" --channels "$channels" --points "$points" \
  --accel-format "(5e15.7)" --veloc-format "(5e15.7)" --displ-format "(5e15.7)"

echo "== timing (median of $runs, alternating with cp)"
python3 "$root/tools/bench_time.py" "$build/quintrel" "$work" \
  digital.v1 film.v1 record.v2 wide.v2 --runs "$runs"
