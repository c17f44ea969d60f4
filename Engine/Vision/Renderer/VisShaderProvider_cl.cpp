#include "Vision/Renderer/VisShaderProvider_cl.h"

#include <cstring>
#include <memory>

#include "Base/VCallHold.h"
#include "Base/VDispatch.h"
#include "Base/VStringUtil.h"

#include "Base/VFileAccessManager.h"
#include "Vision/VisApiError.h"
#include "Vision/Vision.h"

namespace {
std::string NormalisedName(const char* filename) {
  std::string s = filename ? filename : "";
  for (char& c : s) {
    if (c == '\\') c = '/';
    c = (char)tolower((unsigned char)c);
  }
  return s;
}

// Reads a library through the engine's file layer (data roots, any letter case; a file
// larger than the file layer reads whole is refused).
bool ReadThroughFileLayer(const char* path, std::string& out) { return VFileAccessManager::GetInstance().ReadAll(path, out); }

// Hands a technique's parameter text to a pass: settings "name=v1,v2,...;", each given
// to the pass's UpdateShaderParam (a setting without a name is skipped).
void ApplyParameterText(VCompiledShaderPass* pass, const char* text) {
  if (!pass || !text) return;
  const char* p = text;
  while (*p) {
    const char* end = strchr(p, ';');
    const size_t len = end ? (size_t)(end - p) : strlen(p);
    const std::string setting(p, len);
    p += len + (end ? 1 : 0);
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    pass->UpdateShaderParam(setting.substr(0, eq).c_str(), setting.c_str() + eq + 1);
  }
}
}  // namespace

VisShaderProvider_cl& VisShaderProvider_cl::GetInstance() {
  static VisShaderProvider_cl s;
  return s;
}

void VisShaderProvider_cl::RegisterLibraryText(const char* filename, const char* xmlText) {
  const std::string key = NormalisedName(filename);
  for (auto& t : m_Texts)
    if (t.first == key) { t.second = xmlText ? xmlText : ""; return; }
  m_Texts.emplace_back(key, xmlText ? xmlText : "");
}

VShaderEffectLib* VisShaderProvider_cl::GetDefaultShaderLibrary() {
  static const char* kName = "Shaders\\AppDefault.ShaderLib";
  const std::string key = NormalisedName(kName);
  bool known = false;
  for (auto& t : m_Texts) known = known || t.first == key;
  if (!known)
    RegisterLibraryText(kName,
                        "<ShaderLib><Technique name=\"PositionTextureEmulateBilinear\"><Pass name=\"PositionTextureEmulateBilinear\">"
                        "<Constant name=\"invTexSize\" register=\"0\" type=\"float4\"/><Sampler name=\"BaseTexture\"/>"
                        "</Pass></Technique></ShaderLib>");
  return LoadShaderLibrary(kName, 1);
}

VShaderEffectLib* VisShaderProvider_cl::LoadShaderLibrary(const char* filename, int flags) {
  const std::string key = NormalisedName(filename);
  if (key.empty()) return nullptr;
  for (auto& e : m_Libs)
    if (e.m_sName == key) return e.m_spLib;
  std::string text;
  bool found = false;
  for (auto& t : m_Texts)
    if (t.first == key) { text = t.second; found = true; break; }
  if (!found) found = m_Reader ? m_Reader(filename, text) : ReadThroughFileLayer(filename, text);
  if (!found) return nullptr;
  VShaderEffectLibPtr lib = new VShaderEffectLib(filename);
  if (!lib->ParseText(text.c_str())) return nullptr;
  m_Libs.push_back({key, lib});
  return lib;
}

VCompiledShaderPass* VisShaderProvider_cl::CreateShaderPass(const char* szClassName) {
  if (!szClassName || !*szClassName) return new VCompiledShaderPass;
  const VType* type = VType::FindType(szClassName);
  if (type && type->IsDerivedFrom(V_RUNTIME_CLASS(VCompiledShaderPass)))
    if (VTypedObject* object = type->CreateInstance()) return static_cast<VCompiledShaderPass*>(object);
  Vision::Error.Warning("Shader pass class '%s' is not known; the pass is created without it", szClassName);
  return new VCompiledShaderPass;
}

VCompiledTechnique* VisShaderProvider_cl::CreateTechnique(const char* name, const char* paramString, const VTechniqueConfig* config,
                                                          int flags, VShaderEffectLib* lib) {
  // Without a library the technique is looked for in every loaded library, in load order.
  const VShaderEffectLib::TechniqueDef_t* def = lib ? lib->FindTechnique(name) : nullptr;
  for (size_t i = 0; !lib && !def && i < m_Libs.size(); ++i)
    if ((def = m_Libs[i].m_spLib->FindTechnique(name))) lib = m_Libs[i].m_spLib;
  if (!def) return nullptr;
  // The passes' classes and whoever hears a warning are called out to: they may let go of
  // the library, which lives until the technique is made.
  // A callee that throws ends the making: the technique is the caller's only once it is
  // made, so until then it is this call's (nobody else has seen it), and each pass is held
  // from its making (its own code runs on it) and then by the technique.
  VDispatchScope call(VDispatchScope::HeardLater{});
  VCallHold<VShaderEffectLib> hold(lib);
  call.Hear();
  std::unique_ptr<VCompiledTechnique> tech(new VCompiledTechnique(def->m_sName.c_str()));
  for (const auto& pd : def->m_Passes) {
    const VCompiledShaderPassPtr pass = CreateShaderPass(pd.m_sClassName.c_str());
    pass->SetName(pd.m_sName.c_str());
    pass->CreateConstantBuffer(0);
    for (const auto& c : pd.m_VertexConstants) pass->GetConstantBuffer(0)->m_Table.Add(c);
    if (pd.m_bPixelConstants) {
      pass->CreateConstantBuffer(1);
      for (const auto& c : pd.m_Constants) pass->GetConstantBuffer(1)->m_Table.Add(c);
    }
    pass->SetSamplerCount(pd.m_iSamplerCount);
    for (size_t i = 0; i < pd.m_SamplerNames.size(); ++i) pass->SetSamplerName((int)i, pd.m_SamplerNames[i].c_str());
    pass->PostCompileFunction(nullptr, nullptr);
    ApplyParameterText(pass, paramString);
    tech->AddShader(pass);
  }
  return tech.release();
}

void VisShaderProvider_cl::Reset() {
  m_Libs.clear();
  m_Texts.clear();
  m_Reader = nullptr;
  m_iEffectsCreated = 0;
}

VCompiledEffect* VisShaderProvider_cl::CreateEffect(const char* szEffectName, const char* szParamString, int iFlags, VShaderEffectLib*) {
  if (!szEffectName || !*szEffectName) return nullptr;
  ++m_iEffectsCreated;
  return new VCompiledEffect(szEffectName, szParamString, iFlags);
}
