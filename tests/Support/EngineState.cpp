// What the engine's singletons hold, one line per item (tests/Support/TestSupport.h,
// TakeEngineState): what every test program compares around each test
// (tests/Support/TestMain.cpp) and the call-out sweep around each run.
#include <cxxabi.h>
#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Support/TestSupport.h"

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Base/VModule.h"
#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "Base/VTrace.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "EnginePlugin/ScratchTexturePool_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/EventObjectListAction.h"
#include "Plugin/PerformanceTraveler.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/IVScriptManager.h"
#include "Vision/Renderer/IVRendererNode.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Scripting/VLuaRuntime.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Base/VDispatch.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"

#include "Support/SanitizerRuntime.h"
#ifdef QV_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {
// How many detached resources the state names (the first made); the count covers them all.
constexpr int kDetachedNamed = 3;

// Whether an object may be read: a handler a test forgot on a callback may live on the
// stack of a test that has returned, or in memory that is free again (the check must
// name it, not crash on it).
bool IsReadable(const void* object) {
  static const auto stack = [] {
    std::pair<const char*, const char*> range{nullptr, nullptr};
    pthread_attr_t attr;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      if (pthread_attr_getstack(&attr, &base, &size) == 0) range = {static_cast<const char*>(base), static_cast<const char*>(base) + size};
      pthread_attr_destroy(&attr);
    }
    return range;
  }();
  const char* p = static_cast<const char*>(object);
  if (p >= stack.first && p < stack.second) return false;
#ifdef QV_TEST_ASAN
  if (__asan_address_is_poisoned(object)) return false;
#endif
  return true;
}

template <class T>
std::string ClassName(const T* object) {
  if (!object) return "null";
  if (!IsReadable(object)) {
    char text[64];
    snprintf(text, sizeof(text), "an object at %p that may be gone", static_cast<const void*>(object));
    return text;
  }
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : typeid(*object).name();
}

}  // namespace

std::vector<std::string> TakeEngineState() {
  std::vector<std::string> lines;
  if (Vision::IsInitialized()) lines.push_back("engine running");
  // A level change still waiting would be made in the next test's first safe point.
  if (const int pending = Vision::FrameDriver.GetPendingLevelChangeCount())
    lines.push_back("level changes waiting: " + std::to_string(pending));
  if (VDispatch::IsDispatching()) lines.push_back("calls out still marked: " + std::to_string(VDispatch::GetDepth()));

  std::vector<std::pair<const char*, VisCallback_cl*>> callbacks = Vision::Callbacks.GetAll();
  callbacks.emplace_back("IVScriptManager::OnRegisterScriptFunctions", &IVScriptManager::OnRegisterScriptFunctions);
  callbacks.emplace_back("IVScriptManager::OnScriptProxyCreation", &IVScriptManager::OnScriptProxyCreation);
  // Every member of the hub: a test may leave a host's handler on any of them.
  QuenvarelCallbackManager_cl& hub = QuenvarelCallbacks::Callbacks;
  for (int i = 0; i < QuenvarelCallbackManager_cl::MEMBER_COUNT; ++i) callbacks.emplace_back(hub.GetMember(i)->GetName(), hub.GetMember(i));
  for (const auto& [name, cb] : callbacks)
    for (int i = 0; i < cb->GetCallbackCount(); ++i) lines.push_back(std::string("callback ") + name + ": " + ClassName(cb->GetCallback(i)));

  for (int n = 0; n < V_MAX_RENDERER_NODES; ++n) {
    IVRendererNode* node = Vision::Renderer.GetRendererNode(n);
    if (!node) continue;
    const std::string where = "renderer node " + std::to_string(n) + " (" + ClassName(node) + ")";
    lines.push_back(where);
    for (int i = 0; i < node->GetComponentCount(); ++i) lines.push_back(where + " component: " + ClassName(node->GetComponent(i)));
    lines.push_back(where + " contexts: " + std::to_string(node->GetContextContainer()->GetLength()));
  }
  // What was drawn into a frame that is not rendered yet would show in the next test's frame.
  if (!Vision::Renderer.GetFrameRecord().GetEntries().empty())
    lines.push_back("renderer frame being built: " + std::to_string(Vision::Renderer.GetFrameRecord().GetEntries().size()) + " entries");
  if (const int used = ScratchTexturePool_cl::GlobalManager().GetUsedCount())
    lines.push_back("scratch textures held: " + std::to_string(used));
  std::vector<IVRendererNode*> live;
  IVRendererNode::GetLiveNodes(live);
  lines.push_back("live renderer nodes: " + std::to_string(live.size()));

  // The engine makes most managers on first use, and they stay registered: an empty
  // manager is not told apart from one that is not there.
  for (int i = 0; i < VResourceSystem::GetManagerCount(); ++i) {
    VResourceManager* m = VResourceSystem::GetManager(i);
    if (m->GetResourceCount() > 0)
      lines.push_back(std::string("resource manager ") + m->GetManagerName() + ": " + std::to_string(m->GetResourceCount()) + " resources");
  }
  // The engine's action-data manager is in the resource system only while a host registers it.
  VActionResourceManager& actions = VActionResourceManager::GlobalManager();
  if (actions.GetResourceCount() > 0 && !VResourceSystem::IsRegistered(&actions))
    lines.push_back("unregistered action-data manager: " + std::to_string(actions.GetResourceCount()) + " resources");
  if (VResourceSystem::IsRegistered(&actions)) lines.push_back("action-data manager registered");
  // So is the plug-in's animation-list manager, between its start-up and shut-down.
  VisXmlSequenceSetManager_cl& lists = VisXmlSequenceSetManager_cl::GlobalManager();
  if (lists.GetResourceCount() > 0 && !VResourceSystem::IsRegistered(&lists))
    lines.push_back("unregistered animation-list manager: " + std::to_string(lists.GetResourceCount()) + " resources");
  // Resources that live on without a manager (held elsewhere when they left it, or never in
  // one; the live register has them all), the first few named; and what Lua handles still
  // own or hold in any state, and what closings on other threads handed to the engine's thread and
  // it has not given back yet. A state closed and a holder gone leave none.
  std::vector<VManagedResource::DetachedEntry> detached;
  lines.push_back("detached resources: " + std::to_string(VManagedResource::GetDetached(detached, kDetachedNamed)));
  for (const VManagedResource::DetachedEntry& e : detached)
    lines.push_back("detached resource '" + e.m_sFilename.str() + "' " +
                    (e.m_sFormerManager.IsEmpty() ? std::string("(never in a manager)") : "(was in " + e.m_sFormerManager.str() + ")"));
  lines.push_back("Lua handle records in use: " + std::to_string(VLua::GetRecordsInUse()));
  lines.push_back("Lua give-backs waiting for the engine's thread: " + std::to_string(VLua::GetHandedOverCount()));
  for (VModule* m : VModuleManager::GetModules()) lines.push_back(std::string("module ") + m->GetName());

  for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
    if (e) lines.push_back("entity " + ClassName(e));
  // An entity the library made for an object and left in the game after that object went
  // (counted where every entity is disposed of at once: the scene unload, the shut-down).
  lines.push_back("entities left by their makers: " + std::to_string(VisGame_cl::GetEntitiesLeftByMakers()));
  for (const std::string& left : VisGame_cl::GetEntitiesLeftByMakersNamed()) lines.push_back("entity left by its maker: " + left);
  lines.push_back("paths: " + std::to_string(Vision::Game.GetPathCount()));
  lines.push_back("static mesh instances: " + std::to_string(Vision::Game.GetStaticMeshInstanceCount()));
  lines.push_back("game lights: " + std::to_string(Vision::Game.GetLightSourceCount()));
  lines.push_back("lights: " + std::to_string(VisLightSource_cl::GetAllLights().size()));
  lines.push_back("posted messages: " + std::to_string(Vision::Game.GetPostedMessageCount()));

  VFileAccessManager& files = VFileAccessManager::GetInstance();
  for (int i = 0; i < files.GetDataRootCount(); ++i) lines.push_back(std::string("data root ") + files.GetDataRoot(i));
  if (Vision::Error.GetReportCallbackCount() > 0)
    lines.push_back("error report callbacks: " + std::to_string(Vision::Error.GetReportCallbackCount()));
  if (*Vision::Error.GetOutputFileName()) lines.push_back(std::string("engine log file ") + Vision::Error.GetOutputFileName());
  if (VBaseLog::GetHandler() != &VBaseLog::DefaultHandler) lines.push_back("base library warnings handled elsewhere");
  VisShaderProvider_cl& shaders = Vision::Shaders;
  if (shaders.GetLibraryCount() > 0) lines.push_back("shader libraries cached: " + std::to_string(shaders.GetLibraryCount()));
  if (shaders.HasFileReader()) lines.push_back("shader library reader installed");
  if (Vision::GetTimer()->IsFrozen()) lines.push_back("engine clock frozen");
  if (Vision::Editor.IsInEditor()) lines.push_back("inside the editor");
  if (Vision::Editor.GetMode() != VisEditorManager_cl::EDITORMODE_NONE) lines.push_back("editor mode " + std::to_string(Vision::Editor.GetMode()));
  if (*Vision::Editor.GetSceneFileName()) lines.push_back(std::string("editor scene ") + Vision::Editor.GetSceneFileName());
  // The plug-in's scene manager keeps its settings for the library's life.
  const VQuenvarelSceneManager* scene = VQuenvarelSceneManager::GetInstance();
  const hkvVec3 light = scene->GetLightDiretion();
  lines.push_back("scene manager: light (" + std::to_string(light.x) + ", " + std::to_string(light.y) + ", " + std::to_string(light.z) +
                  "), MSAA " + std::to_string(scene->GetMSAA()) + ", state " + std::to_string(scene->CheckState(0xFFFFFFFFu)) +
                  ", layers " + std::to_string(scene->GetVisibleLayerBitmask()) + (scene->GetEventBoxVisible() ? ", event boxes shown" : "") +
                  (scene->IsEnableRimLight() ? "" : ", rim light off") + (EventObjectListAction::IsPrintoutOn() ? ", object list printed" : ""));
  // So does the game's graphics options object (made on first use), and the video settings they write.
  const SystemOption* o = SystemOption::GetInstance();
  const VVideoConfig* video = Vision::Video.GetCurrentConfig();
  lines.push_back("options: force " + std::to_string(o->GetForceOption()) + ", level " + std::to_string(o->GetSelectLevel()) + ", screen " +
                  std::to_string(o->GetSelectScreenMode()) + ", shadows " + std::to_string(o->GetShadowExpression()) + "/" +
                  std::to_string(o->GetShadowQuality()) + ", visibility " + std::to_string(o->GetVisibility()) + "/" +
                  std::to_string(o->GetObjectVisibility()) + "/" + std::to_string(o->GetParticleVisibility()) + "/" +
                  std::to_string(o->GetTerrainVisibility()) + ", picture " + std::to_string(o->GetBrightness()) + "/" +
                  std::to_string(o->GetContrast()) + "/" + std::to_string(o->GetGamma()) + ", switches " +
                  std::to_string(o->GetRadialBlur()) + std::to_string(o->GetScreenBlur()) + std::to_string(o->GetDepthOfField()) +
                  std::to_string(o->GetMotionBlur()) + std::to_string(o->GetDestructionPhysics()) + std::to_string(o->IsFakeGlowEffect()) +
                  ", texture quality " + std::to_string(o->GetPostProcessTextureQuality()) + ", seed table " +
                  std::to_string(o->GetSeedTableSize()) + (o->IsSeedTableReady() ? " ready" : "") + "; video vsync " +
                  std::to_string(video->m_bWaitVRetrace) + ", multisample " + std::to_string(video->m_eMultiSample));
  const PerformanceTraveler& performance = PerformanceTraveler::GetInstance();
  lines.push_back("performance camera: play time " + std::to_string(performance.GetPlayTime()) + (performance.IsPlay() ? ", playing" : "") +
                  (performance.IsExist() ? ", paths found" : ""));
  const CDebugLog* log = CDebugLog::GetInstance();
  lines.push_back("debug log: normal level " + std::to_string(log->GetNormalLogLv()) + ", crash level " +
                  std::to_string(log->GetCrashLogLv()) + (log->IsLogFileUnused() ? ", unused" : "") +
                  (log->GetCreateUserLog() ? ", user log on" : "") + ", game log '" + log->GetLogFileName().AsChar() +
                  "', user-ex log '" + log->GetUserExLogFileName() + "'");
  if (Vision::GetScriptManager()) lines.push_back("script manager " + ClassName(Vision::GetScriptManager()));
  for (int i = 0; i < Vision::Plugins.GetPluginCount(); ++i) lines.push_back("plug-in " + ClassName(Vision::Plugins.GetPlugin(i)));
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string DescribeEngineStateChange(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> added, removed;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
  std::string text;
  for (const std::string& line : added) text += "\n  now:    " + line;
  for (const std::string& line : removed) text += "\n  before: " + line;
  return text;
}
