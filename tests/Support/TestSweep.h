// Every test as a call-out sweep (scripts/sweep-tests.sh; the sanitizer tree only, where
// the engine lets a program hear each call out: Base/VDispatch.h, VCallOutSweep). A test
// program started with one of these options runs as part of the sweep instead of as
// itself:
//
//   --sweep-count                 runs its tests as usual and prints, for each test, how
//                                 many calls out it heard: "[test-sweep] count <test> <C>"
//                                 (with --sweep-places, also how many at each place)
//   --sweep-plan=FILE             runs the plan's runs, one line each: "<test> <action> <N>",
//   [--sweep-skip=K]              from its K-th run (0-based) on: the test alone, with the
//   [--sweep-timeout=S]           action done at its N-th call out; a run that lasts more
//   [--sweep-leaks=each|grown]    than S seconds (60) ends the program as hung; leaks are
//                                 checked after each run, or (grown) after each run that
//                                 left more memory allocated than the last check saw, and
//                                 once more after the last run: a leak found then ends the
//                                 program with exit 5, and the script runs the runs since
//                                 its start again, each checked
//   [--sweep-seed=S]              the base of each run's seed (0), which picks what the
//                                 action `callers` does (with the test's name and N)
//   --sweep-actions               lists the actions
//
// A call out is every call out the engine and the library mark (VDispatchScope, an
// operation's VCallOutScope once it holds its object), every line the engine sends out
// and every report callback's call, heard on the main thread while the test runs (its
// set-up and tear-down included), where the callee would run. The actions are what a host
// may do at any call out (docs/call-outs.md): purge the unused resources, let go of every
// resource, let go of the scene manager's batches, remove every particle effect, stop every
// sound event, ask for a level change, call back into an object whose operation is in
// progress (`callers`: one of the operations the docs allow on it, tests/Support/
// CallerOperations.cpp, picked by the run's seed) and throw the host's own exception
// (`throw`, a VSweepHostException). `callers` acts at the N-th call out, or at the next one
// where an object is in progress; `throw` at the N-th, or at the next one that lets the host
// throw: not where a C library called the callee (VDispatchScope::NoThrow), nor inside the
// test's own tear-down (a fixture's TearDown, a destructor of the test program's code).
//
// A run prints "[test-sweep] run K: <test> <action> <N>" on stderr before it starts and
// "[test-sweep] acting at call out N: <place>" where it acts ("callers at call out N:
// <Class>::<operation> on <object>" for what `callers` picked). The test's own expectations
// may fail (the host changed what they check); the run fails when the program crashes,
// hangs or a sanitizer reports anything (leaks are checked after every run). A run that
// leaves the engine's singletons otherwise than the program found them is printed as
// "[test-sweep] CHANGED" and ends the program too (exit 3), as a later run would start
// from what it left; the script starts the program again after it.
#pragma once

namespace TestSweep {

// Whether the program's arguments ask for a sweep (they are left to RUN_ALL_TESTS when not).
bool Wanted(int argc, char** argv);
// Runs the sweep the arguments ask for (after InitGoogleTest, with the program's own
// listeners added); answers the program's exit code.
int Run(int argc, char** argv);
// Whether the host's action of the running test's run was done (false outside a sweep's run,
// and before the action's call out): what a test made may be gone because the host took it
// (tests/Support/TestHandle.h).
bool HostActed();

}  // namespace TestSweep
