// Swing ribbons: a blade at the player's hand carries a weapon trajectory read from
// its file; the player swings it and the ribbon's samples and vertices are shown
// frame by frame, then it fades out when the swing ends.
#pragma once

class CMover;

namespace HostSwing {
// False when the ribbon did not grow, draw and fade as the sample expects.
bool Run(CMover* player, float fFrameTime);
}  // namespace HostSwing
