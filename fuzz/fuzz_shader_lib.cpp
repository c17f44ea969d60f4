// Shader library stand-ins from arbitrary bytes: the reader refuses or reads every
// technique, and every technique builds its passes (by class name where one is given),
// which draw an empty object and take a texture parameter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  VShaderEffectLibPtr lib = new VShaderEffectLib("fuzz.ShaderLib");
  if (lib->ParseText(text.c_str())) {
    for (int i = 0; i < lib->GetTechniqueCount(); ++i) {
      VCompiledTechniquePtr technique =
          VisShaderProvider_cl::GetInstance().CreateTechnique(lib->GetTechnique(i)->m_sName.c_str(), nullptr, nullptr, 0, lib);
      for (int p = 0; technique && p < technique->GetShaderCount(); ++p) {
        VCompiledShaderPass* pass = technique->GetShader(p);
        VisRenderItem_t item;
        pass->RunConstantsCallback(VSCS_PER_DRAW, &item);
        // A texture parameter some pass classes take, whatever register the library gave it.
        pass->UpdateShaderParam("SocksTexture", "1");
      }
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}
