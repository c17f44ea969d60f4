// Material-set files from arbitrary bytes: the document is read as a model's
// information document and every material it lists is applied to a surface of
// that name, as the material controllers do.
#include <cstddef>
#include <cstdint>

#include <tinyxml.h>

#include "Base/VBaseLog.h"
#include "Base/VModelInfoXMLDocument.h"
#include "Vision/Renderer/VisSurface_cl.h"
#include "Vision/Vision.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VBaseLog::SetHandler([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VModelInfoXMLDocument doc;
  if (doc.Parse(reinterpret_cast<const char*>(data), size, "fuzz.materials.xml")) {
    if (TiXmlElement* materials = doc.GetMaterialsNode(false)) {
      for (TiXmlElement* m = materials->FirstChildElement("material"); m; m = m->NextSiblingElement("material")) {
        const char* name = m->Attribute("name");
        VSmartPtr<VisSurface_cl> surface = new VisSurface_cl(name ? name : "");
        if (VModelInfoXMLDocument::GetMaterial(materials, surface->GetName()) == nullptr && name) __builtin_trap();
        VisSurface_cl::VisSurface_DataToLoad record;
        // Textures are not loaded here: the file layer has no data roots in the fuzzer.
        if (VisSurface_cl::UpdateFromXML(m, record)) {
          record.m_bHasTexture = false;
          surface->LoadData(record, "Models", 0, nullptr, 0, 0);
        }
      }
    }
  }
  Vision::Error.ClearRecords();
  return 0;
}
