/*
 * Turns each request into a data object on the stack, fills it from the arguments and triggers the
 * matching callback of the plug-in's hub. The object dies when the request returns, so a listener
 * must not keep its address. No request reports a result, so the caller cannot tell whether
 * anybody listened.
 */
#include "CutScene/Clips/CutSceneHostRequest.h"

#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"

namespace {
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }
}  // namespace

// The mode is passed on unchecked; a fade clip takes it from GetHostFadeMode().
void CutSceneHostRequest::ScreenFade(int mode, float time, VColorRef color, bool keepState) {
  VScreenFadeSeqObject_cl data;
  data.m_iFadeType = mode;
  data.m_fTime = time;
  data.m_Color = color;
  data.m_bKeepState = keepState;
  Hub().OnScreenFade.TriggerCallbacks(&data);
}

void CutSceneHostRequest::PlayerVisible(bool visible) {
  VPlayerVisibleDataObject_cl data(nullptr, visible);
  Hub().OnPlayerVisible.TriggerCallbacks(&data);
}

void CutSceneHostRequest::MonsterVisible(bool visible) {
  VMonsterVisibleDataObject_cl data(nullptr, visible);
  Hub().OnMonsterVisible.TriggerCallbacks(&data);
}

// The flag travels as it comes, without inversion: true is sent as true although the request is
// named for muting.
void CutSceneHostRequest::MuteBGM(bool enableBGM) {
  VMuteBGMDataObject_cl data(nullptr, enableBGM);
  Hub().OnMuteBGM.TriggerCallbacks(&data);
}

void CutSceneHostRequest::FlashFunctionCall(const char* flashPath, const char* function, const char* p1, const char* p2,
                                            const char* p3, const char* p4) {
  VFlashFunctionCallDataObject_cl data;
  data.m_sFlashPath = flashPath;
  data.m_sFunctionName = function;
  data.m_sParam1 = p1;
  data.m_sParam2 = p2;
  data.m_sParam3 = p3;
  data.m_sParam4 = p4;
  Hub().OnFlashFunctionCall.TriggerCallbacks(&data);
}

// Carries no parameters: the movie path and function name are all a listener gets to tell which
// call has ended.
void CutSceneHostRequest::FlashFunctionEnd(const char* flashPath, const char* function) {
  VFlashFunctionEndDataObject_cl data;
  data.m_sFlashPath = flashPath;
  data.m_sFunctionName = function;
  Hub().OnFlashFunctionEnd.TriggerCallbacks(&data);
}

void CutSceneHostRequest::MyPlayerAction(bool visible, const char* animation, const char* target, const hkvVec3& offset,
                                         float rotation, bool nameTitleVisible) {
  VMyPlayerActionDataObject_cl data;
  data.m_bVisible = visible;
  data.m_sAnimationName = animation;
  data.m_sTargetName = target;
  data.m_vOffset = offset;
  data.m_fRotation = rotation;
  data.m_bNameTitleVisible = nameTitleVisible;
  Hub().OnMyPlayerAction.TriggerCallbacks(&data);
}

// Sends the same fields as MyPlayerAction except the name title flag, but through its own data
// type and hub member.
void CutSceneHostRequest::EssenceofDawn(bool visible, const char* animation, const char* target, const hkvVec3& offset,
                                        float rotation) {
  VEssenceofDawnObject_cl data;
  data.m_bVisible = visible;
  data.m_sAnimationName = animation;
  data.m_sTargetName = target;
  data.m_vOffset = offset;
  data.m_fRotation = rotation;
  Hub().OnEssenceofDawn.TriggerCallbacks(&data);
}

namespace {
// Play and update share this data, which does not say which of the two is meant; a listener knows
// it only from the hub member that called it.
void RaiseMovie(VisCallback_cl& member, const char* file, bool letterbox) {
  VMoviePlay_cl data;
  data.m_sMovieFile = file;
  data.m_bLetterBox = letterbox;
  member.TriggerCallbacks(&data);
}
}  // namespace

void CutSceneHostRequest::MoviePlay(const char* file, bool letterbox) { RaiseMovie(Hub().OnMoviePlay, file, letterbox); }
void CutSceneHostRequest::MovieUpdate(const char* file, bool letterbox) { RaiseMovie(Hub().OnMovieUpdate, file, letterbox); }

void CutSceneHostRequest::FmodEventRemove(const char* soundPath) {
  VFmodEventRemoveDataObject_cl data;
  data.m_sSoundPath = soundPath;
  Hub().OnFmodEventRemove.TriggerCallbacks(&data);
}

// In the game the Sound clip comes here for a path without ".wav", unless its target name is
// "BGM".
void CutSceneHostRequest::FmodEventPlay(const char* eventName, const hkvVec3& position) {
  VFmodEventPlayDataObject_cl data;
  data.m_sProjectName = "";
  data.m_sEventName = eventName;
  data.m_vPosition = position;
  data.m_bFlag = false;
  data.m_pComponent = nullptr;
  Hub().OnFmodEventPlay.TriggerCallbacks(&data);
}

void CutSceneHostRequest::CutScenePreloadSound(const char* soundPath) {
  // The data type of the remove request is reused because a preload also needs just a path; the
  // hub member alone makes it a preload.
  VFmodEventRemoveDataObject_cl data;
  data.m_sSoundPath = soundPath;
  Hub().OnCutScenePreloadSound.TriggerCallbacks(&data);
}
