#!/usr/bin/env bash
# Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer in one
# tree that must compile without a warning (-Werror): the tests, the sample host and the fuzz targets, the engine and the library
# carrying the fuzzer's coverage. It runs the sample host, runs each fuzz target briefly on
# its seed corpus (inputs up to 128 KB, deep enough to nest past every reader's limit),
# then runs every test through CTest (one test per process; among them TestSweep.<program>,
# which runs each test program whole, as a developer runs one, its tests in one process in
# their order, counting their calls out, then a sample of the sweep of every test), then
# every test program whole once more, shuffled with a fixed seed (QV_SHUFFLE_SEED), and last
# the threaded code under ThreadSanitizer (scripts/tsan.sh, in a tree of its own).
set -euo pipefail
cd "$(dirname "$0")"
QV_FUZZ_DEPS=1 bash scripts/deps.sh
JOBS=${JOBS:-$(nproc)}
START=$(date +%s)
# A phase's heading, with the seconds since the start.
phase() { echo "== $* ($(($(date +%s) - START)) s)"; }

phase "build (clang, asan+ubsan, tests, host and fuzz targets)"
# A tree configured with another compiler is started again.
if [ -f build/asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
# Line tables are the debug information a sanitizer's report needs (its frames' files and
# lines, inlined frames included): the tree builds faster than with full information.
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only" >/dev/null
cmake --build build/asan -j"$JOBS"

phase "sample host"
host() { ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet "$@"; }
# The maze's run is the long one: beside the others.
host --maze 1 &
maze=$!
host
host --cutscene 'CutScenes\Sample.xml'
host --scopes
host --perf
host --editor
host --capture build/asan/captures
wait "$maze"

phase "fuzz targets"
# Each target is one process on one core: JOBS of them at a time.
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  mkdir -p "build/asan/fuzz-work/$name"
  if "$target" -seed=1 -runs=2000 -max_total_time=20 -max_len=131072 "build/asan/fuzz-work/$name" "$corpus" >"build/asan/fuzz-work/$name.log" 2>&1; then
    echo "-- $name"
  else
    echo "-- $name failed:"
    tail -40 "build/asan/fuzz-work/$name.log"
    return 1
  fi
}
export -f fuzz_one
find build/asan/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort | xargs -P "$JOBS" -I{} bash -c 'fuzz_one "$1"' _ {}

phase "tests"
ctest --test-dir build/asan -j"$JOBS" --output-on-failure

# Each program runs in the folder CTest runs it in; a failing one shows the end of its log.
SHUFFLE_SEED=${QV_SHUFFLE_SEED:-1}
run_whole() {
  local program=$1 mode=$2 args=() log
  [ "$mode" = shuffled ] && args=(--gtest_shuffle --gtest_random_seed="$SHUFFLE_SEED")
  log="../whole-logs/$(basename "$program").$mode.log"
  if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 "$program" "${args[@]}" >"$log" 2>&1; then
    echo "-- $(basename "$program") ($mode) failed:"
    grep -E '^\[  FAILED  \]|Failure$|ERROR: |runtime error' "$log" | head -40
    tail -5 "$log"
    return 1
  fi
}
export -f run_whole
export SHUFFLE_SEED
# In order they ran whole in CTest (TestSweep.*, whose plain run counts the calls out).
mode=shuffled
phase "test programs run whole ($mode, seed $SHUFFLE_SEED)"
rm -rf build/asan/whole-logs && mkdir -p build/asan/whole-logs
(cd build/asan/tests && find . -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort |
   xargs -P "$JOBS" -I{} bash -c 'run_whole "$1" "$2"' _ {} "$mode")

phase "ThreadSanitizer"
JOBS="$JOBS" bash scripts/tsan.sh
phase "done"
