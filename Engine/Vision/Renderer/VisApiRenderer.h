// The renderer's engine singletons, reached like the other engine singletons:
// Vision::Renderer, Vision::Video, Vision::World, Vision::Shaders,
// Vision::TextureManager, Vision::RenderLoopHelper.
#pragma once

#include "Vision/Renderer/VVideo.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Renderer/VisWorld_cl.h"

namespace Vision {
VISION_APIFUNC extern VisRenderer_cl& Renderer;
VISION_APIFUNC extern VVideo& Video;
VISION_APIFUNC extern VisWorld_cl& World;
VISION_APIFUNC extern VisShaderProvider_cl& Shaders;
VISION_APIFUNC extern VisTextureManager_cl& TextureManager;
VISION_APIFUNC extern VisRenderLoopHelper_cl& RenderLoopHelper;
}  // namespace Vision
