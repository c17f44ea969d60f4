// The whole library in the host's orders: the plug-in loaded by the engine, a maze
// scene loaded three times with its screen effects alive, characters (the
// library's own CMover among them, in every per-entity effect) set up and removed
// each time with game particles, particle rows and decals on them, others left with
// theirs for the next scene load or the shut-down, then shut-down and unload. Every
// character leaves every effect at its de-initialisation; afterwards nothing of the
// library may be left on an engine callback, a renderer node, a resource manager or
// in the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Characters/VAnimationEntity_cl.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerController.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponent.h"
#include "Components/AnimationTriggerDetector/AnimationTriggerDetectorComponentManager.h"
#include "Components/CharacterParticle/VCharacterParticleComponent.h"
#include "Components/CharacterParticle/VCharacterParticleComponentManager.h"
#include "Components/DecalParticle/DecalParticleManager.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponent.h"
#include "Components/DirectingOfPrefab/VDirectingOfPrefabComponentManager.h"
#include "CutScene/Timeline/CutScene.h"
#include "CutScene/Timeline/CutSceneGroup.h"
#include "Characters/VDawnReaverCharacterEntity3.h"
#include "Characters/VPublicTransport_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Plugin/PerformanceTraveler.h"
#include "Components/DirectingOfDropMesh/VDirectingOfDropMeshComponentManager.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponentManager.h"
#include "Components/ScopeVisualizer/VScopeVisualizer.h"
#include "Components/TimeOfDayLight/VTimeOfDayDependendLightComponent.h"
#include "EnginePlugin/ActionData/ActionTrigger.h"
#include "EnginePlugin/ActionData/VActionResourceManager.h"
#include "Plugin/FmodEventLoader.h"
#include "Effects/ContinuityObjectManager.h"
#include "Effects/GameParticleEffect_cl.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Effects/GameParticlePrefab_cl.h"
#include "Effects/Bullet.h"
#include "Effects/ChainLightning.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "Effects/FlareHole_cl.h"
#include "Effects/GameProjectile.h"
#include "Effects/VDecalObject.h"
#include "Components/CollisionAnimation/CollisionAnimationComponent.h"
#include "Components/EntityTrail/EntityTrailComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "Characters/CAttachItem.h"
#include "Components/EntityTrail/VTrailRenderer.h"
#include "Components/Morphing/VMorphingDeformerComponent.h"
#include "Components/OutlineThick/VOutlineThickController.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Components/TraceRender/VCharacterTraceRenderComponent.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "EnginePlugin/VForwardRenderingSystem.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VEffectCharacter.h"
#include "Plugin/VObjectManagerBase_cl.h"
#include "Physics/vHavokPhysicsModule.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/EntityEffects/VBossDeathDirectionManager.h"
#include "Renderer/EntityEffects/VFakeHDRManager.h"
#include "Renderer/EntityEffects/VMotionBlurManager.h"
#include "Renderer/EntityEffects/VMotionBlurPostProcess.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/EntityEffects/VScreenFocusingManager.h"
#include "Renderer/EntityEffects/VSpecialEffectRecord.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Support/EffectTestSupport.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

namespace {
// A character the way the sample host's player is made: an engine entity with the
// animation entity beside it, set up from the player's animation list at init.
class LifecycleCharacter : public VisBaseEntity_cl, public VAnimationEntity_cl {
 public:
  void InitFunction() override {
    int ok = SetupAnim("Character\\Player\\PC_A\\PC_A.anim", "Character\\Player\\PC_A\\PC_A.vTransition", this);
    SetupAnimInput(1, this, 255);
    m_bSetUp = ok == 1 && ReadAnimationXMLDatas("Character\\Player\\PC_A\\PC_A.xml") && RegisterAnimationListXML(0) >= 0;
  }
  bool m_bSetUp = false;
  V_DECLARE_DYNCREATE(LifecycleCharacter)
};

// A host handler of one hub member that runs an action on each request.
struct HostRequest : IVisCallbackHandler_cl {
  HostRequest(VCallback& member, std::function<void()> action) : m_Member(member), m_Action(std::move(action)) {
    member.RegisterCallback(this);
  }
  ~HostRequest() override { m_Member.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl*) override { m_Action(); }
  VCallback& m_Member;
  std::function<void()> m_Action;
};

// Whether a screen-effect manager holds the entity.
bool InAnEffect(VisBaseEntity_cl* e) {
  VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  if (sm->IsSpecialEffectsObjectList(SPECIALEFFECT_ALL, e)) return true;
  if (sm->GetFakeHDRManager() && sm->GetFakeHDRManager()->Contains(e)) return true;
  if (VBossDeathDirectionManager* boss = sm->GetBossDeathDirectionManager())
    for (VisBaseEntity_cl* listed : boss->GetEntities())
      if (listed == e) return true;
  return false;
}

// Counts the characters the library reports gone (hub member 2), each with what its
// de-initialisation left: a flag still set, a manager still holding it.
struct GoneCharacters : IVisCallbackHandler_cl {
  GoneCharacters() { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.RegisterCallback(this); }
  ~GoneCharacters() override { QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    VisBaseEntity_cl* e = static_cast<VGameObjectDeletedDataObject_cl*>(d)->m_pObject;
    m_Gone.push_back(e);
    if (CMover* mover = vdynamic_cast<CMover>(e))
      for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i)
        if (mover->GetScreenEffectFlag((CMover::eScreenEffect)i)) ++m_iFlagsLeft;
    if (InAnEffect(e)) ++m_iStillInAnEffect;
  }
  std::vector<VisBaseEntity_cl*> m_Gone;
  int m_iFlagsLeft = 0, m_iStillInAnEffect = 0;
};

// A character of the library, set up the way the host sets up its player: with
// its character controller, a sword at its hand, its action data, its attack scopes,
// its hit collision shown and its particle events (the "AnimationOfAll" aura and
// the objects of its attack).
CMover* CreateMover(const hkvVec3& pos) {
  auto* mover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", pos));
  if (!mover) return nullptr;
  mover->SetType(1);
  // The components are held while the set-up uses them: the host may take them off at a call out.
  const VSmartPtr<AnimationTriggerDetectorComponent> triggers = new AnimationTriggerDetectorComponent("Character\\Player\\PC_A\\PC_A");
  mover->AddComponent(triggers);
  mover->AddComponent(IVObjectComponentPtr(new VCharacterParticleComponent("Character\\Player\\PC_A\\PC_A_Particle.xml")));
  mover->SetMeshData("Character\\Player\\PC_A\\PC_A", nullptr, 0);
  mover->SetupPhysicsAndBound(10, 170, 1);
  mover->SetCollisionEnable(1);
  hkvVec3 offset(0, 0, 5), rotation;
  mover->AddMeshAttachment(1, offset, rotation, "Bip01 R Hand", Vision::Game.CreateEntity("VisBaseEntity_cl", pos));
  mover->ShowHitCollision(true);
  if (VCharacterParticleComponent* particles = mover->GetComponentOfType<VCharacterParticleComponent>()) particles->PostInit();
  mover->ChangeSequence("A_Attack01", 1);
  if (ActionTrigger* hit = triggers->GetActionData(ATTACK_JUDGMENT_TRIGGER, 0, "A_Attack01")) triggers->BuildScopeObject(hit, 0, false, 0.0f);
  return mover;
}

// The host's manager of its characters.
struct HostManager : VObjectManagerBase_cl {
  HostManager() { SetInstance(this); }
};

// The host's answer to the maze query: every level is a maze.
struct MazeHost : IVisCallbackHandler_cl {
  MazeHost() { QuenvarelCallbacks::Callbacks.OnMazeQuery.RegisterCallback(this); }
  ~MazeHost() override { QuenvarelCallbacks::Callbacks.OnMazeQuery.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override { static_cast<VMaze_cl*>(d)->m_iAnswer = 1; }
};

// The game's particles on a character: a glow on its hand, a mesh particle and a
// prefab on the character itself, a row from its head to another entity's bone,
// and a decal at its feet. Returns the particles (held weakly).
std::vector<VWeakRef<GameParticle_cl>> ParticlesOn(CMover* mover, VisBaseEntity_cl* other, const char* otherBone) {
  std::vector<VWeakRef<GameParticle_cl>> made;
  struct { const char* cls; const char* file; const char* bone; } kinds[] = {
      {"GameParticleEffect_cl", "Particles\\HandGlow.xml", "Bip01 R Hand"},
      {"GameParticleMesh_cl", "Particles\\Mesh\\Shard.model", nullptr},
      {"GameParticlePrefab_cl", "Particles\\Prefab\\Sparkle.prefab", nullptr},
  };
  for (const auto& k : kinds) {
    auto* p = static_cast<GameParticle_cl*>(Vision::Game.CreateEntity(k.cls, mover->GetPosition()));
    if (!p) continue;
    p->SetParticleObjectFile(k.file, true);
    if (k.bone) p->AttachToBone(mover, k.bone);
    else p->AttachToEntity(mover);
    p->Show();
    made.push_back(p);
  }
  ContinuityObject* row =
      ContinuityObjectManager::GetInstance()->CreateObject("Particles\\Beam.xml", mover, "Bip01 Head", other, otherBone);
  EXPECT_NE(row, nullptr);
  if (row) {
    row->InitFunction();
    EXPECT_TRUE(row->Play(100.0f, 0.5f));
  }
  EXPECT_NE(VDecalObject::PrintDecal("Textures\\Scorch.dds", mover->GetPosition(), 360.0f, 20.0f, 0.0f), nullptr);
  return made;
}

// The character's shots: a bullet with its flight effect and light, a plain
// projectile on its keyframed rigid body, and a trap installed in front of it
// (all held weakly; none of them ends by itself during the test).
std::vector<VisBaseEntityWeakRef> ShotsOf(CMover* mover) {
  std::vector<VisBaseEntityWeakRef> made;
  const hkvVec3 at = mover->GetPosition() + hkvVec3(0, 0, 100);
  auto* bullet = static_cast<Bullet*>(Vision::Game.CreateEntity("Bullet", at));
  auto* plain = static_cast<GameProjectile*>(Vision::Game.CreateEntity("GameProjectile", at));
  EXPECT_NE(bullet, nullptr);
  EXPECT_NE(plain, nullptr);
  if (!bullet || !plain) return made;
  for (GameProjectile* p : {static_cast<GameProjectile*>(bullet), plain}) {
    p->m_sCollisionType = 3;  // checks only by interval: it flies on
    p->SetParticle("Particles\\HandGlow.xml");
    p->InitProjectileLight();
    p->Fire(hkvVec3(10, 0, 0), mover);
    made.push_back(p);
  }
  plain->InitHavokPhysics();
  FlareHole_cl* trap = FlareHole_cl::CreateTrapObj(hkvVec3());
  EXPECT_NE(trap, nullptr);
  if (!trap) return made;
  trap->SetParticle(TRAP_PARTICLE_TRAP, "Particles\\HandGlow.xml");
  VTrapObjectTemplate_t templ;
  templ.fLifeTime = 1000.0f;
  templ.fInfluenceRadius = 50.0f;
  templ.fInfluenceInterval = 1.0f;
  templ.vPosition = mover->GetPosition() + hkvVec3(100, 0, 0);
  templ.pOwner = mover;
  trap->Install(templ);
  made.push_back(trap);
  return made;
}

// The character's chain lightning to another character: links with their particles,
// lasers, rows and meshes, the chain's light, repeat hits every half second, and the
// victim targeted and chained (held weakly). Its mode seeks no targets by itself.
VWeakRef<ChainLightning> ChainOf(CMover* mover, CMover* victim) {
  auto* chain = static_cast<ChainLightning*>(Vision::Game.CreateEntity("ChainLightning", mover->GetPosition()));
  EXPECT_NE(chain, nullptr);
  if (!chain) return nullptr;
  AttackJudgmentTrigger t;
  t.m_fLinkCount = 2.0f;
  t.m_iChainMode = 3;
  chain->SetActionEvent(&t);
  chain->SetParticle("Particles\\HandGlow.xml");
  chain->SetLaser("Particles\\HandGlow.xml", nullptr);
  chain->SetContinuity("Particles\\HandGlow.xml", "Particles\\HandGlow.xml");
  chain->SetMeshInfo("Particles\\Mesh\\Shard");
  chain->InitChainLight();
  chain->m_fRepeatInterval = 0.5f;
  chain->Fire(mover->GetPosition(), hkvVec3(1, 0, 0), mover);
  chain->AddTarget(victim);
  chain->m_ChainedEntities.AppendEntry(victim);
  chain->m_iHitCount = 1;
  return chain;
}

// A directing component on an entity, playing a queue with a particle that lives on.
VWeakRef<VDirectingOfEntityComponent> DirectOn(VisBaseEntity_cl* entity) {
  // Held while it is set up: the host may take it off at a call out, and it goes then.
  const VSmartPtr<VDirectingOfEntityComponent> c = new VDirectingOfEntityComponent();
  EXPECT_TRUE(entity->AddComponent(c));
  const auto off = [&] { return c->GetOwner() != entity; };
  if (off()) return nullptr;
  c->m_bCheckAlphaObject = TRUE;
  c->GetDirectingInfo(0).strParticleFile = "Particles\\HandGlow.xml";
  c->GetDirectingInfo(0).fParticleLifeTime = 100.0f;
  c->PlayEvent(0);
  if (off()) return nullptr;
  c->PlayEx("B_Run", -1, [] {});
  if (off()) return nullptr;
  c->PlayEx("B_Stand", 1, [] {});
  return c.GetPtr();
}

// The world's props: a barrel broken into flying pieces, an elevator looping on a
// static mesh instance, a character on its carrier path, an entity that drives its
// rigid body and a test character. Answers the barrel's character.
CMover* WorldPropsAt(const hkvVec3& pos) {
  auto* barrel = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", pos, "Models\\Barrel.model"));
  EXPECT_NE(barrel, nullptr);
  if (!barrel) return nullptr;
  const VSmartPtr<VDestructionComponent> destruction = new VDestructionComponent();  // held while the set-up uses it
  EXPECT_TRUE(barrel->AddComponent(destruction));
  if (destruction->GetOwner() == barrel) destruction->ApplyForce(hkvVec3(0, 0, 1), 2.0f);  // the host may take it off as it joins
  EXPECT_EQ(destruction->GetPieceCount(), 3);
  VisStaticMeshInstance_cl* shaft = VisStaticMeshInstance_cl::Create("Models\\Shaft.vmesh", pos + hkvVec3(0, 500, 0), "AlphaShaft");
  // The shaft fades: its alpha controller marks it in its collision mask while attached.
  shaft->SetCollisionBitmask(0x1u);
  const VSmartPtr<VStaticMeshAlphaController> alpha = new VStaticMeshAlphaController();  // held while the set-up uses it
  alpha->SetAlpha(0.5f);
  EXPECT_TRUE(shaft->AddComponent(alpha));
  EXPECT_EQ(shaft->GetCollisionBitmask(), 0x21u);
  // The barrel's collision animation links the shaft by its key (nothing to play).
  const VSmartPtr<CollisionAnimationComponent> link = new CollisionAnimationComponent();  // held while the set-up uses it
  link->ObjectKey = "AlphaShaft";
  EXPECT_TRUE(barrel->AddComponent(link));
  EXPECT_EQ(link->GetLinkedStaticMesh(), shaft);
  const VSmartPtr<VDirectingOfPrefabComponent> elevator = new VDirectingOfPrefabComponent();  // held while the set-up uses it
  elevator->PrefabFile = "Prefabs\\Elevator.vprefab";
  elevator->LinkObjKey = "ElevatorLink";
  elevator->LinkObjStopKey = "ElevatorStop";
  elevator->Status = BACKGROUND_ELEVATOR_START;
  elevator->LoadPrefab();
  EXPECT_TRUE(shaft->AddComponent(elevator));
  EXPECT_NE(elevator->GetSegmentA(), nullptr);
  barrel->GetPublicTransportPath().SetPlayTime(100.0f);
  barrel->GetPublicTransportPath().Play("Paths\\Carrier.", "Ferry");
  EXPECT_TRUE(barrel->GetPublicTransportPath().IsPlay());
  VisBaseEntity_cl* body = Vision::Game.CreateEntity("VRigidBodyEntity", pos + hkvVec3(0, -300, 0));
  EXPECT_NE(body, nullptr);
  if (body) {
    const VSmartPtr<vHavokRigidBody> rb = new vHavokRigidBody();  // held while the set-up uses it
    rb->InitBoxRb(hkvVec3(10, 10, 10));
    rb->SetMotionType(vHavokRigidBody::MotionType_KEYFRAMED);
    body->AddComponent(rb);
  }
  EXPECT_NE(Vision::Game.CreateEntity("VDawnReaverCharacterEntity3", pos), nullptr);
  return barrel;
}

// A blade at the character's hand swinging its ribbon (held weakly).
VisBaseEntityWeakRef SwingOn(CMover* mover) {
  auto* blade = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", mover->GetPosition(), "Item\\Weapon\\SwingBlade.model"));
  EXPECT_NE(blade, nullptr);
  if (!blade) return nullptr;
  EXPECT_EQ(blade->Attach(mover, "Bip01 R Hand", hkvQuat(), hkvVec3(), nullptr, -1), 1);
  const VSmartPtr<WeaponTrajectoryComponent> ribbon = new WeaponTrajectoryComponent();  // held while the set-up uses it
  EXPECT_TRUE(blade->AddComponent(ribbon));
  EXPECT_TRUE(ribbon->IsUsable());
  ribbon->SetActivate(1);
  return blade;
}

// Ribbons left drawing in the world.
int RibbonObjects() {
  int n = 0;
  for (VisMeshBufferObject_cl* o = VisMeshBufferObject_cl::GetFirstObject(); o; o = o->GetNextObject())
    n += !o->IsDisposed() && strcmp(o->GetObjectKey(), "WeaponTrajectory") == 0 ? 1 : 0;
  return n;
}

// What of the props must be gone once their scene or the library went.
void ExpectNoProps() {
  EXPECT_EQ(VDestructionComponentManager::GlobalManager().GetCount(), 0);
  EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);
  // Instances of a scene still loaded stay with it, without the library's components.
  for (int i = 0; i < Vision::Game.GetStaticMeshInstanceCount(); ++i)
    EXPECT_EQ(Vision::Game.GetStaticMeshInstance(i)->GetComponentCount(), 0);
  // A shaft left in a loaded scene lost its alpha controller's mark with it.
  for (int i = 0; i < Vision::Game.GetStaticMeshInstanceCount(); ++i)
    if (Vision::Game.GetStaticMeshInstance(i)->HasObjectKey("AlphaShaft")) {
      EXPECT_EQ(Vision::Game.GetStaticMeshInstance(i)->GetCollisionBitmask(), 0x1u);
    }
  int pieces = 0;
  for (VisMeshBufferObject_cl* o = VisMeshBufferObject_cl::GetFirstObject(); o; o = o->GetNextObject())
    pieces += o->GetComponentCount();
  EXPECT_EQ(pieces, 0);
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&VPublicTransport_cl::GetInstance()));
}

enum class ShutDown { AfterTheSceneUnload, WithTheMazeSceneLoaded };

struct LibraryLifecycle : ::testing::Test {
  SceneManagerStateScope m_SceneState;
  VSmartPtr<VForwardRenderingSystem> frs;
  IVisPlugin_cl* plugin = nullptr;

  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    ASSERT_TRUE(Vision::Init());
    Vision::Video.Initialize(1280, 720);
    frs = new VForwardRenderingSystem();
    frs->InitializeRenderer();
    Vision::Renderer.SetRendererNode(0, frs);
    VActionResourceManager::GlobalManager().Register();
    VScopeVisualizer::ToggleScopeVisualizer(true);
    VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_ATTACK_AND_COLLISION);
  }
  void TearDown() override {
    // However the test ended (an assertion returns early), the plug-in leaves as it came: one
    // the test did not unload goes here, with the scene and everything it made.
    if (plugin) {
      Vision::Plugins.UnloadEnginePlugin(plugin);
      plugin = nullptr;
    }
    VScopeVisualizer::ToggleScopeVisualizer(false);
    VScopeVisualizer::SetScopeVisualType(SCOPE_VISUAL_NONE);
    VActionResourceManager::GlobalManager().RemoveAll();
    VActionResourceManager::GlobalManager().Unregister();
    Vision::Renderer.RemoveRendererNode(0);
    frs = nullptr;
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }

  int CountOnNode(const VType* type) const {
    int n = 0;
    for (int i = 0; i < frs->GetComponentCount(); ++i) n += frs->GetComponent(i)->IsOfType(type) ? 1 : 0;
    return n;
  }

  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      VQuenvarelSceneManager::GetInstance()->Tick(1.0f / 30.0f, hkvVec3());
      ASSERT_TRUE(Vision::RunFrame(1.0f / 30.0f));
    }
  }

  // Every screen effect and per-entity effect alive, with the character in every manager.
  static void EveryEffectOn(VisBaseEntity_cl* character) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    EntitiesAsCharacter lifecycle({character}, true, "Lifecycle");
    const VEffectCharacter_t& c = lifecycle.c;
    const VColorRef white(255, 255, 255, 255);
    sm->ShowCriticalShotedBlur(true, 0);
    sm->ShowScreenTextureAnimation(true);
    sm->ShowPostProcessDepthOfField(true);
    sm->ShowPostProcessDebug(true);
    sm->ShowPostProcessScreenFilter(true);
    sm->SetPostProcessScreenFilterType(SCREENFILTER_VINTAGE);
    sm->ShowBossDeathDirection(true);
    sm->AddBossDepthDirection(c);
    sm->AddMotionBlurMover(c, 10.0f, 1.0f);
    sm->AddFakeHDRMover(c);
    sm->AddPostProcessCustomRimLightingMover(c, 10.0f, 1.0f, white, 0.0f);
    sm->ShowScreenFocusing(SCREENFOCUSING_FULL, 1.0f);
    sm->AddScreenFocusing(c, 1.0f, white);
    sm->MovementObject(c, 10.0f, 0.1f, 1.0f, white, false);
    sm->AddSwayObject(c);
    sm->WindowEffectActive();
  }

  // The look components on a character and on a prop linked to it: after-images,
  // outline thickness, a trail, a collision animation and a morph target. They go
  // with their entities by whatever road the entities go.
  static void LookOn(CMover* mover, VisBaseEntity_cl* character) {
    ASSERT_NE(VQuenvarelSceneManager::GetInstance()->AddCharacterTraceRender(*mover), nullptr);
    ASSERT_TRUE(mover->AddComponent(IVObjectComponentPtr(new VOutlineThickController())));
    ASSERT_TRUE(mover->AddComponent(IVObjectComponentPtr(new EntityTrailComponent())));
    ASSERT_TRUE(character->AddComponent(IVObjectComponentPtr(new EntityTrailComponent())));
    VisBaseEntity_cl* prop = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(-100, 0, 0), "Character\\Player\\PC_A\\PC_A.model");
    const VSmartPtr<CollisionAnimationComponent> collision = new CollisionAnimationComponent();  // held while it joins
    collision->AnimationName = "B_Run";
    collision->ObjectKey = "LookProp";
    ASSERT_TRUE(prop->AddComponent(collision));
    ASSERT_TRUE(prop->AddComponent(IVObjectComponentPtr(new VMorphingDeformerComponent())));
    ASSERT_TRUE(prop->AddComponent(IVObjectComponentPtr(new VCharacterTraceRenderComponent())));
    Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), nullptr)->SetEntityKey("LookProp");
  }

  // Every per-entity effect on a character of the library, through the operations that
  // take the character itself. The library's CMover is not the own player: motion blur
  // takes it attached, and the after-images (own player only) are given to it as one.
  static void EveryEffectOn(CMover* mover) {
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    const VColorRef white(255, 255, 255, 255);
    sm->AddBossDepthDirection(*mover);
    sm->AttachMotionBlurMover(*mover, 1.0f);
    sm->AddFakeHDRMover(mover);
    sm->AddPostProcessCustomRimLightingMover(mover, 10.0f, 1.0f, white, 0.0f);
    sm->AddScreenFocusing(mover, 1.0f, white);
    EntitiesAsCharacter own({mover}, true, "Mover");
    sm->MovementObject(own.c, 10.0f, 0.1f, 1.0f, white, false);
    sm->AddSwayObject(mover);
    for (int i = 0; i < CMover::SCREEN_EFFECT_COUNT; ++i)
      EXPECT_EQ(mover->GetScreenEffectFlag((CMover::eScreenEffect)i), i != CMover::SCREEN_EFFECT_SKILL_QUARTER) << i;
  }

  void Run(ShutDown order) {
    plugin = Vision::Plugins.LoadEnginePlugin(QV_PLUGIN_LIBRARY);
    ASSERT_NE(plugin, nullptr) << Vision::Plugins.GetLastError();
    VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
    // A light the host keeps past the library, switched by the time of day.
    VSmartPtr<VisLightSource_cl> hostLight = new VisLightSource_cl();
    ASSERT_TRUE(hostLight->AddComponent(IVObjectComponentPtr(new VTimeOfDayDependendLightComponent())));
    const VisLibraryCensus_cl started = LibraryCensus();
    const size_t lightsBefore = VisLightSource_cl::GetAllLights().size();
    int handlersInAMaze = -1, contextsInAMaze = -1;
    std::vector<VisBaseEntity_cl*> movers;
    std::vector<VisBaseEntity_cl*> gone;
    auto managed = std::make_unique<HostManager>();
    HostManager& manager = *managed;
    {
      MazeHost host;
      GoneCharacters reports;
      // The host switches the trails on once; the shut-down switches them off.
      VTrailRenderer::GlobalManager().Init();
      for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(testing::Message() << "scene load " << load);
        ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
        ASSERT_EQ(sm->LoadBatch("Maps\\Sample\\Sample", 0, 18), 1);
        // The performance camera flies through every load (its paths go with each scene).
        PerformanceTraveler::GetInstance().CurrentSceneScan();
        ASSERT_TRUE(PerformanceTraveler::GetInstance().IsExist());
        PerformanceTraveler::GetInstance().Play();
        Frames(1);  // the deferred set-up asks the maze query and makes the effects
        ASSERT_NE(sm->GetScreenBlur(), nullptr);
        ASSERT_NE(sm->GetRadialBlur(), nullptr);
        ASSERT_NE(sm->GetMotionBlurManager(), nullptr);
        EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VScreenBlur)), 1);
        EXPECT_EQ(CountOnNode(V_RUNTIME_CLASS(VRadialBlur)), 1);
        EXPECT_EQ(frs->GetComponentCount(), 5);
        const VisLibraryCensus_cl now = LibraryCensus();
        if (handlersInAMaze < 0) handlersInAMaze = now.m_iCallbackHandlers;
        if (contextsInAMaze < 0) contextsInAMaze = frs->GetContextContainer()->GetLength();
        EXPECT_EQ(now.m_iCallbackHandlers, handlersInAMaze) << now.Describe();
        EXPECT_EQ(frs->GetContextContainer()->GetLength(), contextsInAMaze);

        // The effects run while a character comes and goes.
        sm->GetScreenBlur()->ShowEffect(SCREENBLUR_ADDBLUR, 5.0f);
        sm->GetRadialBlur()->ShowEffect();
        sm->GetMotionBlurManager()->GetPostProcess()->Enable();
        // The characters are held by handles across the frames: a level change of the host's
        // takes them at a frame, and the checks end there.
        const VTestHandle<LifecycleCharacter> character = static_cast<LifecycleCharacter*>(
            Vision::Game.CreateEntity("LifecycleCharacter", hkvVec3(-300, 0, 50), "Character\\Player\\PC_A\\PC_A.model"));
        ASSERT_NE(character, nullptr);
        ASSERT_TRUE(character->m_bSetUp);
        character->ChangeAnimation(character, "B_Run", 1);
        sm->AddHighlightEntity(character);
        SystemOption::GetInstance()->SetOwner(character);
        EveryEffectOn(character);
        // The host plays the sample cut scene; its handler of the first fade request stops
        // the cut scene and so reads it again while the clips are being walked, then the
        // cut scene plays again to its end.
        {
          CutScene cs;
          ASSERT_TRUE(cs.Load("CutScenes\\Sample.xml"));
          cs.SetPlayer(character);
          cs.SetCutSceneSpeed(10.0f);
          int stops = 0;
          HostRequest stopper(QuenvarelCallbacks::Callbacks.OnScreenFade, [&] {
            if (stops++ == 0) cs.Stop();
          });
          cs.OnEvent(CutScene::CUTSCENE_PLAYING);
          Frames(1);
          EXPECT_TRUE(cs.OnUpdate(1.0f / 30.0f));
          EXPECT_EQ(stops, 1);
          EXPECT_EQ(cs.GetTickCount(), 0.0f);
          EXPECT_EQ(cs.GetCurrentPlayEvent(), CutScene::CUTSCENE_STOPPED);
          EXPECT_EQ(cs.GetGroupVec().size(), 4u);  // the sample's four layers, read again
          cs.OnEvent(CutScene::CUTSCENE_PLAYING);
          bool playing = true;
          for (int f = 0; f < 100 && playing; ++f) {
            Frames(1);
            playing = cs.OnUpdate(1.0f / 30.0f);
          }
          EXPECT_FALSE(playing);
          EXPECT_EQ(stops, 4);  // the fade-in, the screen mask and the fade-out of the second play
        }
        QV_SKIP_IF_TAKEN(character);
        const VTestHandle<CMover> mover = CreateMover(hkvVec3(-200, 0, 50));
        ASSERT_NE(mover, nullptr);
        ASSERT_NE(mover->GetStateMachine(), nullptr);
        ASSERT_NE(mover->GetActionDesc("A_Attack01"), nullptr);
        EveryEffectOn(mover);
        LookOn(mover, character);
        // The blades: the last load's went with its scene.
        EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), 0);
        EXPECT_EQ(RibbonObjects(), 0);
        VisBaseEntityWeakRef blade = SwingOn(mover);
        ASSERT_NE(blade.Get(), nullptr);
        movers.push_back(mover.Get());
        manager.AppendEntity(0, mover);
        manager.AppendEntity(0, mover->FindMeshAttachment(1));
        // An attachment the host removes first leaves its character's map.
        hkvVec3 offset, rotation;
        VisBaseEntity_cl* lamp = manager.CreateObject("VisBaseEntity_cl", nullptr);
        mover->AddMeshAttachment(2, offset, rotation, "Bip01 Head", lamp);
        // Particles on the character, a row to the other character.
        std::vector<VWeakRef<GameParticle_cl>> particles = ParticlesOn(mover, character, "Bip01 Head");
        ASSERT_EQ(particles.size(), 3u);
        // Its shots: the ones of the character left by the last load went with that scene.
        std::vector<VisBaseEntityWeakRef> shots = ShotsOf(mover);
        ASSERT_EQ(shots.size(), 3u);
        EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore + 2);
        EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetRigidBodyCount(), 2);  // the projectile's and the scene's door's
        // The scene's door is listed once per load: the one of the load before went with its scene.
        EXPECT_EQ(sm->GetGateEntityCount(), 1);
        EXPECT_EQ(sm->GetGateEntityList().size(), 1u);
        // Its chain lightning holds another character across frames.
        CMover* victim = CreateMover(hkvVec3(-100, 0, 50));
        ASSERT_NE(victim, nullptr);
        movers.push_back(victim);
        manager.AppendEntity(0, victim);
        VWeakRef<ChainLightning> chain = ChainOf(mover, victim);
        ASSERT_NE(chain.Get(), nullptr);
        Frames(5);
        QV_SKIP_IF_TAKEN(character, mover);
        // The mover's and the victim's: the one left by the last load went with it.
        EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetCharacterControllerCount(), 2);
        ASSERT_EQ(manager.RemoveEntity(lamp), 1);
        Frames(1);
        QV_SKIP_IF_TAKEN(character, mover);
        EXPECT_EQ(mover->FindMeshAttachment(2), nullptr);
        EXPECT_EQ(mover->GetMeshAttachmentCount(), 1);
        EXPECT_GT(VScopeVisualizer::GlobalManager().GetScopeCount(), 0);
        EXPECT_GT(AnimationTriggerDetectorComponentManager::GlobalManager().GetCount(), 0);
        EXPECT_GT(mover->GetCurrentSequenceTime(), 0.0f);
        for (const auto& p : particles) {
          QV_SKIP_IF_GONE(!p.Get());  // the host removed one
          EXPECT_FALSE(p->IsTrashParticle());
        }
        // Its particle events: the aura shown for good and the attack's object waiting for its start.
        auto* events = mover->GetComponentOfType<VCharacterParticleComponent>();
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->GetAlwaysObjectCount(), 1);
        EXPECT_EQ(events->GetPendingTriggerCount(), 1);
        EXPECT_EQ(events->GetObjectCount(), 1);
        EXPECT_TRUE(VCharacterParticleComponentManager::GlobalManager().Contains(events));
        std::vector<VWeakRef<GameParticle_cl>> eventObjects = {events->GetAlwaysObject(0)};
        for (int i = 0; i < events->GetObjectCount(); ++i) eventObjects.push_back(events->GetObject(i));
        // A directing component plays its queue on the character (its sequence changes
        // make particle events of their own, so it comes after their count).
        VWeakRef<VDirectingOfEntityComponent> directed = DirectOn(mover);
        Frames(1);
        QV_SKIP_IF_TAKEN(character, mover);
        // The chain's victim is deleted mid-chain: it leaves the chain's lists.
        ASSERT_EQ(manager.RemoveEntity(victim), 1);
        Frames(1);
        QV_SKIP_IF_TAKEN(character, mover);
        QV_SKIP_IF_GONE(!blade.Get());  // a level change of the host's took the blade at a frame
        ASSERT_NE(chain.Get(), nullptr);
        EXPECT_EQ(chain->m_TargetedEntities.GetNumEntries() + chain->m_ChainedEntities.GetNumEntries(), 0);
        EXPECT_EQ(chain->GetOwner(), mover.Get());
        // The ribbon swung with the character's animation; the host removes the blade.
        auto* ribbon = blade->GetComponentOfType<WeaponTrajectoryComponent>();
        ASSERT_NE(ribbon, nullptr);
        EXPECT_GT(ribbon->GetSplitCount(), 0);
        EXPECT_EQ(RibbonObjects(), 1);
        blade->Remove();
        character->Remove();
        mover->Remove();
        Frames(1);
        EXPECT_EQ(blade.Get(), nullptr);
        EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), 0);
        EXPECT_EQ(RibbonObjects(), 0);
        // The chain runs on without its owner until the next scene load or the shut-down.
        ASSERT_NE(chain.Get(), nullptr);
        EXPECT_EQ(chain->GetOwner(), nullptr);
        // The shots fly on without their owner; the host removes the bullet, the rest
        // stay for the next scene load or the shut-down.
        for (const auto& shot : shots) ASSERT_NE(shot.Get(), nullptr);
        EXPECT_EQ(static_cast<GameProjectile*>(shots[0].Get())->GetOwner(), nullptr);
        EXPECT_EQ(static_cast<GameProjectile*>(shots[1].Get())->GetOwner(), nullptr);
        EXPECT_EQ(static_cast<FlareHole_cl*>(shots[2].Get())->GetOwner(), nullptr);
        shots[0]->Remove();
        Frames(1);
        EXPECT_EQ(shots[0].Get(), nullptr);
        EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore + 2);  // the other shot's and the chain's
        // Their anchor went: detached and rubbish, for their owner to remove.
        for (const auto& p : particles) {
          ASSERT_NE(p.Get(), nullptr);
          EXPECT_FALSE(p->IsAttached());
          EXPECT_TRUE(p->IsTrashParticle());
          p->Remove();
        }
        // The particle events went with the character's component.
        for (const auto& p : eventObjects) EXPECT_EQ(p.Get(), nullptr);
        // The last load's character went with it; the scene's guide (a cinematic actor) keeps its own.
        EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCount(), 1);
        EXPECT_EQ(reports.m_Gone.size(), movers.size());  // the ones left by the last load went with it
        EXPECT_EQ(directed.Get(), nullptr);  // went with its character; the manager let it go
        EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetCharacterControllerCount(), 0);
        EXPECT_EQ(manager.GetEntityOfAll()->GetNumEntries(), 0);  // the character and its sword went with it
        EXPECT_EQ(sm->GetHighlightEntityCount(), 0);
        EXPECT_EQ(SystemOption::GetInstance()->GetOwner(), nullptr);
        // Second characters stay: the next scene load or the shut-down disposes them.
        sm->AddHighlightEntity(Vision::Game.CreateEntity("LifecycleCharacter", hkvVec3(), "Character\\Player\\PC_A\\PC_A.model"));
        movers.push_back(CreateMover(hkvVec3(0, 100, 50)));
        ASSERT_NE(movers.back(), nullptr);
        manager.AppendEntity(0, movers.back());
        // Its particles (and a row from its head to its hand) stay alive with it.
        ParticlesOn(static_cast<CMover*>(movers.back()), movers.back(), "Bip01 R Hand");
        EveryEffectOn(static_cast<CMover*>(movers.back()));
        // Its blade stays swinging for the next scene load or the shut-down.
        ASSERT_NE(SwingOn(static_cast<CMover*>(movers.back())).Get(), nullptr);
        EXPECT_EQ(ShotsOf(static_cast<CMover*>(movers.back())).size(), 3u);
        DirectOn(movers.back());
        DirectOn(Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(50, 0, 0), "Character\\Player\\PC_A\\PC_A.model"));
        EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 3);  // with the scene door's
        // A dropped item lying on the ground when the scene goes.
        VisBaseEntity_cl* item = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 50, 0), "Character\\Player\\PC_A\\PC_A.model");
        const VSmartPtr<VDirectingOfDropMeshComponent> drop = new VDirectingOfDropMeshComponent();  // held while it is used
        drop->SetDefaultAnimationFile();
        ASSERT_TRUE(item->AddComponent(drop));
        if (drop->GetOwner() == item) drop->DoDrop(true);  // the host may take it off as it joins
        EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 1);
        // The props of the last load went with it; one barrel goes by Remove, one stays.
        EXPECT_EQ(VDestructionComponentManager::GlobalManager().GetCount(), 0);
        EXPECT_EQ(VDirectingOfPrefabComponentManager::GlobalManager().GetCount(), 0);
        EXPECT_EQ(Vision::Game.GetStaticMeshInstanceCount(), 0);
        const int carriersBefore = Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount();
        const VTestHandle<CMover> removedBarrel = WorldPropsAt(hkvVec3(600, 0, 0));
        ASSERT_NE(removedBarrel, nullptr);
        movers.push_back(removedBarrel.Get());
        EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount(), carriersBefore + 1);
        Frames(2);
        QV_SKIP_IF_TAKEN(removedBarrel);
        {
          // Its shaft goes by its own disposal: the barrel's link is cleared, the mark goes.
          VisStaticMeshInstancePtr shaft = Vision::Game.SearchStaticMeshInstance("AlphaShaft");
          ASSERT_NE(shaft.GetPtr(), nullptr);
          // Held by a handle: the host may take the barrel's components off as the shaft goes.
          const VTestHandle<CollisionAnimationComponent> link = removedBarrel->GetComponentOfType<CollisionAnimationComponent>();
          ASSERT_NE(link, nullptr);
          shaft->DisposeObject();
          QV_SKIP_IF_TAKEN(removedBarrel, link);
          EXPECT_EQ(link->GetLinkedStaticMesh(), nullptr);
          EXPECT_EQ(shaft->GetCollisionBitmask(), 0x1u);
          EXPECT_EQ(shaft->GetComponentCount(), 0);
        }
        removedBarrel->Remove();
        Frames(1);
        EXPECT_EQ(Vision::Callbacks.OnPerFrameSceneUpdate.GetCallbackCount(), carriersBefore);
        EXPECT_EQ(VDestructionComponentManager::GlobalManager().GetCount(), 0);
        movers.push_back(WorldPropsAt(hkvVec3(900, 0, 0)));
        ASSERT_NE(movers.back(), nullptr);
        Frames(2);
        EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetCharacterControllerCount(), 1);
      }
      // The process-wide carrier plays into the shut-down.
      VPublicTransport_cl::GetInstance().SetPlayTime(1000.0f);
      VPublicTransport_cl::GetInstance().Play("Paths\\Carrier.", "Ferry");
      ASSERT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&VPublicTransport_cl::GetInstance()));
      if (order == ShutDown::AfterTheSceneUnload) Vision::UnloadScene();
      ASSERT_TRUE(Vision::Plugins.UnloadEnginePlugin(std::exchange(plugin, nullptr)));
      gone = reports.m_Gone;
      // Each left every effect at its de-initialisation, whatever took it.
      EXPECT_EQ(reports.m_iFlagsLeft, 0);
      EXPECT_EQ(reports.m_iStillInAnEffect, 0);
    }
    // Whichever road took the characters, the manager lists none of them, and no
    // controller is left in the physics world.
    EXPECT_EQ(manager.GetEntityOfAll()->GetNumEntries(), 0);
    EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetCharacterControllerCount(), 0);
    // Every shot went with its scene or the shut-down: no body, no light, no hook.
    EXPECT_EQ(vHavokPhysicsModule::GetInstance()->GetRigidBodyCount(), 0);
    EXPECT_EQ(VisLightSource_cl::GetAllLights().size(), lightsBefore);
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnGameObjectDeleted.GetCallbackCount(), 0);
    managed.reset();
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnObjectEntityDeleted.GetCallbackCount(), 0);
    EXPECT_EQ(VObjectManagerBase_cl::GetInstance(), nullptr);
    // Every character of the library reported itself gone once, whatever took it.
    // (A character made after another went may take its memory: the reports and the
    // characters are compared as lists of addresses, each as often as it was made.)
    std::sort(gone.begin(), gone.end());
    std::sort(movers.begin(), movers.end());
    EXPECT_EQ(gone, movers);

    const VisLibraryCensus_cl left = LibraryCensus();
    EXPECT_EQ(left.GetTotal(), 0) << left.Describe();
    EXPECT_EQ(hostLight->GetComponentCount(), 0);  // its component went with the library's code
    EXPECT_GT(started.GetTotal(), 0);  // the census does see the library while it runs
    EXPECT_EQ(frs->GetComponentCount(), 0);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    EXPECT_EQ(DecalParticleManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(VDirectingOfEntityComponentManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(VDirectingOfDropMeshComponentManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(), 0);
    EXPECT_EQ(RibbonObjects(), 0);
    ExpectNoProps();
    EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(&PerformanceTraveler::GetInstance()));
    EXPECT_FALSE(PerformanceTraveler::GetInstance().IsPlay());
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnBatchLayer.GetCallbackCount(), 0);
    // The trigger components went with their characters; the scene's tables, files and scopes went too.
    EXPECT_EQ(AnimationTriggerDetectorComponentManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnSequenceChanged.GetCallbackCount(), 0);
    EXPECT_EQ(QuenvarelCallbacks::Callbacks.OnFmodEventLoaderDelete.GetCallbackCount(), 0);
    // The particle components went with their characters, the cached data with the shut-down.
    EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCount(), 0);
    EXPECT_EQ(VCharacterParticleComponentManager::GlobalManager().GetCachedCount(), 0);
    if (order == ShutDown::AfterTheSceneUnload) {
      EXPECT_EQ(GetFmodEventLoader()->GetEntryCount(), 0);
      EXPECT_EQ(AnimationTriggerController::GlobalManager().GetFileCount(), 0);
      EXPECT_EQ(VScopeVisualizer::GlobalManager().GetScopeCount(), 0);
      EXPECT_EQ(VScopeVisualizer::GlobalManager().GetLingeringCount(), 0);
    }
    EXPECT_EQ(sm->GetScreenBlur(), nullptr);
    EXPECT_EQ(sm->GetRadialBlur(), nullptr);
    EXPECT_EQ(sm->GetMotionBlurManager(), nullptr);
    EXPECT_EQ(sm->GetCustomRimLightingManager(), nullptr);
    EXPECT_EQ(sm->GetMovementManager(), nullptr);
    EXPECT_EQ(sm->GetHighlightEntityCount(), 0);
    EXPECT_EQ(sm->GetGateEntityCount(), 0);
    EXPECT_EQ(sm->GetEventObjectCount(), 0);
    EXPECT_EQ(ContinuityObjectManager::GetInstance()->GetObjectCount(), 0);
    EXPECT_FALSE(ContinuityObjectManager::GetInstance()->IsRegistered());

    // The engine goes on without the library: a scene comes and goes, frames run.
    ASSERT_TRUE(Vision::LoadScene("Scenes\\Sample.vscene"));
    ASSERT_TRUE(Vision::RunFrame(1.0f / 30.0f));
    Vision::UnloadScene();
    EXPECT_EQ(frs->GetComponentCount(), 0);
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(LifecycleCharacter, VisBaseEntity_cl, &Vision::GetEngineModule())

TEST_F(LibraryLifecycle, ShutDownAfterTheSceneUnloadLeavesNothing) { Run(ShutDown::AfterTheSceneUnload); }

TEST_F(LibraryLifecycle, ShutDownWithAMazeSceneLoadedLeavesNothing) { Run(ShutDown::WithTheMazeSceneLoaded); }
