// Manager of the boss-death direction: while shown, the characters and particle
// effects chosen for it are drawn into a texture of their own and set apart from
// the rest of the picture. It keeps plain lists instead of records (entities,
// duplicates allowed, held weakly; particle effects, each once, with one reference)
// and is shown and hidden as a whole instead of timing out.
#pragma once

#include <span>
#include <vector>

#include "Renderer/EntityEffects/VEffectMoverList.h"
#include "Renderer/EntityEffects/VEntityEffectManagerBase.h"
#include "Vision/VisEntityCollection_cl.h"

class VBossDeathPostProcess;
class VisObject3D_cl;

class VBossDeathDirectionManager : public VEntityEffectManagerBase {
 public:
  enum eState : int { STATE_CREATED = 1, STATE_SHOWN = 2 };

  VBossDeathDirectionManager();
  ~VBossDeathDirectionManager() override;

  // Shows the effect: the post-processor is made on the node at the first show (and again
  // when a world de-initialisation took it away) and switched on. False when it cannot be made.
  bool Show(IVRendererNode* pNode);
  // Switches the post-processor off and empties both lists.
  void Hide();
  int GetState() const { return m_iState; }

  void AddEntity(VisBaseEntity_cl* pEntity);
  // Takes out the entity's first entry.
  void RemoveEntity(VisBaseEntity_cl* pEntity);
  // A character: each of its entities appended; its boss-death flag set. Nothing without a character.
  void AddMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // Takes out every entity the character was added with and the given ones; clears its flag.
  void RemoveMover(VisBaseEntity_cl* pCharacter, std::span<VisBaseEntity_cl* const> entities);
  // A particle effect (or any scene object) whose groups are drawn: held once, with a reference.
  void AddObject(VisObject3D_cl* pObject);
  void RemoveObject(VisObject3D_cl* pObject);
  // Empties the entity list and lets go of the objects.
  void Clear();

  void RemoveAll() override { Clear(); }
  int GetRecordCount() const override { return GetEntityCount() + GetObjectCount(); }
  // Entries of entities that are still there (a duplicate counts twice).
  int GetEntityCount() const;
  int GetObjectCount() const;
  std::vector<VisBaseEntity_cl*> GetEntities() const;
  std::vector<VisObject3D_cl*> GetObjects() const;
  // The lists by slot, for the pre-pass (null in a slot whose entity or object has gone).
  size_t GetEntitySlotCount() const { return (size_t)m_Entities.GetNumEntries(); }
  VisBaseEntity_cl* GetEntityAt(size_t i) const { return m_Entities.GetEntry((int)i); }
  // The entity list itself: the pre-pass draws it with VObjectManagerBase_cl::EntityWalk (a
  // draw calls out, and its callback may change the list).
  const VisEntityCollection_cl& GetEntityCollection() const { return m_Entities; }
  size_t GetObjectSlotCount() const { return m_Objects.size(); }
  VisObject3D_cl* GetObjectAt(size_t i) const { return m_Objects[i].m_Object.Get(); }
  VBossDeathPostProcess* GetPostProcess() const;

 protected:
  VEntityEffectPostProcessBase* _NewPostProcess(IVRendererNode* node) override;

 private:
  struct Object_t {
    VisObject3DWeakRef m_Object;
    VSmartPtr<VisObject3D_cl> m_spObject;  // the reference the list holds
  };
  void PurgeGone();

  int m_iState = 0;
  VisEntityCollection_cl m_Entities;
  std::vector<Object_t> m_Objects;
  VEffectMoverList m_Movers;
};
