// The look of things, as the sample shows it after the directing: the player's
// crimson materials and the colours read back from them, a door that swaps its
// material sets, a sword in the player's weapon slot with its own crimson look,
// shadows and visibility, a glass wall's alpha controller, the after-images of the
// player and its sword while it runs, its outline at three camera distances, and
// its dissolve when it dies.
#pragma once

class CMover;

namespace HostLook {
// False when something did not happen as the sample expects.
bool Run(CMover* player, float fFrameTime);
}  // namespace HostLook
