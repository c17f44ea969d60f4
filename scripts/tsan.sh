#!/usr/bin/env bash
# ThreadSanitizer check of the code that runs on the engine's worker thread: builds the
# engine, the plug-in and the test programs that use threads (the thread manager's own
# tests in test_Engine_Base, the cut-scene clips with the prefab load task in
# test_CutScene_Clips, and the Lua states made with one allocator in test_Script_Allocator,
# a program of its own so that this tree builds no more) with -fsanitize=thread in a tree
# of their own, and runs the tests that use the worker: the threaded tasks, and the clip
# program whole, its prefab clips three times more; and the allocator's tests, whose lane
# allocates on a thread of its own through the hook of a state that closes meanwhile, and whose
# lanes on four threads allocate and collect while the engine's thread works with the Lua module
# and each lane's opening of the module is refused (they run three times more, with the tests of
# the module on another thread than the engine's: refused, its closing handed over); and the
# options' random table read on several threads at once (test_Plugin_Threads, a program of its
# own too, run three times). Any
# report of a data race fails the run, and so does any compiler warning (-Werror, as in
# the ASan tree: this tree is built with the default compiler, g++). ./test.sh runs it.
# Its debug information is the line tables a report's frames need (-g1). The tree is built
# with ccache when it is there; JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_BENCH=OFF -DQV_FUZZ=OFF -DQV_TESTS=ON -DQV_WERROR=ON "${LAUNCHER[@]}" \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build/tsan -j"$JOBS" --target test_Engine_Base test_CutScene_Clips test_Script_Allocator test_Plugin_Threads
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# The tests run where CTest runs them (some write files beside themselves).
cd build/tsan/tests
./test_Engine_Base --gtest_filter='ThreadedTasks.*'
./test_CutScene_Clips
./test_CutScene_Clips --gtest_filter='PrefabClips.*' --gtest_repeat=3
./test_Script_Allocator
./test_Script_Allocator --gtest_filter='StateAllocator.LanesOnSeveralThreads*:ModuleThread.*' --gtest_repeat=3
./test_Plugin_Threads --gtest_repeat=3
