/*
 * Drives a camera for trying out a shot, either along a position path and a look-at path or from
 * the first two bones of an animated mesh. Start chooses the source, attaches the render context's
 * camera to this entity and switches thinking on; ThinkFunction then calls the matching tick,
 * which moves and turns the entity, and the camera follows. Each tick ends the test through Finish
 * once its run is over. m_bSequenceMode decides which tick runs, and it is also set by loading and
 * by edits of SequenceEnable.
 */
#include "CutScene/Camera/VCinematicCameraTester_cl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Base/VArchive.h"
#include "Base/VDispatch.h"
#include "Base/hkvEulerUtil.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/MakeLookAtRotation.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimFinalSkeletalResult_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisSkeletalAnimSequence_cl.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/VisApiEditor.h"
#include "Vision/Vision.h"

// The variable names in the table below are compared as texts in OnVariableValueChanged and
// GetVariableAttributes, and "Pathlist" in MessageFunction. A name changed in one place has to be
// changed in the others, or the edit is ignored.
V_IMPLEMENT_SERIAL(VCinematicCameraTester_cl, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VCinematicCameraTester_cl, VisBaseEntity_cl, "cinematic camera tester", 0, "VCinematicCameraTester_cl")
  DEFINE_VAR_FLOAT(VCinematicCameraTester_cl, DurationTime, "Time of camera working", "1.0", 0, 0)
  DEFINE_VAR_FLOAT(VCinematicCameraTester_cl, MinParam, "Step of start path position(0 ~ 1)", "0", 0, 0)
  DEFINE_VAR_FLOAT(VCinematicCameraTester_cl, MaxParam, "Step of end path position(0 ~ 1)", "1", 0, 0)
  DEFINE_VAR_VSTRING(VCinematicCameraTester_cl, PositionPath, "Name of the camera position path", "", 128, 0, "dropdownlist(Pathlist)")
  DEFINE_VAR_VSTRING(VCinematicCameraTester_cl, LookatPath, "Name of the camera lookat path", "", 128, 0, "dropdownlist(Pathlist)")
  DEFINE_VAR_VECTOR_FLOAT(VCinematicCameraTester_cl, OffsetPosition, "Relative position either to the owner object root", "0.0/0.0/0.0", 0, 0)
  DEFINE_VAR_VECTOR_FLOAT(VCinematicCameraTester_cl, OffsetOrientation, "Relative orientation either to the owner object root", "0.0/0.0/0.0", 0, 0)
  DEFINE_VAR_BOOL(VCinematicCameraTester_cl, CinematicEnable, "If true, the cinematic camera will playable.", "False", 0, 0)
  DEFINE_VAR_BOOL(VCinematicCameraTester_cl, SequenceEnable, "If true, the cinematic camera will model of sequence animation.", "False", 0, 0)
END_VAR_TABLE

namespace {
constexpr float kDegreesToRadians = 0.017453292f;

// A path key of the archive, at most MAX_TEXT_LENGTH bytes kept.
bool ReadKey(VArchive& ar, VString& out) {
  // One extra byte holds the closing zero. A failed read leaves out as it was, so the caller can
  // return with its members unchanged.
  char buffer[VCinematicCameraTester_cl::MAX_TEXT_LENGTH + 1] = {};
  if (ar.ReadStringBinary(buffer, (int)sizeof(buffer)) < 0) return false;
  out = buffer;
  return true;
}
}  // namespace

// Moves the parameter from start to end in either direction and stops exactly on the end. Equal
// start and end take the downward branch and finish on the first step, even with dt = 0.
void VCinematicCameraTester_cl::PathEvaluator::Step(float dt) {
  if (!m_spPath || m_spPath->IsDisposed()) {
    m_bFinished = true;
    return;
  }
  m_fElapsed += dt;
  if (!(m_fRate > 0.0f) || !std::isfinite(m_fRate)) {
    // No duration to run over: the test stands at its end.
    m_fCurrent = m_fEnd;
    m_bFinished = true;
    return;
  }
  if (m_fEnd > m_fStart) {
    m_fCurrent += m_fRate * dt;
    if (m_fCurrent >= m_fEnd) {
      m_fCurrent = m_fEnd;
      m_bFinished = true;
    }
  } else {
    m_fCurrent -= m_fRate * dt;
    if (m_fCurrent <= m_fEnd) {
      m_fCurrent = m_fEnd;
      m_bFinished = true;
    }
  }
}

VCinematicCameraTester_cl::VCinematicCameraTester_cl() : m_spRenderContext(VisRenderContext_cl::GetMainRenderContext()) {}

VCinematicCameraTester_cl::~VCinematicCameraTester_cl() = default;

VisRenderContext_cl* VCinematicCameraTester_cl::GetRenderContext() const { return m_spRenderContext.GetPtr(); }

void VCinematicCameraTester_cl::Serialize(VArchive& ar) {
  VisBaseEntity_cl::Serialize(ar);
  if (ar.IsLoading()) {
    SetUseEulerAngles(false);
    SetThinkFunctionStatus(FALSE);
    int32_t version = 0;
    // Everything is read into locals first; the members below change only when all values have
    // passed, so a damaged archive leaves the earlier settings in place.
    float duration = 0.0f, minParam = 0.0f, maxParam = 0.0f;
    VString positionPath, lookatPath;
    ar >> version >> duration >> minParam >> maxParam;
    if (ar.IsInErrorState() || !ReadKey(ar, positionPath) || !ReadKey(ar, lookatPath)) return;
    int32_t sequence = 0;
    // Archives below version 3 have no offsets, so the present ones go through the check and are
    // not assigned.
    hkvVec3 offsetPosition = OffsetPosition, offsetOrientation = OffsetOrientation;
    if (version >= 3) ar >> sequence >> offsetPosition >> offsetOrientation;
    if (ar.IsInErrorState()) return;
    if (!std::isfinite(duration) || !std::isfinite(minParam) || !std::isfinite(maxParam) || !offsetPosition.isValid() ||
        !offsetOrientation.isValid()) {
      ar.SetErrorState("camera path tester: a value that is not a number");
      return;
    }
    DurationTime = duration;
    MinParam = minParam;
    MaxParam = maxParam;
    PositionPath = positionPath;
    LookatPath = lookatPath;
    if (version >= 3) {
      SequenceEnable = sequence != 0 ? TRUE : FALSE;
      m_bSequenceMode = sequence != 0;
      OffsetPosition = offsetPosition;
      OffsetOrientation = offsetOrientation;
    }
  } else {
    // The order here has to match the reads above. One number carries the sequence flag; loading
    // sets both SequenceEnable and m_bSequenceMode from it.
    ar << (int32_t)ARCHIVE_VERSION << DurationTime << MinParam << MaxParam;
    ar.WriteStringBinary(PositionPath);
    ar.WriteStringBinary(LookatPath);
    ar << (int32_t)(m_bSequenceMode ? 1 : 0) << OffsetPosition << OffsetOrientation;
  }
}

void VCinematicCameraTester_cl::InitFunction() { SetUseEulerAngles(false); }

bool VCinematicCameraTester_cl::WantsDeserializationCallback(const VSerializationContext& context) {
  m_bHasSerializationContext = true;
  m_iSerializationContext = (int)context.m_eType;
  return true;
}

void VCinematicCameraTester_cl::OnDeserializationCallback(const VSerializationContext& context) {
  m_bHasSerializationContext = false;
  m_iSerializationContext = 0;
  // A test starts by itself only while the editor plays the game; otherwise Start has to be
  // called.
  if (Vision::Editor.IsInEditor() && Vision::Editor.GetMode() == VisEditorManager_cl::EDITORMODE_PLAYING_IN_GAME) Start();
}

void VCinematicCameraTester_cl::ResetEvaluator(PathEvaluator& e) const {
  e.m_fCurrent = e.m_fStart = MinParam;
  e.m_fEnd = MaxParam;
  // The rate is for the full 0 to 1 range, so a shorter range ends sooner: 0.2 to 0.8 with
  // DurationTime 2 has rate 0.5 and is done after 1.2 seconds. The path is left alone; callers set
  // it.
  e.m_fRate = DurationTime > 0.0f ? 1.0f / DurationTime : 0.0f;
  e.m_fElapsed = 0.0f;
  e.m_bFinished = false;
}

void VCinematicCameraTester_cl::AttachToContext(VisRenderContext_cl* pContext) {
  m_spRenderContext = pContext ? pContext : VisRenderContext_cl::GetMainRenderContext();
}

// True means only that path playback was set up. With sequence sets on the mesh the result is
// false, even though the sequence may be running.
bool VCinematicCameraTester_cl::Start() {
  if (!m_bEnabled) return false;
  VDynamicMesh* mesh = GetMesh();
  const bool hasSets = mesh && mesh->GetSequenceSetCount() > 0;
  if (hasSets) {
    VisAnimSequenceSet_cl* set = mesh->GetSequenceSet(0);
    VisAnimSequence_cl* seq = set ? set->GetSequence(0) : nullptr;
    VisAnimFinalSkeletalResult_cl* result = nullptr;
    VSmartPtr<VisAnimConfig_cl> config;
    // Only a skeletal sequence gets a config; for another type config and result stay empty and
    // the block below is skipped.
    if (seq && seq->GetType() == VIS_MODELANIM_SKELETAL) config = VisAnimConfig_cl::CreateSkeletalConfig(mesh, &result);
    if (config && result) {
      VSmartPtr<VisSkeletalAnimControl_cl> control = new VisSkeletalAnimControl_cl(mesh->GetSkeleton(), 0);
      control->SetAnimSequence(static_cast<VisSkeletalAnimSequence_cl*>(seq));
      control->SetSpeed(1.0f);
      control->Play(true);
      result->SetSkeletalAnimInput(control);
      SetAnimConfig(config);
      m_spAnimControl = control;
      m_fSequenceStart = m_fSequencePosition = MinParam;
      m_fSequenceElapsed = 0.0f;
      // The sequence's own length replaces the edited DurationTime, so the position, a fraction
      // from 0 to 1, runs at the clip's natural pace.
      DurationTime = seq->GetLength();
      m_bSequenceMode = true;
      control->AddFlags(VANIMCTRL_LOOP);
      control->Play(true);
      TickSequenceFunction(0.0f);
    }
  }
  float fovX = 0.0f, fovY = 0.0f;
  if (IVRendererNode* node = Vision::Renderer.GetCurrentRendererNode()) {
    node->GetFinalFOV(fovX, fovY);
  } else if (m_spRenderContext) {
    m_spRenderContext->GetFinalFOV(fovX, fovY);
  }
  m_fFovX = fovX;
  m_fFovY = fovY;
  SetThinkFunctionStatus(TRUE);
  if (m_spRenderContext) {
    // The context's camera hangs on the entity with no offset, so placing the entity is all the
    // ticks need to do to move the view.
    if (!m_spRenderContext->GetCamera()) m_spRenderContext->SetCamera(new VisContextCamera_cl());
    m_spRenderContext->GetCamera()->AttachToEntity(this, hkvVec3());
  }
  if (hasSets) return false;
  if (!mesh && (PositionPath.IsEmpty() || LookatPath.IsEmpty())) return false;
  for (PathEvaluator* e : {&m_PositionEvaluator, &m_LookAtEvaluator}) ResetEvaluator(*e);
  m_PositionEvaluator.m_spPath = Vision::Game.SearchPath(PositionPath);
  m_LookAtEvaluator.m_spPath = Vision::Game.SearchPath(LookatPath);
  m_bSequenceMode = false;
  m_fSequencePosition = m_fSequenceElapsed = m_fSequenceStart = 0.0f;
  // A tick of 0 seconds puts the entity at MinParam at once, before the first frame of thinking.
  TickVisPathFunction(0.0f);
  return true;
}

void VCinematicCameraTester_cl::Stop() {
  SetThinkFunctionStatus(FALSE);
  // Without the control TickSequenceFunction returns at once until Start makes a new one.
  m_spAnimControl = nullptr;
}

// Evaluators and the animation control are kept, so play goes on from the same place.
void VCinematicCameraTester_cl::SetPause(bool bPause) { SetThinkFunctionStatus(bPause ? FALSE : TRUE); }

void VCinematicCameraTester_cl::Finish() {
  SetThinkFunctionStatus(FALSE);
  m_spAnimControl = nullptr;
  if (m_spRenderContext && m_spRenderContext->GetCamera()) m_spRenderContext->GetCamera()->ReComputeVisibility();
}

void VCinematicCameraTester_cl::ThinkFunction() {
  if (!Vision::Editor.IsInEditor() || !m_bEnabled) return;
  const float dt = Vision::GetTimer()->GetTimeDifference();
  if (m_bSequenceMode)
    TickSequenceFunction(dt);
  else
    TickVisPathFunction(dt);
}

void VCinematicCameraTester_cl::TickVisPathFunction(float fSeconds) {
  // The move and the turn are heard (calls out): the tester is held, and one removed
  // meanwhile is placed no further and does not finish.
  const VCallOutScope<VCinematicCameraTester_cl> callsOut(this);
  const float dt = fSeconds * m_fSpeedFactor;
  m_PositionEvaluator.Step(dt);
  m_LookAtEvaluator.Step(dt);
  // The present placement is the default, so a part no path supplies stays as it is.
  hkvVec3 position = GetPosition();
  hkvMat3 rotation = GetRotationMatrix();
  VisPath_cl* positionPath = m_PositionEvaluator.m_spPath && !m_PositionEvaluator.m_spPath->IsDisposed() ? m_PositionEvaluator.m_spPath.GetPtr() : nullptr;
  VisPath_cl* lookAtPath = m_LookAtEvaluator.m_spPath && !m_LookAtEvaluator.m_spPath->IsDisposed() ? m_LookAtEvaluator.m_spPath.GetPtr() : nullptr;
  if (lookAtPath) {
    if (positionPath) positionPath->EvalPointSmooth(m_PositionEvaluator.m_fCurrent, position);
    hkvVec3 target;
    lookAtPath->EvalPointSmooth(m_LookAtEvaluator.m_fCurrent, target);
    MakeLookAtRotation(position, target, rotation);
  } else if (positionPath) {
    // With no look-at path the view follows the path's direction d. A nearly zero d has no usable
    // direction, so the rotation is then kept.
    hkvVec3 d;
    positionPath->EvalPointSmooth(m_PositionEvaluator.m_fCurrent, position, &d);
    if (std::fabs(d.x) >= 1e-5f || std::fabs(d.y) >= 1e-5f || std::fabs(d.z) >= 1e-5f) {
      d.normalize();
      // Near the vertical the x axis stands in for up.
      const hkvVec3 up = std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f ? hkvVec3(1.0f, 0.0f, 0.0f) : hkvVec3(0.0f, 0.0f, 1.0f);
      // Builds a right-angled frame around d: for d = (1,0,0) and up = (0,0,1), side is (0,1,0)
      // and realUp (0,0,1).
      hkvVec3 side = up.cross(d);
      side.normalize();
      hkvVec3 realUp = d.cross(side);
      realUp.normalize();
      rotation.setColumn(0, d);
      rotation.setColumn(1, side);
      rotation.setColumn(2, realUp);
    }
  }
  SetPosition(position);
  if (callsOut.IsTakenAway()) return;
  SetRotationMatrix(rotation);
  if (callsOut.IsTakenAway()) return;
  // Only the position path ends the test; a look-at path that is done rests on its last point.
  if (m_PositionEvaluator.m_bFinished) Finish();
}

void VCinematicCameraTester_cl::TickSequenceFunction(float fSeconds) {
  VisAnimConfig_cl* config = GetAnimConfig();
  if (!config || !m_spAnimControl) return;
  // The move and the turn are heard (calls out): the tester is held, and one removed
  // meanwhile is placed no further and does not finish.
  const VCallOutScope<VCinematicCameraTester_cl> callsOut(this);
  m_fSequenceElapsed += fSeconds;
  if (DurationTime > 0.0f) {
    // A step is a fraction of the whole clip: 0.5 seconds of a DurationTime of 4 give 0.125.
    const float step = fSeconds / DurationTime;
    if (MaxParam > MinParam) {
      m_fSequencePosition += step;
      if (m_fSequencePosition >= MaxParam) m_fSequencePosition = MaxParam;
    } else {
      m_fSequencePosition -= step;
      if (m_fSequencePosition <= MaxParam) m_fSequencePosition = MaxParam;
      if (m_fSequencePosition >= 1.0f) m_fSequencePosition -= 1e-5f;
    }
  } else {
    // No duration to run over: the test stands at its end.
    m_fSequencePosition = MaxParam;
  }
  m_spAnimControl->SetCurrentSequencePosition(m_fSequencePosition);
  hkvMat3 offset;
  hkvEulerUtil::ConvertEulerToMat3_Rad(OffsetOrientation.z * kDegreesToRadians, OffsetOrientation.y * kDegreesToRadians,
                                       OffsetOrientation.x * kDegreesToRadians, offset, hkvEulerUtil::DefaultMode);
  hkvMat3 boneRotation;
  hkvVec3 bone0, bone1;
  VisAnimFinalSkeletalResult_cl* result = config->GetFinalResult();
  if (result) {
    // Bone 0 gives the camera's place and bone 1 the point it looks at; boneRotation is needed
    // only by the call.
    result->GetBoneObjectSpaceTransform(0, boneRotation, bone0);
    result->GetBoneObjectSpaceTransform(1, boneRotation, bone1);
  }
  // Both points get the same turn and shift, so the offset moves the whole shot without changing
  // the distance between them.
  const hkvVec3 position = offset * bone0 + OffsetPosition;
  const hkvVec3 target = offset * bone1 + OffsetPosition;
  hkvMat3 rotation;
  MakeLookAtRotation(position, target, rotation);
  SetPosition(position);
  if (callsOut.IsTakenAway()) return;
  SetRotationMatrix(rotation);
  if (callsOut.IsTakenAway()) return;
  // Ends by time, not by position: from 0 to 0.5 with DurationTime 10 the position arrives after 5
  // seconds and then stands until 10.
  if (m_fSequenceElapsed >= DurationTime) Finish();
}

void VCinematicCameraTester_cl::OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {
  if (!Vision::Editor.IsInEditor() || !pVar) return;
  const char* name = pVar->GetName();
  const char* text = value ? value : "";
  if (strcmp(name, "PositionPath") == 0 || strcmp(name, "LookatPath") == 0) {
    PathEvaluator& e = strcmp(name, "PositionPath") == 0 ? m_PositionEvaluator : m_LookAtEvaluator;
    ResetEvaluator(e);
    // An empty name leaves the evaluator's earlier path in place; Start looks both paths up again
    // by the stored names.
    if (*text) e.m_spPath = Vision::Game.SearchPath(text);
  } else if (strcmp(name, "CinematicEnable") == 0) {
    // Only the exact texts "True" and "False" count; others leave the flag unchanged.
    if (strcmp(text, "True") == 0) m_bEnabled = true;
    else if (strcmp(text, "False") == 0) m_bEnabled = false;
  } else if (strcmp(name, "SequenceEnable") == 0) {
    if (strcmp(text, "True") == 0) m_bSequenceMode = true;
    else if (strcmp(text, "False") == 0) m_bSequenceMode = false;
  }
}

void VCinematicCameraTester_cl::GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {
  if (!pVariable) return;
  const char* name = pVariable->GetName();
  const bool sequence = SequenceEnable != FALSE || m_bSequenceMode;
  // The paths can be edited only in path mode, the offsets only in sequence mode.
  if (strcmp(name, "PositionPath") == 0 || strcmp(name, "LookatPath") == 0) destInfo.m_bReadOnly = sequence;
  else if (strcmp(name, "OffsetPosition") == 0 || strcmp(name, "OffsetOrientation") == 0) destInfo.m_bReadOnly = !sequence;
}

void VCinematicCameraTester_cl::MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {
  VisBaseEntity_cl::MessageFunction(iID, iParamA, iParamB);
  if (iID != VIS_MSG_EDITOR_GETSTANDARDVALUES) return;
  const char* key = (const char*)iParamA;
  auto* list = (VStrList*)iParamB;
  if (!key || !list) return;
  if (strcmp(key, "Pathlist") == 0) {
    for (int i = 0; i < Vision::Game.GetPathCount(); ++i)
      if (VisPath_cl* path = Vision::Game.GetPath(i)) list->push_back(path->GetObjectKey());
  } else if (strcmp(key, "Properties") == 0) {
    // The receiver gets bare texts without names, so it can tell them apart only by order: the two
    // paths, then duration, start and end.
    list->push_back(PositionPath);
    list->push_back(LookatPath);
    char text[64];
    for (float v : {DurationTime, MinParam, MaxParam}) {
      snprintf(text, sizeof(text), "%g", v);
      list->push_back(text);
    }
  }
}
