// The library's scene-level singleton: caches the forward rendering system, its
// render context and the screen size, keeps the light direction and the
// distortion screen copy, reacts to the engine's scene and video callbacks, owns
// the screen effects and the level's event-object lists, and runs the per-frame
// Tick (the host calls it in the game; in the editor it ticks itself).
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "Base/VCallback.h"
#include "EventObjects/IVEventObjectRegistry.h"
#include "Plugin/VIdentifierMap.h"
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
class VEventBox;
class VEventPoint;
class VEventObjectResource;
class VFogHelper;
class VInterActionBox;

// State bits of the scene manager.
enum mQuenvarelSceneManagerState {
  QUENVAREL_STATE_DEFERRED_SETUP = 2,  // the next Tick does the deferred set-up
  QUENVAREL_STATE_LINK_LINES = 8,      // draw the editor link lines
};

class V_EXPORT VQuenvarelSceneManager : public IVisCallbackHandler_cl, public IVEventObjectRegistry {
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

  // Event-object lists: every box, every point, and the boxes and points of each
  // type in the order they arrived. Batch loading fills them in the game; inside
  // the editor the objects register themselves. A type outside the type range
  // answers an empty list.
  const std::vector<VEventObject*>& GetEventBoxList() const { return m_EventBoxList; }
  const std::vector<VEventObject*>& GetEventPointList() const { return m_EventPointList; }
  const std::vector<VEventObject*>& GetSortedEventBoxList(int type) const;
  const std::vector<VEventObject*>& GetSortedEventPointList(int type) const;
  int GetEventObjectCount() const { return (int)(m_EventBoxList.size() + m_EventPointList.size()); }
  int GetEventObjectResourceCount() const { return (int)m_EventObjectResourceList.size(); }

  // Editor registration (nothing in the game): a box joins the box list and the
  // list of its type, a point the point list and the list of its type.
  void AddEventObject(VEventObject* pObject) override;
  // Editor de-registration (nothing in the game): the object leaves its lists.
  void RemoveEventObject(VEventObject* pObject) override;
  // The object goes away: it leaves every list, in the game too.
  void ForgetEventObject(VEventObject* pObject) override;
  // A listed object's m_ID or unique identifier changed.
  void OnEventObjectIDChanged(VEventObject* pObject) override;

  // Searches; each answers the first object in list order, or null with a log line.
  // SearchEventBoxID compares m_ID for ids up to 100000 and the unique identifier above.
  VEventBox* SearchEventBoxID(int id);
  VEventBox* SearchEventBoxIDByLevel(int id, int level);
  VEventPoint* SearchEventPointID(int id);
  VEventPoint* SearchEventPointIDByLevel(int id, int level);

  // The host reports a character's contact with a box (after its own inside or
  // crossing test); OnCollisionEventObjectCallBack is raised with a VMazeGUICallData
  // for an open-maze box, a VLuaCallData for a scene-directing check box and a
  // VEventObjectCallData for any other box. enter points to a 32-bit value (null reads
  // as 0). Points raise nothing.
  void OnAfterCollisionedEventObject(const VEventObject& object, void* enter);
  // Raised for every reported contact (callback number 420); the host registers on it.
  static VisCallback_cl OnCollisionEventObjectCallBack;

  // Puts the level's event objects of a batch file into the scene: one box or point
  // entity per record of the level's table for the layer mask (a negative mask: every
  // record of the file). 1 when every record was handled; 0, with the scene left as it
  // was, when the level is outside 0..27, the file cannot be read or an entity cannot
  // be created.
  int LoadBatch(const char* szFileName, int iLevel, int iLayerMask);
  // Monster counts of the spawn boxes of a loaded batch file on a level (Common layer):
  // uncertain spawns count 9999, certain ones add the box's maximum entity count up to
  // 9999. 1 when the batch resource is loaded, else 0.
  int GetMonsterInfoFromBatchFile(const char* szFileName, int iLevel, std::map<uint32_t, int>& counts);

  // Layers the editor drawing shows.
  void SetVisibleLayerBitmask(unsigned int mask) { m_iVisibleLayerBitmask = mask; }
  unsigned int GetVisibleLayerBitmask() const { return m_iVisibleLayerBitmask; }

  // Doors of the scene (their init and de-init add and remove them).
  void AddGateEntity(VisBaseEntity_cl& entity);
  void DeleteGateEntity(VisBaseEntity_cl& entity);
  void ClearGateEntitiesList();
  const std::vector<VisBaseEntity_cl*>& GetGateEntityList() const { return m_GateEntityCollection; }
  int GetGateEntityCount() const { return (int)m_GateEntityCollection.size(); }
  void SetTargetGate(VisBaseEntity_cl* pEntity) { m_pTargetGate = pEntity; }
  VisBaseEntity_cl* GetTargetGate() const { return m_pTargetGate; }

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
  // Event objects (VQuenvarelSceneManager_EventObjects.cpp).
  void AppendEventObject(VEventObject* pObject);
  void RemoveFromLists(VEventObject* pObject, bool bAllOccurrences);
  void RebuildEventObjectIndex();
  void IndexEventObject(VEventObject* pObject);
  void UnindexEventObject(VEventObject* pObject);
  VEventObject* FindIndexed(bool bBoxes, bool bByGenerateID, int id);
  void ReleaseEventObjectResources();
  void TickInteractionBoxes(float dt);
  void DrawEditorLinkLines();
  void RenderEventObjectMarkers();
  void ReleaseEventObjectMarkers();
  void DeleteEventObjectResources();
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
  std::vector<VSmartPtr<VEventObjectResource>> m_EventObjectResourceList;
  // Identifier indexes of the two flat lists: per identifier its first object in list
  // order (null while it has to be found again by a walk) and how many objects carry it.
  // Every write to an identifier field reaches them through OnEventObjectIDChanged; a
  // hit is checked against the field and a miss walks the list, so a write the index
  // did not hear of is found as well (and the index rebuilt).
  struct IndexEntry {
    VEventObject* m_pFirst = nullptr;
    uint32_t m_iCount = 0;
  };
  typedef VIdentifierMap<IndexEntry> EventObjectIndex;
  EventObjectIndex m_BoxByID, m_BoxByGenerateID, m_PointByID, m_PointByGenerateID;
  bool m_bIndexStale = false;
  uint64_t m_iNextListOrder = 0;
  // The interaction boxes among the boxes of type 12, in list order: what the game's Tick
  // advances every frame, read without touching any other object. A change of the lists
  // during a frame's ticks is noticed by the change count.
  std::vector<VInterActionBox*> m_InteractionBoxes;
  std::vector<VInterActionBox*> m_TickedBoxes;  // kept between frames to spare the allocation
  uint64_t m_iListChanges = 0;
  // The editor's link lines: per frame, the spawn boxes of each event identifier (the first
  // one's position, then each one's next) and the first two points of each type and identifier.
  typedef VIdentifierMap<std::pair<size_t, size_t>> LinkIndex;
  LinkIndex m_LinkSpawnBoxes;
  std::vector<size_t> m_LinkSpawnNext;
  LinkIndex m_LinkPoints[EVENT_POINT_TYPE_COUNT];

  VSmartPtr<VisBaseEntity_cl> m_spBoxMarker, m_spPointMarker;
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
