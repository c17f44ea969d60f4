/*
 * Answers a few Win32 and C run-time calls without a desktop: time comes from an installed
 * function or the system clock, message boxes and debugger text go to VTrace, and random numbers
 * and rectangle tests are computed here. The clock function, generator state and debugger flag are
 * process-wide, so a change reaches every later caller.
 */
#include "Windows/VWindows.h"

#include <ctime>

#include "Base/VTrace.h"

namespace {
// A function-local static is built on first use, so a provider can be installed even during
// another file's static initialization.
std::function<SYSTEMTIME()>& Provider() {
  static std::function<SYSTEMTIME()> s_provider;
  return s_provider;
}
uint32_t s_randState = 1;
}  // namespace

void GetLocalTime(SYSTEMTIME* st) {
  if (!st) return;
  if (Provider()) {
    *st = Provider()();
    return;
  }
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  st->wYear = (WORD)(lt.tm_year + 1900);
  st->wMonth = (WORD)(lt.tm_mon + 1);
  st->wDayOfWeek = (WORD)lt.tm_wday;
  st->wDay = (WORD)lt.tm_mday;
  st->wHour = (WORD)lt.tm_hour;
  st->wMinute = (WORD)lt.tm_min;
  st->wSecond = (WORD)lt.tm_sec;
  st->wMilliseconds = 0;
}

void VSetLocalTimeProvider(std::function<SYSTEMTIME()> provider) { Provider() = std::move(provider); }

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  VTrace::Addf("messagebox", "%s|%s|0x%X", caption ? caption : "", text ? text : "", type);
  return IDOK;
}

namespace {
bool s_bDebuggerAttached = true;
}  // namespace

void OutputDebugStringA(const char* text) {
  if (s_bDebuggerAttached) VTrace::Add("debugger", text ? text : "");
}

void SetDebuggerAttached(bool attached) { s_bDebuggerAttached = attached; }

int WinCRT::rand() {
  // Unsigned arithmetic wraps modulo 2^32, as the generator needs. From state 1 the next state is
  // 2745024, and the first output is 41.
  s_randState = s_randState * 214013u + 2531011u;
  return (int)((s_randState >> 16) & 0x7FFF);
}

void WinCRT::srand(unsigned int seed) { s_randState = seed; }

BOOL PtInRect(const RECT* rect, int x, int y) {
  return rect && x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  RECT r{0, 0, 0, 0};
  BOOL hit = FALSE;
  if (a && b) {
    r.left = a->left > b->left ? a->left : b->left;
    r.top = a->top > b->top ? a->top : b->top;
    r.right = a->right < b->right ? a->right : b->right;
    r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    // Disjoint inputs give crossed edges: spans 0..10 and 20..30 yield left 20, right 10. Touching
    // edges count as empty too.
    hit = r.left < r.right && r.top < r.bottom;
    if (!hit) r = RECT{0, 0, 0, 0};
  }
  // Written last, so dest may be the same rectangle as a or b.
  if (dest) *dest = r;
  return hit;
}
