// Stand-ins for the few Windows and C run-time services the plug-in uses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Base/VBase.h"

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// Local time comes from an injectable clock (tests and the sample host set a fixed one).
VISION_APIFUNC void GetLocalTime(SYSTEMTIME* st);
VISION_APIFUNC void VSetLocalTimeProvider(std::function<SYSTEMTIME()> provider);  // empty: the real clock

// A rectangle: left, top, right, bottom. Windows' point and intersection tests
// treat the right and bottom edges as outside.
typedef struct tagRECT {
  int32_t left, top, right, bottom;
} RECT;
VISION_APIFUNC BOOL PtInRect(const RECT* rect, int x, int y);
// The intersection of two rectangles; FALSE (and an all-zero result) when it is empty.
VISION_APIFUNC BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);

#define MB_OK 0x0
#define MB_ICONWARNING 0x30
#define MB_ICONERROR 0x10
#define IDOK 1
typedef void* HWND;

// Message boxes are recorded (trace channel "messagebox": "title|text|flags") and
// printed when echo is on; they never block and answer IDOK.
VISION_APIFUNC int MessageBoxA(HWND hwnd, const char* text, const char* caption, UINT type);
// Debugger output is recorded on the trace channel "debugger" while a debugger is
// attached (the default); a program that runs without one (a benchmark of frames)
// detaches it, and the output then goes nowhere.
VISION_APIFUNC void OutputDebugStringA(const char* text);
VISION_APIFUNC void SetDebuggerAttached(bool attached);

// The original platform's C run-time generator: state = state * 214013 + 2531011,
// output (state >> 16) & 0x7FFF, seed 1 at start.
namespace WinCRT {
constexpr int RAND_MAX_VALUE = 0x7FFF;
VISION_APIFUNC int rand();
VISION_APIFUNC void srand(unsigned int seed);
}  // namespace WinCRT
