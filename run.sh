#!/usr/bin/env bash
# Builds the plug-in and the sample host, then runs the host on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build build/release -j"$JOBS" --target QuenvarelHost
exec build/release/Host/QuenvarelHost --plugin build/release/Source/libQuenvarel.so --data data/sample "$@"
