// The library's scene-level singleton: caches the forward rendering system, its
// render context and the screen size, keeps the light direction and the
// distortion screen copy, reacts to the engine's scene and video callbacks, owns
// the screen effects and the level's event-object lists, and runs the per-frame
// Tick (the host calls it in the game; in the editor it ticks itself).
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/hkvMath.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "EnginePlugin/VPostProcessingBaseComponent.h"

class VForwardRenderingSystem;
class VisRenderContext_cl;
class VisBaseEntity_cl;
class VScreenBlur;
class VRadialBlur;
class VMotionBlurManager;
class VCustomRimLightingManager;
class VMovementManager;
class VEventObject;
class VEventObjectResource;
class VFogHelper;

// State bits of the scene manager.
enum mQuenvarelSceneManagerState {
  QUENVAREL_STATE_DEFERRED_SETUP = 2,  // the next Tick does the deferred set-up
  QUENVAREL_STATE_LINK_LINES = 8,      // draw the editor link lines
};

class VQuenvarelSceneManager : public IVisCallbackHandler_cl {
 public:
  static constexpr int EVENT_BOX_TYPE_COUNT = 21;
  static constexpr int EVENT_POINT_TYPE_COUNT = 2;

  static VQuenvarelSceneManager* GetInstance();
  // False once the singleton has been destroyed at library unload (effects then leave it alone).
  static bool Exists();
  ~VQuenvarelSceneManager() override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  void Init();
  void Destroy();

  void AddState(unsigned int flags) { m_iState |= flags; }
  void DeleteState(unsigned int flags) { m_iState &= ~flags; }
  unsigned int CheckState(unsigned int flags) const { return m_iState & flags; }

  const hkvVec3& GetLightDiretion() const { return m_vLightDirection; }
  void SetLightDiretion(const hkvVec3& v) { m_vLightDirection = v; }
  void InitLightDirection();

  int GetScreenWidth() const { return m_iScreenWidth; }
  int GetScreenHeight() const { return m_iScreenHeight; }
  void ResetMainRenderContext() { m_pMainRenderContext = nullptr; }
  VisRenderableTexture_cl* GetDistortionScreenTexture() const { return m_spDistortionScreenTexture; }

  void SetCameraRightOffset(float f) { m_fCameraRightOffset = f; }
  float GetCameraRightOffset() const { return m_fCameraRightOffset; }
  void SetEventBoxVisible(bool b) { m_bEventBoxVisible = b; }
  bool GetEventBoxVisible() const { return m_bEventBoxVisible; }
  void SetEnableRimLight(bool b) { m_bEnableRimLight = b; }
  bool IsEnableRimLight() const { return m_bEnableRimLight; }

  // The cached forward rendering system, else the first initialised one of the renderer's
  // node slots (cached); without one a warning and null.
  VForwardRenderingSystem* GetForwardRenderingSystem();
  void SetMSAA(int value);
  int GetMSAA() const { return m_iMSAA; }

  int WasVisibleLastFrame(VisBaseEntity_cl& entity);
  bool CheckMoverVisibleLastFrame(hkvVec3& unused, hkvVec3& point);

  // Deactivates a post-processor and takes it off the forward rendering system (the object stays).
  static void Helper_RemovePostProcessingComponent(VPostProcessingBaseComponent* pp);

  void Tick(float dt, const hkvVec3& position);

  // Screen effects and managers (null until created).
  VScreenBlur* GetScreenBlur() const;
  void SetScreenBlur(VScreenBlur* p);
  VRadialBlur* GetRadialBlur() const;
  void SetRadialBlur(VRadialBlur* p);
  void SetRadialBlurMaxTime(float t);
  VMotionBlurManager* GetMotionBlurManager() const { return m_pMotionBlurManager; }
  VCustomRimLightingManager* GetCustomRimLightingManager() const { return m_pCustomRimLightingManager; }
  VMovementManager* GetMovementManager() const { return m_pMovementManager; }
  VPostProcessingBaseComponent* GetDepthOfField() const { return m_spDepthOfField; }
  void SetDepthOfField(VPostProcessingBaseComponent* p) { m_spDepthOfField = p; }

  // Event-object lists (filled by batch loading).
  const std::vector<VEventObject*>& GetEventBoxList() const { return m_EventBoxList; }
  const std::vector<VEventObject*>& GetEventPointList() const { return m_EventPointList; }
  const std::vector<VEventObject*>& GetSortedEventBoxList(int type) const { return m_SortedEventBoxList[type]; }
  const std::vector<VEventObject*>& GetSortedEventPointList(int type) const { return m_SortedEventPointList[type]; }
  int GetEventObjectResourceCount() const { return (int)m_EventObjectResourceList.size(); }
  int GetGateEntityCount() const { return (int)m_GateEntityCollection.size(); }
  VisBaseEntity_cl* GetTargetGate() const { return m_pTargetGate; }
  unsigned int GetVisibleLayerBitmask() const { return m_iVisibleLayerBitmask; }

  // Entities drawn with the highlight pass.
  void AddHighlightEntity(VisBaseEntity_cl* entity);
  int GetHighlightEntityCount() const { return (int)m_HighlightSet.size(); }
  float GetHighlightTime() const { return m_fHighlightTime; }
  VCompiledTechnique* GetHighlightTechnique() const { return m_spHighLightEffect; }

  // Names of the event box and point types in type order (box types 0..20, then point types 0..1).
  static const char* GetEventObjectTypeName(int index);

 private:
  VQuenvarelSceneManager();
  VQuenvarelSceneManager(const VQuenvarelSceneManager&) = delete;
  VQuenvarelSceneManager& operator=(const VQuenvarelSceneManager&) = delete;

  void ReleaseSceneEffects();
  int RebuildDistortionScreenTexture(int width, int height);
  void DeferredSetup();
  void RenderHighlightPass();
  void RenderScreenCopyHook();
  void PrintEventObjectList();
  void EmptyEventLists();
  void DeleteManagers();
  // The engine callbacks of Init, in registration order.
  static std::vector<VisCallback_cl*> InitCallbacks();

  unsigned int m_iState = QUENVAREL_STATE_LINK_LINES;
  VForwardRenderingSystem* m_pForwardRenderingSystem = nullptr;
  VisRenderContext_cl* m_pMainRenderContext = nullptr;
  int m_iScreenWidth = 0, m_iScreenHeight = 0;
  VisRenderableTexturePtr m_spDistortionScreenTexture;
  hkvVec3 m_vLightDirection{-0.86f, 0.333f, -0.384f};
  std::vector<VisBaseEntity_cl*> m_GateEntityCollection;

  VSmartPtr<VPostProcessingBaseComponent> m_spScreenBlur, m_spRadialBlur, m_spCriticalShotedBlur, m_spScreenTextureAnimation,
      m_spFakeGlowPostProcess;
  VMotionBlurManager* m_pMotionBlurManager = nullptr;
  VSmartPtr<VPostProcessingBaseComponent> m_spPostProcessDebug, m_spPostProcessScreenFilter;
  VCustomRimLightingManager* m_pCustomRimLightingManager = nullptr;
  VMovementManager* m_pMovementManager = nullptr;
  VSmartPtr<VPostProcessingBaseComponent> m_spDepthOfField;

  std::vector<VEventObject*> m_EventBoxList, m_EventPointList;
  std::vector<VEventObject*> m_SortedEventBoxList[EVENT_BOX_TYPE_COUNT];
  std::vector<VEventObject*> m_SortedEventPointList[EVENT_POINT_TYPE_COUNT];
  std::vector<VEventObjectResource*> m_EventObjectResourceList;

  VCompiledTechniquePtr m_spEventObjectEffect;
  std::vector<VisBaseEntity_cl*> m_HighlightSet;
  int m_iHighlightColorRegister = -1;
  VCompiledTechniquePtr m_spHighLightEffect;
  float m_fHighlightTime = 0.0f;
  unsigned int m_iVisibleLayerBitmask = 1;
  uint8_t m_iMSAA = 0;
  uint8_t m_iMSAAApplied = 0;
  float m_fCameraRightOffset = 0.0f;
  bool m_bEventBoxVisible = false;
  bool m_bEnableRimLight = true;
  VisBaseEntity_cl* m_pTargetGate = nullptr;
  VFogHelper* m_pOwnFogHelper = nullptr;  // the fog helper Init made (none in the editor)
  bool m_bPerFrameHooked = false;
};
