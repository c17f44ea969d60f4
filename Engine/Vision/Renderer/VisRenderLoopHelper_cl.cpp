#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

#include "Base/VCallHold.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

namespace {
const hkvMat4* g_pProjection = nullptr;

// A pass's per-object callback may change what a draw was given (the entity's model, and
// with it the text of the name the draw records). A draw keeps its own copy of the name
// while the callback runs: one text per nested draw, each keeping its room (warm draws
// allocate nothing), in a deque so that a nested draw's text moves none of the others.
class HeldName {
 public:
  explicit HeldName(const char* szName) : m_iSlot(s_iDepth++) {
    if (m_iSlot == s_Texts.size()) s_Texts.emplace_back();
    s_Texts[m_iSlot].assign(szName ? szName : "");
  }
  ~HeldName() { --s_iDepth; }
  HeldName(const HeldName&) = delete;
  HeldName& operator=(const HeldName&) = delete;
  const char* c_str() const { return s_Texts[m_iSlot].c_str(); }

 private:
  static std::deque<std::string> s_Texts;
  static size_t s_iDepth;
  size_t m_iSlot;
};
std::deque<std::string> HeldName::s_Texts;
size_t HeldName::s_iDepth = 0;
}  // namespace

void VisRenderStates_cl::SetCurrentProjectionMatrix(const hkvMat4* pMatrix) {
  g_pProjection = pMatrix;
  const float v[1] = {pMatrix ? 1.0f : 0.0f};
  VisRenderer_cl::GetInstance().Record("projection", pMatrix ? "custom" : "context", v, 1);
}

const hkvMat4* VisRenderStates_cl::GetCurrentProjectionMatrix() { return g_pProjection; }

// Drawing helpers.
VisRenderLoopHelper_cl& VisRenderLoopHelper_cl::GetInstance() {
  static VisRenderLoopHelper_cl s;
  return s;
}

IVRender2DInterface* VisRenderLoopHelper_cl::BeginOverlayRendering() {
  ++m_iOverlayDepth;
  return &m_Overlay;
}

void VisRenderLoopHelper_cl::EndOverlayRendering() {
  if (m_iOverlayDepth > 0) --m_iOverlayDepth;
}

void IVRender2DInterface::Draw2DBufferWithShader(int vertexCount, const VisScreenQuadVertex_t* vertices, VTextureObject* texture,
                                                 VCompiledShaderPass& pass) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  const float v[1] = {(float)vertexCount};
  r.Record("quad", pass.GetName(), v, 1);
  VisDrawRecord_t& d = r.RecordDraw("quad", pass);
  d.m_iVertexCount = vertexCount;
  if (vertices && vertexCount > 0) {
    const VisScreenQuadVertex_t& corner = vertices[vertexCount > 5 ? 5 : vertexCount - 1];
    d.m_fFarCornerX = corner.x;
    d.m_fFarCornerY = corner.y;
  }
  d.m_Texture.Describe(texture);
}

void IVRender2DInterface::DrawSolidQuad(float x0, float y0, float x1, float y1, uint32_t color, int transparency) {
  const float v[6] = {x0, y0, x1, y1, (float)color, (float)transparency};
  VisRenderer_cl::GetInstance().Record("solidquad", "", v, 6);
}

void VisRenderLoopHelper_cl::RenderEntityWithShader(const char* szObjectName, VCompiledShaderPass& pass, VisTypedEngineObject_cl* pObject) {
  // The name may be the entity's own model name, which the callback may change; the pass
  // lives until its draw is recorded.
  const HeldName name(szObjectName);
  const VCallHold<VCompiledShaderPass> hold(&pass);
  const char* objectName = name.c_str();
  if (!pass.RunPerDrawCallback(pObject, objectName, VIS_RENDERITEM_ENTITY)) return;
  // The text's storage is kept from draw to draw: warm frames record without allocating.
  static std::string text;
  text.assign(objectName ? objectName : "");
  text += " / ";
  text += pass.GetName();
  VisRenderer_cl::GetInstance().Record("entity", text.c_str());
  VisRenderer_cl::GetInstance().RecordDraw("entity", pass, objectName);
}

void VisRenderLoopHelper_cl::BeginEntityRendering() {
  m_bEntityRendering = true;
  const float v[1] = {1.0f};
  VisRenderer_cl::GetInstance().Record("entityrendering", "begin", v, 1);
}

void VisRenderLoopHelper_cl::EndEntityRendering() {
  m_bEntityRendering = false;
  const float v[1] = {0.0f};
  VisRenderer_cl::GetInstance().Record("entityrendering", "end", v, 1);
}

namespace {
// The index of a surface among the entity's surfaces (its custom set's or its mesh's); -1 when not one of them.
int SurfaceIndex(VisBaseEntity_cl* pEntity, const VisSurface_cl* pSurface) {
  const std::vector<VisSurfacePtr>* surfaces = pEntity->GetSurfaceArray();
  if (!surfaces || !pSurface) return -1;
  for (size_t i = 0; i < surfaces->size(); ++i)
    if ((*surfaces)[i].GetPtr() == pSurface) return (int)i;
  return -1;
}

// Draws the entity with the pass: an entity sub-mesh item (sub-mesh -1 and no surface
// when the whole entity is drawn with the pass).
void DrawEntityPass(VisBaseEntity_cl* pEntity, VCompiledShaderPass& pass, int surface, int submesh = -1, VisSurface_cl* pSurface = nullptr) {
  const HeldName name(pEntity->GetMeshFileName());
  const char* model = name.c_str();
  const VCallHold<VCompiledShaderPass> hold(&pass);
  VisRenderItem_t item;
  item.m_pObject = pEntity;
  item.m_iKind = VIS_RENDERITEM_ENTITYSUBMESH;
  item.m_iSubmesh = submesh;
  item.m_pSurface = pSurface;
  if (!pass.RunPerDrawCallback(item, model)) return;
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  static std::string text;  // kept from draw to draw (no allocation once warm)
  text.assign(model);
  text += " / ";
  text += pass.GetName();
  r.Record("entity", text.c_str());
  r.RecordDraw("entity", pass, model).m_iSurface = surface;
}
}  // namespace

void VisRenderLoopHelper_cl::RenderEntityWithSurfaceShaderList(VisBaseEntity_cl* pEntity, int iCount, const VisDrawCallInfo_t* pCalls) {
  if (!pEntity || !pCalls) return;
  // The list may be the entity's shader set's, which a pass's callback may change or take
  // away with its passes and surfaces: the draws are taken from a copy that holds them,
  // kept from call to call (a nested call holds after the outer one's).
  struct HeldCall {
    VisDrawCallInfo_t m_Call;
    VCompiledShaderPassPtr m_spPass;
    VisSurfacePtr m_spSurface;
  };
  static std::vector<HeldCall> s_Held;
  const size_t first = s_Held.size();
  const VOnExit endOfList([first] { s_Held.resize(first); });
  for (int i = 0; i < iCount; ++i)
    if (pCalls[i].m_pPass) s_Held.push_back({pCalls[i], pCalls[i].m_pPass, pCalls[i].m_pSurface});
  const size_t last = s_Held.size();
  VSmartPtr<VisBaseEntity_cl> keep = pEntity->GetRefCount() > 0 ? pEntity : nullptr;
  bool drawn = false;
  for (size_t i = first; i < last; ++i) {
    const VisDrawCallInfo_t call = s_Held[i].m_Call;
    DrawEntityPass(pEntity, *call.m_pPass, SurfaceIndex(pEntity, call.m_pSurface), call.m_iSubmesh, call.m_pSurface);
    drawn = true;
  }
  if (drawn) FillEntityBox(pEntity);
}

uint32_t VisRenderLoopHelper_cl::GetEntityDrawColor(const VisBaseEntity_cl* pEntity) {
  // FNV-1a over the model's file name; opaque.
  uint32_t h = 2166136261u;
  for (const char* p = pEntity ? pEntity->GetMeshFileName() : ""; *p; ++p) h = (h ^ (uint8_t)*p) * 16777619u;
  return h | 0xFF000000u;
}

bool VisRenderLoopHelper_cl::GetProjectedEntityBox(const VisRenderContext_cl* pContext, const VisBaseEntity_cl* pEntity, int& x0, int& y0,
                                                   int& x1, int& y1) {
  x0 = y0 = x1 = y1 = 0;
  hkvAlignedBBox box;
  if (!pContext || !pEntity || !pEntity->GetCollisionBoundingBox(box) || !box.isValid()) return false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    const hkvVec3 local((i & 1) ? box.m_vMax.x : box.m_vMin.x, (i & 2) ? box.m_vMax.y : box.m_vMin.y, (i & 4) ? box.m_vMax.z : box.m_vMin.z);
    const hkvVec3 world = pEntity->GetRotationMatrix().transform(local) + pEntity->GetPosition();
    float x, y;
    if (!pContext->Project2D(world, x, y)) continue;
    minX = any ? hkvMath::Min(minX, x) : x;
    minY = any ? hkvMath::Min(minY, y) : y;
    maxX = any ? hkvMath::Max(maxX, x) : x;
    maxY = any ? hkvMath::Max(maxY, y) : y;
    any = true;
  }
  if (!any) return false;
  int vx, vy, vw, vh;
  pContext->GetViewport(vx, vy, vw, vh);
  // Pixels whose centres lie inside the box, within the viewport.
  auto clampTo = [](float v, int lo, int hi) { return v < (float)lo ? lo : (v > (float)hi ? hi : (int)v); };
  x0 = clampTo(std::ceil(minX - 0.5f), vx, vx + vw);
  y0 = clampTo(std::ceil(minY - 0.5f), vy, vy + vh);
  x1 = clampTo(std::ceil(maxX - 0.5f), vx, vx + vw);
  y1 = clampTo(std::ceil(maxY - 0.5f), vy, vy + vh);
  return x1 > x0 && y1 > y0;
}

void VisRenderLoopHelper_cl::FillEntityBox(VisBaseEntity_cl* pEntity) {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  VTextureObject* target = c ? c->GetRenderTarget(0) : nullptr;
  int x0, y0, x1, y1;
  if (!target || !GetProjectedEntityBox(c, pEntity, x0, y0, x1, y1)) return;
  const uint32_t colour = GetEntityDrawColor(pEntity);
  const int w = target->GetTextureWidth();
  x1 = hkvMath::Min(x1, w);
  y1 = hkvMath::Min(y1, target->GetTextureHeight());
  std::vector<uint32_t>& pixels = target->GetPixels();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[(size_t)y * (size_t)w + (size_t)x] = colour;
}

void VisRenderLoopHelper_cl::RenderEntityWithShaders(VisBaseEntity_cl* pEntity, int iCount, VCompiledShaderPass* const* pPasses) {
  if (!pEntity || !pPasses) return;
  // A pass's callback may let go of the entity or of a later pass of the list (or change
  // the list): the entity is held for the list, and the passes are taken from a copy that
  // holds them, kept from call to call (a nested call holds after the outer one's).
  static std::vector<VCompiledShaderPassPtr> s_Held;
  const size_t first = s_Held.size();
  const VOnExit endOfList([first] { s_Held.resize(first); });
  for (int i = 0; i < iCount; ++i)
    if (pPasses[i]) s_Held.emplace_back(pPasses[i]);
  const size_t last = s_Held.size();
  const VCallHold<VisBaseEntity_cl> keep(pEntity);
  for (size_t i = first; i < last; ++i) {
    const VCompiledShaderPassPtr pass = s_Held[i];
    DrawEntityPass(pEntity, *pass, -1);
  }
}

void VisRenderLoopHelper_cl::RenderParticleSystemsWithShader(const VisParticleGroupCollection_cl& groups, VCompiledShaderPass& pass) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  for (int i = 0; i < groups.GetNumEntries(); ++i)
    if (groups.GetEntry(i)) r.RecordDraw("particles", pass, "ParticleGroup");
}

void VisRenderLoopHelper_cl::RenderParticleSystems(const VisParticleGroupCollection_cl& groups, unsigned int filter, unsigned int mask) {
  const float v[3] = {(float)groups.GetNumEntries(), (float)filter, (float)mask};
  VisRenderer_cl::GetInstance().Record("particlesystems", "", v, 3);
  VisParticleGroupManager_cl::GlobalManager().RenderParticleGroups(groups);
}

void VisRenderLoopHelper_cl::RenderEntityWithSurfaceShaderList_byGlow(VisBaseEntity_cl* pEntity, int iCount, const VisDrawCallInfo_t* pCalls) {
  if (!pEntity || !pCalls) return;
  const float v[1] = {(float)iCount};
  VisRenderer_cl::GetInstance().Record("glowentity", pEntity->GetMeshFileName(), v, 1);
  RenderEntityWithSurfaceShaderList(pEntity, iCount, pCalls);
}

void VisRenderLoopHelper_cl::RenderScreenMasks(const VisScreenMaskCollection_cl& masks) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  for (int i = 0; i < masks.GetNumEntries(); ++i) {
    VisScreenMask_cl* m = masks.GetEntry(i);
    if (!m) continue;
    float x, y, w, h;
    m->GetPos(x, y);
    m->GetTargetSize(w, h);
    const VColorRef c = m->GetColor();
    const float v[8] = {x, y, w, h, (float)c.r, (float)c.g, (float)c.b, (float)c.a};
    VTextureObject* tex = m->GetTextureObject();
    r.Record("screenmask", tex ? tex->GetFilename() : "", v, 8);
    VCompiledShaderPass* pass = m->GetTechnique() ? m->GetTechnique()->GetShader(0) : nullptr;
    if (!pass) continue;
    if (pass->GetSamplerCount() > 0) pass->SetSamplerTexture(0, tex);
    VisDrawRecord_t& d = r.RecordDraw("screenmask", *pass);
    d.m_iVertexCount = 6;
    d.m_fFarCornerX = x + w;
    d.m_fFarCornerY = y + h;
    d.m_Texture.Describe(tex);
    pass->ReleaseSamplerTextures();
  }
}

void VisRenderLoopHelper_cl::RenderStaticGeometrySurfaceShaders(const VisStaticGeometryInstanceCollection_cl& instances, int iPassType) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  // A pass's callback may dispose of a mesh instance, count its sub-meshes anew (which
  // replaces them) or change a surface's technique: every listed instance (which owns its
  // sub-mesh instances) is held until the list is drawn, and each entry is drawn only while
  // it is still listed at its turn, its instance not disposed and, when it was one of its
  // instance's own sub-meshes, still that. Each pass is held while it draws. The listing is
  // kept from call to call (a nested call lists after the outer one's).
  struct Listed {
    VisStaticMeshInstancePtr m_spOwner;
    const VisStaticSubmeshInstance_cl* m_pSub;
    int m_iIndex;
    bool m_bOwn;  // the sub-mesh is its instance's own at that index
  };
  static std::vector<Listed> s_Listed;
  const size_t first = s_Listed.size();
  const VOnExit endOfList([first] { s_Listed.resize(first); });
  for (int i = 0; i < instances.GetNumEntries(); ++i) {
    const VisStaticSubmeshInstance_cl* sub = instances.GetEntry(i);
    VisStaticMeshInstance_cl* owner = sub ? sub->GetMeshInstance() : nullptr;
    const int index = sub ? sub->GetSubmeshIndex() : -1;
    s_Listed.push_back({owner, sub, index, owner && owner->GetSubmeshInstance(index) == sub});
  }
  const size_t last = s_Listed.size();
  for (size_t k = first; k < last; ++k) {
    const int i = (int)(k - first);
    const VisStaticSubmeshInstance_cl* sub = s_Listed[k].m_pSub;
    VisStaticMeshInstance_cl* owner = s_Listed[k].m_spOwner.GetPtr();
    if (!sub || instances.GetEntry(i) != sub || !owner || owner->IsDisposed()) continue;
    if (s_Listed[k].m_bOwn && owner->GetSubmeshInstance(s_Listed[k].m_iIndex) != sub) continue;
    const float v[3] = {(float)sub->GetSubmeshIndex(), (float)owner->GetInstanceFlags(), (float)iPassType};
    r.Record("staticgeometry", owner->GetMeshFileName(), v, 3);
    // A sub-mesh whose surface has a technique is drawn with its first pass.
    VisSurface_cl* surface = sub->GetSurface();
    VCompiledTechnique* technique = surface ? surface->GetTechnique() : nullptr;
    VCompiledShaderPassPtr pass = technique ? technique->GetShader(0) : nullptr;
    if (!pass) continue;
    VisRenderItem_t item;
    item.m_pObject = owner;
    item.m_iKind = VIS_RENDERITEM_STATICSUBMESH;
    item.m_iSubmesh = sub->GetSubmeshIndex();
    item.m_pSurface = surface;
    item.m_pStaticSubmesh = const_cast<VisStaticSubmeshInstance_cl*>(sub);
    if (pass->RunPerDrawCallback(item, owner->GetMeshFileName())) r.RecordDraw("staticgeometry", *pass, owner->GetMeshFileName());
  }
}

void VisRenderLoopHelper_cl::RenderMeshBufferObjectsWithShader(const VisMeshBufferObjectCollection_cl& objects, VCompiledShaderPass& pass,
                                                               unsigned int filterMask) {
  VisRenderer_cl& r = VisRenderer_cl::GetInstance();
  const VCallHold<VCompiledShaderPass> hold(&pass);
  for (int i = 0; i < objects.GetNumEntries(); ++i) {
    // Held while drawn: the callback may empty the list, whose reference was the last.
    const VisMeshBufferObjectPtr o = objects.GetEntry(i);
    if (!o || (o->GetVisibleBitmask() & filterMask) == 0) continue;
    const HeldName key(o->GetObjectKey());
    if (pass.RunPerDrawCallback(o, key.c_str(), VIS_RENDERITEM_MESHBUFFEROBJECT)) r.RecordDraw("meshbuffer", pass, o->GetObjectKey());
  }
}

void VisRenderLoopHelper_cl::CopyBackBuffer(VTextureObject* target, int x, int y, int w, int h) {
  if (!target) return;
  const float v[4] = {(float)x, (float)y, (float)w, (float)h};
  VisRenderer_cl::GetInstance().Record("copy", target->GetFilename(), v, 4);
}

void VisRenderLoopHelper_cl::ClearScreen(int flags, uint32_t color, float depth, int stencil, int targetMask) {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  for (int i = 0; i < 2; ++i)
    if ((flags & VIS_COLORBUFFER) && (targetMask & (1 << i)) && c && c->GetRenderTarget(i)) c->GetRenderTarget(i)->Fill(color);
  const float v[5] = {(float)flags, (float)color, depth, (float)stencil, (float)targetMask};
  VisRenderer_cl::GetInstance().Record("clear", c ? c->GetName() : "", v, 5);
}

void VisRenderLoopHelper_cl::BeginMeshRendering() {
  m_bMeshRendering = true;
  ResetMeshStreams();
  m_Transform = hkvMat4();
}

void VisRenderLoopHelper_cl::EndMeshRendering() {
  m_bMeshRendering = false;
  ResetMeshStreams();
}

void VisRenderLoopHelper_cl::AddMeshStreams(VisMeshBuffer_cl* pBuffer, int iStreamMask) {
  if (!pBuffer) return;
  m_Streams.push_back(pBuffer);
  m_iStreamMask |= iStreamMask;
}

void VisRenderLoopHelper_cl::RenderMeshes(VCompiledShaderPass* pPass, int, int, int iPrimitiveCount, int iVertexCount) {
  if (!m_bMeshRendering || !pPass || m_Streams.empty()) return;
  VShaderConstantBuffer* buffer = pPass->GetConstantBuffer(1);
  const hkvVec4 reg = buffer ? buffer->GetRegister(buffer->m_iFirstRegister) : hkvVec4();
  const hkvVec3 t = m_Transform.getTranslation();
  const float v[8] = {(float)iPrimitiveCount, (float)iVertexCount, reg.x, reg.y, reg.z, reg.w, t.x, t.y};
  VisRenderer_cl::GetInstance().Record("mesh", pPass->GetName(), v, 8);
  // The draw record names the first stream's buffer and keeps the counts and the place.
  VisDrawRecord_t& d = VisRenderer_cl::GetInstance().RecordDraw("mesh", *pPass, m_Streams.front()->GetFilename());
  d.m_iVertexCount = iVertexCount;
  d.m_iPrimitiveCount = iPrimitiveCount;
  d.m_fTranslation[0] = t.x;
  d.m_fTranslation[1] = t.y;
  d.m_fTranslation[2] = t.z;
}

void VisRenderLoopHelper_cl::TrackLightGridInfo(VisBaseEntity_cl* pEntity) {
  if (pEntity) VisRenderer_cl::GetInstance().Record("lightgrid", pEntity->GetMeshFileName());
}

hkvMat4 VisRenderLoopHelper_cl::GetCurrentModelViewProjectionMatrix() const {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  hkvMat4 view;
  float fovX = 90.0f, fovY = 90.0f, nearClip = 1.0f, farClip = 10000.0f;
  if (c) {
    if (VisContextCamera_cl* cam = c->GetCamera()) {
      const hkvMat3 inv = cam->GetRotationMatrix().getTransposed();
      view = hkvMat4(inv, inv.transform(cam->GetPosition()) * -1.0f);
    }
    float fx, fy, n, f;
    c->GetFinalFOV(fx, fy);
    c->GetClipPlanes(n, f);
    if (fx > 0.0f && fx < 180.0f) fovX = fx;
    if (fy > 0.0f && fy < 180.0f) fovY = fy;
    if (n > 0.0f && f > n) nearClip = n, farClip = f;
  }
  // Camera space: x forward, y left, z up.
  const float sx = 1.0f / std::tan(fovX * 0.5f * 3.14159265f / 180.0f);
  const float sy = 1.0f / std::tan(fovY * 0.5f * 3.14159265f / 180.0f);
  hkvMat4 proj;
  proj.setZero();
  proj(0, 1) = -sx;
  proj(1, 2) = sy;
  proj(2, 0) = farClip / (farClip - nearClip);
  proj(2, 3) = -nearClip * farClip / (farClip - nearClip);
  proj(3, 0) = 1.0f;
  return proj * view * m_Transform;
}
