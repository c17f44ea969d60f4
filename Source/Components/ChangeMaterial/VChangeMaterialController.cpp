/*
 * Derives the path of a material set from the owner's model file, reads that XML file and gives
 * the owner a new texture set with the values found there. Init drives the whole sequence; the two
 * path helpers depend on their arguments alone. Surfaces and materials are matched by name.
 */
#include "Components/ChangeMaterial/VChangeMaterialController.h"

#include <string>

#include "Base/VModelInfoXMLDocument.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"

V_IMPLEMENT_DYNCREATE(VChangeMaterialController, IVObjectComponent, &g_DawnReaverGameModule)

namespace {
// The model name without a leading separator (a leading "\\" of a network path stays).
std::string WithoutLeadingSeparator(const char* szModelFile) {
  std::string m = szModelFile ? szModelFile : "";
  if (!m.empty() && (m[0] == '\\' || m[0] == '/') && !(m.size() > 1 && m[1] == '\\')) m.erase(0, 1);
  return m;
}
}  // namespace

VChangeMaterialController::VChangeMaterialController() : IVObjectComponent(0, 0) {}

VChangeMaterialController::~VChangeMaterialController() = default;

// Example: "\Models\Door.model" with the set "open" gives
// "Models\Door.model_data\open.materials.xml".
VString VChangeMaterialController::MaterialSetPath(const char* szModelFile, const char* szSetName) {
  std::string m = WithoutLeadingSeparator(szModelFile);
  const size_t dot = m.find_last_of('.');
  const size_t sep = m.find_last_of("\\/");
  // A dot inside a folder name, as in "Models.v2\Door", is no extension.
  const bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  // The length of ".model"; a shorter name loses no more than it has.
  if (hasExtension) m.erase(m.size() >= 6 ? m.size() - 6 : 0);
  m += ".model_data\\";
  m += szSetName ? szSetName : "";
  m += ".materials.xml";
  return VString(m.c_str());
}

VString VChangeMaterialController::TextureFolderOf(const char* szModelFile) {
  std::string m = WithoutLeadingSeparator(szModelFile);
  const size_t sep = m.find_last_of("\\/");
  if (sep != std::string::npos) m.erase(sep);
  return VString(m.c_str());
}

void VChangeMaterialController::Init(const char* szSetName) {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  if (!owner) return;
  const char* model = owner->GetMeshFileName();
  // Both paths are stored before the file is opened, so the getters report them even when loading
  // fails.
  m_sMaterialsFile = MaterialSetPath(model, szSetName);
  m_sTextureFolder = TextureFolderOf(model);
  VModelInfoXMLDocument doc;
  if (!doc.LoadFile(m_sMaterialsFile.AsChar())) return;
  TiXmlElement* materials = doc.GetMaterialsNode(false);
  VDynamicMesh* mesh = owner->GetMesh();
  if (!materials || !mesh) return;
  VSmartPtr<VisSurfaceTextureSet_cl> set = new VisSurfaceTextureSet_cl(mesh, true);
  VisSurface_cl::VisSurface_DataToLoad record;
  for (int i = 0; i < set->GetSurfaceCount(); ++i) {
    VisSurface_cl* surface = set->GetSurface(i);
    TiXmlElement* material = VModelInfoXMLDocument::GetMaterial(materials, surface->GetName());
    // A surface that the file does not name keeps what the new set gave it.
    if (!material) continue;
    if (VisSurface_cl::UpdateFromXML(material, record)) surface->LoadData(record, m_sTextureFolder.AsChar(), 0, nullptr, 0, 0);
    // One record serves all surfaces; without the reset, values of one material could carry over
    // into the next.
    record.Reset();
  }
  // Handed over only after the loop, so each early return above leaves the entity's texture set as
  // it was.
  owner->SetCustomTextureSet(set);
}
