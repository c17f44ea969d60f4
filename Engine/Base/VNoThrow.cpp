/*
 * Turns the exception being handled into text and passes it to a sink, or to a default output when
 * none is set. ReportCurrent goes through Warning and Send, while ContainCurrent has a sink of its
 * own.
 */
#include "Base/VNoThrow.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "Base/VBaseLog.h"

namespace {
std::atomic<VNoThrow::Sink> g_pfnWarning{nullptr};
std::atomic<VNoThrow::Sink> g_pfnContained{nullptr};

void Send(const char* text) noexcept {
  try {
    if (const VNoThrow::Sink sink = g_pfnWarning.load(std::memory_order_relaxed)) sink(text);
    else VBaseLog::Warning("%s", text);
  } catch (...) {
    fprintf(stderr, "[warning] %s\n", text);
  }
}
}  // namespace

const char* VNoThrow::CurrentText() noexcept {
  try {
    // Throws the current exception again to learn its type; with none being handled this would end
    // the program.
    throw;
  } catch (const std::exception& e) {
    // The text belongs to the exception, so use it before the caller's catch block ends.
    return e.what();
  } catch (...) {
    return "an exception of no standard type";
  }
}

void VNoThrow::ReportCurrent(const char* szWhat) noexcept {
  Warning("Exception at %s: %s", szWhat ? szWhat : "the end of an object", CurrentText());
}

void VNoThrow::ContainCurrent(const char* szWho) noexcept {
  char text[1024];
  snprintf(text, sizeof(text), "%s threw: %s (contained where the engine called it)", szWho ? szWho : "A listener", CurrentText());
  // Written before the sink is called, so the line is out even if the sink throws.
  fprintf(stderr, "[contained] %s\n", text);
  try {
    if (const Sink sink = g_pfnContained.load(std::memory_order_relaxed)) sink(text);
  } catch (...) {
  }
}

void VNoThrow::Warning(const char* format, ...) noexcept {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  Send(text);
}

void VNoThrow::SetSinks(Sink pfnWarning, Sink pfnContained) {
  g_pfnWarning.store(pfnWarning, std::memory_order_relaxed);
  g_pfnContained.store(pfnContained, std::memory_order_relaxed);
}
