// The per-entity effects in a maze level (--maze 1), after the screen effects: the
// player is rim-lit and one frame's recorded draws of the rim light are printed (the
// pre-pass draw of each of its entities with its constants, then the composite), then
// a monster is brought into focus: the frames of its fade-in and the draws of the
// focusing effect (the monster drawn with its own shaders, the blurred scene, the
// focusing pass with its strength); the monster goes at the end.
#pragma once

class CMover;

class HostEntityEffects {
 public:
  // False when an effect did not draw as the game expects.
  static bool Run(CMover* player, float fFrameTime);
};
