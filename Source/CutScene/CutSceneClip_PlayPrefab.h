// Clip kind 9, "PlayPrefab": places a prefab in the scene for the cut scene.
#pragma once

#include <atomic>

#include "CutScene/CutSceneClip.h"

class V_EXPORT CutSceneClip_PlayPrefab : public CutSceneClip {
 public:
  explicit CutSceneClip_PlayPrefab(CutScene* pCutScene);
  CutSceneClip* Clone() const override;

  const char* GetPrefabName() const { return m_sPrefabName.AsChar(); }
  void SetPrefabName(const char* value) { m_sPrefabName = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }
  // 0 not loaded, 1 loading (a load task runs), 2 loaded.
  enum { LOAD_NONE = 0, LOAD_RUNNING = 1, LOAD_DONE = 2 };
  int GetLoadState() const { return m_iLoadState.load(); }
  void SetLoadState(int state) { m_iLoadState.store(state); }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  VString m_sPrefabName;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  std::atomic<int> m_iLoadState{LOAD_NONE};  // written by a load task, read by the preload test
};
