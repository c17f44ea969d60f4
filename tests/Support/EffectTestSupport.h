// Helpers of the screen-effect tests: entities that stand for characters (their
// flag bytes kept here, as the character class keeps them), skinned entities, and
// an engine with a forward renderer and the sample data.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Renderer/EntityEffects/VPostEffectFlags.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"
#include "Support/SceneManagerStateScope.h"
#include "Support/SystemOptionScope.h"

// The flag bytes of the entities a test declares to be characters; every other entity
// goes to the library's own flag function (the real characters, CMover).
struct CharacterFlags {
  static std::map<const VisBaseEntity_cl*, std::array<int, POSTEFFECT_FLAG_COUNT>>& Table() {
    static std::map<const VisBaseEntity_cl*, std::array<int, POSTEFFECT_FLAG_COUNT>> s;
    return s;
  }
  static VPostEffectFlags::PFN_SetFlag& Library() {
    static VPostEffectFlags::PFN_SetFlag s = nullptr;
    return s;
  }
  static bool Set(VisBaseEntity_cl* e, ePostEffectFlag f, bool v) {
    auto it = Table().find(e);
    if (it == Table().end()) return Library() ? Library()(e, f, v) : false;
    it->second[f] = v ? 1 : 0;
    return true;
  }
  static void Declare(const VisBaseEntity_cl* e) { Table()[e] = {}; }
  static int Get(const VisBaseEntity_cl* e, ePostEffectFlag f) { return Table().count(e) ? Table()[e][f] : -1; }
  static void Install() {
    Table().clear();
    if (VPostEffectFlags::GetFlagFunction() != &Set) Library() = VPostEffectFlags::GetFlagFunction();
    VPostEffectFlags::SetFlagFunction(&Set);
  }
  static void Uninstall() {
    VPostEffectFlags::SetFlagFunction(Library());
    Table().clear();
  }
};

inline void TriggerEngine(VisCallback_cl& cb) {
  IVisCallbackDataObject_cl d(&cb);
  cb.TriggerCallbacks(&d);
}

// An entity of the game with the sample player's model, an animation config and a
// skinned result (what the per-entity effects need to draw it).
inline VisBaseEntity_cl* MakeSkinnedEntity(const hkvVec3& pos = hkvVec3()) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", pos, "Character\\Player\\PC_A\\PC_A.model");
  if (!e || !e->GetMesh()) return e;
  VSmartPtr<VisAnimConfig_cl> config = VisAnimConfig_cl::CreateSkeletalConfig(e->GetMesh());
  e->SetAnimConfig(config);
  config->SetVertexAnimResult(new VisVertexAnimResult_cl());
  return e;
}

// A character made of the given entities (the first is the character itself), as the
// effect operations take one.
struct EntitiesAsCharacter {
  std::vector<VisBaseEntity_cl*> entities;
  VEffectCharacter_t c;
  explicit EntitiesAsCharacter(std::vector<VisBaseEntity_cl*> list, bool ownPlayer = true, const char* name = "") : entities(std::move(list)) {
    c.pCharacter = entities.empty() ? nullptr : entities[0];
    c.entities = entities;
    c.allEntities = entities;
    c.bOwnPlayer = ownPlayer;
    c.szName = name;
  }
};

// A particle effect of the test data's "Particles\Ring.xml" (needs the test data root).
inline VisParticleEffect_cl* MakeRingEffect() {
  VisParticleEffectFile_cl* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile("Particles\\Ring.xml");
  return file ? file->CreateParticleEffectInstance(hkvVec3(), hkvVec3(), 0) : nullptr;
}

inline bool LogHas(const std::string& text) {
  for (const std::string& line : Vision::Error.GetSystemMessages())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

inline int LogCount(const std::string& text) {
  int n = 0;
  for (const std::string& line : Vision::Error.GetSystemMessages()) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// An initialised forward renderer in slot 0, the sample data and a video size; the
// character flags recorded.
struct EffectFixture : ::testing::Test {
  SystemOptionScope m_Options;
  SceneManagerStateScope m_SceneState;
  VSmartPtr<VForwardRenderingSystem> frs;
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, frs);
    m_LogLevel.Set(2);
    CharacterFlags::Install();
  }
  void TearDown() override {
    VCallback::SetRegistrationObserver(nullptr);
    CharacterFlags::Uninstall();
    // The effects that registered with the scene manager, or that it made, go with the test.
    VQuenvarelSceneManager::GetInstance()->Destroy();
    Vision::Game.DisposeAllEntities();
    Vision::Game.DisposeAllStaticMeshInstances();
    ReleaseEngineResources();
    Vision::Shaders.Reset();
    Vision::Renderer.Reset();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  int CountOnNode(const VType* type) const {
    int n = 0;
    for (int i = 0; i < frs->GetComponentCount(); ++i) n += frs->GetComponent(i)->IsOfType(type) ? 1 : 0;
    return n;
  }
  int ContextsNamed(const char* name) const {
    int n = 0;
    IVRenderContextContainer* list = frs->GetContextContainer();
    for (int i = 0; i < list->GetLength(); ++i) n += std::string(list->GetContext(i)->GetName()) == name ? 1 : 0;
    return n;
  }
};

// The same with radial blur switched on in the options, frame by frame.
struct ScreenEffectFixture : EffectFixture {
  void SetUp() override {
    EffectFixture::SetUp();
    SystemOption::GetInstance()->SetRadialBlur(true);
  }
  // Renders one frame after the timer moved on by dt.
  static void Frame(float dt) {
    Vision::GetTimer()->Advance(dt);
    Vision::Renderer.RenderFrame();
  }
  static const VisFrameRecord_cl& Last() { return Vision::Renderer.GetLastFrameRecord(); }
};
