// The per-entity effects in a maze level (--maze 1), after the screen effects, each
// printed as one frame's recorded draws: the player is rim-lit (the pre-pass draw of
// each of its entities with its constants, then the composite); the player leaves
// after-images while it blurs (each after-image and velocity mesh drawn into its
// effect's texture, then the composites); a monster dies as a boss: it is drawn with
// its own shaders into the boss-death texture and set apart from the picture, until the
// game hides the effect and the monster goes; then another monster is brought into
// focus: the frames of its fade-in and the draws of the focusing effect (the monster
// drawn with its own shaders, the blurred scene, the focusing pass with its strength);
// that monster goes at the end.
#pragma once

class CMover;

class HostEntityEffects {
 public:
  // False when an effect did not draw as the game expects.
  static bool Run(CMover* player, float fFrameTime);
};
