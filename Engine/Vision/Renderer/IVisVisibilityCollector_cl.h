// Visibility of a render context: which objects were visible in the last frame.
#pragma once

#include <unordered_set>

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

class VisRenderContext_cl;

class VISION_APIFUNC IVisVisibilityCollector_cl : public VRefCounter, public VTypedObject {
 public:
  ~IVisVisibilityCollector_cl() override = default;

  // Marks an object as visible in the frame being rendered.
  void MarkVisible(const void* object) { if (object) m_ThisFrame.insert(object); }
  bool WasVisibleLastFrame(const void* object) const { return m_LastFrame.count(object) != 0; }
  // Determines what the context sees (called once per frame for contexts that render).
  virtual void PerformVisibilityDetermination(VisRenderContext_cl* context) {}
  // Ends the frame: what was marked becomes the last frame's visibility.
  void EndFrame() { m_LastFrame.swap(m_ThisFrame); m_ThisFrame.clear(); }
  void ClearVisibilityData() { m_LastFrame.clear(); m_ThisFrame.clear(); ++m_iResetCount; }
  int GetResetCount() const { return m_iResetCount; }

 protected:
  std::unordered_set<const void*> m_ThisFrame, m_LastFrame;
  int m_iResetCount = 0;
};

typedef VSmartPtr<IVisVisibilityCollector_cl> IVisVisibilityCollectorPtr;
