#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test through CTest, runs the sample host, then builds the fuzz targets with clang
# and runs each briefly on its seed corpus (inputs up to 128 KB, deep enough to nest
# past every reader's limit).
set -euo pipefail
cd "$(dirname "$0")"
QV_FUZZ_DEPS=1 bash scripts/deps.sh
JOBS=${JOBS:-$(nproc)}

echo "== build (asan+ubsan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DCMAKE_CXX_FLAGS="-O1" >/dev/null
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
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build/fuzz -j"$JOBS" --target fuzz_all
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  echo "-- $name"
  mkdir -p "build/fuzz/work/$name"
  "$target" -seed=1 -runs=2000 -max_total_time=20 -max_len=131072 "build/fuzz/work/$name" "$corpus" >"build/fuzz/work/$name.log" 2>&1 \
    || { tail -40 "build/fuzz/work/$name.log"; exit 1; }
done

echo "== tests"
ctest --test-dir build/asan -j"$JOBS" --output-on-failure
