// A technique: the ordered shader passes created from one technique of a shader library.
#pragma once

#include <vector>

#include "Vision/Renderer/VCompiledShaderPass.h"

class VISION_APIFUNC VCompiledTechnique : public VRefCounter {
 public:
  explicit VCompiledTechnique(const char* name = "") : m_sName(name) {}
  const char* GetName() const { return m_sName.AsChar(); }
  int GetShaderCount() const { return (int)m_Passes.size(); }
  VCompiledShaderPass* GetShader(int i) const { return (i >= 0 && (size_t)i < m_Passes.size()) ? m_Passes[(size_t)i].GetPtr() : nullptr; }
  void AddShader(VCompiledShaderPass* p) { m_Passes.push_back(p); }

 private:
  VString m_sName;
  std::vector<VCompiledShaderPassPtr> m_Passes;
};

typedef VSmartPtr<VCompiledTechnique> VCompiledTechniquePtr;

// Technique configuration (inclusion and exclusion tags); the headless renderer keeps none.
struct VTechniqueConfig {};
