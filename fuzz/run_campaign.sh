#!/usr/bin/env bash
# Runs a libFuzzer campaign on one fuzz target for a given time.
#
#   fuzz/run_campaign.sh TARGET SECONDS [WORKERS]
#
# TARGET is field_readers, parse_format or conversion. The script builds the
# targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage) in build-fuzz/, installing clang and its runtime with
# apt-get only when they are missing, then fuzzes from the committed corpus
# fuzz/corpus/TARGET with WORKERS parallel processes (default: the cores less
# one). The campaign starts from the committed corpus fuzz/corpus/TARGET and
# keeps what it finds in build-fuzz/corpus/TARGET, leaving the committed one
# alone (add the inputs worth keeping with the fuzzer's -merge=1); crashes,
# leaks and time-outs are written to build-fuzz/findings/TARGET. The last line
# gives the executions done and the findings.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:?usage: fuzz/run_campaign.sh TARGET SECONDS [WORKERS]}"
seconds="${2:?usage: fuzz/run_campaign.sh TARGET SECONDS [WORKERS]}"
cores="$(nproc 2>/dev/null || echo 2)"
workers="${3:-$((cores > 1 ? cores - 1 : 1))}"
case "$target" in
  field_readers | parse_format | conversion) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

clangxx="$(command -v clang++-14 || command -v clang++ || true)"
runtime_missing() {
  [ -z "$clangxx" ] && return 0
  echo 'int main(){}' | "$clangxx" -x c++ -fsanitize=fuzzer,address,undefined - \
    -o /dev/null >/dev/null 2>&1 && return 1
  return 0
}
if runtime_missing; then
  echo "== installing clang and its sanitizer runtime =="
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-14 libclang-rt-14-dev
  clangxx="$(command -v clang++-14)"
fi

build="$PWD/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -g -O1"
mkdir -p "$build"
# Campaigns of several targets may start together: they build one at a time.
(
  flock 9
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$clangxx" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUINTREL_FUZZ=ON -DQUINTREL_WERROR=OFF -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target "${target}_fuzzer"
) 9>"$build/.build.lock"

work="$build/corpus/$target"
findings="$build/findings/$target"
logs="$build/logs/$target"
source_corpus="$PWD/fuzz/corpus/$target"
mkdir -p "$work" "$findings" "$logs"
cp -n "$source_corpus"/* "$work"/
rm -f "$logs"/fuzz-*.log

# Each worker stops at the time limit; -fork keeps going past a finding so one
# campaign reports them all.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(
  cd "$logs"
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -fork="$workers" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$findings/" "$work" >campaign.log 2>&1
) || true

execs="$(grep -o '^#[0-9]*' "$logs/campaign.log" | tail -1 | tr -d '#')"
found="$(find "$findings" -type f | wc -l)"
echo "target $target: ${execs:-0} executions in $seconds s, $found finding(s) in $findings"
