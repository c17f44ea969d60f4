// Visibility of a render context: which objects were visible in the last frame.
#pragma once

#include <utility>
#include <vector>

#include "Base/VPointerMap.h"
#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

class VisRenderContext_cl;

// Kinds of scene elements a collector lists as visible by kind (the entities are
// kind 1, the particle groups of the scene kind 5; the other kinds are only known by owner).
enum VisSceneElementType_e { VIS_SCENEELEMENTTYPE_ENTITY = 1, VIS_SCENEELEMENTTYPE_PARTICLEGROUP = 5, VIS_SCENEELEMENTTYPE_COUNT = 8 };

class VISION_APIFUNC IVisVisibilityCollector_cl : public VRefCounter, public VTypedObject {
 public:
  ~IVisVisibilityCollector_cl() override = default;

  // Marks an object as visible in the frame being rendered (no allocation once the
  // collector has seen as many visible objects in a frame).
  void MarkVisible(const void* object) { if (object) m_ThisFrame.Set(object, 1); }
  bool WasVisibleLastFrame(const void* object) const { return m_LastFrame.Contains(object); }
  // Determines what the context sees (called once per frame for contexts that render).
  virtual void PerformVisibilityDetermination(VisRenderContext_cl* context) {}
  // Ends the frame: what was marked becomes the last frame's visibility (both sets keep their room).
  void EndFrame() { std::swap(m_LastFrame, m_ThisFrame); m_ThisFrame.Clear(); }
  void ClearVisibilityData() { m_LastFrame.Clear(); m_ThisFrame.Clear(); ClearVisibleSceneElements(); ++m_iResetCount; }
  int GetResetCount() const { return m_iResetCount; }

  // Scene elements of a kind found visible by the latest determination, in the
  // order they were found. Kinds outside 0..7 list nothing.
  void AddVisibleSceneElement(int type, void* element);
  int GetNumVisibleSceneElements(int type) const { return IsKnownType(type) ? (int)m_VisibleElements[type].size() : 0; }
  void* GetVisibleSceneElement(int type, int i) const;
  void ClearVisibleSceneElements();

 protected:
  static bool IsKnownType(int type) { return type >= 0 && type < VIS_SCENEELEMENTTYPE_COUNT; }
  // The objects marked visible this frame and last frame (addresses only compared, never followed).
  VPointerMap<char, true> m_ThisFrame, m_LastFrame;
  std::vector<void*> m_VisibleElements[VIS_SCENEELEMENTTYPE_COUNT];
  int m_iResetCount = 0;
};

typedef VSmartPtr<IVisVisibilityCollector_cl> IVisVisibilityCollectorPtr;
