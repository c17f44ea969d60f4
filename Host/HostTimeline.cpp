/*
 * Prints the host's timeline to stdout and counts its events: Event and Mark share one counter and
 * one line format, and Phase ends the process when a heading matches the exit name.
 */
#include "HostTimeline.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vision/Vision.h"

bool HostTimeline::s_bQuiet = false;
int HostTimeline::s_iEvents = 0;
// Holds the caller's pointer, not a copy, so the string has to outlive the last Phase call; null
// means no exit phase.
const char* HostTimeline::s_szExitPhase = nullptr;

namespace {
// One timeline line: the frame, the engine's time and the text.
__attribute__((format(printf, 1, 0))) void PrintLine(const char* format, va_list args) {
  char text[4096];
  vsnprintf(text, sizeof(text), format, args);
  printf("[%4u] %8.3f  %s\n", Vision::FrameDriver.GetFrameCount(), Vision::GetTimer()->GetTime(), text);
}
}  // namespace

void HostTimeline::Event(const char* format, ...) {
  // Counted before the quiet test, so GetEventCount includes events that were not printed.
  ++s_iEvents;
  if (s_bQuiet) return;
  va_list args;
  va_start(args, format);
  PrintLine(format, args);
  va_end(args);
}

void HostTimeline::Mark(const char* format, ...) {
  ++s_iEvents;
  va_list args;
  va_start(args, format);
  PrintLine(format, args);
  va_end(args);
}

void HostTimeline::Phase(const char* name) {
  if (s_szExitPhase && name && !strcmp(name, s_szExitPhase)) {
    if (!s_bQuiet) printf("exit at \"%s\": %d events\n", name, s_iEvents);
    fflush(stdout);
    exit(0);
  }
  if (!s_bQuiet) printf("-- %s\n", name);
}
