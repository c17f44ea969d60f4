// The engine's recorder: services that only stand in for an outside system
// (the physics kit's start and stop, message boxes, debugger output, drawing)
// append one line per call here, so tests and the sample host can see them.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

class VBASE_IMPEXP VTrace {
 public:
  static void Add(const char* channel, const char* text);
  static void Addf(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Lines "channel: text" in order.
  static const std::vector<std::string>& GetLines();
  static std::vector<std::string> GetLines(const char* channel);  // only the texts of one channel
  static void Clear();
  // Also print every line to stdout as it is added.
  static void SetEcho(bool echo);
  // Also hand every line to a listener as it is added (the sample host's timeline); null removes it.
  typedef void (*Listener)(const char* channel, const char* text);
  static void SetListener(Listener listener);
};
