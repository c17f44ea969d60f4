// The level's script (scripts\Level.lua of the sample data), run against the Lua
// module: the host hands it the script proxies of the player, the level's door, the
// door's directing component and the cut scene's actor when the player enters the
// level, and the script drives them (and a particle, a timer and a screen effect of its own) through the
// module and prints each result.
#pragma once

class VisBaseEntity_cl;

namespace HostLevelScript {
// The key of the level's door the script is given.
constexpr const char* DOOR_KEY = "Door01";
// The key of the cut scene's actor the script is given.
constexpr const char* ACTOR_KEY = "Guide";
// False when the script did not load, raised an error or did not find the player a character.
bool Run(VisBaseEntity_cl* pPlayer);
}  // namespace HostLevelScript
