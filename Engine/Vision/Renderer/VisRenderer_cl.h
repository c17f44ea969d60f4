// The headless renderer: 16 renderer-node slots, the render contexts it runs in
// priority order every frame, the render-hook entries of the scene pass, and
// the frame record that every drawing call of the frame lands in.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/IVTimeOfDay.h"
#include "Vision/Renderer/VisFrameRecord_cl.h"

#define V_MAX_RENDERER_NODES 16

class VCompiledShaderPass;
class VTextureObject;

class VISION_APIFUNC VisRenderer_cl {
 public:
  static VisRenderer_cl& GetInstance();

  IVRendererNode* GetRendererNode(int i) const { return (i >= 0 && i < V_MAX_RENDERER_NODES) ? m_Nodes[i].GetPtr() : nullptr; }
  // Puts a node into a slot; the node that was there is removed first and
  // Vision::Callbacks.OnRendererNodeRemoved names it.
  void SetRendererNode(int i, IVRendererNode* node);
  void RemoveRendererNode(int i) { SetRendererNode(i, nullptr); }
  // The node whose view the camera code works on: the node of the chosen slot
  // (slot 0, the main view, unless another was chosen); null when the slot is empty.
  IVRendererNode* GetCurrentRendererNode() const { return GetRendererNode(m_iCurrentNode); }
  void SetCurrentRendererNode(int i) { if (i >= 0 && i < V_MAX_RENDERER_NODES) m_iCurrentNode = i; }

  // Render contexts outside any renderer node (the engine's global context list).
  void AddContext(VisRenderContext_cl* c);
  void RemoveContext(VisRenderContext_cl* c);

  // Renders one frame: every context whose rendering is on runs its loop, lower priority first
  // (equal priorities in the order they were added: global contexts, then nodes by slot).
  // The frame driver calls this once per frame.
  void RenderFrame();
  int GetFrameCount() const { return m_iFrameCount; }

  // Raises Vision::Callbacks.OnRenderPassHook with an entry constant (the scene loop calls it).
  void TriggerRenderHook(unsigned int entry);
  // Raises the hooks of VisRenderHooks.h in order (the scene loop; the renderer itself when
  // no scene loop ran in a frame).
  void TriggerRenderHooks();
  // The four view-corner vectors of the current render context, in camera space
  // (X forward, Y left, Z up): from the camera to the corners of the view at the
  // far clip plane (a vertical angle of 0 follows the context's aspect ratio).
  // False, and all zero, without a current context or with an unusable angle.
  bool GetViewCornerVectors(hkvVec3& upperLeft, hkvVec3& upperRight, hkvVec3& lowerLeft, hkvVec3& lowerRight) const;
  // Debug lines of the frame.
  void DrawLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width = 1.0f);
  // Makes RenderFrame the frame driver's rendering (done when the first node or context arrives).
  void InstallInFrameDriver();

  // The record of the frame being built, and of the frame last rendered.
  VisFrameRecord_cl& GetFrameRecord() { return m_Current; }
  const VisFrameRecord_cl& GetLastFrameRecord() const { return m_Last; }
  // Records a drawing call in the current frame (context: the current render context).
  void Record(const char* kind, const char* text, const float* values = nullptr, int count = 0);
  // Records a draw with a shader pass (kind "quad", "entity", "mesh", "particles",
  // "meshbuffer"; object: what is drawn): the current render context, the pass's name,
  // the textures on its samplers and the named constants of both stages written since
  // the pass's previous draw, which this draw takes. The caller adds the geometry.
  VisDrawRecord_t& RecordDraw(const char* kind, VCompiledShaderPass& pass, const char* object = nullptr);

  // Copies the current frame (the current render context's colour target) into a texture
  // over a rectangle from (x, y); recorded as "copy" (the texture; x, y, w, h).
  void CopyToTexture(VTextureObject* pTexture, int x, int y, int w, int h);
  // Hardware instancing: the headless renderer has none.
  bool SupportsInstancing() const { return false; }

  // The engine's global render-collection table (collections of objects gathered for rendering).
  void ResetGlobalRenderCollectionTable() { ++m_iRenderCollectionResets; }
  int GetRenderCollectionResetCount() const { return m_iRenderCollectionResets; }

  // The time-of-day handler (null: the scene has none); the renderer holds a reference.
  void SetTimeOfDayHandler(IVTimeOfDay* pHandler) { m_spTimeOfDay = pHandler; }
  IVTimeOfDay* GetTimeOfDayHandler() const { return m_spTimeOfDay.GetPtr(); }

  // The renderer's in-rendering byte: 1 while a frame (or a loop run by hand) renders.
  void SetInRendering(bool on) { m_bInRendering = on; }
  bool IsInRendering() const { return m_bInRendering; }

  // Empties the slots, contexts and frame records and sets the frame count and the count
  // of render-collection resets back to 0 (engine shut-down).
  void Reset();

 private:
  IVRendererNodePtr m_Nodes[V_MAX_RENDERER_NODES];
  std::vector<VisRenderContextPtr> m_Contexts;
  VisFrameRecord_cl m_Current, m_Last;
  int m_iFrameCount = 0;
  int m_iCurrentNode = 0;
  int m_iRenderCollectionResets = 0;
  VSmartPtr<IVTimeOfDay> m_spTimeOfDay;
  bool m_bSceneLoopRan = false;
  bool m_bInRendering = false;
  // A frame's contexts in drawing order; kept between frames for their storage only.
  struct FrameContext_t {
    VisRenderContext_cl* m_pContext;
    int m_iOrder;
  };
  std::vector<VisRenderContextPtr> m_FrameContexts;
  std::vector<FrameContext_t> m_FrameOrder;
  std::vector<IVisVisibilityCollector_cl*> m_EndedCollectors;
};
