// The heat-haze render loop: in the render hook 0x200000 it gathers the particle
// groups of its listed particle effects and its listed mesh-buffer objects that are
// shown; when there are any, it copies the frame into "SceneTexture" and draws them
// again with the first pass of "HeatHaze", which samples that copy offset by the
// strength (100). Nothing in the game creates one or lists anything in it; its own
// drawing is the scene's standard loop.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisionRenderLoop_cl.h"

class DistortionRenderLoop_cl : public VisionRenderLoop_cl, public IVisCallbackHandler_cl {
 public:
  DistortionRenderLoop_cl();
  ~DistortionRenderLoop_cl() override;

  // Loads the heat-haze library ("Shaders\HeatHazeHWS.ShaderLib" with instancing, else
  // "Shaders\HeatHaze.ShaderLib"; a missing one is reported to the engine's assertion
  // handler), creates "HeatHaze" and "HeatHazeSmoke" from any loaded library, makes
  // "SceneTexture" of the video size and hooks on the render hook.
  void Initialize();
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // The effects and objects to distort (held; a shown one is drawn: an effect that is
  // visible, an object whose visible bitmask is not 0).
  void AddParticleEffect(VisParticleEffect_cl* pEffect);
  void AddMeshBufferObject(VisMeshBufferObject_cl* pObject);
  int GetParticleEffectCount() const { return (int)m_Effects.size(); }

  VTextureObject* GetSceneTexture() const { return m_spSceneTexture; }
  VCompiledTechnique* GetTechnique(int i) const { return i >= 0 && i < 4 ? m_spTechniques[i].GetPtr() : nullptr; }
  float GetStrength() const { return m_fStrength; }
  const VisParticleGroupCollection_cl& GetGatheredGroups() const { return m_Groups; }
  const VisMeshBufferObjectCollection_cl& GetGatheredObjects() const { return m_Objects; }

 private:
  VTextureObjectPtr m_spSceneTexture;
  int m_iScreenWidth = 0, m_iScreenHeight = 0;  // the size "SceneTexture" was made with
  int m_iCopyWidth = 0, m_iCopyHeight = 0;      // the size copied each frame
  float m_fStrength = 100.0f;
  VCompiledTechniquePtr m_spTechniques[4];      // "HeatHaze", "HeatHazeSmoke", two unused
  std::vector<VSmartPtr<VisParticleEffect_cl>> m_Effects;
  std::vector<VisMeshBufferObjectPtr> m_MeshObjects;
  VisParticleGroupCollection_cl m_Groups{0, 1024};
  VisMeshBufferObjectCollection_cl m_Objects{0, 1024};
  bool m_bHooked = false;
};
