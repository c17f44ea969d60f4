// Plays a sound event. The project name tells the host which sound project the
// event is in; the trigger detection writes the one of the animation's sound
// table into it before the record goes out.
#pragma once

#include "EnginePlugin/ActionData/ActionTrigger.h"

class VISION_APIFUNC SoundPlayTrigger : public ActionTrigger {
 public:
  SoundPlayTrigger() : ActionTrigger(SOUND_PLAY_TRIGGER) {}
  VString m_sProjectName;  // "project"

 protected:
  bool ReadKindValues(VActionValueReader& reader) override;
};
