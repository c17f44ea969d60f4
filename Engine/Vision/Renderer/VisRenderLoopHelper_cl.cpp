#include "Vision/Renderer/VisRenderLoopHelper_cl.h"

#include <string>

#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisMeshBuffer_cl.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"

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
  const float v[1] = {(float)vertexCount};
  VisRenderer_cl::GetInstance().Record("quad", pass.GetName(), v, 1);
}

void VisRenderLoopHelper_cl::RenderEntityWithShader(const char* objectName, VCompiledShaderPass& pass, VisTypedEngineObject_cl* pObject) {
  VisRenderItem_t item;
  item.m_pObject = pObject;
  pass.RunConstantsCallback(VSCS_PER_DRAW, &item);
  std::string text = std::string(objectName ? objectName : "") + " / " + pass.GetName();
  VisRenderer_cl::GetInstance().Record("entity", text.c_str());
}

void VisRenderLoopHelper_cl::CopyBackBuffer(VTextureObject* target, int x, int y, int w, int h) {
  if (!target) return;
  const float v[4] = {(float)x, (float)y, (float)w, (float)h};
  VisRenderer_cl::GetInstance().Record("copy", target->GetFilename(), v, 4);
}

void VisRenderLoopHelper_cl::ClearScreen(int flags, uint32_t color, float depth, int stencil) {
  VisRenderContext_cl* c = VisRenderContext_cl::GetCurrentContext();
  if ((flags & VIS_COLORBUFFER) && c && c->GetRenderTarget(0)) c->GetRenderTarget(0)->Fill(color);
  const float v[4] = {(float)flags, (float)color, depth, (float)stencil};
  VisRenderer_cl::GetInstance().Record("clear", c ? c->GetName() : "", v, 4);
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
}
