// Swaps the materials of its entity's model for a named alternative set stored
// next to the model ("<model without extension>.model_data\<set>.materials.xml"):
// doors switch their look when they open and close, and scripts call it by name.
#pragma once

#include "Vision/IVObjectComponent.h"

class V_EXPORT VChangeMaterialController : public IVObjectComponent {
 public:
  VChangeMaterialController();
  ~VChangeMaterialController() override;

  // Applies the set to the owner entity: a new custom texture set with copies of
  // the mesh's surfaces, those named in the file changed. Nothing (quietly) when
  // the owner is no entity, the file is missing or has no materials, or there is no mesh.
  void Init(const char* szSetName);

  // The file of a set for a model file, and the folder its textures are read from.
  static VString MaterialSetPath(const char* szModelFile, const char* szSetName);
  static VString TextureFolderOf(const char* szModelFile);

  const char* GetMaterialsFilePath() const { return m_sMaterialsFile.AsChar(); }
  const char* GetTextureFolder() const { return m_sTextureFolder.AsChar(); }

  V_DECLARE_DYNCREATE(VChangeMaterialController)

 private:
  VString m_sTextureFolder;
  VString m_sMaterialsFile;
};
