#include "Vision/Renderer/VisMirror_cl.h"

#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNCREATE(VisMirror_cl, VisObject3D_cl, &Vision::GetEngineModule())

namespace {
// Draws the reflection of a mirror (recorded); the mirror is held weakly, so a loop
// kept beyond its mirror draws nothing.
class VisMirrorRenderLoop_cl : public IVisRenderLoop_cl {
 public:
  explicit VisMirrorRenderLoop_cl(VisMirror_cl* pMirror) : m_Mirror(pMirror) {}
  void OnDoRenderLoop(void*) override {
    VisMirror_cl* mirror = m_Mirror.Get();
    if (!mirror) return;
    const float v[1] = {(float)mirror->GetRenderHook()};
    VisRenderer_cl::GetInstance().Record("reflection", mirror->GetObjectKey(), v, 1);
  }

 private:
  VWeakRef<VisMirror_cl> m_Mirror;
};
}  // namespace

VisMirror_cl::VisMirror_cl() {
  m_spReflection = new VisRenderContext_cl();
  m_spReflection->SetName("MirrorReflection");
  m_spReflection->SetRenderLoop(new VisMirrorRenderLoop_cl(this));
}

VisMirror_cl::~VisMirror_cl() = default;
