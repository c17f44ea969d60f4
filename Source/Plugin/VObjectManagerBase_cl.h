// Base of the host's managers of game entities: it keeps the entities it created
// or was given, creates entities from a class name and a model file, removes them
// by pointer or by object key, and lets go of an entity that the library
// announces gone (hub member 1). One manager, the host's choice, is published as
// the class-wide instance through which the library's effects reach every
// managed entity.
//
// The collection holds its entities weakly: an entity the engine disposes of, by
// whatever road, leaves every manager's collection. Destroy a manager before the
// library unloads (it leaves the hub in its destructor).
#pragma once

#include "Base/VBase.h"
#include "Base/VCallback.h"
#include "Base/VDispatch.h"
#include "Vision/VisEntityCollection_cl.h"

class VisBaseEntity_cl;

class V_EXPORT VObjectManagerBase_cl : public IVisCallbackHandler_cl {
 public:
  enum { INITIAL_CAPACITY = 256, GROW_BY = 1024 };

  ~VObjectManagerBase_cl() override;
  VObjectManagerBase_cl(const VObjectManagerBase_cl&) = delete;
  VObjectManagerBase_cl& operator=(const VObjectManagerBase_cl&) = delete;

  // The published manager; null until one is published or after it is destroyed.
  static VObjectManagerBase_cl* GetInstance() { return ms_this; }
  // The published manager's collection (empty without one): the characters the
  // library's effects (projectiles, the trap, chains) look among.
  static const VisEntityCollection_cl* EntityOfAll();

  // Hub member 1 removes the entity it names from the collection.
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
  // The collection, without the entities that have gone.
  virtual const VisEntityCollection_cl* GetEntityOfAll();
  // An entity of the class with the model (scaling 1), appended; null when the engine makes none.
  virtual VisBaseEntity_cl* CreateObject(const char* className, const char* modelFile);
  // Appends an entity (null is ignored); the id is not used.
  virtual void AppendEntity(unsigned long id, VisBaseEntity_cl* entity);
  // Removes the entity from the scene and from the collection; 0 when it is not held.
  virtual int RemoveEntity(VisBaseEntity_cl* entity);
  // The same for the first entity whose object key is key (exact comparison).
  virtual int RemoveEntity(const char* key);
  // Empties the collection; the entities stay in the scene.
  virtual void RemoveAllEntity();
  // 1 when an entity of the collection has the object key key (exact comparison).
  virtual int HasEntity(const char* key);

  static VObjectManagerBase_cl* ms_this;

  // A walk over the published manager's collection, for the library's effects that test
  // the characters one by one. Their tests call the characters' overrides and their hits
  // send messages: the host may meanwhile let entities go (the collection closes up),
  // append others, empty the collection or destroy the manager itself. The walk goes on
  // after the current entry wherever it stands now (an entry that left had its follower
  // moved into its place), visits what was appended, and ends once the manager is gone.
  // The walk is a call out (VDispatchScope): a level change asked for meanwhile waits.
  // It allocates nothing.
  //   for (VObjectManagerBase_cl::EntityWalk walk; walk.Next();) { VisBaseEntity_cl* e = walk.Get(); ... }
  // The effects walk their own lists of characters the same way (the list must live as
  // long as the walk: it belongs to the effect, an entity): the characters they tell may
  // let characters go from the list, append others or empty it.
  class V_EXPORT EntityWalk {
   public:
    EntityWalk();
    explicit EntityWalk(const VisEntityCollection_cl& collection);
    ~EntityWalk();
    EntityWalk(const EntityWalk&) = delete;
    EntityWalk& operator=(const EntityWalk&) = delete;
    // Moves to the next entry; false at the end, without a published manager, or once
    // the manager went.
    bool Next();
    // The current entry: null for an entity that has gone.
    VisBaseEntity_cl* Get() const { return m_pCurrent; }
    // The place of the current entry in the collection now (-1 before the first Next).
    int GetIndex() const { return m_iAt; }

   private:
    friend class VObjectManagerBase_cl;
    VObjectManagerBase_cl* m_pManager;
    const VisEntityCollection_cl* m_pCollection;
    VisBaseEntity_cl* m_pCurrent = nullptr;
    int m_iAt = -1;
    EntityWalk* m_pOuter;
    VDispatchScope m_Dispatch{VDispatchScope::HeardLater{}};  // heard once the walk is listed
#ifdef QV_CALL_OUT_SWEEP
    VCallOutSweep::InProgress<VObjectManagerBase_cl> m_InProgress{
        m_pManager, [](const void* pWalk) { return static_cast<const EntityWalk*>(pWalk)->m_pManager != nullptr; }, this};
#endif
    void Hear();
  };

 protected:
  VObjectManagerBase_cl();
  static void SetInstance(VObjectManagerBase_cl* manager) { ms_this = manager; }

  VisEntityCollection_cl m_EntityCollection;

 private:
  int FindKey(const char* key) const;
  static EntityWalk* s_pWalks;  // the innermost walk under way
};
