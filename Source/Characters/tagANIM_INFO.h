// The record of one animation key of an animation entity: eight engine
// references; the fourth is the animation's sequence, the others belong to the character.
#pragma once

#include "Base/VRefCounter.h"

class VisAnimSequence_cl;

struct V_EXPORT tagANIM_INFO {
  enum { SEQUENCE_SLOT = 3, SLOT_COUNT = 8 };
  VSmartPtr<VRefCounter> m_spData[SLOT_COUNT];

  VisAnimSequence_cl* GetSequence() const;
  void SetSequence(VisAnimSequence_cl* seq);
};
