// The level's script (scripts\Level.lua of the sample data), run against the Lua
// module: the host hands it the player's script proxy when the player enters the
// level, and the script prints what it finds of the player through the module.
#pragma once

class VisBaseEntity_cl;

namespace HostLevelScript {
// False when the script did not load, raised an error or did not find the player a character.
bool Run(VisBaseEntity_cl* pPlayer);
}  // namespace HostLevelScript
