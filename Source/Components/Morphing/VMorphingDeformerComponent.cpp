/*
 * Connects an entity's model to a morphing deformer and keeps the index of the morph target it
 * currently controls. Attaching runs SetUp, which builds a config with a deformer; with
 * UseGameTable set, SetAnimConfig supplies both from outside instead. SetMorphTarget and
 * SetMorphWeight do nothing until a deformer exists, so one of these two paths has to come first.
 * Edits in the editor end up in the same two methods, and Serialize stores the four editable
 * variables but none of the runtime state.
 */
#include "Components/Morphing/VMorphingDeformerComponent.h"

#include <cstdlib>
#include <cstring>

#include "Base/VArchive.h"
#include "Components/CanAttachToEntity.h"
#include "Components/Morphing/VMorphingDeformer_ComponentManager.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisMorphingDeformer_cl.h"
#include "Base/VisVariable_cl.h"
#include "Vision/VisApiEditor.h"
#include "Vision/VisBaseEntity_cl.h"

V_IMPLEMENT_SERIAL(VMorphingDeformerComponent, IVObjectComponent, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VMorphingDeformerComponent, VTypedObject, "Component for simple entity face animation playback", 0,
                "DawnReaver FacialAnimation")
  DEFINE_VAR_INT(VMorphingDeformerComponent, ChoiceSequenceSet, "Models stored in the index of SequenceSet (maybe 0)", "0", 0, 0)
  DEFINE_VAR_VSTRING(VMorphingDeformerComponent, VertexAnimationName, "Name of the morph animation should be attached too (optional)", "",
                     0, 0, "dropdownlist(VertexAnim)")
  DEFINE_VAR_FLOAT(VMorphingDeformerComponent, ChoiceMorphingWeight, "Weight of morph target for vertex-animation. (optional)", "1.0", 0,
                   "Slider(0,1)")
  DEFINE_VAR_BOOL(VMorphingDeformerComponent, UseGameTable, "Facial animation will be played using the data?", "FALSE", 0, 0)
END_VAR_TABLE

VMorphingDeformerComponent::VMorphingDeformerComponent() : IVObjectComponent(0, 0) {}

VMorphingDeformerComponent::~VMorphingDeformerComponent() = default;

VDynamicMesh* VMorphingDeformerComponent::OwnerMesh() const {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  return owner ? owner->GetMesh() : nullptr;
}

// Counts the vertex sequences in all sets of the mesh. Without one there is nothing to morph, so
// the entity keeps the config it has.
void VMorphingDeformerComponent::SetUp() {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  VDynamicMesh* mesh = OwnerMesh();
  int count = 0;
  for (int s = 0; mesh && s < mesh->GetSequenceSetCount(); ++s)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(s))
      for (int i = 0; i < set->GetSequenceCount(); ++i)
        if (VisAnimSequence_cl* seq = set->GetSequence(i); seq && seq->GetType() == VIS_MODELANIM_VERTEX) ++count;
  // Set before the early return, so HasMorphingAnimation also answers correctly when UseGameTable
  // leaves the config to the owner.
  m_bHasMorphingAnimation = count > 0;
  if (count == 0 || UseGameTable) return;
  VisMorphingDeformer_cl* deformer = nullptr;
  // The local smart pointer keeps the new config alive until the entity takes it below; m_pConfig
  // itself holds no reference.
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalMorphingConfig(mesh, &m_pSkeletalResult, &deformer);
  if (!config) return;
  m_pConfig = config;
  m_spDeformer = deformer;
  // The owner cannot be null here: a count above zero needs a mesh, and OwnerMesh only gives one
  // for a base entity.
  owner->SetAnimConfig(config);
}

void VMorphingDeformerComponent::SetOwner(VisTypedEngineObject_cl* pOwner) {
  // The base class goes first because SetUp and OwnerMesh read the new owner back through
  // GetOwner.
  IVObjectComponent::SetOwner(pOwner);
  VMorphingDeformer_ComponentManager& manager = VMorphingDeformer_ComponentManager::GlobalManager();
  if (!pOwner) {
    manager.GetCollection().Remove(this);
    // What the entity held goes with it; nothing of it is used any more.
    m_pConfig = nullptr;
    m_pSkeletalResult = nullptr;
    m_spDeformer = nullptr;
    m_iMorphTargetIndex = -1;
    return;
  }
  manager.GetCollection().AddUnique(this);
  SetUp();
}

void VMorphingDeformerComponent::SetAnimConfig(VisAnimConfig_cl* pConfig) {
  VisBaseEntity_cl* owner = vdynamic_cast<VisBaseEntity_cl>(GetOwner());
  if (!owner) return;
  // Holds a reference for the whole call, since the config is still used after it has been handed
  // to the entity.
  VSmartPtr<VisAnimConfig_cl> keep = pConfig;
  owner->SetAnimConfig(pConfig);
  if (!pConfig) return;
  m_spDeformer = pConfig->CreateMorphingDeformer();
  m_pSkeletalResult = pConfig->GetFinalResult();
  // A target index belongs to the deformer that issued it, so the old one must not be used on the
  // new deformer.
  m_iMorphTargetIndex = -1;
}

// Adds the sequence as a target and makes it the one SetMorphWeight controls. With bRemoveOld
// false the earlier target stays on the deformer at its last weight, but this component no longer
// keeps its index.
void VMorphingDeformerComponent::SetMorphTarget(VisAnimSequence_cl* pSequence, bool bRemoveOld) {
  if (!m_spDeformer) return;
  if (bRemoveOld && m_iMorphTargetIndex >= 0) {
    m_spDeformer->RemoveMorphTarget(m_iMorphTargetIndex);
    m_iMorphTargetIndex = -1;
  }
  // A new target starts at full weight until SetMorphWeight changes it. If adding fails, the index
  // keeps its value: -1 after a removal, otherwise the earlier target.
  const int index = m_spDeformer->AddMorphTarget(pSequence, 1.0f);
  if (index >= 0) m_iMorphTargetIndex = index;
}

void VMorphingDeformerComponent::SetMorphWeight(float fWeight) {
  if (m_spDeformer && m_iMorphTargetIndex >= 0) m_spDeformer->SetMorphTargetWeight(m_iMorphTargetIndex, fWeight);
}

bool VMorphingDeformerComponent::CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) {
  return CanAttachToEntity(this, pObject, sErrorMsgOut);
}

// Applies an edit to the running deformer at once. Only the animation name and the weight are
// handled; a change to another variable has no immediate effect here.
void VMorphingDeformerComponent::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (!GetOwner() || !pVar || !value) return;
  if (std::strcmp(pVar->GetName(), "VertexAnimationName") == 0) {
    VDynamicMesh* mesh = OwnerMesh();
    VisAnimSequenceSet_cl* set = mesh ? mesh->GetSequenceSet(ChoiceSequenceSet) : nullptr;
    for (int i = 0; set && i < set->GetSequenceCount(); ++i) {
      VisAnimSequence_cl* seq = set->GetSequence(i);
      // The type is compared as well as the name, so a skeletal sequence of the same name is
      // passed over. If nothing matches, the current target stays.
      if (seq && seq->GetType() == VIS_MODELANIM_VERTEX && std::strcmp(seq->GetName(), value) == 0) {
        SetMorphTarget(seq, true);
        break;
      }
    }
  } else if (std::strcmp(pVar->GetName(), "ChoiceMorphingWeight") == 0) {
    // Text that is not a number is read by atof as 0, which is then applied as the weight.
    SetMorphWeight((float)std::atof(value));
  }
}

void VMorphingDeformerComponent::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable) return;
  // With no deformer to act on, or no vertex sequence in the model, every variable is shown
  // read-only.
  if (!m_spDeformer || !m_bHasMorphingAnimation) {
    destInfo.m_bReadOnly = true;
    return;
  }
  VDynamicMesh* mesh = OwnerMesh();
  const int sets = mesh ? mesh->GetSequenceSetCount() : 0;
  const char* name = pVariable->GetName();
  if (std::strcmp(name, "VertexAnimationName") == 0 || std::strcmp(name, "ChoiceMorphingWeight") == 0) {
    // The name and weight can be edited only while the chosen set exists: with two sets, 0 and 1
    // are accepted and 2 locks both fields.
    if (ChoiceSequenceSet < 0 || ChoiceSequenceSet >= sets) destInfo.m_bReadOnly = true;
  } else if (std::strcmp(name, "ChoiceSequenceSet") == 0) {
    // With a single set there is nothing to choose.
    if (sets == 1) destInfo.m_bHidden = true;
  }
}

// Fills the editor's drop-down list: iParamA carries the list's name, which must match the
// "VertexAnim" given in the variable table, and iParamB points to the string list that receives
// the entries.
void VMorphingDeformerComponent::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  if (iID != VIS_MSG_EDITOR_GETSTANDARDVALUES || !iParamA || !iParamB) return;
  if (std::strcmp(reinterpret_cast<const char*>(iParamA), "VertexAnim") != 0) return;
  VStrList* list = reinterpret_cast<VStrList*>(iParamB);
  VDynamicMesh* mesh = OwnerMesh();
  for (int s = 0; mesh && s < mesh->GetSequenceSetCount(); ++s)
    if (VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(s))
      for (int i = 0; i < set->GetSequenceCount(); ++i)
        if (VisAnimSequence_cl* seq = set->GetSequence(i); seq && seq->GetType() == VIS_MODELANIM_VERTEX) list->push_back(seq->GetName());
}

void VMorphingDeformerComponent::Serialize(VArchive& ar) {
  IVObjectComponent::Serialize(ar);
  if (ar.IsLoading()) {
    char version = 0;
    // Values are read into locals and copied to the members only after the error check, so a
    // truncated archive cannot leave the component half loaded.
    int32_t set = 0, useTable = 0;
    VString name;
    float weight = 1.0f;
    ar >> version;
    // The version is checked before any other field is read, because the layout that follows is
    // known for this version only.
    if (version != ARCHIVE_VERSION) {
      CDebugLog::GetInstance()->ShowLog(1, "VMorphingDeformerComponent: archive version %d is not known (only %d).", (int)version,
                                        (int)ARCHIVE_VERSION);
      return;
    }
    ar >> set >> name >> weight >> useTable;
    if (ar.IsInErrorState()) {
      CDebugLog::GetInstance()->ShowLog(1, "VMorphingDeformerComponent: the archive ends inside the component (%s).", ar.GetLastError());
      return;
    }
    ChoiceSequenceSet = set;
    VertexAnimationName = name;
    ChoiceMorphingWeight = weight;
    UseGameTable = useTable ? TRUE : FALSE;
  } else {
    // The order and widths must match the loading branch: version, set, name, weight, table flag.
    // The integer and the BOOL are written as 32-bit values.
    ar << ARCHIVE_VERSION << (int32_t)ChoiceSequenceSet << VertexAnimationName << ChoiceMorphingWeight << (int32_t)(UseGameTable ? 1 : 0);
  }
}
