// The game object: creates, lists, finds and disposes entities and carries
// engine messages between objects.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Base/VPointerMap.h"
#include "Base/VReentrantList.h"
#include "Base/hkvMath.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisEntityTemplate_cl.h"

class VArchive;
class VisLightSource_cl;
class VisPath_cl;
class VisStaticMeshInstance_cl;

class VISION_APIFUNC VisGame_cl {
 public:
  VisGame_cl();
  ~VisGame_cl();
  VisGame_cl(const VisGame_cl&) = delete;
  VisGame_cl& operator=(const VisGame_cl&) = delete;

  // Builds an entity of the named class through the type registry, places it,
  // gives it the model and the properties ("name=value;...") and calls its
  // InitFunction. An unknown class, a class without factory or a class that is not
  // an entity gives null and a warning. An entity that its own InitFunction disposed
  // of (removed and disposed, DisposeAllEntities, a scene loaded or unloaded) is not
  // touched again and gives null, without a warning; one that it only removed while the
  // game cannot dispose (entities think, a disposal pass runs) still lives and is given,
  // disposing (IsDisposing()), and goes with the next disposal.
  VisBaseEntity_cl* CreateEntity(const char* szClassName, const hkvVec3& vPos, const char* szModelFile = nullptr,
                                 const char* szProperties = nullptr);
  // The same with the orientation (yaw, pitch, roll) and the entity key set before InitFunction.
  VisBaseEntity_cl* CreateEntity(const char* szClassName, const hkvVec3& vPos, const hkvVec3& vOrientation,
                                 const char* szKey, const char* szModelFile, const char* szProperties);
  // The same from a template (class record, else class name; model, placement,
  // scaling, key and properties).
  VisBaseEntity_cl* CreateEntity(const VisEntityTemplate_cl& templ);
  // The same for a class record.
  VisBaseEntity_cl* CreateEntity(VType* pType, const hkvVec3& vPos, const char* szModelFile = nullptr,
                                 const char* szProperties = nullptr);

  // Reads one entity stored with VArchive::WriteObject (its class's Serialize) and
  // puts it into the game as the scene loader does: it enters the entity list and
  // its InitFunction runs; then, unless it is disposing, it is asked whether it wants
  // the deserialization callback and told. Null, with a warning, when the archive holds
  // no entity or is damaged (a half-read entity is destroyed without entering the
  // game); null, without one, when the entity's InitFunction or callback disposed of it
  // (it is neither asked nor told afterwards), as for CreateEntity.
  VisBaseEntity_cl* LoadEntity(VArchive& ar);

  // Entities in creation order; entities waiting for disposal are still listed
  // (their disposing flag is set), disposed ones are not.
  int GetEntityCount() const { return (int)(m_Entities.size() - m_iVacantSlots); }
  VisBaseEntity_cl* GetEntity(int i) const;
  const std::vector<VisBaseEntity_cl*>& GetEntities() const;
  bool IsEntityInGame(const VisBaseEntity_cl* pEntity) const { return pEntity && m_EntitySlot.Contains(pEntity); }

  // First living entity with this key (case-insensitive), optionally of a type; null when none.
  VisBaseEntity_cl* SearchEntity(const char* szKey, VType* pType = nullptr) const;
  // Every living entity with this key, appended to dest; returns how many were found.
  int SearchEntity(const char* szKey, std::vector<VisBaseEntity_cl*>& dest, VType* pType = nullptr) const;
  // Every living entity whose key is one of the keys.
  int SearchEntities(const std::vector<const char*>& keys, std::vector<VisBaseEntity_cl*>& dest) const;

  // Paths of the scene: the game holds a reference on each listed path; the scene's
  // unload disposes them (their weak references go null).
  void AddPath(VisPath_cl* pPath);
  void RemovePath(VisPath_cl* pPath);
  int GetPathCount() const { return (int)m_Paths.size(); }
  VisPath_cl* GetPath(int i) const;
  // First path with this key (case-insensitive); null when none.
  VisPath_cl* SearchPath(const char* szKey) const;
  void DisposeAllPaths();

  // Static mesh instances of the scene: listed with a reference each; the scene's
  // unload and the shut-down dispose of them.
  void AddStaticMeshInstance(VisStaticMeshInstance_cl* pInstance);
  void RemoveStaticMeshInstance(VisStaticMeshInstance_cl* pInstance);
  int GetStaticMeshInstanceCount() const { return m_StaticMeshes.GetCount(); }
  VisStaticMeshInstance_cl* GetStaticMeshInstance(int i) const;
  // First listed instance with this key (case-insensitive); null when none.
  VisStaticMeshInstance_cl* SearchStaticMeshInstance(const char* szKey) const;
  void DisposeAllStaticMeshInstances();

  // Light sources of the scene that the game keeps (a reference each; the scene's
  // unload and the shut-down dispose of them). Lights made elsewhere live as long as
  // their holders.
  void AddLightSource(VisLightSource_cl* pLight);
  void RemoveLightSource(VisLightSource_cl* pLight);
  int GetLightSourceCount() const { return m_Lights.GetCount(); }
  void DisposeAllLightSources();
  // First light of the engine (any holder), in creation order, whose key is the name
  // (case-insensitive); disposed lights are not found. Null when none.
  VisLightSource_cl* SearchLightSource(const char* szName) const;

  // Marks the entity as disposing and queues it; see VisBaseEntity_cl::Remove.
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Disposes every queued entity now: DeInitFunction, components removed, the
  // game's reference dropped. The frame driver does so at the end of each frame.
  // Asked for from inside a call out (VDispatch.h) it waits for the next safe point, as
  // every level change does (VisFrameDriver_cl::LoadScene).
  void DisposeRemovedEntities();
  // Removes and disposes every entity (scene unload, engine shut-down). From inside a
  // call out it waits for the next safe point.
  void DisposeAllEntities();
  // Whether removed entities wait for their disposal.
  bool HasRemovedEntities() const;

  // Entities left in the game by their makers (VisBaseEntity_cl::SetMaker): each time every
  // entity is disposed of at once (DisposeAllEntities, a scene unload, the shut-down), the
  // entities whose maker was already gone and that nobody had removed are counted, before
  // the pass. The count runs for the process (a check compares it before and after);
  // the first few are named ("class 'model'"). Nothing is counted per frame.
  static int GetEntitiesLeftByMakers();
  static const std::vector<std::string>& GetEntitiesLeftByMakersNamed();
  // Starts the count again (a check that leaves entities behind on purpose gives back the
  // count it found).
  static void ForgetEntitiesLeftByMakers();

  // Messages. SendMsg calls the receiver's MessageFunction at once. PostMsg queues
  // the message for the end of the frame, where queued messages are delivered in
  // the order they were posted; messages posted during that delivery wait for the
  // next frame. A null receiver is ignored.
  void SendMsg(VisTypedEngineObject_cl* pDest, int iID, intptr_t iParamA = 0, intptr_t iParamB = 0);
  void PostMsg(VisTypedEngineObject_cl* pDest, int iID, intptr_t iParamA = 0, intptr_t iParamB = 0);
  // Withdraws queued messages to the receiver: of one id, or all with id -1.
  // Returns how many were withdrawn. Destroying an object withdraws its messages.
  int RemoveMsg(VisTypedEngineObject_cl* pDest, int iID = -1);
  int RemovePostMsg(VisTypedEngineObject_cl* pDest) { return RemoveMsg(pDest, -1); }
  int GetPostedMessageCount() const;
  // Delivers the queued messages (the frame driver calls it at the end of each frame).
  void ProcessMessageQueue();

  // Think pass of one frame: pre-think, then think, of every living entity whose
  // functions are switched on. Entities created meanwhile think from the next frame.
  void RunThinkFunctions();
  // Animation pass of one frame: every living entity advances its animation
  // config by dt (creation order; the events crossed reach the listeners now).
  // Inside the editor only while the scene runs, as the think pass.
  void UpdateAnimations(float dt);

  // Immediate debug drawing of the frame (recorded in the frame record): "line"
  // (see VisRenderer_cl::DrawLine), "cube" (text the colour "AARRGGBB"; values the
  // centre, the edge length) and "message3d" (the text; values the position).
  void DrawSingleLine(const hkvVec3& from, const hkvVec3& to, VColorRef color, float width = 1.0f);
  void DrawCube(const hkvVec3& centre, float size, VColorRef color);
  void DrawMessage3D(const char* text, const hkvVec3& position);

  // False once the game object is gone (objects destroyed at process exit check it).
  static bool IsAlive();

 private:
  friend class VisBaseEntity_cl;
  void ForgetEntity(VisBaseEntity_cl* pEntity);  // an entity destroyed by other means

  struct PostedMsg {
    VisTypedEngineObject_cl* pDest;
    int iID;
    intptr_t iParamA, iParamB;
  };
  friend class VisFrameDriver_cl;
  friend class VisPluginManager_cl;
  // The level changes themselves, carried out at once (the frame driver's safe points). A
  // disposal pass takes the entities removed when it begins and, a generation after each, those
  // their disposals remove, up to iGenerations generations (the rest wait for the next pass).
  void DisposeRemovedEntitiesNow(int iGenerations = VDispatch::MAX_CLEAN_UP_ROUNDS);
  void DisposeAllEntitiesNow();
  // One round of a stop's disposal of every entity (VNoThrow::RepeatWhileLeft): every entity
  // listed now removed, and a pass of iGenerations generations. The entities left by their
  // makers are counted by the caller, once.
  void DisposeAllEntitiesRound(int iGenerations);
  void CountEntitiesLeftByMakers() const;
  void DisposeEntity(VisBaseEntity_cl* pEntity);
  void LetGoOfEntity(VisBaseEntity_cl* pEntity);  // disposal after the DeInitFunction
  void VacateSlot(const VisBaseEntity_cl* pEntity);
  void CloseVacantSlots() const;
  void CountWithdrawn(VisTypedEngineObject_cl* pDest, int iCount);
  VisBaseEntity_cl* CreateEntityInternal(VType* pType, const hkvVec3& vPos, const hkvVec3* pOrientation, const char* szKey,
                                         const char* szModelFile, const char* szProperties, const hkvVec3* pScaling = nullptr);

  // The game holds one reference on each listed entity. A disposed entity leaves a
  // null slot behind (every loop here skips it); the slots are closed, order kept,
  // once at the end of the disposal pass or when the list is handed out, so callers
  // never see a hole or an entity whose DeInitFunction has returned. m_EntitySlot
  // answers membership without touching the entity, whose pointer may be stale; it
  // lies in one array, so listing and unlisting an entity allocate nothing.
  mutable std::vector<VisBaseEntity_cl*> m_Entities;
  mutable VPointerMap<size_t> m_EntitySlot;  // listed entity -> its index
  mutable size_t m_iVacantSlots = 0;
  // Entities waiting for disposal in removal order; those before m_iRemovedHead are
  // done. A null entry is an entity destroyed while it waited.
  std::vector<VisBaseEntity_cl*> m_Removed;
  size_t m_iRemovedHead = 0;
  std::vector<PostedMsg> m_Posted;
  std::vector<VSmartPtr<VisPath_cl>> m_Paths;
  // Listed, found and taken out in constant time; a dispose-all walks them in place.
  VReentrantList<VisStaticMeshInstance_cl, VSmartPtr<VisStaticMeshInstance_cl>> m_StaticMeshes;
  VReentrantList<VisLightSource_cl, VSmartPtr<VisLightSource_cl>> m_Lights;
  std::vector<PostedMsg> m_Delivering;  // the batch being delivered; withdrawn entries get a null receiver
  // How many queued messages (m_Posted and undelivered m_Delivering) each receiver has.
  std::unordered_map<const VisTypedEngineObject_cl*, int> m_PostedPerReceiver;
  bool m_bDisposing = false;
  bool m_bDelivering = false;
  bool m_bThinking = false;

  // A pass over the entity list that calls out (the think and animation passes): the
  // place it goes on from and the place it ends before. Closing the slots moves both onto
  // the same entities, so a pass goes on where it stood, whatever the list did meanwhile.
  struct EntityPass {
    explicit EntityPass(const VisGame_cl& game);
    ~EntityPass();
    EntityPass(const EntityPass&) = delete;
    EntityPass& operator=(const EntityPass&) = delete;
    const VisGame_cl& m_Game;
    size_t m_iNext;
    size_t m_iEnd;
    EntityPass* m_pOuter;
  };
  mutable EntityPass* m_pPasses = nullptr;  // the innermost pass under way
};
