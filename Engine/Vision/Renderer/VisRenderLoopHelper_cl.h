// Drawing helpers of render loops and post-processors: full-screen quads through
// the overlay interface, entities, particle groups and mesh-buffer objects with a
// shader pass. Every call is recorded; every draw with a pass also adds a draw
// record (VisRenderer_cl::RecordDraw) with its samplers and the constants written.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Base/VOnExit.h"
#include "Base/hkvMat4.h"

class VCompiledShaderPass;
class VTextureObject;
class VisTypedEngineObject_cl;
class VisMeshBuffer_cl;
class VisBaseEntity_cl;
class VisSurface_cl;
class VisRenderContext_cl;
class VisParticleGroupCollection_cl;
class VisMeshBufferObjectCollection_cl;
class VisStaticGeometryInstanceCollection_cl;
class VisScreenMaskCollection_cl;
struct VisScreenQuadVertex_t;

class VISION_APIFUNC IVRender2DInterface {
 public:
  // Draws vertexCount vertices (pixel positions) with the texture and pass: recorded
  // as "quad" (the pass's name; the vertex count) and as a draw record of kind "quad"
  // with the texture and the far corner (vertex 5, or the last vertex of fewer).
  void Draw2DBufferWithShader(int vertexCount, const VisScreenQuadVertex_t* vertices, VTextureObject* texture, VCompiledShaderPass& pass);
  // Draws a quad of one colour from (x0, y0) to (x1, y1) in pixels with a transparency
  // type: recorded as "solidquad" (x0, y0, x1, y1, the colour as RGBA, the transparency).
  void DrawSolidQuad(float x0, float y0, float x1, float y1, uint32_t color, int transparency);
};

// One draw call of an entity drawn surface by surface: the submesh, the surface it
// uses and the pass it is drawn with.
struct VISION_APIFUNC VisDrawCallInfo_t {
  int m_iSubmesh = 0;
  VisSurface_cl* m_pSurface = nullptr;
  VCompiledShaderPass* m_pPass = nullptr;
  void Set(int submesh, VisSurface_cl* surface, VCompiledShaderPass* pass) {
    m_iSubmesh = submesh;
    m_pSurface = surface;
    m_pPass = pass;
  }
};

// The renderer's state of the current draws: the projection matrix in use (null:
// the context's own). Setting it is recorded ("projection": 1 custom, 0 the context's).
class VISION_APIFUNC VisRenderStates_cl {
 public:
  static void SetCurrentProjectionMatrix(const hkvMat4* pMatrix);
  static const hkvMat4* GetCurrentProjectionMatrix();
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
  // targets chosen by the target mask (bit i: render target i; 1 by default) is
  // filled with color (RGBA); recorded as "clear" with the values (flags, color,
  // depth, stencil, target mask).
  void ClearScreen(int flags, uint32_t color = 0, float depth = 1.0f, int stencil = 0, int targetMask = 1);
  // Draws the named geometry with the pass (what is drawn is recorded by name). The
  // pass's constants callback runs first (stage VSCS_PER_DRAW) with the object drawn, or
  // none.
  void RenderEntityWithShader(const char* objectName, VCompiledShaderPass& pass, VisTypedEngineObject_cl* pObject = nullptr);
  // Copies the back buffer into the texture over the rectangle.
  void CopyBackBuffer(VTextureObject* target, int x, int y, int w, int h);

  // Entity drawing: between Begin and End (recorded "entityrendering": 1, then 0).
  void BeginEntityRendering();
  void EndEntityRendering();
  bool IsEntityRendering() const { return m_bEntityRendering; }
  // Entity drawing for the length of a loop's drawing: begun now, unless it is under way, and
  // back as it was found however the drawing ends (a loop that draws inside another's
  // drawing, a capture a pass's callback asks for, leaves the outer one drawing entities).
  //   const auto entities = Vision::RenderLoopHelper.EntityRenderingScope();
  auto EntityRenderingScope() {
    return VPutBack(IsEntityRendering(), true, [this](bool on) {
      if (on != m_bEntityRendering) on ? BeginEntityRendering() : EndEntityRendering();
    });
  }
  // Draws an entity's submeshes, each with its surface and pass: one "entity" entry
  // (model / pass) and one draw record of kind "entity" per draw call (its surface's
  // index in the entity's surfaces). The pass's constants callback runs for each.
  void RenderEntityWithSurfaceShaderList(VisBaseEntity_cl* pEntity, int iCount, const VisDrawCallInfo_t* pCalls);
  // Pixels (real): an entity drawn with a surface shader list fills its box on the
  // current context's render target 0 with its draw colour. The box is the entity's
  // collision box, turned and moved with it, projected through the context (its
  // camera, field of view and size): the pixels whose centres lie in the rectangle
  // around the corners in front of the camera, within the viewport.
  static uint32_t GetEntityDrawColor(const VisBaseEntity_cl* pEntity);  // FNV-1a of the model file, alpha 255
  // The filled rectangle [x0, x1) x [y0, y1); false when nothing would be filled.
  static bool GetProjectedEntityBox(const VisRenderContext_cl* pContext, const VisBaseEntity_cl* pEntity, int& x0, int& y0, int& x1, int& y1);
  // Draws the whole entity once with each pass, in order.
  void RenderEntityWithShaders(VisBaseEntity_cl* pEntity, int iCount, VCompiledShaderPass* const* pPasses);
  // Draws particle groups with a pass: one draw record of kind "particles" per group.
  void RenderParticleSystemsWithShader(const VisParticleGroupCollection_cl& groups, VCompiledShaderPass& pass);
  // Draws particle groups with their own techniques (VisParticleGroupManager_cl::RenderParticleGroups);
  // the filter and its mask are recorded once per call ("particlesystems": group count, filter, mask).
  void RenderParticleSystems(const VisParticleGroupCollection_cl& groups, unsigned int filter, unsigned int mask);
  // The glow variant of RenderEntityWithSurfaceShaderList (the same draws; recorded once per
  // call as "glowentity" with the model name and the call count).
  void RenderEntityWithSurfaceShaderList_byGlow(VisBaseEntity_cl* pEntity, int iCount, const VisDrawCallInfo_t* pCalls);
  // Draws the masks in order into the current context. A mask with a technique is drawn with
  // its first pass, the mask's texture on sampler 0: a draw record of kind "screenmask" (the
  // texture given to the call, six vertices, the far corner x + width, y + height); every mask
  // also adds a "screenmask" entry as the renderer's mask pass does. The sampler is released.
  void RenderScreenMasks(const VisScreenMaskCollection_cl& masks);
  // Draws static sub-mesh instances with their surface shaders of a pass type: one
  // "staticgeometry" entry per instance (the mesh file; sub-mesh index, instance flags, pass type).
  void RenderStaticGeometrySurfaceShaders(const VisStaticGeometryInstanceCollection_cl& instances, int iPassType);
  // Draws mesh-buffer objects whose visible bitmask meets the filter with a pass: one
  // draw record of kind "meshbuffer" per object (its key).
  void RenderMeshBufferObjectsWithShader(const VisMeshBufferObjectCollection_cl& objects, VCompiledShaderPass& pass, unsigned int filterMask);

  // Mesh drawing: between Begin and End, set the transformation and the streams,
  // then RenderMeshes draws them with a pass. Each RenderMeshes is recorded as
  // "mesh" (the pass name; primitive count, vertex count, the first pixel-stage
  // register of the pass x, y, z, w, the translation x, y). The streams and their
  // mask are kept for the pass only (GetMeshStreamMask).
  void BeginMeshRendering();
  void EndMeshRendering();
  bool IsMeshRendering() const { return m_bMeshRendering; }
  void ResetMeshStreams() { m_Streams.clear(); m_iStreamMask = 0; }
  int GetMeshStreamMask() const { return m_iStreamMask; }
  void AddMeshStreams(VisMeshBuffer_cl* pBuffer, int iStreamMask);
  void SetMeshTransformationMatrix(const hkvMat4& transform) { m_Transform = transform; }
  const hkvMat4& GetMeshTransformationMatrix() const { return m_Transform; }
  // The model-view-projection matrix of the current draw (real): the projection of the
  // current context (its field of view and clip planes; camera X forward, Z up, depth
  // 0 at the near and 1 at the far plane) times its camera's view times the mesh
  // transformation. Without a current context or camera the view is the identity.
  hkvMat4 GetCurrentModelViewProjectionMatrix() const;
  // A draw record of kind "mesh" names the first stream's buffer (GetFilename) and keeps
  // the vertex and primitive counts and the transformation's translation.
  void RenderMeshes(VCompiledShaderPass* pPass, int ePrimitiveType, int iFirstPrimitive, int iPrimitiveCount, int iVertexCount);
  // The entity's light-grid lighting follows it (recorded "lightgrid": its model).
  void TrackLightGridInfo(VisBaseEntity_cl* pEntity);

 private:
  static void FillEntityBox(VisBaseEntity_cl* pEntity);
  bool m_bMeshRendering = false;
  bool m_bEntityRendering = false;
  std::vector<VisMeshBuffer_cl*> m_Streams;  // only between Begin and End of one drawing pass
  int m_iStreamMask = 0;
  hkvMat4 m_Transform;
  IVRender2DInterface m_Overlay;
  int m_iOverlayDepth = 0;
};
