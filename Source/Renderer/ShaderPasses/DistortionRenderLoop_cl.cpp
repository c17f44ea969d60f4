/*
 * Draws heat haze over what the frame already shows. Construction loads the shaders, makes the
 * copy texture and registers with the render hook, after which all drawing starts in
 * OnHandleCallback. The lists of held effects and objects persist from frame to frame, while the
 * two gathered collections are rebuilt from them at each matching hook call. The destructor ends
 * the registration before it releases what the callback uses.
 */
#include "Renderer/ShaderPasses/DistortionRenderLoop_cl.h"

#include "Base/VAssert.h"
#include "EnginePlugin/ParticleGroupBase_cl.h"
#include "Renderer/ShaderPasses/HeatHazeShader.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/VisRenderHooks.h"
#include "Vision/Vision.h"

DistortionRenderLoop_cl::DistortionRenderLoop_cl() { Initialize(); }

DistortionRenderLoop_cl::~DistortionRenderLoop_cl() {
  if (m_bHooked) Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
  m_Effects.clear();
  for (auto& t : m_spTechniques) t = nullptr;
  m_Groups.Clear();
  m_Objects.Clear();
  m_MeshObjects.clear();
  m_spSceneTexture = nullptr;
}

void DistortionRenderLoop_cl::Initialize() {
  // The constructor already runs this, so a later outside call does nothing and the handler is not
  // registered twice.
  if (m_bHooked) return;
  const char* library = Vision::Renderer.SupportsInstancing() ? "Shaders\\HeatHazeHWS.ShaderLib" : "Shaders\\HeatHaze.ShaderLib";
  const bool bResult = Vision::Shaders.LoadShaderLibrary(library, 0) != nullptr;
  VASSERT_AT(bResult, "Source\\Renderer\\VPostProcessDistortion", 72, "Failed to load shader library");
  m_spTechniques[0] = Vision::Shaders.CreateTechnique("HeatHaze", nullptr, nullptr, 0, nullptr);
  m_spTechniques[1] = Vision::Shaders.CreateTechnique("HeatHazeSmoke", nullptr, nullptr, 0, nullptr);
  VVideo& video = Vision::Video;
  m_iScreenWidth = m_iCopyWidth = video.IsInitialized() ? video.GetCurrentConfig()->m_iXRes : 0;
  m_iScreenHeight = m_iCopyHeight = video.IsInitialized() ? video.GetCurrentConfig()->m_iYRes : 0;
  m_spSceneTexture = Vision::TextureManager.CreateEmpty2DTextureObject("SceneTexture", m_iScreenWidth, m_iScreenHeight);
  Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
  m_bHooked = true;
}

void DistortionRenderLoop_cl::AddParticleEffect(VisParticleEffect_cl* pEffect) {
  if (pEffect) m_Effects.emplace_back(pEffect);
}

void DistortionRenderLoop_cl::AddMeshBufferObject(VisMeshBufferObject_cl* pObject) {
  if (pObject) m_MeshObjects.emplace_back(pObject);
}

void DistortionRenderLoop_cl::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  // The sender tells which type the data object has, so it must be compared before the cast below.
  if (!pData || pData->m_pSender != &Vision::Callbacks.OnRenderPassHook) return;
  if (static_cast<VisRenderHookDataObject_cl*>(pData)->m_iEntryConst != VRH_POST_TRANSPARENT_PASS_GEOMETRY) return;
  m_Groups.Clear();
  for (const auto& effect : m_Effects)
    if (effect && effect->IsVisible())
      for (int i = 0; i < effect->GetParticleGroupCount(); ++i) m_Groups.AppendEntry(effect->GetParticleGroup(i));
  m_Objects.Clear();
  for (const auto& object : m_MeshObjects)
    if (object && !object->IsDisposed() && object->GetVisibleBitmask() != 0) m_Objects.AppendEntry(object);
  // With nothing gathered, the cost of copying the frame is saved.
  if (m_Groups.GetNumEntries() == 0 && m_Objects.GetNumEntries() == 0) return;
  // The copy must precede the draws, because the pass samples this texture while it writes to the
  // frame.
  Vision::Renderer.CopyToTexture(m_spSceneTexture, 0, 0, m_iCopyWidth, m_iCopyHeight);
  VCompiledShaderPass* pass = m_spTechniques[0] ? m_spTechniques[0]->GetShader(0) : nullptr;
  if (!pass) return;
  // Both draws below use this one pass, so its parameters are set once; strength 100 becomes a
  // scale of about 0.392.
  SetDistortionPassParameters(pass, m_spSceneTexture, m_fStrength);
  Vision::RenderLoopHelper.RenderParticleSystemsWithShader(m_Groups, *pass);
  Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(m_Objects, *pass, 0xFFFFFFFFu);
}
