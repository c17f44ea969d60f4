/*
 * Fills a surface's material data from XML in two steps and makes its effect on demand.
 * UpdateFromXML copies the attributes it finds into a record and flags each; LoadData then applies
 * just the flagged fields, so the others keep their values on the surface. GetEffect builds an
 * effect from the stored name and parameters on first request, unless SetEffect has already
 * supplied one.
 */
#include "Vision/Renderer/VisSurface_cl.h"

#include <tinyxml.h>

#include <string>

#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

// Shrinking drops the textures past the new count, growing keeps the present ones and adds empty
// slots, and a negative count is taken as 0.
void VisSurface_cl::AllocateAuxiliaryTextures(int count) { m_AuxTextures.resize((size_t)(count < 0 ? 0 : count)); }

VTextureObject* VisSurface_cl::GetAuxiliaryTexture(int i) const {
  return i >= 0 && i < GetAuxiliaryTextureCount() ? m_AuxTextures[(size_t)i].GetPtr() : nullptr;
}

void VisSurface_cl::SetAuxiliaryTexture(int i, VTextureObject* t) {
  if (i >= 0 && i < GetAuxiliaryTextureCount()) m_AuxTextures[(size_t)i] = t;
}

bool VisSurface_cl::UpdateFromXML(const TiXmlElement* pMaterial, VisSurface_DataToLoad& record) {
  if (!pMaterial) return false;
  struct Field {
    const char* attribute;
    bool VisSurface_DataToLoad::*has;
    VString VisSurface_DataToLoad::*value;
  } fields[] = {{"materialname", &VisSurface_DataToLoad::m_bHasMaterialName, &VisSurface_DataToLoad::m_sMaterialName},
                {"diffuse", &VisSurface_DataToLoad::m_bHasTexture, &VisSurface_DataToLoad::m_sTexture},
                {"params", &VisSurface_DataToLoad::m_bHasParams, &VisSurface_DataToLoad::m_sParams},
                {"effect", &VisSurface_DataToLoad::m_bHasEffect, &VisSurface_DataToLoad::m_sEffect}};
  bool any = false;
  for (const Field& f : fields)
    if (const char* v = pMaterial->Attribute(f.attribute)) {
      // An attribute that is present but empty still sets its flag, which lets LoadData tell a
      // cleared texture from one not mentioned.
      record.*(f.has) = true;
      record.*(f.value) = v;
      any = true;
    }
  return any;
}

void VisSurface_cl::LoadData(const VisSurface_DataToLoad& record, const char* szTextureFolder, int, void*, int, int) {
  if (record.m_bHasMaterialName) m_sMaterialName = record.m_sMaterialName;
  if (record.m_bHasParams) m_sParams = record.m_sParams;
  if (record.m_bHasEffect) m_sEffect = record.m_sEffect;
  // An effect built from the earlier name or parameters no longer matches once either is replaced.
  if (record.m_bHasParams || record.m_bHasEffect) ForgetOwnEffect();
  if (record.m_bHasTexture) {
    // Folder "Tex" and texture "a.dds" give "Tex\a.dds"; without a folder the texture name is used
    // alone. An empty texture name loads nothing and clears the base texture.
    std::string path = szTextureFolder && *szTextureFolder ? std::string(szTextureFolder) + "\\" : std::string();
    path += record.m_sTexture.AsChar();
    VTextureObject* t = record.m_sTexture.IsEmpty() ? nullptr : Vision::TextureManager.Load2DTexture(path.c_str());
    // A texture that is not there leaves an empty named texture, as the engine shows a missing one.
    m_spBaseTexture = t ? t : (record.m_sTexture.IsEmpty() ? nullptr : Vision::TextureManager.CreateTextureObject(path.c_str()));
  }
}

VisSurface_cl* VisSurface_cl::Clone() const {
  VisSurface_cl* copy = new VisSurface_cl(m_sName.AsChar());
  copy->m_sMaterialName = m_sMaterialName;
  copy->m_sParams = m_sParams;
  copy->m_sEffect = m_sEffect;
  copy->m_spBaseTexture = m_spBaseTexture;
  copy->m_AuxTextures = m_AuxTextures;
  copy->m_iStoredTransparency = m_iStoredTransparency;
  copy->m_iTransparency = m_iTransparency;
  copy->m_iDepthWrite = m_iDepthWrite;
  copy->m_iLightingMode = m_iLightingMode;
  copy->m_spEffect = m_spEffect;
  // Goes along with the effect pointer: a source whose effect is already made shares it with the
  // copy, otherwise each makes its own on first request.
  copy->m_bEffectMade = m_bEffectMade;
  copy->m_spTechnique = m_spTechnique;
  return copy;
}

VCompiledEffect* VisSurface_cl::GetEffect() const {
  if (!m_bEffectMade) {
    // Set before the name is looked at, so an empty name is settled once as well.
    m_bEffectMade = true;
    if (!m_sEffect.IsEmpty()) m_spEffect = new VCompiledEffect(m_sEffect.AsChar(), m_sParams.AsChar(), 0);
  }
  return m_spEffect;
}

void VisSurface_cl::SetEffect(VCompiledEffect* pEffect, VCompiledTechnique* pTechnique) {
  m_spEffect = pEffect;
  m_spTechnique = pTechnique;
  // Makes GetEffect return this effect, null included, and not build one from the stored name.
  m_bEffectMade = true;
  ++m_iEffectChanges;
}
