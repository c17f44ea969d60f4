/*
 * Runs the trails from two engine callbacks: the late scene update lets each listed component
 * sample its owner's position, and the render hook after opaque geometry draws the owners again
 * with the velocity from those samples. Components list themselves through GetCollection,
 * independently of Init and DeInit, which only switch the callbacks and the technique.
 */
#include "Components/EntityTrail/VTrailRenderer.h"

#include "Components/EntityTrail/EntityTrailComponent.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Vision/Renderer/IVisVisibilityCollector_cl.h"
#include "Vision/Renderer/VCompiledShaderPass.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Base/VLibraryStatic.h"

VTrailRenderer& VTrailRenderer::GlobalManager() {
  static VLibraryStatic<VTrailRenderer> s_Renderer;
  return *s_Renderer;
}

VTrailRenderer::~VTrailRenderer() { m_Components.Clear(); }

void VTrailRenderer::Init() {
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.RegisterCallback(this);
  // The call also supplies the register of TrailSpeed, which Render needs for its upload.
  m_spTechnique = VShaderConstantHelper::CreateTechnique("Shaders\\ModelTrail.ShaderLib", "ModelTrail", "TrailSpeed", m_iTrailSpeedRegister);
}

void VTrailRenderer::DeInit() {
  m_spTechnique = nullptr;
  m_iTrailSpeedRegister = -1;
  Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
  Vision::Callbacks.OnPerFrameSceneUpdateLate.DeregisterCallback(this);
}

void VTrailRenderer::Render() {
  VisRenderContext_cl* context = VisRenderContext_cl::GetCurrentContext();
  // Held for the walk: a draw runs the pass's callback (a call out), which may take the
  // collector off its context or let go of the technique.
  const IVisVisibilityCollectorPtr collector = context ? context->GetVisibilityCollector() : nullptr;
  const VCompiledShaderPassPtr pass = m_spTechnique ? m_spTechnique->GetShader(0) : nullptr;
  // Before Init, after DeInit or if the technique could not be created there is no pass, and
  // nothing is drawn.
  if (!collector || !pass) return;
  m_Components.ForEach([&](EntityTrailComponent* c) {
    VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(c->GetOwner());
    // Visibility is taken from the previous frame's result, and owners that are not base entities
    // are skipped.
    if (!owner || !collector->WasVisibleLastFrame(owner)) return;
    const hkvVec3& v = c->GetTrailVelocity();
    const float values[4] = {v.x, v.y, v.z, c->GetHistoryPosition(0).x};
    // All trails share one pass, so the constant has to be set again before each owner's draw.
    VShaderConstantHelper::SetRegister4(pass, m_iTrailSpeedRegister, values);
    Vision::RenderLoopHelper.RenderEntityWithShader(owner->GetMeshFileName(), *pass);
  });
}

void VTrailRenderer::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // Both callbacks arrive in this one handler and are told apart by the address of the sender.
  if (pData->m_pSender == &Vision::Callbacks.OnPerFrameSceneUpdateLate) {
    const float now = Vision::GetTimer()->GetTime();
    m_Components.ForEach([now](EntityTrailComponent* c) { c->Update(now); });
  } else if (pData->m_pSender == &Vision::Callbacks.OnRenderPassHook) {
    // The cast to the render hook's data type is valid only because the sender was checked first.
    if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst == VRH_POST_OPAQUE_GEOMETRY) Render();
  }
}
