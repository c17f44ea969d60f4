#include "Characters/VPartsEntity.h"

#include "Base/VArchive.h"
#include "Base/VDispatch.h"

#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VTransitionTable.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"

V_IMPLEMENT_SERIAL(VPartsEntity, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

namespace {
constexpr uint16_t RESOURCEFLAG_TRANSITION_KEPT = 0x200;
}

VPartsEntity::VPartsEntity() = default;

VPartsEntity::~VPartsEntity() { SetOutForGood(); }

VTransitionStateMachine* VPartsEntity::GetStateMachine() const { return m_spStateMachine.GetPtr(); }

int VPartsEntity::SetupTransition(const char* szTransitionFile) {
  if (IsOnItsWayOut()) return 0;  // a part on its way out takes no state machine
  VDynamicMesh* mesh = GetMesh();
  const VSmartPtr<VTransitionTable> table = mesh ? VTransitionManager::GlobalManager().LoadTransitionTable(mesh, szTransitionFile) : nullptr;
  if (!table) return 0;
  table->AddResourceFlag(RESOURCEFLAG_TRANSITION_KEPT);
  // DeInitFunction is virtual (a class derived from the part may override it) and the state
  // machine's attachment calls out: the part and the table are held, and the mesh is
  // asked for again afterwards.
  const VCallOutScope<VPartsEntity> callOut(this);
  if (m_spStateMachine) DeInitFunction();
  m_spStateMachine = new VTransitionStateMachine();
  m_spStateMachine->Init(this, table, false);
  AddComponent(m_spStateMachine);
  if (IsOnItsWayOut()) {
    // Set out on its way as its machine joined: the machine comes off again.
    DeInitFunction();
    return 0;
  }
  mesh = GetMesh();
  VisAnimSequenceSet_cl* set = mesh && mesh->GetSequenceSetCount() > 0 ? mesh->GetSequenceSet(0) : nullptr;
  auto* seq = set ? dynamic_cast<VisSkeletalAnimSequence_cl*>(set->GetSequence(1)) : nullptr;
  if (!seq) return 0;
  if (!m_spStateMachine) return 0;  // taken away meanwhile
  m_spStateMachine->SetState(seq);
  if (VisAnimConfig_cl* config = GetAnimConfig()) config->SetSkinningMode(VIS_SKINNINGMODE_HARDWARE);
  return 1;
}

void VPartsEntity::DeInitFunction() {
  const auto deInit = BeginDeInit();
  VSmartPtr<VTransitionStateMachine> machine = std::move(m_spStateMachine);
  if (machine && machine->GetOwner() == this) RemoveComponent(machine);
}
