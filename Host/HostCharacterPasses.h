// The character passes of the sample shader library (shaders\CharacterPasses.ShaderLib)
// drawing the player's first sub-mesh: one line per pass class with the constants it
// wrote for the draw, and whether it drew or skipped the sub-mesh.
#pragma once

class CMover;

namespace HostCharacterPasses {
// False when the library or one of its techniques is missing.
bool Run(CMover* pPlayer);
}
