// The skinned vertices of the current frame, cached per animation config, so that the
// per-entity effects (movement after-images, motion blur) read a pose that is skinned
// at most once per frame stamp however many of them ask.
//
// A buffer holds its config (and the config's vertex result) with a reference, so that
// a config cannot go and a new one take its address while a buffer still names it; the
// effects remove the buffer of a config when they no longer need it.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Base/VCallback.h"
#include "Vision/Animation/VisAnimConfig_cl.h"

class VShaderMeshBuffer_cl {
 public:
  explicit VShaderMeshBuffer_cl(VisAnimConfig_cl* pConfig) : m_spConfig(pConfig) {}
  virtual ~VShaderMeshBuffer_cl() = default;

  VisAnimConfig_cl* GetConfig() const { return m_spConfig; }
  // The config's vertex result, refreshed when the config's frame stamp changed.
  VisVertexAnimResult_cl* GetBuffer();
  // The skinned positions and their stride in bytes (null when there is no result).
  float* GetDestVertexPosition(int& stride);
  // The skinned normals and their stride in bytes (null when there is no result).
  float* GetDestVertexNormal(int& stride);
  // Vertices the result holds (0 without one): readers take no more than this.
  int GetVertexCount() const { return m_spResult ? m_spResult->GetVertexCount() : 0; }
  // The frame stamp at the last refresh.
  int GetFrameStamp() const { return m_iFrameStamp; }
  // How often the buffer fetched the result from the config.
  int GetRefreshCount() const { return m_iRefreshCount; }

 private:
  void Refresh();

  VSmartPtr<VisAnimConfig_cl> m_spConfig;
  VSmartPtr<VisVertexAnimResult_cl> m_spResult;
  int m_iFrameStamp = 0;
  int m_iRefreshCount = 0;
};

class VShaderMeshBufferManager_cl : public IVisCallbackHandler_cl {
 public:
  static VShaderMeshBufferManager_cl& GetInstance();
  ~VShaderMeshBufferManager_cl() override;

  void OnHandleCallback(IVisCallbackDataObject_cl*) override {}

  // The buffer of the config, or null.
  VShaderMeshBuffer_cl* Find(VisAnimConfig_cl* pConfig) const;
  // Finds the config's buffer (made when there is none), refreshes it and answers its result.
  VisVertexAnimResult_cl* GetBuffer(VisAnimConfig_cl* pConfig);
  float* GetDestVertexPosition(VisAnimConfig_cl* pConfig, int& stride);
  float* GetDestVertexNormal(VisAnimConfig_cl* pConfig, int& stride);
  // Vertices the config's result holds (0 without a buffer or result).
  int GetVertexCount(VisAnimConfig_cl* pConfig) const {
    const VShaderMeshBuffer_cl* b = Find(pConfig);
    return b ? b->GetVertexCount() : 0;
  }
  // Deletes the config's buffer.
  void Remove(VisAnimConfig_cl* pConfig);
  int GetCount() const { return (int)m_Buffers.size(); }
  // Deletes every buffer.
  void RemoveAll();

 protected:
  VShaderMeshBufferManager_cl() = default;
  // Appends a new buffer for the config.
  VShaderMeshBuffer_cl* Add(VisAnimConfig_cl* pConfig);

 private:
  VShaderMeshBuffer_cl* FindOrAdd(VisAnimConfig_cl* pConfig);

  std::vector<std::unique_ptr<VShaderMeshBuffer_cl>> m_Buffers;          // in the order they were made
  std::unordered_map<const VisAnimConfig_cl*, VShaderMeshBuffer_cl*> m_Index;  // the same buffers by config
};
