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

echo "== build (clang, asan+ubsan, tests, host and fuzz targets)"
# A tree configured with another compiler is started again.
if [ -f build/asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BENCH=OFF -DQV_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build/asan -j"$JOBS"

echo "== sample host"
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet \
  --cutscene 'CutScenes\Sample.xml'
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet --maze 1
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet --scopes
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet --perf
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet --editor
ASAN_OPTIONS=detect_leaks=1 build/asan/Host/QuenvarelHost --plugin build/asan/Source/libQuenvarel.so --data data/sample --quiet \
  --capture build/asan/captures

echo "== fuzz targets"
for target in build/asan/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  echo "-- $name"
  mkdir -p "build/asan/fuzz-work/$name"
  "$target" -seed=1 -runs=2000 -max_total_time=20 -max_len=131072 "build/asan/fuzz-work/$name" "$corpus" >"build/asan/fuzz-work/$name.log" 2>&1 \
    || { tail -40 "build/asan/fuzz-work/$name.log"; exit 1; }
done

echo "== tests"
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
echo "== test programs run whole ($mode, seed $SHUFFLE_SEED)"
rm -rf build/asan/whole-logs && mkdir -p build/asan/whole-logs
(cd build/asan/tests && find . -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort |
   xargs -P "$JOBS" -I{} bash -c 'run_whole "$1" "$2"' _ {} "$mode")

echo "== ThreadSanitizer"
JOBS="$JOBS" bash scripts/tsan.sh
