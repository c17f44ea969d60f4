/*
 * Registers the class with the game module; its behaviour is inherited.
 */
#include "Renderer/ShaderPasses/VParticleCellObjectShader.h"

#include "Plugin/DawnReaverQuenvarel.h"

V_IMPLEMENT_DYNCREATE(VParticleCellObjectShader, VParticleObjectShader, &g_DawnReaverGameModule)
