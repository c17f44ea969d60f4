/*
 * Hands out skinned vertex data per animation config, making a buffer on the first request and
 * fetching again only when the config's frame stamp or result has changed. The manager's requests
 * for a result or an array go through FindOrAdd to the buffer, which refreshes itself before it
 * answers. The vector owns the buffers and the map only points at them, so both must change
 * together.
 */
#include "Renderer/EntityEffects/VShaderMeshBufferManager_cl.h"

#include <algorithm>

void VShaderMeshBuffer_cl::Refresh() {
  VisAnimConfig_cl* config = m_spConfig;
  if (!config) return;
  // A buffer that never fetched anything fetches on its first use, whatever the stamp.
  const bool never = m_iRefreshCount == 0;
  // The kept result is reused only while the stamp is equal, the config still holds the same
  // result object and that object is valid: stored stamp 7 against 7 returns here, 7 against 8
  // fetches. A null result counts as kept too, so it is not asked for again until the stamp moves
  // or the config gets a result.
  if (!never && config->GetFrameStamp() == m_iFrameStamp && m_spResult == config->GetVertexAnimResult() &&
      (!m_spResult || m_spResult->IsValid()))
    return;
  m_spResult = config->GetCurrentVertexResult(1, true);
  m_iFrameStamp = config->GetFrameStamp();
  ++m_iRefreshCount;
}

VisVertexAnimResult_cl* VShaderMeshBuffer_cl::GetBuffer() {
  Refresh();
  return m_spResult;
}

// The arrays are asked of the kept result each time (no skinning): they stay valid
// however the result was resized since.
float* VShaderMeshBuffer_cl::GetDestVertexPosition(int& stride) {
  Refresh();
  stride = 0;
  return m_spResult ? m_spResult->GetDestVertexPosition(stride) : nullptr;
}

float* VShaderMeshBuffer_cl::GetDestVertexNormal(int& stride) {
  Refresh();
  stride = 0;
  return m_spResult ? m_spResult->GetDestVertexNormal(stride) : nullptr;
}

VShaderMeshBufferManager_cl& VShaderMeshBufferManager_cl::GetInstance() {
  static VShaderMeshBufferManager_cl s_instance;
  return s_instance;
}

VShaderMeshBufferManager_cl::~VShaderMeshBufferManager_cl() { RemoveAll(); }

VShaderMeshBuffer_cl* VShaderMeshBufferManager_cl::Find(VisAnimConfig_cl* pConfig) const {
  auto it = m_Index.find(pConfig);
  return it == m_Index.end() ? nullptr : it->second;
}

// Does not look for an existing buffer: a second call for one config would repoint the index and
// leave the first buffer in the list, out of reach of Find. FindOrAdd therefore searches first.
VShaderMeshBuffer_cl* VShaderMeshBufferManager_cl::Add(VisAnimConfig_cl* pConfig) {
  m_Buffers.push_back(std::make_unique<VShaderMeshBuffer_cl>(pConfig));
  m_Index[pConfig] = m_Buffers.back().get();
  return m_Buffers.back().get();
}

VShaderMeshBuffer_cl* VShaderMeshBufferManager_cl::FindOrAdd(VisAnimConfig_cl* pConfig) {
  if (!pConfig) return nullptr;
  VShaderMeshBuffer_cl* b = Find(pConfig);
  return b ? b : Add(pConfig);
}

VisVertexAnimResult_cl* VShaderMeshBufferManager_cl::GetBuffer(VisAnimConfig_cl* pConfig) {
  VShaderMeshBuffer_cl* b = FindOrAdd(pConfig);
  return b ? b->GetBuffer() : nullptr;
}

float* VShaderMeshBufferManager_cl::GetDestVertexPosition(VisAnimConfig_cl* pConfig, int& stride) {
  stride = 0;
  VShaderMeshBuffer_cl* b = FindOrAdd(pConfig);
  return b ? b->GetDestVertexPosition(stride) : nullptr;
}

float* VShaderMeshBufferManager_cl::GetDestVertexNormal(VisAnimConfig_cl* pConfig, int& stride) {
  stride = 0;
  VShaderMeshBuffer_cl* b = FindOrAdd(pConfig);
  return b ? b->GetDestVertexNormal(stride) : nullptr;
}

void VShaderMeshBufferManager_cl::Remove(VisAnimConfig_cl* pConfig) {
  auto it = m_Index.find(pConfig);
  if (it == m_Index.end()) return;
  VShaderMeshBuffer_cl* b = it->second;
  m_Index.erase(it);
  auto pos = std::find_if(m_Buffers.begin(), m_Buffers.end(), [&](const std::unique_ptr<VShaderMeshBuffer_cl>& p) { return p.get() == b; });
  // Out of the list first; the buffer (and its hold on the config) goes after.
  std::unique_ptr<VShaderMeshBuffer_cl> taken = std::move(*pos);
  // The slot is null by now, so this destroys no buffer; that happens when the local goes out of
  // scope, with list and index already in step.
  m_Buffers.erase(pos);
}

void VShaderMeshBufferManager_cl::RemoveAll() {
  m_Index.clear();
  std::vector<std::unique_ptr<VShaderMeshBuffer_cl>> taken;
  // The buffers are destroyed with the local list on return, when both members are already empty.
  taken.swap(m_Buffers);
}
