// A shader library of the headless renderer. Its stand-in file is a small XML
// document (docs/formats/ShaderLib.md) listing techniques, their passes and the
// named constants (with registers) and samplers of each pass.
#pragma once

#include <string>
#include <vector>

#include "Vision/Renderer/VCompiledTechnique.h"

class VISION_APIFUNC VShaderEffectLib : public VRefCounter {
 public:
  struct PassDef_t {
    std::string m_sName;
    std::string m_sClassName;  // the pass's engine class ("class"), empty for the plain pass
    std::vector<VShaderConstantTableEntry_t> m_Constants;        // pixel-stage constants
    std::vector<VShaderConstantTableEntry_t> m_VertexConstants;  // vertex-stage constants
    int m_iSamplerCount = 0;
    std::vector<std::string> m_SamplerNames;  // in sampler order
    bool m_bPixelConstants = true;
  };
  struct TechniqueDef_t {
    std::string m_sName;
    std::vector<PassDef_t> m_Passes;
  };

  explicit VShaderEffectLib(const char* filename = "") : m_sFilename(filename) {}
  const char* GetFilename() const { return m_sFilename.AsChar(); }

  // Parses the stand-in XML; false (and nothing kept) when it is not a shader library.
  bool ParseText(const char* text);
  const TechniqueDef_t* FindTechnique(const char* name) const;  // case-insensitive
  int GetTechniqueCount() const { return (int)m_Techniques.size(); }
  const TechniqueDef_t* GetTechnique(int i) const { return i >= 0 && i < GetTechniqueCount() ? &m_Techniques[(size_t)i] : nullptr; }

 private:
  VString m_sFilename;
  std::vector<TechniqueDef_t> m_Techniques;
};

typedef VSmartPtr<VShaderEffectLib> VShaderEffectLibPtr;
