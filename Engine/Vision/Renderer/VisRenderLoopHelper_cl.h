// Drawing helpers of render loops and post-processors: full-screen quads through
// the overlay interface and entities with a shader pass. Every call is recorded.
#pragma once

#include "Base/VBase.h"

class VCompiledShaderPass;
class VTextureObject;
class VisTypedEngineObject_cl;
struct VisScreenQuadVertex_t;

class VISION_APIFUNC IVRender2DInterface {
 public:
  // Draws vertexCount vertices with the texture and pass.
  void Draw2DBufferWithShader(int vertexCount, const VisScreenQuadVertex_t* vertices, VTextureObject* texture, VCompiledShaderPass& pass);
};

class VISION_APIFUNC VisRenderLoopHelper_cl {
 public:
  // Buffers that ClearScreen clears.
  enum ClearBufferFlags_e { VIS_COLORBUFFER = 1, VIS_DEPTHBUFFER = 2, VIS_STENCILBUFFER = 4, VIS_ALLBUFFERS = 7 };

  static VisRenderLoopHelper_cl& GetInstance();
  IVRender2DInterface* BeginOverlayRendering();
  void EndOverlayRendering();
  // Whether overlay rendering has begun and not yet ended.
  bool IsOverlayRendering() const { return m_iOverlayDepth > 0; }
  // Clears the buffers of the current context's targets: the colour of its render
  // target is filled with color (RGBA); recorded as "clear" with the values
  // (flags, color, depth, stencil).
  void ClearScreen(int flags, uint32_t color = 0, float depth = 1.0f, int stencil = 0);
  // Draws the named geometry with the pass (what is drawn is recorded by name). The
  // pass's constants callback runs first (stage VSCS_PER_DRAW) with the object drawn, or
  // none.
  void RenderEntityWithShader(const char* objectName, VCompiledShaderPass& pass, VisTypedEngineObject_cl* pObject = nullptr);
  // Copies the back buffer into the texture over the rectangle.
  void CopyBackBuffer(VTextureObject* target, int x, int y, int w, int h);

 private:
  IVRender2DInterface m_Overlay;
  int m_iOverlayDepth = 0;
};
