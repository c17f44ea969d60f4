// The game object: creates, lists, finds and disposes entities and carries
// engine messages between objects.
#pragma once

#include <vector>

#include "Base/hkvMath.h"
#include "Vision/VisBaseEntity_cl.h"

class VISION_APIFUNC VisGame_cl {
 public:
  VisGame_cl();
  ~VisGame_cl();
  VisGame_cl(const VisGame_cl&) = delete;
  VisGame_cl& operator=(const VisGame_cl&) = delete;

  // Builds an entity of the named class through the type registry, places it,
  // gives it the model and the properties ("name=value;...") and calls its
  // InitFunction. An unknown class, a class without factory or a class that is not
  // an entity gives null and a warning.
  VisBaseEntity_cl* CreateEntity(const char* szClassName, const hkvVec3& vPos, const char* szModelFile = nullptr,
                                 const char* szProperties = nullptr);
  // The same with the orientation (yaw, pitch, roll) and the entity key set before InitFunction.
  VisBaseEntity_cl* CreateEntity(const char* szClassName, const hkvVec3& vPos, const hkvVec3& vOrientation,
                                 const char* szKey, const char* szModelFile, const char* szProperties);
  // The same for a class record.
  VisBaseEntity_cl* CreateEntity(VType* pType, const hkvVec3& vPos, const char* szModelFile = nullptr,
                                 const char* szProperties = nullptr);

  // Entities in creation order; entities waiting for disposal are still listed
  // (their disposing flag is set).
  int GetEntityCount() const { return (int)m_Entities.size(); }
  VisBaseEntity_cl* GetEntity(int i) const;
  const std::vector<VisBaseEntity_cl*>& GetEntities() const { return m_Entities; }
  bool IsEntityInGame(const VisBaseEntity_cl* pEntity) const;

  // First living entity with this key (case-insensitive), optionally of a type; null when none.
  VisBaseEntity_cl* SearchEntity(const char* szKey, VType* pType = nullptr) const;
  // Every living entity with this key, appended to dest; returns how many were found.
  int SearchEntity(const char* szKey, std::vector<VisBaseEntity_cl*>& dest, VType* pType = nullptr) const;
  // Every living entity whose key is one of the keys.
  int SearchEntities(const std::vector<const char*>& keys, std::vector<VisBaseEntity_cl*>& dest) const;

  // Marks the entity as disposing and queues it; see VisBaseEntity_cl::Remove.
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // Disposes every queued entity now: DeInitFunction, components removed, the
  // game's reference dropped. The frame driver calls it at the end of each frame.
  void DisposeRemovedEntities();
  // Removes and disposes every entity (scene unload, engine shut-down).
  void DisposeAllEntities();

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
  void DisposeEntity(VisBaseEntity_cl* pEntity);
  VisBaseEntity_cl* CreateEntityInternal(VType* pType, const hkvVec3& vPos, const hkvVec3* pOrientation, const char* szKey,
                                         const char* szModelFile, const char* szProperties);

  std::vector<VisBaseEntity_cl*> m_Entities;  // the game holds one reference on each
  std::vector<VisBaseEntity_cl*> m_Removed;
  std::vector<PostedMsg> m_Posted;
  std::vector<PostedMsg> m_Delivering;  // the batch being delivered; withdrawn entries get a null receiver
  bool m_bDisposing = false;
  bool m_bDelivering = false;
  bool m_bThinking = false;
};
