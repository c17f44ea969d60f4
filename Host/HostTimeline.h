// The sample host's output: one line per thing that happened, with the frame and
// the engine time it happened at.
#pragma once

#include <string>

class HostTimeline {
 public:
  static void SetQuiet(bool quiet) { s_bQuiet = quiet; }
  static bool IsQuiet() { return s_bQuiet; }
  // One event line: "[frame] time  what".
  static void Event(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // An event line printed also where a phase keeps the timeline quiet for a while (the
  // marks of the host's testing handlers); it counts as an event.
  static void Mark(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // A heading between the host's phases. At the phase named by SetExitPhase the
  // process ends there (exit(0)), before the heading is printed.
  static void Phase(const char* name);
  static void SetExitPhase(const char* name) { s_szExitPhase = name; }
  static int GetEventCount() { return s_iEvents; }

 private:
  static bool s_bQuiet;
  static int s_iEvents;
  static const char* s_szExitPhase;
};
