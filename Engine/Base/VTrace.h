// The engine's recorder: services that only stand in for an outside system
// (the physics kit's start and stop, message boxes, debugger output, drawing)
// append one line per call here, so tests and the sample host can see them. The
// record is a ring (VTextRing) of the newest MAX_LINES lines.
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"

class VBASE_IMPEXP VTrace {
 public:
  // The record keeps the newest lines only (a debugger attached for hours prints
  // several lines a frame), each cut to its first MAX_TEXT characters of text.
  static constexpr int MAX_LINES = 8192;
  static constexpr int MAX_TEXT = 4095;

  static void Add(const char* channel, const char* text);
  static void Addf(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Lines "channel: text", oldest first.
  static std::vector<std::string> GetLines();
  static std::vector<std::string> GetLines(const char* channel);  // only the texts of one channel
  static void Clear();
  // Also print every line to stdout as it is added.
  static void SetEcho(bool echo);
  // Also hand every line to a listener as it is added (the sample host's timeline); null
  // removes it. An exception it throws is contained where the line is added (Base/VNoThrow.h):
  // a line may come from a destructor.
  typedef void (*Listener)(const char* channel, const char* text);
  static void SetListener(Listener listener);
};
