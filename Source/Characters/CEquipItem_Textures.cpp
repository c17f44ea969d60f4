// The equipment's texture swaps: eyes and face decoration on the face, socks on the
// body, pants and shoes, the underwear the costume shows and the second legwear over it.
#include <strings.h>

#include "Characters/CEquipItem.h"
#include "Characters/CItem.h"
#include "Characters/CMover.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/VisBaseEntity_cl.h"

namespace {
// These values index m_pBaseEquip through PresentBasePart, while the ITEM_TYPE_ values index
// m_pEquip through EquippedSlot; the two sets of numbers must not be mixed.
constexpr unsigned char BASE_FACE = 2, BASE_BODY = 3, BASE_SHOES = 5, BASE_PANTS = 6;

// Every surface of the entity's own texture set that has auxiliary textures takes the
// texture as auxiliary texture 0; an entity without its own set stays as it is.
void SetAuxTextureOfEverySurface(VisBaseEntity_cl* entity, VTextureObject* texture) {
  VisSurfaceTextureSet_cl* set = entity ? entity->GetCustomTextureSet() : nullptr;
  for (int i = 0; set && i < set->GetSurfaceCount(); ++i) {
    VisSurface_cl* surface = set->GetSurface(i);
    if (surface->GetAuxiliaryTextureCount() > 0) surface->SetAuxiliaryTexture(0, texture);
  }
}
}  // namespace

VTextureObject* CEquipItem::GetFaceDecoTexture() const { return m_spFaceDecoTexture.GetPtr(); }
VTextureObject* CEquipItem::GetBodyDecoTexture() const { return m_spBodyDecoTexture.GetPtr(); }
VTextureObject* CEquipItem::GetSocksTexture() const { return m_spSocksTexture.GetPtr(); }
VTextureObject* CEquipItem::GetSocksEtcTexture() const { return m_spSocksEtcTexture.GetPtr(); }
VTextureObject* CEquipItem::GetUpperUnderwearTexture() const { return m_spUpperUnderwearTexture.GetPtr(); }
// The second legwear and the lower underwear are both drawn on the "MT_UNDER" surface, so the
// legwear's texture is the answer whenever one is set.
VTextureObject* CEquipItem::GetLowerUnderwearTexture() const {
  return m_spSocksEtcTexture ? m_spSocksEtcTexture.GetPtr() : m_spLowerUnderwearTexture.GetPtr();
}

// Null stands for a part that is not valid. The two setters below return at once for a null item,
// so callers can pass this result, or that of EquippedSlot, without a test of their own.
CItem* CEquipItem::PresentBasePart(unsigned char n) { return m_pBaseEquip[n].IsValid() ? &m_pBaseEquip[n] : nullptr; }
CItem* CEquipItem::EquippedSlot(unsigned char slot) { return IsEquip(slot) ? &m_pEquip[slot] : nullptr; }

// Goes through CMover::ChangeTexture2, where SetAuxTexture goes through CMover::ChangeTexture; the
// rest is the same. Both reach the item's entity and its second entity, so the two models keep the
// same look.
void CEquipItem::SetBaseTexture(CItem* item, const char* surface, VTextureObject* texture) {
  if (!item) return;
  CMover::ChangeTexture2(item->GetEntity(), surface, texture);
  CMover::ChangeTexture2(item->GetSecondEntity(), surface, texture);
}

void CEquipItem::SetAuxTexture(CItem* item, const char* surface, VTextureObject* texture) {
  if (!item) return;
  CMover::ChangeTexture(item->GetEntity(), surface, texture);
  CMover::ChangeTexture(item->GetSecondEntity(), surface, texture);
}

// An empty name gives null without asking the texture manager. The members that hold the result
// use null to mean that no texture is set.
VTextureObject* CEquipItem::LoadTexture(const VString& name) {
  return name.IsEmpty() ? nullptr : Vision::TextureManager.Load2DTexture(name.AsChar(), 0);
}

void CEquipItem::ChangeEyeTexture(const char* name) {
  m_sEyeTextureName = name ? name : "";
  // The eyes are a surface of the face only, not of its second model.
  CMover::ChangeTexture2(m_pBaseEquip[BASE_FACE].GetEntity(), "MT_EYE", LoadTexture(m_sEyeTextureName));
}

void CEquipItem::ChangeFaceDeco(const char* name) {
  m_sFaceDecoTextureName = name ? name : "";
  // Stored before the face is looked up, so GetFaceDecoTexture returns the new texture even when
  // no valid face part is there to take it.
  m_spFaceDecoTexture = LoadTexture(m_sFaceDecoTextureName);
  CItem* face = PresentBasePart(BASE_FACE);
  if (!face) return;
  SetAuxTextureOfEverySurface(face->GetEntity(), m_spFaceDecoTexture);
  SetAuxTextureOfEverySurface(face->GetSecondEntity(), m_spFaceDecoTexture);
}

void CEquipItem::ChangeSocks(const char* name, const hkvVec4& socksShadow, const hkvVec4& rimLight) {
  m_sSocksTextureName = name ? name : "";
  m_spSocksTexture = LoadTexture(m_sSocksTextureName);
  m_vSocksShadowColor = socksShadow;
  VTextureObject* socks = m_spSocksTexture;
  if (CItem* body = PresentBasePart(BASE_BODY)) {
    SetAuxTexture(body, "MT_SOCK", socks);
    // The rim light changes only when a valid base body is present, whereas the shadow colour
    // above is stored in any case.
    m_vRimLightColor2 = rimLight;
  }
  // The costume and the pants show the socks on their "MT_AGE" surface too.
  SetAuxTexture(EquippedSlot(ITEM_TYPE_BODY), "MT_SOCK", socks);
  SetAuxTexture(EquippedSlot(ITEM_TYPE_BODY), "MT_AGE", socks);
  SetAuxTexture(PresentBasePart(BASE_PANTS), "MT_SOCK", socks);
  SetAuxTexture(EquippedSlot(ITEM_TYPE_PANTS), "MT_SOCK", socks);
  SetAuxTexture(EquippedSlot(ITEM_TYPE_PANTS), "MT_AGE", socks);
  SetAuxTexture(PresentBasePart(BASE_SHOES), "MT_SOCK", socks);
  SetAuxTexture(EquippedSlot(ITEM_TYPE_SHOES), "MT_SOCK", socks);
}

// With lower set this works on "MT_UNDER", otherwise on "MT_TOP". A null or empty name asks for
// the original underwear, whose file path is read from the worn items and then remembered.
void CEquipItem::ChangeUnderwear(const char* name, bool lower) {
  const bool given = name && *name;
  if (lower) {
    // The original path is looked up only while it is unknown: first on the pants, then on the
    // costume, last on the costume's sub item. Each later source is asked only if the name is
    // still empty. Once found, the path stays until RefreshOriginUnderwearTexture reads it again.
    if (m_sOriginLowerUnderwearTextureName.IsEmpty()) {
      if (m_pEquip[ITEM_TYPE_PANTS].IsValid())
        m_pEquip[ITEM_TYPE_PANTS].GetDeffuseTextureFilePath("MT_UNDER", m_sOriginLowerUnderwearTextureName);
      CItem& body = m_pEquip[ITEM_TYPE_BODY];
      if (m_sOriginLowerUnderwearTextureName.IsEmpty() && body.IsValid()) {
        body.GetDeffuseTextureFilePath("MT_UNDER", m_sOriginLowerUnderwearTextureName);
        if (m_sOriginLowerUnderwearTextureName.IsEmpty() && body.GetSubItem())
          body.GetSubItem()->GetDeffuseTextureFilePath("MT_UNDER", m_sOriginLowerUnderwearTextureName);
      }
    }
    m_sLowerUnderwearTextureName = given ? VString(name) : m_sOriginLowerUnderwearTextureName;
    // Stored even while the second legwear hides it, because ChangeSocksEtc needs the name and the
    // texture to bring the underwear back. If nothing could be loaded, the surfaces keep what they
    // show.
    m_spLowerUnderwearTexture = LoadTexture(m_sLowerUnderwearTextureName);
    // The second legwear covers the underwear while it is set.
    if (m_spSocksEtcTexture || !m_spLowerUnderwearTexture) return;
    VTextureObject* t = m_spLowerUnderwearTexture;
    SetBaseTexture(PresentBasePart(BASE_PANTS), "MT_UNDER", t);
    SetBaseTexture(EquippedSlot(ITEM_TYPE_PANTS), "MT_UNDER", t);
    SetBaseTexture(EquippedSlot(ITEM_TYPE_BODY), "MT_UNDER", t);
    return;
  }
  if (m_sOriginUpperUnderwearTextureName.IsEmpty())
    m_pEquip[ITEM_TYPE_BODY].GetDeffuseTextureFilePath("MT_TOP", m_sOriginUpperUnderwearTextureName);
  m_sUpperUnderwearTextureName = given ? VString(name) : m_sOriginUpperUnderwearTextureName;
  m_spUpperUnderwearTexture = LoadTexture(m_sUpperUnderwearTextureName);
  SetBaseTexture(PresentBasePart(BASE_BODY), "MT_TOP", m_spUpperUnderwearTexture);
  SetBaseTexture(EquippedSlot(ITEM_TYPE_BODY), "MT_TOP", m_spUpperUnderwearTexture);
}

void CEquipItem::ChangeSocksEtc(const char* name) {
  m_sSocksEtcTextureName = name ? name : "";
  VTextureObject* before = m_spSocksEtcTexture;
  // A name needs at least two characters to count: "", "0" and null all take the legwear off,
  // while "ab" is loaded. The name member still keeps the text as it was given.
  const bool named = name && name[0] && name[1];
  m_spSocksEtcTexture = named ? LoadTexture(m_sSocksEtcTextureName) : nullptr;
  // With the same texture as before there is nothing to swap, for example when the legwear is
  // taken off although none was set.
  if (m_spSocksEtcTexture.GetPtr() == before) return;
  VTextureObject* t = m_spSocksEtcTexture;
  SetBaseTexture(PresentBasePart(BASE_PANTS), "MT_UNDER", t);
  SetBaseTexture(EquippedSlot(ITEM_TYPE_PANTS), "MT_UNDER", t);
  SetBaseTexture(EquippedSlot(ITEM_TYPE_BODY), "MT_UNDER", t);
  // No underwear texture is loaded yet, so the original one is fetched. With legwear set,
  // ChangeUnderwear only stores it and returns before touching a surface; with the legwear gone,
  // it also puts it on "MT_UNDER".
  if (!m_spLowerUnderwearTexture) {
    ChangeUnderwear("", true);
  } else if (!m_spSocksEtcTexture) {
    // The legwear came off: the underwear it covered shows again.
    const VString lower = m_sLowerUnderwearTextureName;
    // A copy is passed because ChangeUnderwear assigns to m_sLowerUnderwearTextureName while it
    // still uses the name it was given.
    ChangeUnderwear(lower.AsChar(), true);
  }
}

// Reads the original paths again from what is worn now, even if they are already known, unlike the
// lookup in ChangeUnderwear. The costume's sub item is asked after the pants, so its lower path
// can replace theirs.
void CEquipItem::RefreshOriginUnderwearTexture() {
  CDebugLog* log = CDebugLog::GetInstance();
  if (m_pEquip[ITEM_TYPE_PANTS].IsValid()) {
    m_pEquip[ITEM_TYPE_PANTS].GetDeffuseTextureFilePath("MT_UNDER", m_sOriginLowerUnderwearTextureName);
    log->ShowLog(1, "Under Texture : %s", m_sOriginLowerUnderwearTextureName.AsChar());
  }
  CItem& body = m_pEquip[ITEM_TYPE_BODY];
  if (body.IsValid()) {
    body.GetDeffuseTextureFilePath("MT_TOP", m_sOriginUpperUnderwearTextureName);
    log->ShowLog(1, "Upper Texture : %s", m_sOriginUpperUnderwearTextureName.AsChar());
    if (body.GetSubItem()) body.GetSubItem()->GetDeffuseTextureFilePath("MT_UNDER", m_sOriginLowerUnderwearTextureName);
  }
  if (!m_pEquip[ITEM_TYPE_UNDERWEAR].IsValid() && !m_sOriginLowerUnderwearTextureName.IsEmpty() &&
      strcasecmp(m_sOriginLowerUnderwearTextureName.AsChar(), m_sUpperUnderwearTextureName.AsChar()) != 0) {
    m_sUpperUnderwearTextureName = m_sOriginLowerUnderwearTextureName;
    m_spUpperUnderwearTexture = LoadTexture(m_sUpperUnderwearTextureName);
  }
}
