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
#include "Base/VReentrantList.h"
#include "Base/hkvMath.h"
#include "Characters/CItemSlotType.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "Vision/VWeakRef.h"
#include "EnginePlugin/VPostProcessingBaseComponent.h"

class VForwardRenderingSystem;
class VisRenderContext_cl;
class VisBaseEntity_cl;
class VEventInfoTable;
class VScreenBlur;
class VRadialBlur;
class VCriticalShotedBlur;
class VScreenTextureAnimation;
class VFakeGlowPostProcess;
class VBossDeathDirectionManager;
class VScreenFocusingManager;
class VMotionBlurManager;
class VFakeHDRManager;
class VPostProcessDebug;
class VPostProcessScreenFilter;
class VCustomRimLightingManager;
class VMovementManager;
class VPostProcessDepthOfField;
class VWindowEffectManager;
class VSwayObjectManager;
class ObjectMotionBlur;
class VCustomRimLightingObject;
class VScreenFocusingObject;
class VMovementObject;
class VSwayObject;
class VisParticleEffect_cl;
class CMover;
class VCharacterTraceRenderComponent;
struct VColorRef;
struct VEffectCharacter_t;
enum eScreenBlurAnimationType : int;
enum eScreenFocusingState : int;
enum ePostProcessScreenFilterType : int;
enum eSpecialEffectType : int;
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

  // Special-effect skinning. The per-entity effects need an entity's skinned vertices on
  // the processor: SpecialEffectEditAnimConfig switches its animation config to
  // processor skinning, takes it off the multi-threaded update and marks it
  // (ANIMCONFIG_FLAG_SPECIAL_EFFECT); RecoveryEntityAnimConfig restores the entity's own
  // skinning and the multi-threaded update (when the engine has processors for it) and
  // drops the mark. Both clear the vertex-animation result. Without a config they do nothing.
  static constexpr unsigned int ANIMCONFIG_FLAG_SPECIAL_EFFECT = 0x2;
  void SpecialEffectEditAnimConfig(VisBaseEntity_cl* entity);
  void RecoveryEntityAnimConfig(VisBaseEntity_cl* entity);
  // True when the entity's own animation config (no override owner) carries the mark.
  bool IsSpecialEffectsProcessing(VisBaseEntity_cl* entity) const;

  // Deactivates a post-processor and takes it off the forward rendering system (the object stays).
  static void Helper_RemovePostProcessingComponent(VPostProcessingBaseComponent* pp);

  void Tick(float dt, const hkvVec3& position);

  // Screen effects and managers (null until created). The scene manager makes each
  // on first use on the forward rendering system and owns it; its reset at scene
  // unload deletes the managers and forgets the post-processors it made for the
  // scene; world de-initialisation takes the post-processors off the renderer.
  // (VQuenvarelSceneManager_Effects.cpp)
  VScreenBlur* GetScreenBlur() const;
  void SetScreenBlur(VScreenBlur* p);
  VRadialBlur* GetRadialBlur() const;
  void SetRadialBlur(VRadialBlur* p);
  VCriticalShotedBlur* GetCriticalShotedBlur() const;
  VScreenTextureAnimation* GetScreenTextureAnimation() const;
  VFakeGlowPostProcess* GetFakeGlowPostProcess() const;
  VPostProcessDebug* GetPostProcessDebug() const;
  VPostProcessScreenFilter* GetPostProcessScreenFilter() const;
  VPostProcessDepthOfField* GetPostProcessDepthOfField() const;
  VBossDeathDirectionManager* GetBossDeathDirectionManager() const { return m_pBossDeathDirectionManager; }
  VScreenFocusingManager* GetScreenFocusingManager() const { return m_pScreenFocusingManager; }
  VMotionBlurManager* GetMotionBlurManager() const { return m_pMotionBlurManager; }
  VFakeHDRManager* GetFakeHDRManager() const { return m_pFakeHDRManager; }
  VCustomRimLightingManager* GetCustomRimLightingManager() const { return m_pCustomRimLightingManager; }
  VMovementManager* GetMovementManager() const { return m_pMovementManager; }
  VWindowEffectManager* GetWindowEffectManager() const { return m_pWindowEffectManager; }
  VSwayObjectManager* GetSwayObjectManager() const { return m_pSwayObjectManager; }
  VPostProcessingBaseComponent* GetDepthOfField() const { return m_spDepthOfField; }
  void SetDepthOfField(VPostProcessingBaseComponent* p) { m_spDepthOfField = p; }

  // Post-processors. Every operation does nothing when its conditions fail: no forward
  // rendering system where one is needed, an option off, an object missing.
  // Screen blur (option on; made when missing).
  void ShowScreenBlur(eScreenBlurAnimationType type, float speed);
  // Radial blur (option on; only the maze set-up makes it).
  void ShowRadialBlur();
  void SetRadialBlurMaxTime(float t);
  // Critical-shot blur (made, switched off, when missing); when showing, the type too.
  void ShowCriticalShotedBlur(bool show, int type);
  bool GetCriticalShotedBlurVisible() const;
  // -1 without the blur or while it is hidden.
  int GetCriticalShotedBlurType() const;
  // Switches the blur held off and holds the given one.
  void SetCriticalShotedBlur(VCriticalShotedBlur* p);
  // Screen texture animation (made when missing).
  void ShowScreenTextureAnimation(bool show);
  void SetScreenTextureAnimation(VScreenTextureAnimation* p);
  // Depth of field: showing needs the option; made when missing.
  void ShowPostProcessDepthOfField(bool show);
  void SetParamPostProcessDepthOfField(float fFocusDistance, float fFocusDepth, float fBlurRadius);
  void SetPostProcessDepthOfField(VPostProcessDepthOfField* p);
  // The fake glow (it registers itself when it initialises; nothing without it).
  void SetVisibleFakeHDR(bool show);
  void SetFakeGlowPostProcess(VFakeGlowPostProcess* p);
  // Shadow and depth debug view and the screen filter (made when missing).
  void ShowPostProcessDebug(bool show);
  void SetPostProcessDebug(VPostProcessDebug* p);
  void ShowPostProcessScreenFilter(bool show);
  void SetPostProcessScreenFilterType(ePostProcessScreenFilterType type);
  void SetPostProcessScreenFilter(VPostProcessScreenFilter* p);
  // The window effect (made even without a renderer, when it then cannot start).
  bool WindowEffectActive();

  // Per-entity effects take a character either as a VEffectCharacter_t or as the CMover
  // itself; a CMover is handed on as one (its entities without and with hidden parts,
  // its first equipment item's entities, whether it is the own player, its name). A
  // null CMover does nothing.
  //
  // Boss-death direction (entities and particle effects only while the manager exists).
  void ShowBossDeathDirection(bool show);
  void AddBossDepthDirection(VisBaseEntity_cl& entity);
  void AddBossDepthDirection(VisParticleEffect_cl& effect);
  void AddBossDepthDirection(const VEffectCharacter_t& character);
  void AddBossDepthDirection(CMover& mover);
  void DeleteBossDepthDirection(VisBaseEntity_cl& entity);
  void DeleteBossDepthDirection(VisParticleEffect_cl& effect);
  void DeleteBossDepthDirection(const VEffectCharacter_t& character);
  void DeleteBossDepthDirection(CMover& mover);

  // Object motion blur (adds need the motion-blur option; a single entity within 5000
  // units of the main camera, a character that is the own player).
  void AddMotionBlurEntity(VisBaseEntity_cl& entity, float fDuration, float fVelocity);
  void AddMotionBlurMover(const VEffectCharacter_t& character, float fDuration, float fVelocity);
  void AddMotionBlurMover(CMover& mover, float fDuration, float fVelocity);
  void AttachMotionBlurMover(const VEffectCharacter_t& character, float fVelocity);
  void AttachMotionBlurMover(CMover& mover, float fVelocity);
  void DeleteMotionBlurEntity(VisBaseEntity_cl& entity);
  void DeleteMotionBlurMover(const VEffectCharacter_t& character);
  void DeleteMotionBlurMover(CMover& mover);
  // The manager is made when missing ("MotionBlurIntensity", "MotionBlurVelocity").
  void SetMotionBlurIntensity(float fIntensity);
  void SetMotionBlurVelocity(float fVelocity);
  ObjectMotionBlur* SearchObjectMotionBlur(VisBaseEntity_cl& entity);

  // Fake HDR.
  void AddFakeHDREntity(VisBaseEntity_cl* entity);
  void AddFakeHDRMover(const VEffectCharacter_t& character);
  void AddFakeHDRMover(CMover* mover);
  void DeleteFakeHDREntity(VisBaseEntity_cl* entity);
  void DeleteFakeHDRMover(const VEffectCharacter_t& character);
  void DeleteFakeHDRMover(CMover* mover);

  // Custom rim lighting (adds need the rim light enabled and the motion-blur option; a
  // single entity within 5000 units of the main camera).
  void AddPostProcessCustomRimLightingEntity(VisBaseEntity_cl* entity);
  void AddPostProcessCustomRimLightingMover(const VEffectCharacter_t& character, float fDuration, float fValue, const VColorRef& colour,
                                            float fElapsed);
  void AddPostProcessCustomRimLightingMover(CMover* mover, float fDuration, float fValue, const VColorRef& colour, float fElapsed);
  // The settings of the character's own record, when it has one: duration, elapsed time, value, colour.
  void BackupPostProcessCustomRimLightingMover(const VEffectCharacter_t& character, float& fDuration, float& fElapsed, float& fValue,
                                               VColorRef& colour);
  void BackupPostProcessCustomRimLightingMover(CMover* mover, float& fDuration, float& fElapsed, float& fValue, VColorRef& colour);
  // The skill quarter on the character (bEquipment false) or on its first equipment item.
  void AddSkillQuarter(const VEffectCharacter_t& character, float fDuration, float fValue, float fPulseSpeed, const VColorRef& colour,
                       bool bEquipment, int iUnused);
  void AddSkillQuarter(CMover* mover, float fDuration, float fValue, float fPulseSpeed, const VColorRef& colour, bool bEquipment,
                       int iUnused);
  void DeletePostProcessCustomRimLightingEntity(VisBaseEntity_cl* entity);
  void DeletePostProcessCustomRimLightingMover(const VEffectCharacter_t& character);
  void DeletePostProcessCustomRimLightingMover(CMover* mover);
  VCustomRimLightingObject* SearchCustomRimLightingObject(VisBaseEntity_cl* entity);

  // Screen focusing.
  void ShowScreenFocusing(eScreenFocusingState state, float fSpeed);
  void AddScreenFocusing(VisBaseEntity_cl* entity, float fBlurValue, const VColorRef& colour);
  void AddScreenFocusing(const VEffectCharacter_t& character, float fBlurValue, const VColorRef& colour);
  void AddScreenFocusing(CMover* mover, float fBlurValue, const VColorRef& colour);
  void AddScreenFocusing(VisParticleEffect_cl* effect);
  void DeleteScreenFocusing(VisBaseEntity_cl* entity);
  void DeleteScreenFocusing(const VEffectCharacter_t& character);
  void DeleteScreenFocusing(CMover* mover);
  // Logs "delete particle %s" with the effect file's name after its last backslash.
  void DeleteScreenFocusing(VisParticleEffect_cl* effect);
  VScreenFocusingObject* SearchScreenFocusingObject(VisBaseEntity_cl* entity);

  // Movement after-images (need the motion-blur option and the own player), on the
  // character (bEquipment false) or on its first equipment item.
  void MovementObject(const VEffectCharacter_t& character, float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour,
                      bool bEquipment);
  void MovementObject(CMover* mover, float fDuration, float fInterval, float fCopyLifetime, const VColorRef& colour, bool bEquipment);
  void DeleteMovementEntity(VisBaseEntity_cl* entity);
  void DeleteMovementMover(const VEffectCharacter_t& character);
  void DeleteMovementMover(CMover* mover);
  VMovementObject* SearchMovementObject(VisBaseEntity_cl* entity);

  // Sway.
  void AddSwayObject(const VEffectCharacter_t& character);
  void AddSwayObject(CMover* mover);
  void DeleteSwayObjectEntity(VisBaseEntity_cl* entity);
  void DeleteSwayObjectMover(const VEffectCharacter_t& character);
  void DeleteSwayObjectMover(CMover* mover);
  VSwayObject* SearchSwayObject(VisBaseEntity_cl* entity);

  // Takes the entity out of every manager: motion blur, movement, rim lighting, fake HDR,
  // screen focusing, sway.
  void RemoveSpecialEffects(VisBaseEntity_cl* entity);
  // Gives the character a new after-image component (0.1 s apart, fading at 3 per
  // second, orange, on position changes), and one to each shown entity of its
  // equipment (base parts, then slots, with their second and promotion entities);
  // returns the character's. Null, and nothing made, for a character on its way out.
  VCharacterTraceRenderComponent* AddCharacterTraceRender(CMover& mover);
  // Whether a manager of the kind's set holds the entity (every manager but the kind's own;
  // 5: all of them). A kind outside 0..5 answers true.
  bool IsSpecialEffectsObjectList(eSpecialEffectType kind, VisBaseEntity_cl* entity);
  // Stops (1) or resumes (0) the pre-pass loops of every per-entity effect at once.
  void SetRenderLoopLock(int iLock);
  // Puts every render-loop lock back to 0, as at load (the scene manager's Destroy: a
  // plug-in started again draws its effects).
  static void ResetRenderLoopLocks();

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
  // LoadBatch's second half: the entities of a level table read before (the table's
  // records stay with their resource, which the caller keeps alive). szFileName names
  // the batch in the log. 1 or 0 as LoadBatch.
  int PlaceEventObjects(const VEventInfoTable& table, int iLevel, const char* szFileName);
  // Editor: writes the scene's boxes and points as an event batch file named szOutputName
  // with the extension "vbatch" added. Before writing it gives every object its stored
  // unique identifier, refuses duplicate identifiers, sets the sector planes, links
  // portal exits to their portals and finds the sector of every monster-spawn and
  // server-gate box; each refusal is shown in a message box. 1 when the file was
  // written; 0 when a check refused the save, the name is too long or writing failed.
  int SaveBatch(const char* szOutputName);
  // Monster counts of the spawn boxes of a loaded batch file on a level (Common layer):
  // uncertain spawns count 9999, certain ones add the box's maximum entity count up to
  // 9999. 1 when the batch resource is loaded, else 0.
  int GetMonsterInfoFromBatchFile(const char* szFileName, int iLevel, std::map<uint32_t, int>& counts);

  // Traces the line from vStart to vEnd against the doors; the door hit first, with the
  // touch point in vHitPoint, or null (vHitPoint untouched).
  VisBaseEntity_cl* CollisionGateEntity(const hkvVec3& vStart, const hkvVec3& vEnd, hkvVec3& vHitPoint);
  // The item slot of a host equip-slot code; 255 for codes without one.
  static eCItemSlotType GenerateCItemType(e_EQUIP_SLOT_TYPE eSlot);

  // Layers the editor drawing shows.
  void SetVisibleLayerBitmask(unsigned int mask) { m_iVisibleLayerBitmask = mask; }
  unsigned int GetVisibleLayerBitmask() const { return m_iVisibleLayerBitmask; }

  // Doors of the scene (their init and de-init add and remove them). A door that is
  // disposed without its de-init leaves the collection by itself.
  void AddGateEntity(VisBaseEntity_cl& entity);
  void DeleteGateEntity(VisBaseEntity_cl& entity);
  void ClearGateEntitiesList();
  // The doors in the order they came (entries of disposed doors answer null).
  const std::vector<VWeakRef<VisBaseEntity_cl>>& GetGateEntityList() const { return m_GateEntityCollection; }
  int GetGateEntityCount() const;
  void SetTargetGate(VisBaseEntity_cl* pEntity);
  VisBaseEntity_cl* GetTargetGate() const { return m_TargetGate.Get(); }

  // Entities drawn with the highlight pass; an entity leaves the set when it is disposed.
  void AddHighlightEntity(VisBaseEntity_cl* entity);
  int GetHighlightEntityCount() const;
  float GetHighlightTime() const { return m_fHighlightTime; }
  VCompiledTechnique* GetHighlightTechnique() const { return m_spHighLightEffect; }

  // Names of the event box and point types in type order (box types 0..20, then point types 0..1).
  static const char* GetEventObjectTypeName(int index);

 private:
  VQuenvarelSceneManager();
  template <class>
  friend class VLibraryStatic;  // the one instance (GetInstance)
  VQuenvarelSceneManager(const VQuenvarelSceneManager&) = delete;
  VQuenvarelSceneManager& operator=(const VQuenvarelSceneManager&) = delete;

  void ReleaseSceneEffects();
  // Takes a post-processor off the forward renderer and lets go of it.
  static void ForgetPostProcessor(VSmartPtr<VPostProcessingBaseComponent>& spPostProcessor);
  // Everything of the screen effects that the scene manager holds: managers deleted,
  // post-processors taken off the renderer and dropped.
  void ReleaseAllEffects();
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
  // Facade helpers (VQuenvarelSceneManager_Effects.cpp): the forward rendering system when an
  // effect may be used or made, the managers made on first use.
  VForwardRenderingSystem* EffectRenderer();
  // A post-processor held but not on the renderer (a world de-initialisation took it off)
  // goes back on it, initialised again.
  static void ReattachPostProcessor(VSmartPtr<VPostProcessingBaseComponent>& member, VForwardRenderingSystem* frs);
  VMotionBlurManager* MotionBlurManager(VForwardRenderingSystem* frs);
  VCustomRimLightingManager* CustomRimLightingManager(VForwardRenderingSystem* frs);
  VMovementManager* MovementManager(VForwardRenderingSystem* frs);
  VScreenFocusingManager* ScreenFocusingManager(VForwardRenderingSystem* frs);
  VSwayObjectManager* SwayObjectManager(VForwardRenderingSystem* frs);
  VFakeHDRManager* FakeHDRManager(VForwardRenderingSystem* frs);
  void TickEffectManagers(float dt);
  // The engine callbacks of Init, in registration order.
  static std::vector<VisCallback_cl*> InitCallbacks();

  unsigned int m_iState = QUENVAREL_STATE_LINK_LINES;
  VForwardRenderingSystem* m_pForwardRenderingSystem = nullptr;
  VisRenderContext_cl* m_pMainRenderContext = nullptr;
  int m_iScreenWidth = 0, m_iScreenHeight = 0;
  VisRenderableTexturePtr m_spDistortionScreenTexture;
  hkvVec3 m_vLightDirection{-0.86f, 0.333f, -0.384f};
  std::vector<VWeakRef<VisBaseEntity_cl>> m_GateEntityCollection;

  VSmartPtr<VPostProcessingBaseComponent> m_spScreenBlur, m_spRadialBlur, m_spCriticalShotedBlur, m_spScreenTextureAnimation,
      m_spFakeGlowPostProcess;
  VBossDeathDirectionManager* m_pBossDeathDirectionManager = nullptr;
  VScreenFocusingManager* m_pScreenFocusingManager = nullptr;
  VMotionBlurManager* m_pMotionBlurManager = nullptr;
  VFakeHDRManager* m_pFakeHDRManager = nullptr;
  VSmartPtr<VPostProcessingBaseComponent> m_spPostProcessDebug, m_spPostProcessScreenFilter;
  VCustomRimLightingManager* m_pCustomRimLightingManager = nullptr;
  VMovementManager* m_pMovementManager = nullptr;
  VSmartPtr<VPostProcessingBaseComponent> m_spDepthOfField;
  VWindowEffectManager* m_pWindowEffectManager = nullptr;
  VSwayObjectManager* m_pSwayObjectManager = nullptr;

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
  // advances every frame, read without touching any other object. A box's tick may reach
  // code that lists or removes boxes: one that leaves is not ticked, one that comes waits
  // for the next frame.
  VReentrantList<VEventObject> m_InteractionBoxes;
  // The editor's link lines: per frame, the spawn boxes of each event identifier (the first
  // one's position, then each one's next) and the first two points of each type and identifier.
  typedef VIdentifierMap<std::pair<size_t, size_t>> LinkIndex;
  LinkIndex m_LinkSpawnBoxes;
  std::vector<size_t> m_LinkSpawnNext;
  // The event objects the marker pass draws, as the lists stood when it began (its room is
  // kept from frame to frame).
  std::vector<VEventObject*> m_MarkerWalk;
  LinkIndex m_LinkPoints[EVENT_POINT_TYPE_COUNT];

  VSmartPtr<VisBaseEntity_cl> m_spBoxMarker, m_spPointMarker;
  VCompiledTechniquePtr m_spEventObjectEffect;
  std::vector<VWeakRef<VisBaseEntity_cl>> m_HighlightSet;
  int m_iHighlightColorRegister = -1;
  VCompiledTechniquePtr m_spHighLightEffect;
  bool m_bHighLightEffectAsked = false;  // the shader library was asked for since the technique was last released
  float m_fHighlightTime = 0.0f;
  unsigned int m_iVisibleLayerBitmask = 1;
  uint8_t m_iMSAA = 0;
  uint8_t m_iMSAAApplied = 0;
  float m_fCameraRightOffset = 0.0f;
  bool m_bEventBoxVisible = false;
  bool m_bEnableRimLight = true;
  VWeakRef<VisBaseEntity_cl> m_TargetGate;
  VFogHelper* m_pOwnFogHelper = nullptr;  // the fog helper Init made (none in the editor)
  bool m_bPerFrameHooked = false;
};
