// An editor entity for trying out cinematic camera moves: it takes a render
// context's camera and moves it either along two paths of the scene (a position path
// and a look-at path, each run from a start to an end parameter over a duration) or
// by the first animation of its own model, whose bones 0 and 1 give the camera's
// position and the point it looks at. It moves only inside the editor; it starts by
// itself when a scene is read while the editor plays the game. Archive form:
// docs/formats/archive.md.
#pragma once

#include "Base/VString.h"
#include "Base/VVarTableRegistrar.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisPath_cl.h"

class VisRenderContext_cl;

class V_EXPORT VCinematicCameraTester_cl : public VisBaseEntity_cl {
 public:
  // The archive data version written after the engine entity's own data; archives
  // older than 3 end after the two path names.
  static constexpr int ARCHIVE_VERSION = 3;
  // Path keys read from an archive keep at most this many bytes.
  static constexpr int MAX_TEXT_LENGTH = 128;

  // Runs along one path from a start to an end parameter at a rate.
  struct PathEvaluator {
    VisPathPtr m_spPath;
    float m_fCurrent = 0.0f;
    float m_fUnused = 0.0f;
    float m_fStart = 0.0f;
    float m_fEnd = 1.0f;
    float m_fRate = 0.2f;  // parameter per second: 1 / DurationTime
    float m_fCycleTime = 5.0f;
    float m_fElapsed = 0.0f;
    float m_fBanking = 0.0f;
    bool m_bFinished = false;
    // One step of dt seconds; an evaluator without a path is finished at once, and
    // one without a positive rate jumps to its end.
    void Step(float dt);
  };

  VCinematicCameraTester_cl();
  ~VCinematicCameraTester_cl() override;

  void Serialize(VArchive& ar) override;
  void InitFunction() override;
  void ThinkFunction() override;
  void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  bool WantsDeserializationCallback(const VSerializationContext& context) override;
  void OnDeserializationCallback(const VSerializationContext& context) override;

  // Starts the test (the animation test when the model has sequence sets, else the
  // path test); true when the path test runs.
  bool Start();
  void Stop();
  void SetPause(bool bPause);
  // The context whose camera is driven (null: the main render context).
  void AttachToContext(VisRenderContext_cl* pContext);
  void TickVisPathFunction(float fSeconds);
  void TickSequenceFunction(float fSeconds);

  const PathEvaluator& GetPositionEvaluator() const { return m_PositionEvaluator; }
  const PathEvaluator& GetLookAtEvaluator() const { return m_LookAtEvaluator; }
  float GetSequencePosition() const { return m_fSequencePosition; }
  float GetSequenceElapsed() const { return m_fSequenceElapsed; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool b) { m_bEnabled = b; CinematicEnable = b ? TRUE : FALSE; }
  bool IsSequenceMode() const { return m_bSequenceMode; }
  void GetFieldOfView(float& x, float& y) const { x = m_fFovX; y = m_fFovY; }
  void SetSpeedFactor(float f) { if (f >= 0.0f && f < 1.0e30f) m_fSpeedFactor = f; }
  float GetSpeedFactor() const { return m_fSpeedFactor; }
  VisRenderContext_cl* GetRenderContext() const;
  VisSkeletalAnimControl_cl* GetAnimControl() const { return m_spAnimControl.GetPtr(); }
  bool HasSerializationContext() const { return m_bHasSerializationContext; }

  // Editor properties.
  float DurationTime = 1.0f;
  float MinParam = 0.0f;
  float MaxParam = 1.0f;
  VString PositionPath;
  VString LookatPath;
  hkvVec3 OffsetPosition;
  hkvVec3 OffsetOrientation;
  BOOL CinematicEnable = FALSE;
  BOOL SequenceEnable = FALSE;

  V_DECLARE_SERIAL(VCinematicCameraTester_cl, V_EXPORT)
  V_DECLARE_VARTABLE(VCinematicCameraTester_cl)

 private:
  // current and start := MinParam, end := MaxParam, rate := 1 / DurationTime, elapsed := 0.
  void ResetEvaluator(PathEvaluator& e) const;
  // Thinking off, no animation control, the camera computes what it sees again.
  void Finish();

  PathEvaluator m_PositionEvaluator;
  PathEvaluator m_LookAtEvaluator;
  float m_fSequencePosition = 0.0f;
  float m_fSequenceElapsed = 0.0f;
  float m_fSequenceStart = 0.0f;
  bool m_bEnabled = false;
  bool m_bSequenceMode = false;
  float m_fFovX = -1.0f, m_fFovY = -1.0f;
  float m_fSpeedFactor = 1.0f;
  VSmartPtr<VisRenderContext_cl> m_spRenderContext;
  VSmartPtr<VisSkeletalAnimControl_cl> m_spAnimControl;
  bool m_bHasSerializationContext = false;
  int m_iSerializationContext = 0;
};
