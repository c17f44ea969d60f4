// The vertex-animation result of an animation config: the vertices the processor
// skinned for the last frame. Recorded only: the headless engine counts how often
// it was cleared (a cleared result is computed again by the next draw).
#pragma once

#include "Base/VRefCounter.h"

class VISION_APIFUNC VisVertexAnimResult_cl : public VRefCounter {
 public:
  void ClearResult() { ++m_iClearCount; }
  int GetClearCount() const { return m_iClearCount; }

 private:
  int m_iClearCount = 0;
};
