// Fading after-images of an entity: at a fixed interval, while the entity moves,
// its world matrix (and, for an animated entity, a copy of its skinned vertices)
// goes into one of a fixed number of trace slots; every frame the living traces
// are drawn with the "EntityHighlight" technique in one colour, their strength
// fading at a speed per second. The component is its own callback handler.
#pragma once

#include <vector>

#include "Base/VCallback.h"
#include "Base/VVarTableRegistrar.h"
#include "Base/hkvMat4.h"
#include "Base/hkvMath.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VCompiledTechnique.h"

class VisBaseEntity_cl;
class VisMeshBuffer_cl;

class V_EXPORT VCharacterTraceRenderComponent : public IVObjectComponent, public IVisCallbackHandler_cl {
 public:
  static constexpr char ARCHIVE_VERSION = 1;
  // The most slots a component keeps, whatever its times give.
  static constexpr int MAX_TRACE_COUNT = 64;
  // Drawn strength of a trace at most.
  static constexpr float MAX_TRACE_STRENGTH = 0.15f;
  enum MoveCheck_e { MOVECHECK_NONE = 0, MOVECHECK_MATRIX = 1, MOVECHECK_POSITION = 2 };

  struct Trace_t {
    hkvMat4 m_Matrix;
    VSmartPtr<VisMeshBuffer_cl> m_spMeshBuffer;
    float m_fLife = 0.0f;
  };

  // The editor's and archives' defaults: 0.15 s, 1.5 per second, red, position check.
  VCharacterTraceRenderComponent();
  VCharacterTraceRenderComponent(float fSpawnTime, float fDeleteLifeSpeed, VColorRef color, int iMoveCheckMode, int iComponentFlags);
  ~VCharacterTraceRenderComponent() override;

  // Slots for the two times: int(1 / (speed x spawn time) + 1), kept within 1..MAX_TRACE_COUNT.
  static int TraceCountFor(float fSpawnTime, float fDeleteLifeSpeed);

  void Initialize() override;
  void SetOwner(VisTypedEngineObject_cl* pOwner) override;
  bool CanAttachToObject(VisTypedEngineObject_cl* pObject, VString& sErrorMsgOut) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void Serialize(VArchive& ar) override;
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;

  // One frame's update and drawing (what the callbacks run).
  void Update(float dt);
  void Render();

  int GetTraceCount() const { return (int)m_Traces.size(); }
  const Trace_t& GetTrace(int i) const { return m_Traces[(size_t)i]; }
  VCompiledTechnique* GetTechnique() const { return m_spTechnique; }
  int GetMoveCheckMode() const { return m_iMoveCheckMode; }

  V_DECLARE_SERIAL(VCharacterTraceRenderComponent, V_EXPORT)
  V_DECLARE_VARTABLE(VCharacterTraceRenderComponent)

  float m_fSpawnTime = 0.15f;
  float m_fDeleteLifeSpeed = 1.5f;
  VColorRef m_color = VColorRef(255, 0, 0, 255);

 private:
  VisBaseEntity_cl* OwnerEntity() const;
  // The matrix whose change counts as movement.
  hkvMat4 ReferenceMatrix(VisBaseEntity_cl* owner) const;
  void CaptureSkinnedVertices(VisBaseEntity_cl* owner, Trace_t& trace);
  void ReleaseTraces(VisBaseEntity_cl* owner);

  VCompiledTechniquePtr m_spTechnique;
  int m_iHighlightColorRegister = -1;
  float m_fLastTraceTime = 0.0f;
  std::vector<Trace_t> m_Traces;
  int m_iMoveCheckMode = MOVECHECK_POSITION;
  hkvMat4 m_LastReferenceMatrix;
  hkvVec3 m_vLastReferencePosition;
};
