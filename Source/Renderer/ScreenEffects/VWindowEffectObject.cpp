/*
 * Puts a breaking pane with a picture of the scene in front of the camera. Load creates the model
 * and starts its animation, CaptureScreen copies the scene into a texture and lays it on the
 * model, and PlaceBeforeCamera positions and attaches it. They belong in this order, since the
 * later two work on the entity that Load stored. RemoveEntity undoes them at any stage.
 */
#include "Renderer/ScreenEffects/VWindowEffectObject.h"

#include <string>

#include "Effects/StartEntityAnimation.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

VWindowEffectObject::VWindowEffectObject(IVRendererNode* pNode) : m_pRendererNode(pNode) {}

// The pane goes with its object, whatever state it is in.
VWindowEffectObject::~VWindowEffectObject() { RemoveEntity(); }

// A false result can leave an entity without an animation behind, which the caller clears with
// RemoveEntity. An earlier entity is not removed here, so RemoveEntity comes before a second Load.
bool VWindowEffectObject::Load(const char* szName) {
  if (!szName) return false;
  const std::string base = szName;
  VisBaseEntity_cl* entity = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), (base + ".model").c_str());
  if (entity) entity->SetMaker(m_MakerLife);  // the object removes it (RemoveEntity)
  m_Entity = entity;
  m_spAnimControl = nullptr;
  if (!entity) return false;
  // The model's shattering, once; only a vertex animation breaks the pane.
  m_spAnimControl = dynamic_cast<VisVertexAnimControl_cl*>(StartEntityAnimation(entity, (base + ".anim").c_str(), 0));
  return m_spAnimControl != nullptr;
}

bool VWindowEffectObject::CaptureScreen() {
  VisRenderableTextureConfig_t cfg;
  VVideo& video = Vision::Video;
  cfg.m_iWidth = video.IsInitialized() ? video.GetCurrentConfig()->m_iXRes : 0;
  cfg.m_iHeight = video.IsInitialized() ? video.GetCurrentConfig()->m_iYRes : 0;
  cfg.m_iFormat = 2;
  if (auto* frs = vdynamic_cast<VForwardRenderingSystem>(IVRendererNode::IsLiveNode(m_pRendererNode) ? m_pRendererNode : nullptr)) {
    const int mode = (int)frs->GetMultisampling();
    if (mode >= 1 && mode <= 4) {
      // Modes 1 to 4 become 2, 4, 8 and 16 samples, so that the copy has the sample count of the
      // scene; mode 3 gives 1 << 3 = 8.
      cfg.m_iMultiSampling = 1 << mode;
      cfg.m_bResolve = true;
    }
  }
  // The node is a plain pointer that may outlive its node, hence the check before each use.
  VTextureObject* scene = IVRendererNode::IsLiveNode(m_pRendererNode) ? m_pRendererNode->GetRendererNodeTexture(0) : nullptr;
  m_spEffectTexture = Vision::TextureManager.CreateRenderableTexture("Effect", cfg);
  if (!scene || !m_spEffectTexture) return false;
  m_spEffectTexture->AddResourceFlag(0x200);
  Vision::TextureManager.CopyTextureToTexture(scene, m_spEffectTexture);
  if (VisBaseEntity_cl* entity = m_Entity.Get()) {
    // The entity gets a texture set of its own, so the picture does not appear on other users of
    // the model.
    if (!entity->GetCustomTextureSet()) {
      VisSurfaceTextureSetPtr set = entity->CreateCustomTextureSet(true);
      entity->SetCustomTextureSet(set);
    }
    if (VisSurfaceTextureSet_cl* set = entity->GetCustomTextureSet()) {
      VisSurface_cl* surface = set->GetSurfaceCount() > 0 ? set->GetSurface(0) : set->GetDefaultTextures();
      surface->SetBaseTexture(m_spEffectTexture);
    }
  }
  return true;
}

void VWindowEffectObject::PlaceBeforeCamera() {
  VisBaseEntity_cl* entity = m_Entity.Get();
  if (!entity) return;
  VisCamera_cl* camera = VisCamera_cl::GetMainCamera();
  const hkvMat3& r = camera->GetRotationMatrix();
  const hkvVec3 a1 = r.getColumn(0), a2 = r.getColumn(1);
  entity->SetPosition(camera->GetPosition() + camera->GetDirection() * 50.0f - a2 * 23.5f);
  hkvMat3 turn;
  turn.setRotationMatrix(a1, -90.0f);
  entity->SetScaling(0.03025f);
  // The turn is about a camera axis given in world space, so it is applied after the camera's
  // rotation, on the left.
  entity->SetRotationMatrix(turn * r);
  entity->AttachToParent(camera);
}

// Can be called repeatedly and without an entity. When the game is already gone, only the
// references are dropped.
void VWindowEffectObject::RemoveEntity() {
  VisBaseEntity_cl* entity = m_Entity.Get();
  if (entity && VisGame_cl::IsAlive()) {
    entity->DetachFromParent();
    Vision::Game.RemoveEntity(entity);
  }
  m_Entity = nullptr;
  m_spAnimControl = nullptr;
}
