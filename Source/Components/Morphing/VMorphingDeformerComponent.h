// Drives one morph target (a vertex sequence without length used as a blend
// shape, typically a facial expression) on its entity's model with a weight
// between 0 and 1. On attachment the entity gets a skeletal animation with a
// morphing deformer, unless its config comes from outside (UseGameTable): then
// the owner hands it in through SetAnimConfig.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Vision/IVObjectComponent.h"

class VisAnimConfig_cl;
class VisAnimSequence_cl;
class VisMorphingDeformer_cl;
class VisAnimFinalSkeletalResult_cl;
class VDynamicMesh;

class V_EXPORT VMorphingDeformerComponent : public IVObjectComponent {
 public:
  static constexpr char ARCHIVE_VERSION = 0;

  VMorphingDeformerComponent();
  ~VMorphingDeformerComponent() override;

  virtual void SetAnimConfig(VisAnimConfig_cl* pConfig);
  virtual void SetMorphWeight(float fWeight);
  virtual void SetMorphTarget(VisAnimSequence_cl* pSequence, bool bRemoveOld);
  int HasMorphingAnimation() const { return m_bHasMorphingAnimation ? 1 : 0; }

  VisMorphingDeformer_cl* GetMorphingDeformer() const { return m_spDeformer; }
  VisAnimConfig_cl* GetCreatedConfig() const { return m_pConfig; }
  VisAnimFinalSkeletalResult_cl* GetSkeletalResult() const { return m_pSkeletalResult; }
  int GetMorphTargetIndex() const { return m_iMorphTargetIndex; }

  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void Serialize(VArchive& ar) override;

  V_DECLARE_SERIAL(VMorphingDeformerComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VMorphingDeformerComponent)

  int ChoiceSequenceSet = 0;
  float ChoiceMorphingWeight = 1.0f;
  VString VertexAnimationName;
  BOOL UseGameTable = FALSE;

 private:
  VDynamicMesh* OwnerMesh() const;
  void SetUp();

  int m_iMorphTargetIndex = -1;
  bool m_bHasMorphingAnimation = false;
  VisAnimConfig_cl* m_pConfig = nullptr;  // not owned: the entity holds it
  VSmartPtr<VisMorphingDeformer_cl> m_spDeformer;
  VisAnimFinalSkeletalResult_cl* m_pSkeletalResult = nullptr;
};
