/*
 * Plays a cut scene file from load to end on the host's own camera and logs what can be observed
 * on the way. Run loads the scene, prepares the camera, the stage objects and the prefabs, then
 * steps engine, cut scene and camera once per frame and prints after each step. Requests raised
 * through the callback hub are handled apart from that loop: Describe turns one into text, and
 * OnScreenFade passes a fade to the same camera that Run updates. At the end the scene is saved to
 * a scratch directory and loaded again, and that round trip decides the result.
 */
#include "HostCutScene.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "Base/VFileAccessManager.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Camera/CutSceneCamera.h"
#include "CutScene/Clips/CutSceneClip.h"
#include "CutScene/Clips/CutSceneClip_PlayEffect.h"
#include "CutScene/Clips/CutSceneClip_PlayPrefab.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "CutScene/Clips/VCinematicActor_cl.h"
#include "CutScene/Clips/VCutscenePrefabLoadTask.h"
#include "CutScene/Camera/MaxCameraAnimationModifier.h"
#include "CutScene/Camera/ScreenFadeInOut.h"
#include "HostTimeline.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisScreenMask_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/VisCamera_cl.h"
#include "Vision/Vision.h"

namespace {
// Returned by reference because Describe compares the addresses of the hub's members with a
// request's sender; a copy would have other addresses and match nothing.
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }
}  // namespace

// The reference taken here is given back in the destructor, so the camera stays valid for as long
// as this object lives.
HostCutScene::HostCutScene() : m_pCamera(new CutSceneCamera()) { m_pCamera->AddRef(); }

HostCutScene::~HostCutScene() { m_pCamera->Release(); }

// The sender decides which data class the request is cast to. The casts are unchecked, so a new
// branch must pair the hub member with the class that member is really raised with. Text is
// written only when the function returns true.
bool HostCutScene::Describe(IVisCallbackDataObject_cl* data, std::string& text) {
  // Longer lines are cut to this size by snprintf, not written past it.
  char line[1024];
  VCallback* s = data->m_pSender;
  if (s == &Hub().OnScreenFade) {
    auto* o = static_cast<VScreenFadeSeqObject_cl*>(data);
    snprintf(line, sizeof(line), "OnScreenFade: kind %d, time %.2f, colour %d,%d,%d,%d, keep %d", o->m_iFadeType, o->m_fTime,
             o->m_Color.r, o->m_Color.g, o->m_Color.b, o->m_Color.a, o->m_bKeepState);
  } else if (s == &Hub().OnPlayerVisible) {
    snprintf(line, sizeof(line), "OnPlayerVisible: visible %d", static_cast<VPlayerVisibleDataObject_cl*>(data)->m_bVisible);
  } else if (s == &Hub().OnMonsterVisible) {
    snprintf(line, sizeof(line), "OnMonsterVisible: visible %d", static_cast<VMonsterVisibleDataObject_cl*>(data)->m_bVisible);
  } else if (s == &Hub().OnMuteBGM) {
    snprintf(line, sizeof(line), "OnMuteBGM: background music %d", static_cast<VMuteBGMDataObject_cl*>(data)->m_bEnableBGM);
  } else if (s == &Hub().OnFmodEventRemove) {
    snprintf(line, sizeof(line), "OnFmodEventRemove: \"%s\"", static_cast<VFmodEventRemoveDataObject_cl*>(data)->m_sSoundPath.AsChar());
  } else if (s == &Hub().OnFlashFunctionCall) {
    auto* o = static_cast<VFlashFunctionCallDataObject_cl*>(data);
    snprintf(line, sizeof(line), "OnFlashFunctionCall: %s %s(\"%s\", \"%s\", \"%s\", \"%s\")", o->m_sFlashPath.AsChar(),
             o->m_sFunctionName.AsChar(), o->m_sParam1.AsChar(), o->m_sParam2.AsChar(), o->m_sParam3.AsChar(), o->m_sParam4.AsChar());
  } else if (s == &Hub().OnFlashFunctionEnd) {
    auto* o = static_cast<VFlashFunctionEndDataObject_cl*>(data);
    snprintf(line, sizeof(line), "OnFlashFunctionEnd: %s %s", o->m_sFlashPath.AsChar(), o->m_sFunctionName.AsChar());
  } else if (s == &Hub().OnMyPlayerAction) {
    auto* o = static_cast<VMyPlayerActionDataObject_cl*>(data);
    snprintf(line, sizeof(line), "OnMyPlayerAction: visible %d, animation %s, target %s, offset %.1f,%.1f,%.1f, rotation %.1f, name title %d",
             o->m_bVisible, o->m_sAnimationName.AsChar(), o->m_sTargetName.AsChar(), o->m_vOffset.x, o->m_vOffset.y, o->m_vOffset.z,
             o->m_fRotation, o->m_bNameTitleVisible);
  } else if (s == &Hub().OnEssenceofDawn) {
    auto* o = static_cast<VEssenceofDawnObject_cl*>(data);
    snprintf(line, sizeof(line), "OnEssenceofDawn: visible %d, animation %s, target %s, offset %.1f,%.1f,%.1f, rotation %.1f",
             o->m_bVisible, o->m_sAnimationName.AsChar(), o->m_sTargetName.AsChar(), o->m_vOffset.x, o->m_vOffset.y, o->m_vOffset.z,
             o->m_fRotation);
  } else if (s == &Hub().OnFmodEventPlay) {
    auto* o = static_cast<VFmodEventPlayDataObject_cl*>(data);
    snprintf(line, sizeof(line), "OnFmodEventPlay: \"%s\" at %.1f,%.1f,%.1f", o->m_sEventName.AsChar(), o->m_vPosition.x, o->m_vPosition.y,
             o->m_vPosition.z);
  } else if (s == &Hub().OnCutScenePreloadSound) {
    snprintf(line, sizeof(line), "OnCutScenePreloadSound: \"%s\"", static_cast<VFmodEventRemoveDataObject_cl*>(data)->m_sSoundPath.AsChar());
  } else if (s == &Hub().OnMoviePlay || s == &Hub().OnMovieUpdate) {
    // Both movie members carry the same data class, so one branch serves them and the sender is
    // tested again just for the label.
    auto* o = static_cast<VMoviePlay_cl*>(data);
    snprintf(line, sizeof(line), "%s: \"%s\", letterbox %d", s == &Hub().OnMoviePlay ? "OnMoviePlay" : "OnMovieUpdate",
             o->m_sMovieFile.AsChar(), o->m_bLetterBox);
  } else {
    return false;
  }
  text = line;
  return true;
}

void HostCutScene::OnScreenFade(IVisCallbackDataObject_cl* data) {
  auto* o = static_cast<VScreenFadeSeqObject_cl*>(data);
  // Kinds 0 and 1 pass on time, colour and keep flag; kind 4 sets a mask from the colour alone.
  // Other kinds leave the camera as it is.
  switch (o->m_iFadeType) {
    case 0: m_pCamera->FadeIn(o->m_fTime, o->m_Color, o->m_bKeepState); break;
    case 1: m_pCamera->FadeOut(o->m_fTime, o->m_Color, o->m_bKeepState); break;
    case 4: m_pCamera->ScreenMask(o->m_Color); break;
    default: break;
  }
}

void HostCutScene::PrintSummary(const CutScene& cs, const char* name) const {
  // Counted in a pass of its own because the total is printed before the layers are listed.
  int clips = 0;
  for (const CutSceneGroup* g : cs.GetGroupVec()) clips += (int)g->GetClipVec().size();
  HostTimeline::Event("cut scene %s: %.3f s, %d layers, %d clips; camera \"%s\" (target type %d \"%s\", offset %.1f,%.1f,%.1f); "
                      "Flash \"%s\"; group %d; skip %d",
                      name, cs.GetTime(), (int)cs.GetGroupVec().size(), clips, cs.GetCameraPath(), cs.GetCameraType(),
                      cs.GetCameraTargetObjectKey(), cs.GetCameraOffsetX(), cs.GetCameraOffsetY(), cs.GetCameraOffsetZ(),
                      cs.GetFlashPath(), cs.GetGroupID(), cs.GetSkip());
  for (const CutSceneGroup* g : cs.GetGroupVec()) {
    HostTimeline::Event("  layer %d \"%s\"", g->GetLayer(), g->GetName());
    for (const CutSceneClip* c : g->GetClipVec())
      HostTimeline::Event("    clip %d: %.3f..%.3f %s \"%s\"", c->GetId(), c->GetStartTime(), c->GetEndTime(),
                          CutSceneClip::GetClipTypeToString(c->GetType()), c->GetName());
  }
}

// Foretells the clips the next OnUpdate will start, so Run calls it before that update and with
// the same step, the frame time scaled by the cut scene's speed.
void HostCutScene::PrintStartingClips(const CutScene& cs, float step) const {
  if (cs.GetCurrentPlayEvent() != CutScene::CUTSCENE_PLAYING) return;
  // The dispatch rule: a clip starts when its start lies in [t, t + step).
  const float t = cs.GetTickCount();
  // The window is half open so that a clip is told once: with t = 1.0 and a step of 0.5, a start
  // at 1.0 is printed now and one at 1.5 on the next step.
  for (const CutSceneGroup* g : cs.GetGroupVec())
    for (const CutSceneClip* c : g->GetClipVec())
      if (t <= c->GetStartTime() && c->GetStartTime() < t + step)
        HostTimeline::Event("clip starts at %.3f: %s \"%s\"", c->GetStartTime(), CutSceneClip::GetClipTypeToString(c->GetType()),
                            c->GetName());
}

// Logs the camera on every tenth frame while a modifier exists, but looks at the fade on each call
// so that no change of alpha between those frames is missed.
void HostCutScene::PrintCamera(int frame) {
  MaxCameraAnimationModifier* mod = m_pCamera->GetModifier();
  if (mod && frame % 10 == 0) {
    const hkvVec3 p = VisCamera_cl::GetMainCamera()->GetPosition();
    const hkvVec3 d = VisCamera_cl::GetMainCamera()->GetDirection();
    float fovX = 0, fovY = 0;
    if (IVRendererNode* node = Vision::Renderer.GetCurrentRendererNode()) node->GetFinalFOV(fovX, fovY);
    HostTimeline::Event("camera at %.1f,%.1f,%.1f looking %.3f,%.3f,%.3f, field of view %.1f", p.x, p.y, p.z, d.x, d.y, d.z, fovX);
  }
  ScreenFadeInOut* fade = m_pCamera->GetFade();
  // -1 stands for no visible mask. m_iLastAlpha starts at -2, which matches neither that nor an
  // alpha, so the first call prints the fade state even when the screen is clear.
  const int alpha = fade && fade->GetMask() && fade->GetMask()->IsVisible() ? fade->GetMask()->GetColor().a : -1;
  if (alpha == m_iLastAlpha) return;
  m_iLastAlpha = alpha;
  if (alpha < 0)
    HostTimeline::Event("fade: screen clear");
  else
    HostTimeline::Event("fade alpha %d", alpha);
}

// The order matters: the camera, stage and prefabs must be ready before the scene starts to play.
// The result tells whether the file loaded and the saved copy could be written and read back; a
// scene cut off by the frame limit does not make it false.
bool HostCutScene::Run(const char* file, VisBaseEntity_cl* player, float frameTime) {
  // The main camera drives the forward renderer's view.
  if (IVRendererNode* node = Vision::Renderer.GetRendererNode(0)) VisRenderContext_cl::SetMainRenderContext(node->GetReferenceContext());
  CutScene cs;
  if (!cs.Load(file)) return false;
  PrintSummary(cs, file);
  cs.SetPlayer(player);
  // The game's camera: the cut scene's animation around its target.
  hkvVec3 target(cs.GetCameraOffsetX(), cs.GetCameraOffsetY(), cs.GetCameraOffsetZ());
  // For target type 2 the offset is relative to the named entity: an offset of 0,0,100 and an
  // entity at 200,50,0 give 200,50,100. If the entity is not found, or for other types, the offset
  // itself is the target.
  if (cs.GetCameraType() == 2)
    if (VisBaseEntity_cl* e = Vision::Game.SearchEntity(cs.GetCameraTargetObjectKey())) target += e->GetPosition();
  const float length = m_pCamera->LoadCamera(cs.GetCameraPath(), target);
  HostTimeline::Event("host camera: \"%s\" loaded, %.3f s", cs.GetCameraPath(), length);
  SetUpStage();
  // The prefabs come first: the cut scene waits in its preload state until they are loaded.
  cs.SetCurrentPlayEvent(CutScene::CUTSCENE_PRELOADING);
  // Waits for each load, so the tasks are finished before the single frame and update that follow
  // test the preload state.
  LoadPrefabsThroughTasks(cs);
  Vision::RunFrame(frameTime);
  cs.OnUpdate(frameTime);
  HostTimeline::Event("cut scene state %d after the preload test", cs.GetCurrentPlayEvent());
  cs.PreLoad(nullptr);
  cs.OnEvent(CutScene::CUTSCENE_PLAYING);
  int frame = 0;
  // Ends when OnUpdate returns false; the limit stops a scene that never does. The increment still
  // runs after the last pass, so frame equals the number of frames played.
  for (bool playing = true; playing && frame < 100000; ++frame) {
    Vision::RunFrame(frameTime);
    PrintStartingClips(cs, cs.GetCutSceneSpeed() * frameTime);
    playing = cs.OnUpdate(frameTime);
    m_pCamera->Update(frameTime);
    PrintCamera(frame);
    // Frames 15, 45, 75 and so on, which keeps these longer reports to one in thirty frames.
    if (frame % 30 == 15) PrintPlaying(cs);
  }
  HostTimeline::Event("cut scene ended after %d frames", frame);
  m_pCamera->StopFade();
  PrintStage();

  // A chunk-file copy in a scratch directory, read back.
  char tmpl[] = "/tmp/qvhost.XXXXXX";
  // mkdtemp writes the unique name into tmpl itself, so the array must be writable and must
  // outlive dir.
  const char* dir = mkdtemp(tmpl);
  if (!dir) return false;
  // Save and Load below use a bare file name, so the scratch directory has to be a data root until
  // both are done. It is taken out again before the directory is deleted.
  VFileAccessManager::GetInstance().AddDataRoot(dir, true);
  bool ok = cs.Save("CutSceneCopy.cut");
  HostTimeline::Event("saved a chunk-file copy: %s", ok ? "ok" : "failed");
  CutScene copy;
  // A failed save skips the load, and the summary is printed only if both worked, so it can be
  // compared with the one printed at the start.
  ok = ok && copy.Load("CutSceneCopy.cut");
  if (ok) PrintSummary(copy, "CutSceneCopy.cut");
  VFileAccessManager::GetInstance().RemoveDataRoot(dir);
  std::error_code ec;
  // With the error code this overload reports a failure instead of throwing, and a directory left
  // behind does not change the result.
  std::filesystem::remove_all(dir, ec);
  // Undoes the setting made at the start of Run.
  VisRenderContext_cl::SetMainRenderContext(nullptr);
  return ok;
}

// The keys given here are the ones PrintStage searches for, so they must be changed in both
// places.
void HostCutScene::SetUpStage() {
  VisStaticMeshInstance_cl* board = VisStaticMeshInstance_cl::Create("Models\\NoticeBoard.model", hkvVec3(-150, -250, 0), "NoticeBoard");
  VisLightSource_cl* lantern = new VisLightSource_cl(VIS_LIGHT_POINT);
  lantern->SetObjectKey("Lantern");
  lantern->SetPosition(hkvVec3(0, -100, 150));
  lantern->SetRadius(400.0f);
  Vision::Game.AddLightSource(lantern);
  HostTimeline::Event("stage: notice board with %d sub-meshes, lantern lit", board->GetSubmeshInstanceCount());
}

void HostCutScene::LoadPrefabsThroughTasks(CutScene& cs) {
  for (CutSceneGroup* g : cs.GetGroupVec())
    for (CutSceneClip* c : g->GetClipVec()) {
      // This test is what makes the static_cast below valid.
      if (c->GetKind() != CutSceneClip::PlayPrefab) continue;
      auto* clip = static_cast<CutSceneClip_PlayPrefab*>(c);
      // The smart pointer keeps the task alive past the wait, since RanOnWorkerThread is asked
      // afterwards.
      VCutscenePrefabLoadTaskPtr task = static_cast<VCutscenePrefabLoadTask*>(VCutscenePrefabLoadTask::CreateObject());
      task->SetClip(clip);
      // Clip and task are linked both ways before the task is scheduled, because the worker may
      // start on it at once.
      clip->SetLoadTask(task);
      HostTimeline::Event("prefab clip \"%s\": load task for %s scheduled, load state %d", clip->GetName(), clip->GetPrefabName(),
                          clip->GetLoadState());
      VThreadManager::GetManager().ScheduleTask(task);
      // The defined point: the host waits here, whatever the worker has done so far.
      VThreadManager::GetManager().WaitForTask(task, true);
      // The states the clip went through since it was made (it starts at 0).
      std::string states = "0";
      // The trail packs one state into each four bits, up to eight in all, with the oldest in the
      // highest used group. A trail of 0x12 moves top from 28 down to 4 and prints "0 -> 1 -> 2".
      const uint32_t trail = clip->GetLoadStateTrail();
      int top = 28;
      while (top > 0 && ((trail >> top) & 0xFu) == 0) top -= 4;
      // Without this test an empty trail would leave top at 0 and print a step to state 0 that was
      // not recorded.
      if (trail != 0)
        for (int shift = top; shift >= 0; shift -= 4) states += " -> " + std::to_string((trail >> shift) & 0xFu);
      HostTimeline::Event("prefab clip \"%s\": load states %s, run on the worker thread: %s", clip->GetName(), states.c_str(),
                          task->RanOnWorkerThread() ? "yes" : "no");
    }
}

// Looks everything up again by name, since clips may have changed or removed it while playing. A
// missing guide, board or lantern gives no line.
void HostCutScene::PrintStage() {
  if (auto* guide = vdynamic_cast<VCinematicActor_cl>(Vision::Game.SearchEntity("Guide"))) {
    const hkvVec3 p = guide->GetPosition();
    VisSkeletalAnimControl_cl* control = guide->GetAnimControl();
    HostTimeline::Event("guide at %.1f,%.1f,%.1f, %.3f of its path, animation %s", p.x, p.y, p.z, guide->GetPathPosition(),
                        control ? (control->IsPaused() ? "paused" : "playing") : "none");
  }
  if (VisStaticMeshInstance_cl* board = Vision::Game.SearchStaticMeshInstance("NoticeBoard"))
    for (int i = 0; i < board->GetSubmeshInstanceCount(); ++i) {
      VTextureObject* t = board->GetSubmeshInstance(i)->GetSurface()->GetBaseTexture();
      HostTimeline::Event("notice board sub-mesh %d shows %s", i, t ? t->GetFilename() : "nothing");
    }
  // A light counts as out when its visible bitmask is zero; the object itself is still in the
  // scene.
  if (VisLightSource_cl* lantern = Vision::Game.SearchLightSource("Lantern"))
    HostTimeline::Event("lantern %s", lantern->GetVisibleBitmask() ? "lit" : "out");
  // Printed in either case, because here the absence of the banner and its light is itself the
  // outcome to show.
  HostTimeline::Event("the banner is %s, its light %s", Vision::Game.SearchEntity("Banner") ? "still up" : "gone",
                      Vision::Game.SearchLightSource("BannerLight") ? "still on" : "gone");
}

void HostCutScene::PrintPlaying(const CutScene& cs) {
  for (const CutSceneGroup* g : cs.GetGroupVec())
    for (const CutSceneClip* c : g->GetClipVec()) {
      if (c->GetKind() != CutSceneClip::PlayEffect) continue;
      auto* clip = static_cast<const CutSceneClip_PlayEffect*>(c);
      const VisParticleEffect_cl* effect = clip->GetEffect();
      // Leaves out clips that have no effect object and those whose elapsed time has reached their
      // duration.
      if (!effect || clip->GetElapsed() >= clip->GetDuration()) continue;
      const hkvVec3 p = effect->GetPosition();
      hkvVec3 bone;
      hkvQuat rotation;
      VisBaseEntity_cl* target = Vision::Game.SearchEntity(clip->GetTargetName());
      // The bone is asked for only with a target and an index of zero or more. Its position is
      // printed beside the effect's so that the two can be compared; if any of the tests fails,
      // the effect's position is printed alone.
      if (target && clip->GetBoneIndex() >= 0 && target->GetBoneCurrentWorldSpaceTransformation(clip->GetBoneIndex(), bone, rotation))
        HostTimeline::Event("  effect \"%s\" at %.1f,%.1f,%.1f on bone %s of %s (at %.1f,%.1f,%.1f)", c->GetName(), p.x, p.y, p.z,
                            clip->GetTargetAttachBoneName(), clip->GetTargetName(), bone.x, bone.y, bone.z);
      else
        HostTimeline::Event("  effect \"%s\" at %.1f,%.1f,%.1f", c->GetName(), p.x, p.y, p.z);
    }
  if (auto* guide = vdynamic_cast<VCinematicActor_cl>(Vision::Game.SearchEntity("Guide"))) {
    const hkvVec3 p = guide->GetPosition();
    HostTimeline::Event("  guide at %.1f,%.1f,%.1f, %.3f of its path", p.x, p.y, p.z, guide->GetPathPosition());
  }
  if (VisBaseEntity_cl* banner = Vision::Game.SearchEntity("Banner")) {
    VisAnimConfig_cl* config = banner->GetAnimConfig();
    // A banner without an animation config is reported as fluttering, the same as one that is not
    // held.
    HostTimeline::Event("  banner up at %.1f,%.1f,%.1f, %s", banner->GetPosition().x, banner->GetPosition().y, banner->GetPosition().z,
                        config && config->IsHeld() ? "held" : "fluttering");
  }
}
