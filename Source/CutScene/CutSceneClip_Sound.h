// Clip kind 1, "Sound": plays a sound: a wave file, or a sound event the host plays.
#pragma once

#include "CutScene/CutSceneClip.h"

class V_EXPORT CutSceneClip_Sound : public CutSceneClip {
 public:
  explicit CutSceneClip_Sound(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  const char* GetPath() const { return m_sPath.AsChar(); }
  void SetPath(const char* value) { m_sPath = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sPath;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
};
