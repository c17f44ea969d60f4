/*
 * Keeps the one main camera and copies its placement to the main render context when it is told of
 * a change. Other cameras merely note that they were placed, so they never disturb the main view.
 */
#include "Vision/VisCamera_cl.h"

#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Vision.h"

V_IMPLEMENT_DYNAMIC(VisCamera_cl, VisObject3D_cl, &Vision::GetEngineModule())

VisCamera_cl::VisCamera_cl() = default;
VisCamera_cl::~VisCamera_cl() = default;

VisCamera_cl* VisCamera_cl::GetMainCamera() {
  // Held for the whole process (reachable, never destroyed), so objects that
  // outlive the engine can still detach from it safely.
  static VisCamera_cl* s_pMain = [] {
    VisCamera_cl* c = new VisCamera_cl();
    c->AddRef();
    return c;
  }();
  return s_pMain;
}

void VisCamera_cl::Set(const hkvMat3& rotation, const hkvVec3& position) {
  SetRotationMatrix(rotation);
  SetPosition(position);
}

void VisCamera_cl::OnObject3DChanged() {
  m_bPlaced = true;
  if (this == GetMainCamera()) UpdateMainRenderContext();
}

void VisCamera_cl::UpdateMainRenderContext() const {
  VisRenderContext_cl* context = VisRenderContext_cl::GetMainRenderContext();
  // Without a main context the placement stays in this camera alone.
  if (!context) return;
  // The context's camera is made at the first update that finds none.
  if (!context->GetCamera()) context->SetCamera(new VisContextCamera_cl());
  context->GetCamera()->SetPosition(GetPosition());
  context->GetCamera()->SetRotationMatrix(GetRotationMatrix());
}
