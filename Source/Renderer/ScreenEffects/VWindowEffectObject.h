// The shattering window of the window effect: a fracture model whose animation
// breaks the captured scene image apart, placed just in front of the main camera
// and attached to it. Its entity belongs to the engine's scene and is held weakly.
#pragma once

#include "Vision/VEntityMaker.h"

#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "Vision/VisBaseEntity_cl.h"

class IVRendererNode;

class VWindowEffectObject {
 public:
  explicit VWindowEffectObject(IVRendererNode* pNode);
  virtual ~VWindowEffectObject();

  // Creates the entity with the model "<name>.model" at the origin and starts its animation
  // "<name>.anim" with the game's animation starter (StartEntityAnimation); false without
  // the entity or a vertex animation control (an entity that was created stays).
  bool Load(const char* szName);
  // Copies the scene colour into the renderable texture "Effect" (the video size,
  // multisampled like the forward renderer), which becomes the base texture of the first
  // surface of the entity's custom texture set (made when it has none; the set's default
  // textures when it has no surfaces); false without the scene colour or a texture.
  bool CaptureScreen();
  // Places the entity before the main camera and attaches it to the camera.
  void PlaceBeforeCamera();
  // Takes the entity out of the game.
  void RemoveEntity();

  VisBaseEntity_cl* GetEntity() const { return m_Entity.Get(); }
  VisVertexAnimControl_cl* GetAnimControl() const { return m_spAnimControl; }
  VisRenderableTexture_cl* GetEffectTexture() const { return m_spEffectTexture; }
  IVRendererNode* GetRendererNode() const { return m_pRendererNode; }

 private:
  IVRendererNode* m_pRendererNode;
  VisBaseEntityWeakRef m_Entity;
  VEntityMakerLife m_MakerLife;  // the maker the entity names (VisBaseEntity_cl::SetMaker)
  VSmartPtr<VisVertexAnimControl_cl> m_spAnimControl;
  VisRenderableTexturePtr m_spEffectTexture;
};
