// The rendering plug-in's simple animation component: names the animation its
// owner shows (prefabs carry it on their entities). Recorded: the headless engine
// keeps the name and the looping switch; the component plays nothing by itself.
#pragma once

#include "Base/VString.h"
#include "Vision/IVObjectComponent.h"

class VISION_APIFUNC VSimpleAnimationComponent : public IVObjectComponent {
 public:
  VSimpleAnimationComponent() : IVObjectComponent(0, 0) {}
  explicit VSimpleAnimationComponent(const char* szAnimation) : IVObjectComponent(0, 0), AnimationName(szAnimation) {}

  const char* GetAnimationName() const { return AnimationName.AsChar(); }
  void SetAnimationName(const char* szName) { AnimationName = szName; }

  VString AnimationName;
  bool Looped = true;

  V_DECLARE_DYNCREATE(VSimpleAnimationComponent)
};
