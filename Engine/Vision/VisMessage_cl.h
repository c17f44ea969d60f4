// Screen messages: text printed at a screen position for the current frame.
// Headless, the lines are recorded per frame (and echoed when asked).
#pragma once

#include <string>
#include <vector>

#include "Base/VBase.h"
#include "Base/hkvMath.h"

struct VisScreenMessage_t {
  unsigned int iFrame;  // frame number of the frame driver when printed
  int iLayer;
  int iX, iY;
  std::string sText;
  uint32_t iColor = 0xFFFFFFFFu;  // RGBA; screen notices carry their own
};

class VISION_APIFUNC VisMessage_cl {
 public:
  // Prints formatted text at (x, y). The second form also names a layer (the game's
  // overlay lists use 10).
  void Print(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void Print(int layer, int x, int y, const char* format, ...) __attribute__((format(printf, 5, 6)));

  // A screen notice (the engine shows it for a while in the message area; kept here for
  // the current frame like a printed line, at layer -1, with its colour). The first
  // argument is the engine's display setting.
  void Add(int iSetting, const char* text, VColorRef colour);

  // Lines of the current frame, in print order. The frame driver starts a new list each frame.
  const std::vector<VisScreenMessage_t>& GetMessages() const { return m_Messages; }
  void NewFrame(unsigned int frame);
  void Clear() { m_Messages.clear(); }
  void SetEcho(bool echo) { m_bEcho = echo; }

 private:
  void Add(int layer, int x, int y, const char* text);
  std::vector<VisScreenMessage_t> m_Messages;
  unsigned int m_iFrame = 0;
  bool m_bEcho = false;
};
