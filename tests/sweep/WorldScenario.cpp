// The world scenario: the sample scene (data/sample) with its event batch and a Lua
// function box, walked through by a host's entity over frames as the sample host does:
// the host reports the boxes' contacts (the scene manager's contact callback; a Lua
// function box's contact runs its function, which opens and closes the door through
// the Lua module), ticks the scene manager, hears the scene's guide walk its path, opens
// and closes the door, highlights it, shows the event objects' markers for two frames,
// and hears the rendered frames' hooks and visibility notices (before the library's own
// handlers) and the sound events' notices. The walker carries game particles of the
// three kinds (the prefab's makes a host's entity), a time-of-day light of the host's
// light class, a sound object and a mesh-buffer object; a volumetric cone of the host's
// follows the day too (each hears the day switch it off and on), two static meshes stand
// in the courtyard. Every one of these objects carries a host component, and so do the
// door, the guide, the boxes and the markers.
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/VNoThrow.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "EnginePlugin/VolumetricCone_cl.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VGateEntity_cl.h"
#include "EventObjects/VLuaFunctionBox.h"
#include "HostObjects.h"
#include "Plugin/VEventObjectCallData.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Sound/VFmodManager.h"
#include "Sweep.h"
#include "Vision/Renderer/IVTimeOfDay.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VLuaProtectedCall.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"

namespace sweep {
namespace {

constexpr const char* kDoorKey = "Door01";
constexpr const char* kLuaFunction = "Sweep_OnLuaBox";

// The Lua function box's batch: one box on the walker's way, beyond the sample's boxes.
const char* kLuaBatch =
    "<root>\n"
    "    <Batchs eventtype=\"EventBox\" eventcount=\"1\">\n"
    "        <VLuaFunctionBox boxtype=\"eEventBoxType_LuaFunction\">\n"
    "            <m_ID type=\"0\" value=\"30\" />\n"
    "            <m_iGenerateID type=\"0\" value=\"30\" />\n"
    "            <iLayerBitmask type=\"4\" value=\"Common\" />\n"
    "            <m_vPosTopLeft type=\"7\" value=\"1900.0,-100.0,0.0\" />\n"
    "            <m_vPosBottomRight type=\"7\" value=\"2100.0,100.0,200.0\" />\n"
    "            <m_fRotation type=\"2\" value=\"0.0\" />\n"
    "            <m_vSize type=\"7\" value=\"200.0,200.0,200.0\" />\n"
    "            <m_bShowCustomEntity type=\"5\" value=\"TRUE\" />\n"
    "            <m_ColorLDR type=\"132\" value=\"0,0,0,255\" />\n"
    "            <m_eType type=\"4\" value=\"Self\" />\n"
    "            <m_szFunction type=\"12\" value=\"Sweep_OnLuaBox\" />\n"
    "            <m_iCheckID type=\"0\" value=\"0\" />\n"
    "        </VLuaFunctionBox>\n"
    "    </Batchs>\n"
    "    <Batchs eventtype=\"EventPoint\" eventcount=\"0\">\n"
    "    </Batchs>\n"
    "</root>\n";

// The markers' models (the scene manager draws every event object with one of them).
const char* kMarkerModel =
    "<model><surface name=\"M\"/><bounds min=\"-10 -10 0\" max=\"10 10 20\"/>"
    "<submesh surface=\"M\"><tri pos=\"-10 -10 0  10 -10 0  10 10 20\"/></submesh></model>";

VisBaseEntity_cl* Live(const VisBaseEntityWeakRef& ref) {
  VisBaseEntity_cl* e = ref.Get();
  return e && !e->IsDisposing() ? e : nullptr;
}

bool HasHostComponent(VisTypedEngineObject_cl* o) {
  for (int i = 0; i < o->GetComponentCount(); ++i)
    if (dynamic_cast<HostComponent*>(o->GetComponent(i))) return true;
  return false;
}

void Hook(VisTypedEngineObject_cl* o) {
  if (o && !HasHostComponent(o)) o->AddComponent(IVObjectComponentPtr(new HostComponent()));
}

// A light and a volumetric cone of the host's classes: the time-of-day component
// switches them through their visible bitmask, which the host's class hears.
class HostLight : public VisLightSource_cl {
 public:
  HostLight() : VisLightSource_cl(VIS_LIGHT_POINT) {}
  void SetVisibleBitmask(unsigned int mask) override {
    VisLightSource_cl::SetVisibleBitmask(mask);
    Hit("HostLight::SetVisibleBitmask", nullptr, this);
  }
};

class HostCone : public VolumetricCone_cl {
 public:
  void SetVisibleBitmask(unsigned int mask) override {
    VolumetricCone_cl::SetVisibleBitmask(mask);
    Hit("HostCone::SetVisibleBitmask", nullptr, this);
  }
};

// The host's entity in the particle's prefab: made while the particle shows, then it
// follows the particle.
class HostBeacon : public VisBaseEntity_cl {
 public:
  void InitFunction() override { Hit("HostBeacon::InitFunction", nullptr, this); }
  void DeInitFunction() override { Hit("HostBeacon::DeInitFunction", nullptr, this); }
  void OnObject3DChanged() override { Hit("HostBeacon::OnObject3DChanged", nullptr, this); }
  V_DECLARE_DYNCREATE(HostBeacon)
};
V_IMPLEMENT_DYNCREATE(HostBeacon, VisBaseEntity_cl, &Vision::GetEngineModule())

class WorldScenario;

// The host's handlers of the world: the boxes' contacts (a Lua function box's runs its
// function), the sound events' notices, the render hooks and the visibility notice.
class WorldHandler : public IVisCallbackHandler_cl {
 public:
  // Before the library's own handlers (its render hooks draw after the host's).
  int64_t GetCallbackSortingKey(VCallback*) override { return -1; }
  WorldHandler() {
    VQuenvarelSceneManager::OnCollisionEventObjectCallBack.RegisterCallback(this);
    VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this);
    Vision::Callbacks.OnRenderPassHook.RegisterCallback(this);
    Vision::Callbacks.OnVisibilityPerformed.RegisterCallback(this);
  }
  ~WorldHandler() override {
    VQuenvarelSceneManager::OnCollisionEventObjectCallBack.DeregisterCallback(this);
    VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this);
    Vision::Callbacks.OnRenderPassHook.DeregisterCallback(this);
    Vision::Callbacks.OnVisibilityPerformed.DeregisterCallback(this);
  }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override;
};

class WorldScenario : public Scenario {
 public:
  const char* Name() const override { return "world"; }
  const char* LevelFile() const override { return "sweep_level.xml"; }

  void Start() override {
    WriteFile("Maps/Sweep/LuaBox.vbatch", kLuaBatch);
    WriteFile("System/EventBox.model", kMarkerModel);
    WriteFile("System/EventPoint.model", kMarkerModel);
    WriteFile("Sounds/Sweep.wav", "RIFF");
    // A prefab of the host's entity and a glow, shown by a game particle.
    WriteFile("Particles/Prefab/SweepWorld.prefab",
              "<Prefab>\n  <Entity class=\"HostBeacon\" key=\"Beacon\" pos=\"0,0,30\"/>\n"
              "  <Effect file=\"Particles\\HandGlow.xml\" pos=\"0,0,20\"/>\n</Prefab>\n");
    m_bScripting = VScriptResourceManager::GlobalManager().InitScripting();
    // The Lua function box's function: the door opened and closed through the module.
    if (m_bScripting)
      VScriptResourceManager::GlobalManager().RunScriptString(
          "function Sweep_OnLuaBox(door)\n  if door then\n    door:Open()\n    door:Close()\n  end\nend\n", "sweep world");
    m_spDay = new IVTimeOfDay();
    m_spDay->SetDayTime(0.1f);
    Vision::Renderer.SetTimeOfDayHandler(m_spDay);
    m_pHandler = std::make_unique<WorldHandler>();

    Vision::LoadScene("Scenes\\Sample.vscene");
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    sm->LoadBatch("Maps\\Sample\\Sample", 0, 18);
    sm->LoadBatch("Maps\\Sweep\\LuaBox", 0, 1);
    // The debug view shows the boxes and points (their markers on the Common layer).
    for (const std::vector<VEventObject*>* list : {&sm->GetEventBoxList(), &sm->GetEventPointList()})
      for (VEventObject* o : *list) {
        o->SetLayerBitmask(1);
        o->m_bShowCustomEntity = TRUE;
      }
    for (const VisBaseEntityWeakRef& box : Boxes()) Hook(Live(box));
    m_Door = Vision::Game.SearchEntity(kDoorKey);
    Hook(Live(m_Door));
    // The cut scene's guide walks its path around the start (its moves are heard).
    Hook(Vision::Game.SearchEntity("Guide"));
    // The door is highlighted (the scene manager's highlight pass draws it).
    if (VisBaseEntity_cl* d = Live(m_Door)) sm->AddHighlightEntity(d);

    VisBaseEntity_cl* walker = Vision::Game.CreateEntity("HostEntity", hkvVec3(-300, 0, 50));
    m_Walker = walker;
    Hook(Live(m_Walker));
    // The game particles on the walker.
    ShowParticle<GameParticleEffect_cl>("GameParticleEffect_cl", "Particles\\HandGlow.xml", m_Effect);
    ShowParticle<GameParticleMesh_cl>("GameParticleMesh_cl", "Particles\\Mesh\\Shard.model", m_Mesh);
    ShowParticle<GameParticlePrefab_cl>("GameParticlePrefab_cl", "Particles\\Prefab\\SweepWorld.prefab", m_Prefab);
    // Two time-of-day lights: a point light the walker carries (the game keeps it) and a
    // volumetric cone the host holds.
    VSmartPtr<VisLightSource_cl> light = new HostLight();
    light->SetObjectKey("SweepLight");
    Vision::Game.AddLightSource(light);
    m_Light = light.GetPtr();
    LightUp(light);
    if (VisBaseEntity_cl* w = Live(m_Walker); w && m_Light.Get()) m_Light->AttachToParent(w);
    m_spCone = new HostCone();
    m_spCone->SetPosition(hkvVec3(0, -1900, 300));
    LightUp(m_spCone);
    // Two static meshes in the courtyard, one with an alpha controller.
    for (int i = 0; i < 2; ++i) {
      VisStaticMeshInstance_cl* mesh = VisStaticMeshInstance_cl::Create("Models\\Barrel.model", hkvVec3(-100.0f + 200.0f * (float)i, -1900, 0),
                                                                        i ? "Barrel02" : "Barrel01");
      m_StaticMeshes.emplace_back(mesh);
      if (i == 0 && m_StaticMeshes.back().Get()) mesh->AddComponent(IVObjectComponentPtr(new VStaticMeshAlphaController()));
      if (m_StaticMeshes.back().Get()) Hook(mesh);
    }
    // A mesh-buffer object the walker carries.
    VisMeshBuffer_cl* buffer = new VisMeshBuffer_cl();
    buffer->AllocateVertices(VisMeshBuffer_cl::SimpleUVVertexDescriptor(), 3);
    m_spMeshBuffer = new VisMeshBufferObject_cl(buffer);
    m_spMeshBuffer->SetObjectKey("SweepMeshBuffer");
    Hook(m_spMeshBuffer);
    if (VisBaseEntity_cl* w = Live(m_Walker); w && !m_spMeshBuffer->IsDisposed()) m_spMeshBuffer->AttachToParent(w);
    // A sound object the walker carries, and two sound events.
    VFmodManager& sound = VFmodManager::GlobalManager();
    if (VFmodSoundObject* s = sound.CreateSoundInstance("Sounds\\Sweep.wav", 0, 0, 1)) {
      m_SoundObject = s;
      Hook(s);
      if (VFmodSoundObject* held = m_SoundObject.Get()) held->Play();
      if (VFmodSoundObject* held = m_SoundObject.Get())
        if (VisBaseEntity_cl* w = Live(m_Walker)) held->AttachToParent(w);
    }
    m_spStep = sound.CreateEvent("Sounds/DR_Project", "Player/Step");
    m_spRoar = sound.CreateEvent("Sounds/DR_Project", "Player/Roar");
    for (VFmodEvent* e : {m_spStep.GetPtr(), m_spRoar.GetPtr()})
      if (e) e->SetOwnerObject(Live(m_Walker));
  }

  void Play() override {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    const float dt = 0.1f;
    std::vector<int> lastContact;
    for (int frame = 0; frame < 12; ++frame) {
      if (frame == 0 && m_spRoar) m_spRoar->Start();
      if (frame % 4 == 1 && m_spStep) m_spStep->Start();
      if (frame == 2) Door([](VGateEntity_cl* d) { d->Open(); });
      if (frame == 7) Door([](VGateEntity_cl* d) { d->Close(); });
      if (frame == 5) {
        for (const VisStaticMeshInstanceWeakRef& mesh : m_StaticMeshes)
          if (VisStaticMeshInstance_cl* m = mesh.Get(); m && !m->IsDisposed()) m->SetPosition(m->GetPosition() + hkvVec3(0, 0, 10));
        if (m_spCone) m_spCone->SetPosition(hkvVec3(0, -1950, 300));
        m_spDay->SetDayTime(0.5f);
      }
      if (frame == 9) m_spDay->SetDayTime(0.9f);
      // The debug view of the event objects for two frames: the marker pass draws them.
      sm->SetEventBoxVisible(frame == 3 || frame == 9);
      // The walker's step and the game's contact test: each box's crossing test,
      // reported when its answer changes (the boxes held weakly: a report may take
      // boxes away).
      if (VisBaseEntity_cl* w = Live(m_Walker)) {
        const hkvVec3 prev = w->GetPosition(), cur = prev + hkvVec3(220, 0, 0);
        w->SetPosition(cur);
        const std::vector<VisBaseEntityWeakRef> boxes = Boxes();
        lastContact.resize(boxes.size(), 0);
        for (size_t b = 0; b < boxes.size(); ++b) {
          auto* box = static_cast<VEventObject*>(Live(boxes[b]));
          if (!box) continue;
          int r = box->CheckCollision(prev, cur);
          if (r == lastContact[b]) continue;
          lastContact[b] = r;
          sm->OnAfterCollisionedEventObject(*box, &r);
        }
      }
      sm->Tick(dt, hkvVec3());
      Vision::RunFrame(dt);
      if (frame == 3) HookMarkers();
    }
    sm->SetEventBoxVisible(false);
  }

  // The host's stop is carried out whole: a callee's exception at one step leaves the others
  // to run (the scripting it started is stopped too), and the first goes on afterwards.
  void Finish() override {
    VFirstThrow throws;
    throws.Run("sweep world: the event boxes hidden", [] { VQuenvarelSceneManager::GetInstance()->SetEventBoxVisible(false); });
    throws.Run("sweep world: the roar stopped", [this] {
      if (m_spRoar) m_spRoar->Stop();
    });
    throws.Run("sweep world: the step removed", [this] {
      if (m_spStep) m_spStep->Remove();
    });
    throws.Run("sweep world: the roar removed", [this] {
      if (m_spRoar) m_spRoar->Remove();
    });
    m_spStep = nullptr;
    m_spRoar = nullptr;
    throws.Run("sweep world: the sound object disposed", [this] {
      if (VFmodSoundObject* s = m_SoundObject.Get(); s && !s->IsDisposed()) s->DisposeObject();
    });
    throws.Run("sweep world: the mesh buffer disposed", [this] {
      if (m_spMeshBuffer && !m_spMeshBuffer->IsDisposed()) m_spMeshBuffer->DisposeObject();
    });
    m_spMeshBuffer = nullptr;
    throws.Run("sweep world: the cone's components taken off", [this] {
      if (m_spCone) m_spCone->RemoveAllComponents();
    });
    throws.Run("sweep world: the cone let go of", [this] { m_spCone = nullptr; });
    throws.Run("sweep world: the walker removed", [this] {
      if (VisBaseEntity_cl* w = Live(m_Walker)) w->Remove();
    });
    throws.Run("sweep world: the last frame", [] { Vision::RunFrame(0.1f); });
    throws.Run("sweep world: the scene unloaded", [] { Vision::UnloadScene(); });
    throws.Run("sweep world: the handler let go of", [this] { m_pHandler.reset(); });
    throws.Run("sweep world: the time of day let go of", [this] {
      Vision::Renderer.SetTimeOfDayHandler(nullptr);
      m_spDay = nullptr;
    });
    throws.Run("sweep world: the scripting stopped", [this] {
      if (m_bScripting) VScriptResourceManager::GlobalManager().DeInitScripting();
    });
    throws.Rethrow();
  }

  ~WorldScenario() override;
  VisBaseEntity_cl* MainEntity() override { return Live(m_Walker); }
  // The host forgets the cone (it goes with the host's last reference).
  void DropCone() override { m_spCone = nullptr; }
  VolumetricCone_cl* Cone() override { return m_spCone; }

  // A contact of a box: a Lua function box runs its function with the door's proxy.
  void RunLuaBox(VLuaFunctionBox* box) {
    if (!m_bScripting || !box || std::string(box->GetFunction()) != kLuaFunction) return;
    lua_State* L = VScriptResourceManager::GlobalManager().GetMasterState();
    if (!L) return;
    const VisBaseEntityWeakRef door = m_Door;
    const int top = lua_gettop(L);
    VLuaProtectedCall::Run(L, 0, "sweep: the Lua function box", [&door](lua_State* S) {
      lua_getglobal(S, kLuaFunction);
      VisBaseEntity_cl* d = Live(door);
      if (d) VScriptResourceManager::GlobalManager().CreateScriptProxy(d, S);
      else lua_pushnil(S);
      lua_call(S, 1, 0);
      return 0;
    });
    lua_settop(L, top);
  }

 private:
  template <class T>
  void ShowParticle(const char* className, const char* file, VisBaseEntityWeakRef& ref) {
    VisBaseEntity_cl* w = Live(m_Walker);
    if (!w) return;
    auto* p = static_cast<T*>(Vision::Game.CreateEntity(className, w->GetPosition()));
    ref = p;
    if (!Live(ref)) return;
    Hook(p);
    if (Live(ref)) p->SetParticleObjectFile(file, true);
    if (Live(ref) && (w = Live(m_Walker))) p->AttachToEntity(w, hkvVec3(0, 0, 50), hkvQuat());
    if (Live(ref)) p->Show();
  }
  void LightUp(VisObject3D_cl* owner) {
    auto* day = new VTimeOfDayDependendLightComponent();
    day->OffStartTime = 0.3f;
    day->OffEndTime = 0.7f;
    if (owner->AddComponent(day)) day->Init();
    Hook(owner);
  }
  template <class F>
  void Door(F&& f) {
    if (auto* d = vdynamic_cast<VGateEntity_cl>(Live(m_Door))) {
      f(d);
    }
  }
  // The scene manager's boxes, weakly.
  static std::vector<VisBaseEntityWeakRef> Boxes() {
    const std::vector<VEventObject*>& list = VQuenvarelSceneManager::GetInstance()->GetEventBoxList();
    return std::vector<VisBaseEntityWeakRef>(list.begin(), list.end());
  }
  // The markers are the scene manager's entities of the marker models.
  static void HookMarkers() {
    std::vector<VisBaseEntityWeakRef> markers;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities())
      if (e && !e->IsDisposing() && e->HasMesh() &&
          (!strcmp(e->GetMeshFileName(), "System/EventBox.model") || !strcmp(e->GetMeshFileName(), "System/EventPoint.model")))
        markers.emplace_back(e);
    for (const VisBaseEntityWeakRef& m : markers) Hook(Live(m));
  }

  bool m_bScripting = false;
  VSmartPtr<IVTimeOfDay> m_spDay;
  std::unique_ptr<WorldHandler> m_pHandler;
  VisBaseEntityWeakRef m_Door, m_Walker, m_Effect, m_Mesh, m_Prefab;
  VWeakRef<VisLightSource_cl> m_Light;
  VSmartPtr<VolumetricCone_cl> m_spCone;
  std::vector<VisStaticMeshInstanceWeakRef> m_StaticMeshes;
  VSmartPtr<VisMeshBufferObject_cl> m_spMeshBuffer;
  VWeakRef<VFmodSoundObject> m_SoundObject;
  VFmodEventPtr m_spStep, m_spRoar;
};

WorldScenario* g_pWorld = nullptr;

WorldScenario::~WorldScenario() {
  if (g_pWorld == this) g_pWorld = nullptr;
}

void WorldHandler::OnHandleCallback(IVisCallbackDataObject_cl* pData) {
  VCallback* s = pData->m_pSender;
  if (s == &VQuenvarelSceneManager::OnCollisionEventObjectCallBack) {
    auto* data = static_cast<VEventObjectCallData*>(pData);
    VEventObject* box = const_cast<VEventObject*>(data->GetEventObject());
    Hit("scene manager OnCollisionEventObjectCallBack", nullptr, box);
    // The box may be gone from the game now (removed: it lives until the safe point).
    if (box && Vision::Game.IsEntityInGame(box) && !box->IsDisposing() && g_pWorld && data->IsEnter())
      if (box->IsOfType(V_RUNTIME_CLASS(VLuaFunctionBox))) g_pWorld->RunLuaBox(static_cast<VLuaFunctionBox*>(box));
  } else if (s == &VFmodManager::GlobalManager().OnEventCallback) {
    auto* data = static_cast<VFmodEventCallbackDataObject_cl*>(pData);
    Hit("sound OnEventCallback", nullptr, nullptr, data->m_pEvent);
  } else if (s == &Vision::Callbacks.OnRenderPassHook) {
    Hit("engine OnRenderPassHook");
  } else if (s == &Vision::Callbacks.OnVisibilityPerformed) {
    Hit("engine OnVisibilityPerformed");
  }
}

}  // namespace

std::unique_ptr<Scenario> MakeWorldScenario() {
  auto world = std::make_unique<WorldScenario>();
  g_pWorld = world.get();
  return world;
}

}  // namespace sweep
