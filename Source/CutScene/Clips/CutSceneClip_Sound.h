// Clip kind 1, "Sound": plays a sound: a wave file through the sound plug-in, inside
// the editor a sound event of the dialogue projects, in the game a sound event that
// the host plays (hub member 8); its preload asks the host to load the sound (hub
// member 25).
#pragma once

#include <vector>

#include "CutScene/Clips/CutSceneClip.h"
#include "Sound/VFmodEvent.h"
#include "Sound/VFmodSoundObject.h"

class V_EXPORT CutSceneClip_Sound : public CutSceneClip {
 public:
  explicit CutSceneClip_Sound(CutScene* pCutScene);
  ~CutSceneClip_Sound() override;
  // The clone has every setting but the path, which stays empty: a copied clip is
  // given the sound it plays.
  CutSceneClip* Clone() const override;

  void Call(VisBaseEntity_cl* pPlayer) override;
  // Inside the editor every sound event of the path stops, whatever the sound manager's
  // listeners do as they hear of the stops; a listener that keeps starting them again
  // is given up on after MAX_STOP_ROUNDS walks, with a log line.
  void End(bool bReachedEnd) override;
  void Paused() override;
  void Resume() override;
  void PreLoad() override;

  // The dialogue projects searched, in order, for the sound event inside the editor.
  static constexpr int DIALOG_PROJECT_COUNT = 8;
  static const char* const s_szDialogProjects[DIALOG_PROJECT_COUNT];
  static constexpr int MAX_STOP_ROUNDS = 8;

  const char* GetPath() const { return m_sPath.AsChar(); }
  void SetPath(const char* value) { m_sPath = value; }
  const char* GetTargetName() const { return m_sTargetName.AsChar(); }
  void SetTargetName(const char* value) { m_sTargetName = value; }
  const hkvVec3& GetOffset() const { return m_vOffset; }
  void SetOffset(const hkvVec3& value) { if (value.isValid()) m_vOffset = value; }
  // The wave-file sound while it plays (null when none).
  VFmodSoundObject* GetSoundObject() const { return m_spSoundObject.GetPtr(); }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  // Offset plus the target's position (the main camera's without a target name).
  hkvVec3 GetSoundPosition() const;
  void DisposeSoundObject();
  // A sound event named by the path: its group-and-event name ("/Group/Event") is the
  // path, or "/" and the path.
  bool IsPathEvent(const VFmodEvent& e) const;
  // The sound manager's events of the path (those playing only, when asked), held.
  void CollectPathEvents(std::vector<VFmodEventPtr>& events, bool bPlayingOnly) const;
  void StopPathEvents();

  VString m_sPath;
  VString m_sTargetName;
  hkvVec3 m_vOffset;
  VFmodSoundObjectPtr m_spSoundObject;
};
