// Drawing helpers of render loops and post-processors: full-screen quads through
// the overlay interface and entities with a shader pass. Every call is recorded.
#pragma once

#include "Base/VBase.h"

class VCompiledShaderPass;
class VTextureObject;
struct VisScreenQuadVertex_t;

class VISION_APIFUNC IVRender2DInterface {
 public:
  // Draws vertexCount vertices with the texture and pass.
  void Draw2DBufferWithShader(int vertexCount, const VisScreenQuadVertex_t* vertices, VTextureObject* texture, VCompiledShaderPass& pass);
};

class VISION_APIFUNC VisRenderLoopHelper_cl {
 public:
  static VisRenderLoopHelper_cl& GetInstance();
  IVRender2DInterface* BeginOverlayRendering();
  void EndOverlayRendering();
  // Draws the named object with the pass (what is drawn is recorded by name).
  void RenderEntityWithShader(const char* objectName, VCompiledShaderPass& pass);
  // Copies the back buffer into the texture over the rectangle.
  void CopyBackBuffer(VTextureObject* target, int x, int y, int w, int h);

 private:
  IVRender2DInterface m_Overlay;
  int m_iOverlayDepth = 0;
};
