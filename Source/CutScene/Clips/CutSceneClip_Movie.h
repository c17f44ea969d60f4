// Clip kind 20, "Movie": asks the host to play a movie; the preload asks it to prepare the movie.
#pragma once

#include "CutScene/Clips/CutSceneClip.h"

class V_EXPORT CutSceneClip_Movie : public CutSceneClip {
 public:
  explicit CutSceneClip_Movie(CutScene* pCutScene);
  CutSceneClip* Clone() const override;
  void Call(VisBaseEntity_cl* pPlayer) override;
  void PreLoad() override;

  bool IsLetterbox() const { return m_bLetterbox; }
  void SetLetterbox(bool value) { m_bLetterbox = value; }
  const char* GetFileName() const { return m_sFileName.AsChar(); }
  void SetFileName(const char* value) { m_sFileName = value; }

 protected:
  void ExchangeFields(CutSceneClipFields& fields) override;

 private:
  bool m_bLetterbox = false;
  VString m_sFileName;
};
