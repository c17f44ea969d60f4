// Clip kind 5, "ChangeLabel": swaps the base texture of a static mesh of the scene
// (every sub-mesh with a surface) and puts the texture it had back at the end.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_ChangeLabel : public CutSceneClip {
 public:
  explicit CutSceneClip_ChangeLabel(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  // After the common and kind fields: the texture the mesh shows now is kept as the
  // one to put back (when the new texture loads).
  bool FileLoad(VChunkFile& file) override;
  void Call(VisBaseEntity_cl* pPlayer) override;
  void End(bool bReachedEnd) override;
  void SetCurrentTime(float localTime) override;

  const char* GetObjectKey() const { return m_sObjectKey.AsChar(); }
  void SetObjectKey(const char* value) { m_sObjectKey = value; }
  const char* GetTexturePath() const { return m_sTexturePath.AsChar(); }
  void SetTexturePath(const char* value) { m_sTexturePath = value; }
  // The texture the mesh had before the swap (filled when a chunk file is read).
  const char* GetSavedTextureName() const { return m_sSavedTextureName.AsChar(); }
  void SetSavedTextureName(const char* name) { m_sSavedTextureName = name; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  // Puts the texture on every sub-mesh of the static mesh, logging each.
  void ApplyTexture(const char* szTexture) const;

  VString m_sObjectKey;
  VString m_sTexturePath;
  VString m_sSavedTextureName;  // not stored in the files, not copied by Clone
};
