#!/usr/bin/env bash
# ThreadSanitizer check of the code that runs on the engine's worker thread: builds the
# engine, the plug-in and the two test programs that schedule threaded tasks (the thread
# manager's own tests and the cut-scene prefab load task) with -fsanitize=thread in a
# tree of their own, and runs the tests that use the worker. Any report of a data race
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build/tsan -j"$JOBS" --target test_Engine_Base test_CutScene
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build/tsan/tests/test_Engine_Base --gtest_filter='ThreadedTasks.*'
build/tsan/tests/test_CutScene --gtest_filter='PrefabClips.*' --gtest_repeat=3
