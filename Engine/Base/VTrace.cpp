#include "Base/VTrace.h"

#include <cstdarg>
#include <cstdio>

#include "Base/VThreadedTask.h"

namespace {
struct TraceState {
  std::vector<std::string> lines;
  bool echo = false;
  VTrace::Listener listener = nullptr;
};
TraceState& State() {
  static TraceState s;
  return s;
}
}  // namespace

void VTrace::Add(const char* channel, const char* text) {
  // A line of a worker thread's task reaches the record on the main thread, when the task is waited for.
  if (VThreadManager::IsWorkerThread()) {
    std::string c = channel ? channel : "", t = text ? text : "";
    VThreadManager::HoldForMainThread([c, t] { VTrace::Add(c.c_str(), t.c_str()); });
    return;
  }
  std::string line = std::string(channel ? channel : "") + ": " + (text ? text : "");
  if (State().echo) printf("  [%s]\n", line.c_str());
  if (State().listener) State().listener(channel ? channel : "", text ? text : "");
  State().lines.push_back(std::move(line));
}

void VTrace::Addf(const char* channel, const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  Add(channel, buf);
}

const std::vector<std::string>& VTrace::GetLines() { return State().lines; }

std::vector<std::string> VTrace::GetLines(const char* channel) {
  std::vector<std::string> out;
  std::string prefix = std::string(channel ? channel : "") + ": ";
  for (const std::string& l : State().lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
  return out;
}

void VTrace::Clear() { State().lines.clear(); }
void VTrace::SetEcho(bool echo) { State().echo = echo; }
void VTrace::SetListener(Listener listener) { State().listener = listener; }
