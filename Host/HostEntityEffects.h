// The per-entity screen effects in a maze level (--maze 1), after the screen effects:
// the player leaves after-images while it blurs, and the host prints one frame of
// their recorded draws (each after-image and velocity mesh drawn into its effect's
// texture, then the composites); then a monster dies as a boss: it is drawn with its
// own shaders into the boss-death texture and set apart from the picture, until the
// game hides the effect and the monster goes.
#pragma once

class CMover;

class HostEntityEffects {
 public:
  // False when an effect did not draw as the game expects.
  static bool Run(CMover* player, float fFrameTime);
};
