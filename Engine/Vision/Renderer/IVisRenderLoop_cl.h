// A render loop: what a render context draws when the renderer runs it.
#pragma once

#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"

class VISION_APIFUNC IVisRenderLoop_cl : public VRefCounter, public VTypedObject {
 public:
  ~IVisRenderLoop_cl() override;
  virtual void OnDoRenderLoop(void* pUserData) = 0;
};

typedef VSmartPtr<IVisRenderLoop_cl> IVisRenderLoopPtr;
