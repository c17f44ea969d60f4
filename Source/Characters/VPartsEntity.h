// One body part of a test character: an entity with a transition state machine of
// its own, made from the part's mesh and a transition file.
#pragma once

#include "Base/VString.h"
#include "Plugin/VMakerOfParts.h"
#include "Vision/VisBaseEntity_cl.h"

class VTransitionStateMachine;

class V_EXPORT VPartsEntity : public VisBaseEntity_cl, public VMakerOfParts<VPartsEntity> {
 public:
  VPartsEntity();
  ~VPartsEntity() override;

  // Loads the transition table of the mesh and the file, makes the state machine
  // and gives it the second sequence of the mesh's first sequence set. 1 on
  // success, 0 when the table does not load or there is no such sequence, and 0 with no
  // machine for a part on its way out (Plugin/VMakerOfParts.h: one that set out as its
  // machine joined lets go of the machine again).
  int SetupTransition(const char* szTransitionFile);
  using VMakerOfParts<VPartsEntity>::IsOnItsWayOut;
  VTransitionStateMachine* GetStateMachine() const;

  // Ignores every message.
  void MessageFunction(int, intptr_t, intptr_t) override {}
  // Disposes of the state machine.
  void DeInitFunction() override;

  V_DECLARE_SERIAL(VPartsEntity, V_EXPORT)

 private:
  VSmartPtr<VTransitionStateMachine> m_spStateMachine;
  VString m_sName;
};
