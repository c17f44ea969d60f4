// The vertex-animation part of an animation config: the vertex controls it
// blends, each with a weight. The config advances them every frame.
#pragma once

#include <vector>

#include "Base/VRefCounter.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"

class VISION_APIFUNC VisVertexAnimDeformer_cl : public VRefCounter {
 public:
  // Adds a control (one reference) with its weight; false for null.
  bool AddVertexAnimControl(VisVertexAnimControl_cl* pControl, float fWeight);
  int GetVertexAnimControlCount() const { return (int)m_Controls.size(); }
  VisVertexAnimControl_cl* GetVertexAnimControl(int i) const {
    return i >= 0 && i < GetVertexAnimControlCount() ? m_Controls[(size_t)i].m_spControl.GetPtr() : nullptr;
  }
  float GetVertexAnimControlWeight(int i) const {
    return i >= 0 && i < GetVertexAnimControlCount() ? m_Controls[(size_t)i].m_fWeight : 0.0f;
  }
  // Advances the controls present when it starts (one added meanwhile waits for the next update).
  void Update(float dt);

 private:
  struct Entry_t {
    VisVertexAnimControlPtr m_spControl;
    float m_fWeight;
  };
  std::vector<Entry_t> m_Controls;
};

typedef VSmartPtr<VisVertexAnimDeformer_cl> VisVertexAnimDeformerPtr;
