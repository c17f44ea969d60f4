#include "HostGame.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "Base/VFileAccessManager.h"
#include "Base/VTrace.h"
#include "HostTimeline.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Vision/VScriptResourceManager.h"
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

void ShowTrace(const char* channel, const char* text) { HostTimeline::Event("%s: %s", channel, text); }

void ShowEngineOutput(VisApiMessageType_e type, const char* text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const char* kind = type == VIS_MESSAGETYPE_SYSTEM ? "log" : (type == VIS_MESSAGETYPE_WARNING ? "warning" : "error");
  HostTimeline::Event("%s: %s", kind, line.c_str());
}

// Every engine callback the library may hook, and the hub member the library answers.
int CountLeftoverHandlers() {
  int left = 0;
  for (auto& [name, cb] : Vision::Callbacks.GetAll()) left += cb->GetCallbackCount();
  left += IVScriptManager::OnRegisterScriptFunctions.GetCallbackCount();
  left += IVScriptManager::OnScriptProxyCreation.GetCallbackCount();
  left += Hub().OnBatchLayer.GetCallbackCount();
  return left;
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
}

void HostGame::Disconnect() {
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) Hub().GetMember(i)->DeregisterCallback(this);
  Vision::Callbacks.OnSceneLoadFinished.DeregisterCallback(this);
  Vision::Callbacks.OnBeforeSceneLoaded.DeregisterCallback(this);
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
  if (sender == &Hub().OnMazeQuery) {
    auto* maze = static_cast<VMaze_cl*>(pData);
    maze->m_iAnswer = (uint8_t)m_Options.iMazeAnswer;
    HostTimeline::Event("OnMazeQuery: the host answers %d", maze->m_iAnswer);
    return;
  }
  // Any other member: name it, the host has nothing more to say.
  HostTimeline::Event("%s (%d)", sender->GetName(), sender->GetCallbackNumber());
}

int RunSampleHost(const HostOptions& options) {
  HostTimeline::SetQuiet(options.bQuiet);
  int failures = 0;
  auto fail = [&](const char* what) {
    ++failures;
    fprintf(stderr, "QuenvarelHost: %s\n", what);
  };

  VTrace::SetListener(&ShowTrace);
  Vision::Error.SetOutputListener(&ShowEngineOutput);

  HostTimeline::Phase("engine start-up");
  if (!VFileAccessManager::GetInstance().AddDataRoot(options.szDataDir, false)) {
    fail("the data directory does not exist");
    return 1;
  }
  HostTimeline::Event("data root: %s", options.szDataDir);
  Vision::Init();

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

  HostTimeline::Phase("scene");
  if (!Vision::LoadScene(options.szSceneFile)) fail("the sample scene did not load");

  HostTimeline::Phase("frames");
  for (int frame = 0; frame < options.iFrames; ++frame) {
    if (frame == 1) {
      bool ok = false;
      VExecuteScriptAction("EventObjectList", VArgList(), &ok);
      HostTimeline::Event("console action EventObjectList executed (%s)", ok ? "ok" : "failed");
    }
    if (!Vision::RunFrame(options.fFrameTime)) fail("a frame did not run");
  }

  HostTimeline::Phase("shut-down");
  Vision::UnloadScene();
  host.Disconnect();
  VScriptResourceManager::GlobalManager().DeInitScripting();
  VCallback::SetRegistrationObserver(&ShowRegistration);
  if (!Vision::Plugins.UnloadEnginePlugin(plugin)) fail("the plug-in did not unload");
  VCallback::SetRegistrationObserver(nullptr);
  int left = CountLeftoverHandlers();
  if (left != 0) fail("the plug-in left handlers registered on engine callbacks");
  else HostTimeline::Event("plug-in de-initialised and unloaded; no handler left on any engine callback");
  Vision::DeInit();

  Vision::Error.SetOutputListener(nullptr);
  VTrace::SetListener(nullptr);
  if (!options.bQuiet) printf("%s: %d events\n", failures ? "FAILED" : "done", HostTimeline::GetEventCount());
  return failures ? 1 : 0;
}
