// Keeps the earlier material state of engine surfaces while an effect has changed
// them (the alpha static entity makes surfaces transparent or takes their shader
// effect away), so that the user of a record can put it back: the effect's name,
// parameter text and creation flags, the three render-state bytes and the technique.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Base/VString.h"
#include "Vision/Renderer/VisSurface_cl.h"

struct VSurfaceInfo {
  VisSurfacePtr m_spSurface;  // held while kept
  VString m_sEffectName;
  VString m_sEffectParams;
  int m_iEffectFlags = 0;
  int m_iDepthWrite = 0;     // the byte set to 1 in depth mode
  int m_iTransparency = 0;   // the transparency type
  int m_iLightingMode = 0;   // the byte set to 2 in depth mode
  VCompiledTechniquePtr m_spTechnique;
};

class VKeepSurfaces {
 public:
  static VKeepSurfaces* GetInstance();
  virtual ~VKeepSurfaces();

  // Saves the surface's state once; nothing when a record exists or the surface has no
  // effect with a source resource.
  void Set(VisSurface_cl* pSurface);
  VSurfaceInfo* Get(VisSurface_cl* pSurface) const;
  // Logs and deletes the record of the surface.
  void Remove(VisSurface_cl* pSurface);
  // The first record whose effect name equals the name (exact), or null.
  VSurfaceInfo* IsEffect(const char* szName) const;
  int GetCount() const { return (int)m_Records.size(); }
  void Cleanup();

 private:
  VKeepSurfaces() = default;
  std::vector<std::unique_ptr<VSurfaceInfo>> m_Records;  // in the order kept
  std::unordered_map<const VisSurface_cl*, VSurfaceInfo*> m_BySurface;
};
