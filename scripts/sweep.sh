#!/usr/bin/env bash
# The whole call-out sweep (docs/call-outs.md, "The sweep"): every scenario, action and
# call out N, one run each, over JOBS processes (shards of the runs). Builds the
# sweep's program in the sanitizer tree (build/asan, as ./test.sh configures it). A
# run that fails ends its process; the shard goes on after it in a new process. Prints
# the number of runs and the time, and for each failed run its (scenario, action, N),
# the call out it acted at and the end of its log.
#
#   scripts/sweep.sh [callout_sweep options, e.g. --scenario talk --action dispose-all]
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
BUILD=build/asan

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BENCH=OFF \
    -DQV_WERROR=ON -DCMAKE_CXX_FLAGS="-O1" >/dev/null || exit 1
fi
cmake --build "$BUILD" -j"$JOBS" --target callout_sweep >/dev/null || { echo "sweep: the build failed"; exit 1; }
LOGS="$BUILD/sweep-logs"
rm -rf "$LOGS" && mkdir -p "$LOGS"
# A copy of its own: a build meanwhile does not change the program under a sweep.
cp "$BUILD/tests/callout_sweep" "$LOGS/callout_sweep"
SWEEP="$PWD/$LOGS/callout_sweep"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:handle_abort=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$SWEEP" --list "$@" >"$LOGS/list.txt" || { cat "$LOGS/list.txt"; exit 1; }
cat "$LOGS/list.txt"

# One shard: runs its part, and after a failed run starts again after it.
shard() {
  local i=$1 skip=0 part=0 log last
  shift
  while :; do
    log="$LOGS/shard$i.$part.log"
    if "$SWEEP" --shard "$i/$JOBS" --skip "$skip" "$@" >"$log" 2>&1; then
      return 0
    fi
    last=$(grep -a '^\[sweep\] run [0-9]*:' "$log" | tail -1)
    if [ -z "$last" ]; then
      echo "FAILED shard $i before its first run" >>"$LOGS/failures.txt"
      return 1
    fi
    skip=$(($(echo "$last" | sed 's/^\[sweep\] run \([0-9]*\):.*/\1/') + 1))
    {
      echo "FAILED ${last#*: }"
      grep -a -E 'ERROR: (Address|Leak)Sanitizer|runtime error|terminate called|\[sweep\] FAILED' "$log" | head -3
      grep -a -E '^ +#[0-9]+ ' "$log" | head -6
      echo "  log: $log"
      echo
    } >>"$LOGS/failures.txt"
    part=$((part + 1))
  done
}
export -f shard
export SWEEP LOGS JOBS

start=$(date +%s)
for ((i = 0; i < JOBS; i++)); do
  shard "$i" "$@" &
done
wait
end=$(date +%s)

runs=$(cat "$LOGS"/shard*.log | grep -a -c '^\[sweep\] run [0-9]*:')
failed=0
if [ -f "$LOGS/failures.txt" ]; then
  failed=$(grep -c '^FAILED' "$LOGS/failures.txt")
  cat "$LOGS/failures.txt"
fi
echo "sweep: $runs runs in $((end - start)) s on $JOBS jobs"
echo "sweep: $((runs - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
