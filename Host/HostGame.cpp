#include "HostGame.h"
#include "HostEditor.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

#include "Base/VFileAccessManager.h"
#include "Base/VManagedResource.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Base/VTrace.h"
#include "Characters/CMover.h"
#include "HostCutScene.h"
#include "HostTalk.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "HostMonsterManager.h"
#include "HostPlayer.h"
#include "HostParticleEvents.h"
#include "HostDirecting.h"
#include "HostDoors.h"
#include "HostLevelScript.h"
#include "HostLook.h"
#include "HostSwing.h"
#include "HostParticles.h"
#include "Renderer/ShaderPasses/VTexure3DShaderShader.h"
#include "HostChain.h"
#include "HostEquipment.h"
#include "HostHeld.h"
#include "HostSaveRoot.h"
#include "HostProjectiles.h"
#include "HostPlayerEffects.h"
#include "HostScopes.h"
#include "HostEntityEffects.h"
#include "HostScreenEffects.h"
#include "HostTimeline.h"
#include "HostCapture.h"
#include "HostCharacterPasses.h"
#include "HostWorld.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/FmodEventInfo.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "EventObjects/VEventBatchWriter.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventObjectInfo.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VEventObjectCallData.h"
#include "Plugin/VLuaCallData.h"
#include "Plugin/VMazeGUICallData.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Fog/VFogHelper.h"
#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VTransitionManager.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisRenderContext_cl.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VisLibraryCensus_cl.h"
#include "Vision/Vision.h"

namespace {
QuenvarelCallbackManager_cl& Hub() { return QuenvarelCallbacks::Callbacks; }

std::string ClassName(const void* object, const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type.name();
}

// Prints each hook and unhook of the plug-in on a callback while the host watches.
void ShowRegistration(VCallback* callback, IVisCallbackHandler_cl* handler, bool registered) {
  HostTimeline::Event("%s %s %s", ClassName(handler, typeid(*handler)).c_str(), registered ? "hooked on" : "unhooked from",
                      callback->GetName());
}

void ShowTrace(const char* channel, const char* text) {
  std::string line = text;  // debugger output ends its lines itself
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  HostTimeline::Event("%s: %s", channel, line.c_str());
}

void ShowEngineOutput(VisApiMessageType_e type, const char* text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const char* kind = type == VIS_MESSAGETYPE_SYSTEM ? "log" : (type == VIS_MESSAGETYPE_WARNING ? "warning" : "error");
  HostTimeline::Event("%s: %s", kind, line.c_str());
}

// The screen effects on the forward renderer, as one text ("none" when there are none).
std::string ListScreenEffects(IVRendererNode* node) {
  std::string list;
  if (node) {
    for (int i = 0; i < node->GetComponentCount(); ++i) {
      IVObjectComponent* c = node->GetComponent(i);
      if (!c) continue;
      if (!list.empty()) list += ", ";
      list += c->GetTypeId()->GetName();
    }
  }
  return list.empty() ? "none" : list;
}
}  // namespace

void HostGame::Connect() {
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) {
    VisCallback_cl* member = Hub().GetMember(i);
    // Members 6 and 26 carry the host's settings to the library.
    if (member == &Hub().OnCameraRightOffset || member == &Hub().OnBatchLayer) continue;
    member->RegisterCallback(this);
  }
  Vision::Callbacks.OnSceneLoadFinished.RegisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.RegisterCallback(this);
  VQuenvarelSceneManager::OnCollisionEventObjectCallBack.RegisterCallback(this);
}

void HostGame::Disconnect() {
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) Hub().GetMember(i)->DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
  VQuenvarelSceneManager::OnCollisionEventObjectCallBack.DeregisterCallback(this);
}

void HostGame::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* sender = pData->m_pSender;
  if (sender == &Vision::Callbacks.OnSceneLoadFinished) {
    HostTimeline::Event("scene loaded: %s (%d entities)", static_cast<VisSceneLoadedDataObject_cl*>(pData)->m_szSceneFileName,
                        Vision::Game.GetEntityCount());
    return;
  }
  if (sender == &Vision::Callbacks.OnBeforeSceneLoaded) {
    HostTimeline::Event("scene unloading: %s", static_cast<VisSceneLoadedDataObject_cl*>(pData)->m_szSceneFileName);
    return;
  }
  if (sender == &VQuenvarelSceneManager::OnCollisionEventObjectCallBack) {
    auto* data = static_cast<VEventObjectCallData*>(pData);
    const VEventObject* obj = data->GetEventObject();
    // A handler before the host's may have taken the box away: the host reads only a box
    // that is still in the game (asked by address, without touching it).
    if (obj && !Vision::Game.IsEntityInGame(obj)) {
      HostTimeline::Event("OnCollisionEventObjectCallBack: the box is gone, enter %d", data->IsEnter());
      return;
    }
    int type = obj ? static_cast<const VEventBox*>(obj)->GetType() : -1;
    std::string extra;
    const char* cls = "VEventObjectCallData";
    if (auto* maze = dynamic_cast<VMazeGUICallData*>(data)) {
      cls = "VMazeGUICallData";
      extra = " gui " + std::to_string(maze->GetGUI());
    } else if (auto* lua = dynamic_cast<VLuaCallData*>(data)) {
      cls = "VLuaCallData";
      extra = std::string(" script \"") + lua->GetLua() + "\"";
    }
    HostTimeline::Event("OnCollisionEventObjectCallBack: %s, box %d (%d) %s, enter %d%s", cls, obj ? obj->GetID() : 0,
                        obj ? obj->GetGenerateID() : 0, GetEventBoxTypeName(type), data->IsEnter(), extra.c_str());
    return;
  }
  if (sender == &Hub().OnMazeQuery) {
    auto* maze = static_cast<VMaze_cl*>(pData);
    maze->m_iAnswer = (uint8_t)m_Options.iMazeAnswer;
    HostTimeline::Event("OnMazeQuery: the host answers %d", maze->m_iAnswer);
    return;
  }
  if (sender == &Hub().OnSequenceChanged) {
    auto* change = static_cast<VSequenceChangeDataObject_cl*>(pData);
    const int32_t* f = change->m_iFilter;
    HostTimeline::Event("OnSequenceChanged: %s, animation %s, values %d %d %d %d %d %d %d",
                        change->m_pMover ? change->m_pMover->GetName() : "?", change->m_szAnimationName ? change->m_szAnimationName : "",
                        f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    return;
  }
  if (sender == &Hub().OnFmodEventLoaderDelete) {
    auto* gone = static_cast<VFmodEventLoaderDelete_cl*>(pData);
    HostTimeline::Event("OnFmodEventLoaderDelete: the sound table %s goes", gone->m_pEventInfo ? gone->m_pEventInfo->m_sFileKey.AsChar() : "?");
    return;
  }
  if (sender == &Hub().OnGameObjectDeleted) {
    auto* gone = static_cast<VGameObjectDeletedDataObject_cl*>(pData);
    auto* mover = dynamic_cast<CMover*>(gone->m_pObject);
    HostTimeline::Event("OnGameObjectDeleted: %s", mover ? mover->GetName() : "an entity");
    return;
  }
  // The requests of a cut scene, with their fields; the host plays the fades.
  std::string request;
  if (HostCutScene::Describe(pData, request)) {
    HostTimeline::Event("%s", request.c_str());
    if (sender == &Hub().OnScreenFade && m_pCutScene) m_pCutScene->OnScreenFade(pData);
    return;
  }
  // The requests of a talk: the host answers its queries.
  if (HostTalk::Handle(pData)) return;
  // Any other member: name it, the host has nothing more to say.
  HostTimeline::Event("%s (%d)", sender->GetName(), sender->GetCallbackNumber());
}

int RunSampleHost(const HostOptions& options) {
  HostTimeline::SetQuiet(options.bQuiet);
  HostTimeline::SetExitPhase(options.szExitAtPhase);
  int failures = 0;
  auto fail = [&](const char* what) {
    ++failures;
    fprintf(stderr, "QuenvarelHost: %s\n", what);
  };

  // The testing handler that changes the level at a notice, or only counts the notices.
  std::unique_ptr<HostLevelChange> levelChange;
  // A phase that did not go as the sample says. After the testing handler's level change
  // the phase played in another world than the sample's (what it drives may be gone, or
  // stand elsewhere): the host says so and goes on; a memory fault still shows, and the
  // faults of the engine and the plug-in themselves (a frame that does not run, the
  // plug-in left hooked in) still fail the run.
  auto phaseFail = [&](const char* what) {
    if (!levelChange || !levelChange->HasActed())
      fail(what);
    else if (!options.bQuiet)
      HostTimeline::Mark("after the level change at notice %d: %s", levelChange->GetNotice(), what);
  };

  VTrace::SetListener(&ShowTrace);
  Vision::Error.SetOutputListener(&ShowEngineOutput);

  HostTimeline::Phase("engine start-up");
  if (options.szOverlayDir) {
    // Searched first: the overlay's files take the place of the data root's.
    if (!VFileAccessManager::GetInstance().AddDataRoot(options.szOverlayDir, false)) {
      fail("the overlay directory does not exist");
      return 1;
    }
    HostTimeline::Event("data overlay: %s", options.szOverlayDir);
  }
  if (!VFileAccessManager::GetInstance().AddDataRoot(options.szDataDir, false)) {
    fail("the data directory does not exist");
    return 1;
  }
  HostTimeline::Event("data root: %s", options.szDataDir);
  Vision::Init();
  // Video and the forward renderer come up before the plug-in, as in the game.
  Vision::Video.Initialize(1280, 720);
  VSmartPtr<VForwardRenderingSystem> renderer = new VForwardRenderingSystem();
  renderer->InitializeRenderer();
  Vision::Renderer.SetRendererNode(0, renderer);
  HostTimeline::Event("video 1280x720, forward renderer on renderer node 0");
  // The engine's outside action-data manager, which the plug-in looks up by name.
  VActionResourceManager::GlobalManager().Register();

  HostTimeline::Phase("plug-in start-up");
  VCallback::SetRegistrationObserver(&ShowRegistration);
  IVisPlugin_cl* plugin = Vision::Plugins.LoadEnginePlugin(options.szPluginFile);
  VCallback::SetRegistrationObserver(nullptr);
  if (!plugin) {
    fail(Vision::Plugins.GetLastError());
    Vision::DeInit();
    return 1;
  }
  HostTimeline::Event("plug-in \"%s\" loaded through GetEnginePlugin and initialised", plugin->GetPluginName());

  if (options.iLevelChangeNotice > 0 || options.bCountNotices) {
    levelChange = std::make_unique<HostLevelChange>(options.iLevelChangeNotice, options.eLevelChange, options.bLevelChangeBefore,
                                                    options.szSceneFile, options.bQuiet);
    if (options.bListNotices) levelChange->EnableList();
    levelChange->Connect();
  }

  HostGame host(options);
  host.Connect();
  CDebugLog::GetInstance()->SetNormalLogLv(2);
  CDebugLog::GetInstance()->ShowLog(0, "host connected to the callback hub");

  HostTimeline::Phase("scripting");
  if (!VScriptResourceManager::GlobalManager().InitScripting()) fail("scripting did not start");
  else HostTimeline::Event("Lua state open; modules asked to register their script functions");

  // The host hands the library its camera offset through hub member 6.
  VCameraRightOffsetDataObject_cl offset(nullptr, options.fCameraRightOffset);
  Hub().OnCameraRightOffset.TriggerCallbacks(&offset);
  HostTimeline::Event("host sent OnCameraRightOffset %.1f", options.fCameraRightOffset);

  HostTimeline::Phase("graphics options");
  // The settings screen: each applied option is logged by the library.
  SystemOption* opt = SystemOption::GetInstance();
  opt->SetShadowQuality(2);
  opt->SetGamma(60);
  opt->SetTerrainVisibility(1);
  // The world pictures' view rate for the host's video size (stays for the run).
  VTexure3DShaderShader::SetViewRate(1280, 720);
  HostTimeline::Event("world pictures: view rate %.4f for 1280x720", VTexure3DShaderShader::GetViewRate());

  HostTimeline::Phase("scene");
  if (!Vision::LoadScene(options.szSceneFile)) fail("the sample scene did not load");
  if (VFogHelper* fog = VFogHelper::GetInstance()) {
    const VFogParameters& p = fog->GetFogParameters(1);
    HostTimeline::Event("scene fog, visibility level 1: depth fog %.0f to %.0f", p.fDepthStart, p.fDepthEnd);
  }
  HostTimeline::Event("screen effects on the renderer: %s", ListScreenEffects(renderer).c_str());

  HostTimeline::Phase("level events");
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (!sm->LoadBatch(options.szBatchFile, options.iLevel, options.iLayerMask)) fail("the event batch did not load");
  HostTimeline::Event("LoadBatch %s, level %d, layers 0x%X: %d boxes, %d points", options.szBatchFile, options.iLevel,
                      options.iLayerMask, (int)sm->GetEventBoxList().size(), (int)sm->GetEventPointList().size());
  for (VEventObject* box : sm->GetEventBoxList())
    HostTimeline::Event("  box %d -> %d %s", box->GetID(), box->GetGenerateID(),
                        GetEventBoxTypeName(static_cast<VEventBox*>(box)->GetType()));
  for (VEventObject* point : sm->GetEventPointList())
    HostTimeline::Event("  point %d -> %d", point->GetID(), point->GetGenerateID());
  if (options.szSaveBatchFile) {
    // The level editor's save: the scene's boxes and points written as an event batch file,
    // through a writable root at the file's folder.
    const std::filesystem::path out = std::filesystem::absolute(options.szSaveBatchFile);
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    HostSaveRoot root(out.parent_path().c_str());
    if (!root.IsOpen() || !WriteBatchFile(out.filename().c_str()))
      fail("the event batch could not be saved");
    else
      HostTimeline::Event("WriteBatchFile %s: %d boxes, %d points", options.szSaveBatchFile, (int)sm->GetEventBoxList().size(),
                          (int)sm->GetEventPointList().size());
  }
  if (options.bEditor) {
    HostTimeline::Phase("level editor");
    if (!RunHostEditor(options.iLevel)) fail("the level editor's save went wrong");
  }
  // The player the host walks through the boxes, 100 units a frame, running. The host
  // holds it weakly: the level's script may remove it or take its parts away, and every
  // phase asks for it again (HostHeld.h).
  auto* made = static_cast<HostPlayer*>(Vision::Game.CreateEntity("HostPlayer", hkvVec3(-300, 0, 50), HostPlayer::MODEL));
  if (!made || !made->IsSetUp()) fail("the player did not set up");
  const bool madePlayer = made != nullptr;
  VWeakRef<HostPlayer> player = made;
  if (levelChange) levelChange->SetPlayer(made);
  // The player a phase drives, asked for at the phase's start: null (said on the timeline)
  // when it is gone; null without a word when the host never made it.
  auto playerFor = [&](const char* phase) -> HostPlayer* {
    HostPlayer* p = HostHeld::Live(player);
    if (!p && madePlayer) HostHeld::ReportSkipped("player", ("the " + std::string(phase) + " phase").c_str());
    return p;
  };
  // The player's particle events are reported as its animations change and run.
  std::unique_ptr<HostParticleEvents> particleEvents;
  if (HostPlayer* p = HostHeld::Live(player)) {
    p->SetEntityKey("Player");
    particleEvents = std::make_unique<HostParticleEvents>(p);
  }
  if (HostPlayer* p = HostHeld::Live(player)) p->Play("B_Run");
  std::vector<int> lastContact(sm->GetEventBoxList().size(), 0);
  bool arrived = false;
  // In a maze the player takes part in the per-entity screen effects.
  std::unique_ptr<HostPlayerEffects> playerEffects;
  if (HostPlayer* p = HostHeld::Live(player); p && options.iMazeAnswer == 1) playerEffects = std::make_unique<HostPlayerEffects>(p);
  // The debug view of the attack volumes draws through the main render context.
  std::unique_ptr<HostScopes> scopes;
  if (HostPlayer* p = HostHeld::Live(player); p && options.bScopes) {
    VisRenderContext_cl::SetMainRenderContext(renderer->GetReferenceContext());
    scopes = std::make_unique<HostScopes>(p);
  }
  // The game's particles on the player, a monster and the ground.
  std::unique_ptr<HostParticles> particles;
  if (HostPlayer* p = HostHeld::Live(player)) particles = std::make_unique<HostParticles>(p);

  // The level's script meets the player through the Lua module.
  HostTimeline::Phase("level script");
  if (HostPlayer* p = HostHeld::Live(player); p && !HostLevelScript::Run(p)) phaseFail("the level script did not find the player a character");

  HostTimeline::Phase("frames");
  bool goneInFrames = false;
  for (int frame = 0; frame < options.iFrames; ++frame) {
    if (frame == 1) {
      bool ok = false;
      VExecuteScriptAction("EventObjectList", VArgList(), &ok);
      HostTimeline::Event("console action EventObjectList executed (%s)", ok ? "ok" : "failed");
    }
    // The game drives the scene manager itself, every frame; the player while it is there
    // (the frame before may have disposed of it).
    std::string before = ListScreenEffects(renderer);
    HostPlayer* walker = HostHeld::Live(player);
    if (!walker && madePlayer && !goneInFrames) {
      goneInFrames = true;
      HostTimeline::Event("player: gone, the frames run on without it");
    }
    hkvVec3 prev = walker ? walker->GetPosition() : hkvVec3();
    hkvVec3 cur = prev + hkvVec3(100, 0, 0);
    if (walker && cur.x > 2300 && !arrived) {
      arrived = true;
      // An attack is not cut short: its queued record blends it into the stand.
      if (!walker->IsAttacking()) walker->Play("B_Stand");
    }
    // The game's rule for the sample: the player is given a short buff on its way.
    if (HostPlayer* p = HostHeld::Live(player); p && frame == 3) p->GiveBuff(HostPlayer::SAMPLE_BUFF, 0.1f);
    if (HostPlayer* p = HostHeld::Live(player); p && cur.x <= 2300) {
      p->SetPosition(cur);
      // The game's contact test: each box's crossing test, reported when its answer changes.
      // The boxes are held weakly: what a box's report sets off may take a box away.
      const std::vector<VEventObject*>& list = sm->GetEventBoxList();
      const std::vector<VWeakRef<VEventObject>> boxes(list.begin(), list.end());
      for (size_t b = 0; b < boxes.size() && b < lastContact.size(); ++b) {
        VEventObject* box = HostHeld::Live(boxes[b]);
        if (!box) continue;
        int r = box->CheckCollision(prev, cur);
        if (r == lastContact[b]) continue;
        lastContact[b] = r;
        const int type = static_cast<VEventBox*>(box)->GetType();
        sm->OnAfterCollisionedEventObject(*box, &r);
        // The game's rule for the sample: the player attacks when it enters a spawn box.
        if (r == 1 && type == 1)
          if (HostPlayer* attacker = HostHeld::Live(player)) attacker->Play("A_Attack01");
      }
    }
    sm->Tick(options.fFrameTime, cur);
    if (playerEffects) {
      // The maze set-up ran in the first tick; the effects are there from the second frame on.
      if (frame == 1) playerEffects->Join(0.2f);
      playerEffects->ReportRimLight();
      playerEffects->ReportFlagChanges();
    }
    if (frame == 2) {
      // The switch is on: the tick printed the event-object counts on the screen.
      const auto& messages = Vision::Message.GetMessages();
      for (size_t m = 0; m < messages.size() && m < 4; ++m) HostTimeline::Event("screen: %s", messages[m].sText.c_str());
    }
    if (particles) particles->BeforeFrame(frame);
    if (particleEvents) particleEvents->Report();  // the game's animation changes of this frame
    if (!Vision::RunFrame(options.fFrameTime)) fail("a frame did not run");
    if (particleEvents) particleEvents->Report();
    if (scopes) scopes->Report();
    if (particles) particles->AfterFrame(frame);
    std::string after = ListScreenEffects(renderer);
    if (after != before) HostTimeline::Event("screen effects on the renderer: %s", after.c_str());
  }

  // In a maze the screen effects start and end in turn, each with one frame's draws.
  if (options.iMazeAnswer == 1) {
    HostTimeline::Phase("screen effects");
    if (!HostScreenEffects::Run(options.fFrameTime)) phaseFail("the screen effects did not draw as the maze expects");
    if (madePlayer) {
      HostTimeline::Phase("per-entity effects");
      if (HostPlayer* p = playerFor("per-entity effects"); p && !HostEntityEffects::Run(p, options.fFrameTime))
        phaseFail("the per-entity effects did not draw as the maze expects");
    }
  }

  if (options.szCutSceneFile) {
    HostTimeline::Phase("cut scene");
    // The cut scene plays without the player when it is gone.
    HostPlayer* p = HostHeld::Live(player);
    if (!p && madePlayer) HostTimeline::Event("player: gone, the cut scene plays without it");
    HostCutScene cutScene;
    host.SetCutScene(&cutScene);
    if (!cutScene.Run(options.szCutSceneFile, p, options.fFrameTime)) phaseFail("the cut scene did not play");
    host.SetCutScene(nullptr);
  }
  if (madePlayer) {
    HostTimeline::Phase("talk");
    if (HostPlayer* p = playerFor("talk"); p && !HostTalk::Run(p, options.fFrameTime)) phaseFail("the harbour talk did not play its lines in order");
    HostTimeline::Phase("movie display");
    if (!HostTalk::RunMovie(options.fFrameTime)) phaseFail("the notice screen did not show its movie");
  }
  if (options.bEditor) {
    HostTimeline::Phase("camera path tester");
    if (!RunHostCameraTester(options.fFrameTime)) phaseFail("the camera path tester did not fly its paths");
  }

  if (options.szCaptureDir && madePlayer) {
    HostTimeline::Phase("character passes");
    if (HostPlayer* p = playerFor("character passes"); p && !HostCharacterPasses::Run(p))
      phaseFail("the character passes of the sample shader library were not built");
    HostTimeline::Phase("object screenshots");
    if (HostPlayer* p = playerFor("object screenshots"); p && !HostCapture::Run(options.szCaptureDir, p))
      phaseFail("the object screenshots were not written");
  }

  // The host's monsters live in a manager of its own, for as long as the scene.
  auto monsters = std::make_unique<HostMonsterManager>();
  if (options.bWorld && madePlayer) {
    HostTimeline::Phase("characters in the world");
    if (HostPlayer* p = playerFor("characters in the world"); p && !HostWorld::Run(p, *monsters, options.fFrameTime))
      phaseFail("the characters did not walk the world as the course says");
    HostTimeline::Phase("projectiles and the trap");
    if (HostPlayer* p = playerFor("projectiles and the trap"); p && !HostProjectiles::Run(p, *monsters, options.fFrameTime))
      phaseFail("the projectiles and the trap did not play as the sample says");
    HostTimeline::Phase("chain lightning");
    if (HostPlayer* p = playerFor("chain lightning"); p && !HostChain::Run(p, *monsters, options.fFrameTime))
      phaseFail("the chain lightning did not run across three monsters in both modes");
  }

  if (particleEvents) {
    HostTimeline::Phase("particle events");
    if (playerFor("particle events") && !particleEvents->RunLoops(100, 0.1f))
      phaseFail("the player's particle events did not keep their pool over the loops");
    particleEvents.reset();
  }

  HostTimeline::Phase("directing");
  if (!HostDirecting::Run(options.fFrameTime)) phaseFail("the level's directing did not play as the sample says");
  HostTimeline::Phase("doors");
  if (!HostDoors::Run(options.iLevel, options.fFrameTime)) phaseFail("the door and the lever did not play as the sample says");
  if (options.bPerf) {
    HostTimeline::Phase("performance camera");
    if (!HostDirecting::RunPerformanceFlight(options.fFrameTime)) phaseFail("the performance camera did not fly its path");
  }

  if (madePlayer) {
    HostTimeline::Phase("swing ribbons");
    if (HostPlayer* p = playerFor("swing ribbons"); p && !HostSwing::Run(p, options.fFrameTime))
      phaseFail("the player's swing ribbon did not grow, draw and fade");
  }

  if (madePlayer) {
    HostTimeline::Phase("look");
    if (HostPlayer* p = playerFor("look"); p && !HostLook::Run(p, options.fFrameTime)) phaseFail("the player's look did not change as the sample says");
  }

  HostTimeline::Phase("equipment");
  if (!HostEquipment::Run(options.fFrameTime)) phaseFail("the player's equipment was not assembled as the sample says");

  HostTimeline::Phase("shut-down");
  scopes.reset();
  if (playerEffects) {
    // The player goes first; its de-initialisation takes it out of every effect that holds it.
    playerEffects->PrintFlags("as the player goes");
    if (HostPlayer* p = HostHeld::Live(player)) p->Remove();
    Vision::Game.DisposeRemovedEntities();
    playerEffects.reset();
  }
  std::string effectsBefore = ListScreenEffects(renderer);
  Vision::UnloadScene();
  if (options.bWorld) HostTimeline::Event("monster manager after the scene unload: %d managed", monsters->GetEntityOfAll()->GetNumEntries());
  monsters.reset();
  particles.reset();
  // A scene change takes the level's screen effects off the renderer.
  if (ListScreenEffects(renderer) != effectsBefore)
    HostTimeline::Event("screen effects on the renderer: %s", ListScreenEffects(renderer).c_str());
  host.Disconnect();
  VScriptResourceManager::GlobalManager().DeInitScripting();
  // The plug-in's class lives in the library (the plug-in object itself may be a copy in the host).
  const void* pluginClass = *reinterpret_cast<void* const*>(plugin);
  VCallback::SetRegistrationObserver(&ShowRegistration);
  if (!Vision::Plugins.UnloadEnginePlugin(plugin)) fail("the plug-in did not unload");
  VCallback::SetRegistrationObserver(nullptr);
  // What of the library is still hooked in: callbacks (and the hub member the library answers),
  // renderer nodes, resource managers, entities.
  VisLibraryCensus_cl left = VisLibraryCensus_cl::Take(pluginClass, {{"OnBatchLayer", &Hub().OnBatchLayer}});
  for (const std::string& item : left.m_Items) fprintf(stderr, "QuenvarelHost: left behind: %s\n", item.c_str());
  if (left.GetTotal() != 0) fail("the plug-in left itself hooked into the engine");
  else HostTimeline::Event("plug-in de-initialised and unloaded; nothing of it left on an engine callback, renderer node or resource manager");
  VisRenderContext_cl::SetMainRenderContext(nullptr);
  Vision::Renderer.RemoveRendererNode(0);
  renderer = nullptr;
  VActionResourceManager::GlobalManager().RemoveAll();
  VActionResourceManager::GlobalManager().Unregister();
  Vision::DeInit();
  // What is left once the engine stopped: resources on its managers, resources that live on
  // without a manager (the live register has them; no leak check sees them, since the register
  // points at them) and what Lua handles still own or hold. Each fails the run.
  {
    const int models = VMeshManager::GlobalManager().GetResourceCount();
    const int tables = VTransitionManager::GlobalManager().GetResourceCount();
    std::vector<VManagedResource::DetachedEntry> named;
    const int detached = VManagedResource::GetDetached(named, 5);
    const int records = VLua::GetRecordsInUse();
    HostTimeline::Event("engine stopped: %d models and %d transition tables left on its managers, %d resources without a manager, "
                        "%d Lua handle records in use",
                        models, tables, detached, records);
    for (const VManagedResource::DetachedEntry& e : named)
      fprintf(stderr, "QuenvarelHost: left behind: resource '%s' without a manager (%s%s)\n", e.m_sFilename.AsChar(),
              e.m_sFormerManager.IsEmpty() ? "never in one" : "was in ", e.m_sFormerManager.AsChar());
    if (models != 0 || tables != 0 || detached != 0 || records != 0)
      fail("the engine's shut-down left resources or Lua handle records behind");
  }

  if (levelChange) {
    levelChange->Disconnect();
    if (options.bCountNotices) levelChange->PrintCounts();
    if (options.bListNotices) levelChange->PrintList();
  }

  Vision::Error.SetOutputListener(nullptr);
  VTrace::SetListener(nullptr);
  if (!options.bQuiet) printf("%s: %d events\n", failures ? "FAILED" : "done", HostTimeline::GetEventCount());
  return failures ? 1 : 0;
}
