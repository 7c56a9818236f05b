#!/usr/bin/env bash
# Benchmark: builds a Release binary, writes large V1 (digital and film), V2 and
# V3 files into a temporary folder and times their conversion against a plain
# copy of the same files (median of RUNS, the two alternating), then prints the
# ratio to the copy, the rate and the peak resident memory of every case, and
# how far the time per megabyte of each kind strays across the sizes.
#
#   tools/bench.sh                       the full-size files and files 10x smaller
#   BENCH_LARGE=1 tools/bench.sh         also files 10x larger (several GB of disk)
#   CASES="v2 v3" RUNS=7 tools/bench.sh  some kinds only, more runs
#   BENCH_BINARY=path/to/quintrel tools/bench.sh   time that binary, build nothing
#
# Full size is 50 channels of 99,999 values per block ("(8f10.3)": a V2 file of
# about 150 MB), 99,999 being the largest count the 5-column integer header
# holds; V3 is 50 channels of 5 dampings and 100 periods, the most the format
# allows. The files 10x smaller have 5 such channels. Counts and channels cannot
# grow, so the files 10x larger hold the same values in fields 10 times as wide
# ("(8f100.3)"); film pairs have fixed 7-column fields and V3 files a fixed
# layout, so those kinds have no larger size.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
runs="${RUNS:-5}"
cases="${CASES:-v2 v2mixed v1 film v3}"
jobs="$(nproc 2>/dev/null || echo 2)"

if [[ -n "${BENCH_BINARY:-}" ]]; then
  exe="$(cd "$(dirname "$BENCH_BINARY")" && pwd)/$(basename "$BENCH_BINARY")"
else
  generator=()
  if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  echo "== building Release in $build"
  cmake -S "$root" -B "$build" ${generator[@]+"${generator[@]}"} -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target quintrel -j"$jobs" >/dev/null
  exe="$build/quintrel"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quintrel-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

sizes=(tenth full)
if [[ "${BENCH_LARGE:-0}" != 0 ]]; then sizes+=(tenfold); fi

gen=(python3 "$root/tools/make_volume.py")
files=()
# make KIND SIZE: writes "KIND-SIZE.EXT" into $work and adds it to the list.
make() {
  local kind="$1" size="$2" points=99999 channels=50 f10="(8f10.3)"
  case "$size" in
    tenth) channels=5 ;;
    tenfold) f10="(8f100.3)" ;;
  esac
  local name
  case "$kind" in
    v1)
      name="v1-$size.v1"
      "${gen[@]}" v1 "$work/$name" --channels "$channels" --points "$points" --format "$f10"
      ;;
    film)
      [[ "$size" == tenfold ]] && return
      name="film-$size.v1"
      "${gen[@]}" film "$work/$name" --channels "$channels" --points "$points"
      ;;
    v2)
      name="v2-$size.v2"
      "${gen[@]}" v2 "$work/$name" --channels "$channels" --points "$points" \
        --accel-format "$f10" --veloc-format "$f10" --displ-format "$f10"
      ;;
    v2mixed)
      [[ "$size" != full ]] && return
      name="v2mixed-$size.v2"
      "${gen[@]}" v2 "$work/$name" --channels "$channels" --points "$points" \
        --accel-format "$f10" --veloc-format "(5e15.7)" --displ-format "$f10"
      ;;
    v3)
      [[ "$size" == tenfold ]] && return
      name="v3-$size.v3"
      "${gen[@]}" v3 "$work/$name" --channels "$channels" --dampings 5 --periods 100
      ;;
    *)
      echo "bench: unknown case $kind" >&2
      exit 2
      ;;
  esac
  files+=("$name")
}

echo "== writing the inputs into $work"
for kind in $cases; do
  for size in "${sizes[@]}"; do make "$kind" "$size"; done
done

echo "== timing $exe (median of $runs, alternating with cp)"
python3 "$root/tools/bench_time.py" "$exe" "$work" "${files[@]}" --runs "$runs"
