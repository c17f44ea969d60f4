// The level's doors and interaction objects, as the sample plays them: the door of
// the gatehouse opens (its animation, look, the sound the host plays through hub
// member 8, the zone's portals with their log lines) and closes again; a lever of the
// level runs a timed action that the scene manager's ticks end.
#pragma once

namespace HostDoors {
// False when something did not happen as the sample expects.
bool Run(int iLevel, float fFrameTime);
}  // namespace HostDoors
