// Keeps the earlier material state of surfaces while an effect has changed them
// (made them transparent or taken their shader effect away), so that it can be put
// back: the effect's name, parameter text and creation flags, the depth-write byte,
// the transparency, the depth-test byte and the technique in use.
#pragma once

#include <memory>
#include <vector>

#include "Base/VString.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VisSurface_cl;

struct VSurfaceInfo {
  VisSurface_cl* m_pSurface = nullptr;
  VString m_sEffectName;
  VString m_sEffectParams;  // the first kept record of the same effect name gives it
  int m_iEffectFlags = 0;
  int m_iDepthWrite = 0;
  int m_iTransparency = 0;
  int m_iDepthTest = 0;
  VCompiledTechnique* m_pTechnique = nullptr;  // at the time of saving
};

class VKeepSurfaces {
 public:
  static VKeepSurfaces& GetInstance();
  virtual ~VKeepSurfaces();

  // Saves the surface's state once; nothing for a surface without a shader effect.
  void Set(VisSurface_cl* pSurface);
  VSurfaceInfo* Get(VisSurface_cl* pSurface) const;
  // Logs and deletes the first record of the surface.
  void Remove(VisSurface_cl* pSurface);
  // The first record of that effect name, or null.
  VSurfaceInfo* IsEffect(const char* szName) const;
  int GetCount() const { return (int)m_Records.size(); }
  void Cleanup();

 private:
  std::vector<std::unique_ptr<VSurfaceInfo>> m_Records;
};
