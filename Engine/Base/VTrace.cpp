#include "Base/VTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Base/VExitSafeStatic.h"
#include "Base/VNoThrow.h"
#include "Base/VTextRing.h"
#include "Base/VThreadedTask.h"

namespace {
struct TraceState {
  VTextRing lines{(size_t)VTrace::MAX_LINES};
  bool echo = false;
  VTrace::Listener listener = nullptr;
};
// Libraries' static objects may add lines as they go at process exit, after this
// file's statics: the record is gone then, and their lines go nowhere.
VExitSafeStatic<TraceState> g_State;
}  // namespace

void VTrace::Add(const char* channel, const char* text) {
  // A line of a worker thread's task reaches the record on the main thread, when the task is waited for.
  if (VThreadManager::IsWorkerThread()) {
    std::string c = channel ? channel : "", t = text ? text : "";
    VThreadManager::HoldForMainThread([c, t] { VTrace::Add(c.c_str(), t.c_str()); });
    return;
  }
  if (!channel) channel = "";
  if (!text) text = "";
  TraceState* pState = g_State.Get();
  if (!pState) return;
  TraceState& state = *pState;
  // Written into the oldest line's place, whose memory it reuses.
  std::string& line = state.lines.NextSlot();
  line.assign(channel);
  line += ": ";
  line.append(text, strnlen(text, MAX_TEXT));
  if (state.echo) printf("  [%s]\n", line.c_str());
  // The listener's exception is contained here: a line may come from a destructor.
  if (state.listener) VNoThrow::Contain("The trace listener", [&] { state.listener(channel, text); });
}

void VTrace::Addf(const char* channel, const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  Add(channel, buf);
}

std::vector<std::string> VTrace::GetLines() {
  std::vector<std::string> out;
  if (TraceState* state = g_State.Get()) state->lines.ForEachText([&out](const std::string& l) { out.push_back(l); });
  return out;
}

std::vector<std::string> VTrace::GetLines(const char* channel) {
  std::vector<std::string> out;
  const std::string prefix = std::string(channel ? channel : "") + ": ";
  if (TraceState* state = g_State.Get())
    state->lines.ForEachText([&](const std::string& l) {
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    });
  return out;
}

void VTrace::Clear() {
  if (TraceState* state = g_State.Get()) state->lines.Clear();
}
void VTrace::SetEcho(bool echo) {
  if (TraceState* state = g_State.Get()) state->echo = echo;
}
void VTrace::SetListener(Listener listener) {
  if (TraceState* state = g_State.Get()) state->listener = listener;
}
