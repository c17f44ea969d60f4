// The player's equipment as the sample dresses it: the host answers the parts
// exchange's item-table callbacks from a small table, a player is assembled from its
// class's default items (body, hair, face, gloves, shoes and twin blades), every part
// plays the player's animation in step, and the right blade changes its model as the
// player's health falls past its thresholds.
#pragma once

namespace HostEquipment {
// False when something did not happen as the sample expects.
bool Run(float fFrameTime);
}  // namespace HostEquipment
