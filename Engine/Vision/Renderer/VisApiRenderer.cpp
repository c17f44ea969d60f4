/*
 * Binds the global renderer names to their singletons during static initialisation, so
 * initialisers in other source files must not depend on them.
 */
#include "Vision/Renderer/VisApiRenderer.h"

namespace Vision {
VisRenderer_cl& Renderer = VisRenderer_cl::GetInstance();
VVideo& Video = VVideo::GetInstance();
VisWorld_cl& World = VisWorld_cl::GetInstance();
VisShaderProvider_cl& Shaders = VisShaderProvider_cl::GetInstance();
VisTextureManager_cl& TextureManager = VisTextureManager_cl::GetInstance();
VisRenderLoopHelper_cl& RenderLoopHelper = VisRenderLoopHelper_cl::GetInstance();
}  // namespace Vision
