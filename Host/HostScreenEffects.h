// The screen effects in a maze level (--maze 1): the game starts and ends each of the
// scene manager's screen effects in turn (screen blur, radial blur, critical-shot blur,
// screen texture animation, screen filter, debug view), and after each change the host
// prints one frame's recorded screen-effect draws: the pass, the context, the textures
// on its samplers and the constants that changed since that pass was last printed.
#pragma once

#include <map>
#include <string>
#include <vector>

class HostScreenEffects {
 public:
  // Plays the effects one after another; false when one did not draw or stop as the game expects.
  static bool Run(float fFrameTime);
  // A register of a draw's constant, "(x, y, z, w)", and a sampler's texture, "name WxH" or "none".
  static std::string FormatRegister(const std::vector<float>& values, size_t reg);
  static std::string FormatTexture(const struct VisDrawTexture_t& t);

 private:
  // Runs one frame and prints its screen-effect draws under the heading.
  bool Frame(const char* heading, float fFrameTime);
  // Runs frames until the pass has not drawn in a frame (at most maxFrames); the last
  // frame that drew is printed. False when it still draws.
  bool RunUntilGone(const char* heading, const char* pass, int maxFrames, float fFrameTime);
  void PrintDraws(const char* heading);

  // Per pass, the last printed values of each constant.
  std::map<std::string, std::map<std::string, std::vector<float>>> m_Printed;
  int m_iLastDraws = 0;
};
