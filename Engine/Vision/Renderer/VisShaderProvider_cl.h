// The engine's shader manager: loads shader libraries (cached by file name) and
// creates techniques from them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vision/Renderer/VCompiledEffect.h"
#include "Vision/Renderer/VShaderEffectLib.h"

class VISION_APIFUNC VisShaderProvider_cl {
 public:
  static VisShaderProvider_cl& GetInstance();

  // Reads the library file through the engine's file layer; null when absent or not a library.
  VShaderEffectLib* LoadShaderLibrary(const char* filename, int flags = 1);
  // A new technique with fresh passes; null without a technique of that name in the
  // library (null library: in any library loaded, the first loaded first).
  // The parameter text (null or "" for none), settings "name=v1,v2,...;", is written into
  // the constants of those names of every pass (pixel stage first; missing names skipped).
  // A pass that names its class is created through that class's type record (a class
  // that is unknown or no shader pass gives the plain pass, with an engine warning); every
  // pass gets its PostCompileFunction call once its constant tables are filled.
  VCompiledTechnique* CreateTechnique(const char* name, const char* paramString, const VTechniqueConfig* config, int flags,
                                      VShaderEffectLib* lib);
  // A new effect of the effect resource of that name, with the parameter text and
  // creation flags (recorded: nothing is compiled; the library is not consulted). Null
  // for an empty name. Counted (GetCreatedEffectCount).
  VCompiledEffect* CreateEffect(const char* szEffectName, const char* szParamString, int iFlags, VShaderEffectLib* pLib);
  int GetCreatedEffectCount() const { return m_iEffectsCreated; }
  // The application's default shader library (the engine's own, always there): it holds
  // "PositionTextureEmulateBilinear" (constant "invTexSize", sampler "BaseTexture").
  VShaderEffectLib* GetDefaultShaderLibrary();
  // Libraries kept in memory under a file name (the engine's preloaded libraries).
  void RegisterLibraryText(const char* filename, const char* xmlText);
  // How library files are read (path, out text) -> found; by default through the engine's file layer.
  void SetFileReader(std::function<bool(const char*, std::string&)> reader) { m_Reader = std::move(reader); }
  // Libraries loaded and kept.
  int GetLibraryCount() const { return (int)m_Libs.size(); }
  bool HasFileReader() const { return (bool)m_Reader; }
  // Forgets the libraries loaded (the engine's stop): the next load reads the file again.
  // What a holder keeps lives on; the texts kept in memory and the file reader stay.
  void ReleaseLibraries() { m_Libs.clear(); }
  // Forgets every library, library text and file reader and starts the count of created effects at 0.
  void Reset();

 private:
  static VCompiledShaderPass* CreateShaderPass(const char* szClassName);
  struct Entry_t {
    std::string m_sName;
    VShaderEffectLibPtr m_spLib;
  };
  std::vector<Entry_t> m_Libs;
  std::vector<std::pair<std::string, std::string>> m_Texts;
  std::function<bool(const char*, std::string&)> m_Reader;
  int m_iEffectsCreated = 0;
};
