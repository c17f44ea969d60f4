#!/usr/bin/env bash
# Every test as a call-out sweep (tests/Support/TestSweep.h, docs/call-outs.md "Every test
# as a sweep"): builds the test programs in the sanitizer tree (build/asan, as ./test.sh
# configures it), counts each test's calls out in a plain run of its program, then runs each
# test again with each host action at a spread of its N-th calls out (every N where a test
# has no more than SPREAD of them), over JOBS processes. A run that fails ends its process;
# the part of the plan goes on after it in a new process. Every sanitizer report, crash or
# hang fails its run, wherever it was made (tests reach what they made by handles that know
# when the host took it away: tests/Support/TestHandle.h). Prints the runs per program, each
# failed run (test, action, N) with the place of its call out, the sanitizer's first lines
# and its log, the runs that left the engine changed, and the time.
#
#   scripts/sweep-tests.sh [--programs test_A,test_B] [--filter REGEX] [--actions X,Y]
#                          [--spread M] [--seed S] [--sample] [--timeout S] [--out DIR]
#                          [--build DIR] [--no-build]
#
# --filter keeps the tests whose names match; --actions keeps those actions (a program's
# --sweep-actions lists them); --seed is the runs' seed base (what `callers` picks);
# --sample runs one action at one N per test (the CTest sample, TestSweep.*); --timeout ends
# a run lasting over S seconds as hung (the program's own 60 by default; a machine shared
# with other work may need more); --out keeps the logs there (build/asan/test-sweep);
# --build names the sanitizer tree; --no-build takes the programs as they are built.
set -uo pipefail
# Runs from a copy of itself: the script may be edited while a long sweep runs.
if [ -z "${QV_SWEEP_ROOT:-}" ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  copy=$(mktemp "${TMPDIR:-/tmp}/sweep-tests.XXXXXX")
  cp "$0" "$copy"
  QV_SWEEP_ROOT=$root exec bash "$copy" "$@"
fi
trap 'rm -f "$0"' EXIT
cd "$QV_SWEEP_ROOT"
JOBS=${JOBS:-$(nproc)}
BUILD=build/asan
PROGRAMS="" FILTER="" SPREAD=3 SAMPLE=0 OUT="" NOBUILD=0 TIMEOUT=60 ONLY_ACTIONS="" SEED=0
while [ $# -gt 0 ]; do
  case "$1" in
    --programs) PROGRAMS=$2; shift 2 ;;
    --filter) FILTER=$2; shift 2 ;;
    --actions) ONLY_ACTIONS=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --spread) SPREAD=$2; shift 2 ;;
    --sample) SAMPLE=1; shift ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    --out) OUT=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --no-build) NOBUILD=1; shift ;;
    *) sed -n '2,23p' "$QV_SWEEP_ROOT/scripts/sweep-tests.sh"; exit 2 ;;
  esac
done
[ -n "$OUT" ] || OUT="$BUILD/test-sweep"
[ "$SPREAD" -ge 1 ] 2>/dev/null || { echo "--spread takes a number of at least 1"; exit 2; }
[ "$TIMEOUT" -ge 1 ] 2>/dev/null || { echo "--timeout takes a number of seconds of at least 1"; exit 2; }

if [ "$NOBUILD" = 0 ] && [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BENCH=OFF \
    -DQV_WERROR=ON -DCMAKE_CXX_FLAGS="-O1" >/dev/null || exit 1
  cmake --build "$BUILD" -j"$JOBS" >/dev/null || { echo "sweep-tests: the build failed"; exit 1; }
fi
if [ -z "$PROGRAMS" ]; then
  PROGRAMS=$(cd "$BUILD/tests" 2>/dev/null && find . -maxdepth 1 -name 'test_*' -type f -perm -u+x | sed 's|^\./||' | sort | paste -sd,)
  [ -n "$PROGRAMS" ] || { echo "sweep-tests: no test programs in $BUILD/tests"; exit 1; }
fi
IFS=, read -r -a programs <<<"$PROGRAMS"
if [ "$NOBUILD" = 0 ]; then
  cmake --build "$BUILD" -j"$JOBS" --target "${programs[@]}" >/dev/null || { echo "sweep-tests: the build failed"; exit 1; }
fi

rm -rf "$OUT" && mkdir -p "$OUT/bin"
OUT=$(cd "$OUT" && pwd)
# Copies of their own, unless the programs are taken as built: a build meanwhile does not
# change the programs under a sweep. They run in the folder CTest runs them in (some tests
# write files beside themselves).
WORKDIR=$(cd "$BUILD/tests" && pwd)
for p in "${programs[@]}"; do
  if [ "$NOBUILD" = 0 ]; then cp "$BUILD/tests/$p" "$OUT/bin/$p"; else ln -s "$WORKDIR/$p" "$OUT/bin/$p"; fi
done
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:handle_abort=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mapfile -t ACTIONS < <("$OUT/bin/${programs[0]}" --sweep-actions)
[ ${#ACTIONS[@]} -gt 0 ] || { echo "sweep-tests: ${programs[0]} lists no actions (is this the sanitizer tree?)"; exit 1; }
if [ -n "$ONLY_ACTIONS" ]; then
  IFS=, read -r -a wanted <<<"$ONLY_ACTIONS"
  for w in "${wanted[@]}"; do
    printf '%s\n' "${ACTIONS[@]}" | grep -qx -- "$w" || { echo "sweep-tests: no action $w (the program lists: ${ACTIONS[*]})"; exit 2; }
  done
  ACTIONS=("${wanted[@]}")
fi
# The sample checks leaks where the memory grew (a check costs about as much as a short test); a
# leak found at the end has the runs since the start checked one by one.
LEAKS=each
[ "$SAMPLE" = 1 ] && LEAKS=grown
export OUT WORKDIR SPREAD SAMPLE FILTER LEAKS TIMEOUT SEED
ACTION_LIST=$(IFS=,; echo "${ACTIONS[*]}")
export ACTION_LIST

start=$(date +%s)

# The count pass: each program run whole once, its tests' calls out counted.
count() {
  local p=$1
  if ! (cd "$WORKDIR" && "$OUT/bin/$p" --sweep-count >"$OUT/$p.count.log" 2>&1); then
    {
      echo "COUNT FAILED $p: the program's plain run, whole and in order, failed"
      grep -a -E '^\[  FAILED  \]|Failure$|ERROR: |runtime error' "$OUT/$p.count.log" | head -40 | sed 's/^/  /'
      tail -5 "$OUT/$p.count.log" | sed 's/^/  /'
      echo "  log: $OUT/$p.count.log"
      echo
    } >"$OUT/$p.count.results"
  fi
  grep -a '^\[test-sweep\] count ' "$OUT/$p.count.log" | awk '{print $3, $4}' >"$OUT/$p.counts"
}
export -f count
printf '%s\n' "${programs[@]}" | xargs -P "$JOBS" -I{} bash -c 'count "$1"' _ {}

# The plan: for each test with calls out, each action at a spread of N (an action's spread
# starts at its own offset, so that the actions meet other calls out); the sample takes one
# run per test, the actions and places taking turns.
plan() {
  local p=$1
  awk -v spread="$SPREAD" -v sample="$SAMPLE" -v filter="$FILTER" -v actions="$ACTION_LIST" '
    BEGIN { na = split(actions, act, ",") }
    filter != "" && $1 !~ filter { next }
    $2 > 0 {
      c = $2; t++
      if (sample) {
        a = (t - 1) % na + 1
        print $1, act[a], 1 + int(c * (((t * 7) % 11) + 0.5) / 11)
        next
      }
      for (a = 1; a <= na; a++) {
        if (c <= spread) { for (n = 1; n <= c; n++) print $1, act[a], n; continue }
        for (i = 0; i < spread; i++) print $1, act[a], 1 + int((i + (a - 1) / na) * c / spread)
      }
    }' "$OUT/$p.counts" >"$OUT/$p.plan"
}
export -f plan
for p in "${programs[@]}"; do plan "$p"; done

# Each program's plan in parts of at most 400 runs.
for p in "${programs[@]}"; do
  split -l 400 -d -a 4 "$OUT/$p.plan" "$OUT/$p.part."
done
# The runs: each program's plan in parts of at most 400 runs, over JOBS processes; a part
# starts its program again after a run that ended it. Each part writes its own results.
part() {
  local file=$1 p skip=0 round=0 log last k rc kind leaks=$LEAKS
  p=$(basename "$file" | sed 's/\.part\.[0-9]*$//')
  while :; do
    log="$file.$round.log"
    (cd "$WORKDIR" && "$OUT/bin/$p" --sweep-plan="$file" --sweep-skip="$skip" --sweep-leaks="$leaks" --sweep-timeout="$TIMEOUT" --sweep-seed="$SEED" >"$log" 2>&1)
    rc=$?
    [ $rc -eq 0 ] && return 0
    round=$((round + 1))
    # A leak somewhere in the runs since the start: those runs again, each checked.
    if [ $rc -eq 5 ] && [ "$leaks" = grown ]; then leaks=each; continue; fi
    last=$(grep -a '^\[test-sweep\] run [0-9]*: [^ ]* [^ ]* [0-9]*$' "$log" | tail -1)
    if [ -z "$last" ]; then
      printf 'FAILED %s: the program stopped before its first run (exit %s)\n  log: %s\n\n' "$p" "$rc" "$log" >>"$file.results"
      return 1
    fi
    k=$(echo "$last" | sed 's/^\[test-sweep\] run \([0-9]*\):.*/\1/')
    # A run that left the engine changed ends its program with exit 3; anything else that
    # ended it (a sanitizer's report, a crash, a hang, a leak) is a failure.
    kind=FAILED
    [ $rc -eq 3 ] && kind=CHANGED
    {
      echo "$kind $p ${last#*: } (exit $rc)"
      # Where the failed run itself acted (the lines after its own start: a log holds the
      # runs of a part before it too).
      awk -v k="$k" 'index($0, "[test-sweep] run " k ": ") == 1 { on = 1; next } on' "$log" |
        grep -a -E '^\[test-sweep\] (acting|callers) at' | sed 's/^\[test-sweep\] /  /'
      grep -a -q "^\[test-sweep\] run $k: the test's expectations failed" "$log" && echo "  the test's expectations failed"
      if [ "$kind" = CHANGED ]; then
        sed -n '/^\[test-sweep\] CHANGED/,$p' "$log" | head -8 | sed 's/^/  /'
      else
        grep -a -E 'ERROR: (Address|Leak)Sanitizer|runtime error|terminate called|\[test-sweep\] (FAILED|HUNG)|\[test-handle\]' "$log" | head -3 | sed 's/^/  /'
        grep -a -E '^ +#[0-9]+ ' "$log" | grep -a -E '/(Engine|Source|tests|Host)/' | head -8
      fi
      echo "  log: $log"
      echo
    } >>"$file.results"
    skip=$((k + 1))
  done
}
export -f part
ls "$OUT"/*.part.???? 2>/dev/null | xargs -r -P "$JOBS" -I{} bash -c 'part "$1"' _ {}
end=$(date +%s)

total=0
for p in "${programs[@]}"; do
  runs=$(wc -l <"$OUT/$p.plan")
  tests=$(wc -l <"$OUT/$p.counts")
  calls=$(awk '{s += $2} END {print s + 0}' "$OUT/$p.counts")
  printf 'sweep-tests: %-44s %5d tests, %8d calls out, %6d runs\n' "$p" "$tests" "$calls" "$runs"
  total=$((total + runs))
done
cat "$OUT"/*.results 2>/dev/null >"$OUT/results.txt"
failed=$(grep -c '^\(FAILED\|COUNT FAILED\)' "$OUT/results.txt")
changed=$(grep -c '^CHANGED' "$OUT/results.txt")
# The failures and changes in full.
cat "$OUT/results.txt"
echo "sweep-tests: $total runs in $((end - start)) s on $JOBS jobs"
echo "sweep-tests: $((total - failed - changed)) passed, $failed failed, $changed left the engine changed"
[ "$failed" -eq 0 ] && [ "$changed" -eq 0 ]
