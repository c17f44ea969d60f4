// What the effects' operations load or look up they hold across their calls out: a host
// may purge the unused resources (or give an entity another model, or let go of a model's
// sequence sets) from any call out, and the operation goes on with what it had in hand.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Effects/ChainLightning.h"
#include "Effects/GameProjectile.h"
#include "Effects/StartEntityAnimation.h"
#include "Effects/VDecalObject.h"
#include "EnginePlugin/ActionData/AttackJudgmentTrigger.h"
#include "EnginePlugin/VWallmarkManager.h"
#include "EnginePlugin/VisParticleEffectFile_cl.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "ParticleTestSupport.h"
#include "ProjectileTestSupport.h"
#include "Sound/VFmodEvent.h"
#include "Sound/VFmodManager.h"
#include "Support/ActOnLeaving.h"
#include "Support/ReportCallOut.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Animation/VisAnimConfig_cl.h"
#include "Vision/Animation/VisAnimSequence_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisVertexAnimControl_cl.h"
#include "Vision/Animation/VisVertexAnimDeformer_cl.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Renderer/VTexAnimInfo.h"

// ---------------------------------------------------------------- decals

// The animated decal's texture is made, then its frames load; a frame that does not load
// warns (a call out), and a host that purges there finds the new texture held only by the
// texture manager. The decal is made with the texture and every frame all the same.
TEST_F(ParticleFixture, AnAnimatedDecalKeepsItsTextureWhenAFrameWarningPurges) {
  ReportCallOut purge([] { PurgeAllResources(); }, "did not load");
  VProjectedWallmark* mark = VDecalObject::PrintDecal("Particles\\Textures\\Footprint.texanim", hkvVec3(), 0, 10, 1);
  EXPECT_EQ(purge.Runs(), 1);
  ASSERT_NE(mark, nullptr);
  VTextureObject* texture = mark->GetTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->GetFilename(), "Particles\\Textures\\Footprint");
  TextureAnimInfo_t* info = texture->GetAnimationInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetFrameCount(), 3);
  EXPECT_NE(info->GetFrame(0), nullptr);
  EXPECT_NE(info->GetFrame(1), nullptr);
  EXPECT_EQ(info->GetFrame(2), nullptr);
}

// ---------------------------------------------------------------- chain lightning

namespace {
struct ChainResources : ProjectileFixture {
  static AttackJudgmentTrigger OneLink() {
    AttackJudgmentTrigger t;
    t.m_sName = "chain";
    t.m_sShape = ATTACK_AREA_CIRCLE;
    t.m_fRadius = 1000.0f;
    t.m_fAngle = 360.0f;
    t.m_fHeight = 400.0f;
    t.m_iChainMode = 0;
    t.m_fLinkCount = 1.0f;
    return t;
  }
};
}  // namespace

// The laser a link is given is read before its former laser goes; that one's components
// hear it go (a call out), where the host gives the chain other lasers and purges: the link
// still gets a laser of the file it read.
TEST_F(ChainResources, ALinksNewLaserKeepsTheFileItReadWhenTheFormerOnesDisposalPurges) {
  VTestHandle<ChainLightning> c = Make<ChainLightning>("ChainLightning");
  AttackJudgmentTrigger t = OneLink();
  c->SetActionEvent(&t);
  c->SetLaser("Particles\\Forever.xml", "");
  c->CreateAllLaserEffect();
  QV_SKIP_IF_TAKEN(c);
  SChainEffect* link = c->GetChainEffect(0);
  ASSERT_NE(link, nullptr);
  ASSERT_NE(link->laser, nullptr);
  // The component may outlive the test's body (a host's exception ends it early, the laser
  // goes with the engine): what it touches is shared or held weakly.
  const auto heard = std::make_shared<int>(0);
  link->laser->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([heard, c] {
    ++*heard;
    if (ChainLightning* chain = c.Get()) chain->SetLaser("Particles\\Forever.xml", "");
    PurgeAllResources();
  })));
  c->SetLaser("Particles\\Loop.xml", "");  // loaded now: only the chain and the manager hold it
  c->CreateAllLaserEffect();
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(*heard, 1);
  ASSERT_EQ(c->GetChainEffect(0), link);
  ASSERT_NE(link->laser, nullptr);
  ASSERT_NE(link->laser->GetSourceEffect(), nullptr);
  EXPECT_STREQ(link->laser->GetSourceEffect()->GetFilename(), "Particles\\Loop.xml");
  EXPECT_STREQ(c->GetLaserFile()->GetFilename(), "Particles\\Forever.xml");  // what the host gave it meanwhile
}

// ---------------------------------------------------------------- the animation starter

namespace {
// What the host does when it hears the warning about the missing animation file.
struct AnimationHostCase {
  const char* name;
  const char* animation;  // asked for: a vertex sequence of the model, or none of it
  void (*act)(VisBaseEntity_cl* entity);
  bool started;  // the start goes on with what it had in hand, unless the entity has another model now
};

const AnimationHostCase kAnimationHostCases[] = {
    {"purges", "Pulse", [](VisBaseEntity_cl*) { PurgeAllResources(); }, true},
    {"purges, nothing of that name", "Missing", [](VisBaseEntity_cl*) { PurgeAllResources(); }, true},
    {"lets go of the model's sets and purges", "Pulse",
     [](VisBaseEntity_cl* e) {
       e->GetMesh()->ReleaseSequenceSets();
       PurgeAllResources();
     },
     true},
    // Nothing was found before the call out: the first set is looked for afterwards, and there is none now.
    {"lets go of the model's sets and purges, nothing of that name", "Missing",
     [](VisBaseEntity_cl* e) {
       e->GetMesh()->ReleaseSequenceSets();
       PurgeAllResources();
     },
     false},
    {"gives the entity no model and purges", "Pulse",
     [](VisBaseEntity_cl* e) {
       e->SetMesh((VDynamicMesh*)nullptr);
       PurgeAllResources();
     },
     false},
    {"gives the entity no model and purges, nothing of that name", "Missing",
     [](VisBaseEntity_cl* e) {
       e->SetMesh((VDynamicMesh*)nullptr);
       PurgeAllResources();
     },
     false},
};
}  // namespace

// Without a skeletal sequence of the name, the start loads "<model>_<name>.anim"; that file
// is missing and its warning reaches the host. The start goes on with the model and the
// sequences it found (a vertex sequence, or the first sequence of the model's first set),
// or sets nothing once the entity has another model.
TEST_F(ParticleFixture, AnAnimationStartKeepsTheModelAndSequencesItFoundWhenTheFileWarningPurges) {
  for (const AnimationHostCase& k : kAnimationHostCases) {
    SCOPED_TRACE(k.name);
    PurgeAllResources();  // the model is read afresh, whatever the case before did to it
    VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Particles\\Mesh\\Spark.model");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->GetMesh(), nullptr);
    ReportCallOut host([&] { k.act(e); }, "not found");
    bool started = false;
    float length = -1.0f;
    VRefCounter* control = StartEntityAnimation(e, k.animation, 1, SStartAnimationOptions(), &started, &length);
    EXPECT_EQ(host.Runs(), 1);
    EXPECT_EQ(started, k.started);
    VisAnimConfig_cl* config = e->GetAnimConfig();
    if (!k.started) {
      EXPECT_EQ(control, nullptr);
      EXPECT_EQ(config, nullptr);
    } else if (std::string(k.animation) == "Pulse") {
      // The model's vertex sequence "Pulse" (1 second) plays on a vertex config of the model.
      ASSERT_NE(config, nullptr);
      ASSERT_NE(config->GetMesh(), nullptr);
      EXPECT_STREQ(config->GetMesh()->GetFilename(), "Particles\\Mesh\\Spark.model");
      EXPECT_FLOAT_EQ(length, 1.0f);
      ASSERT_NE(config->GetVertexAnimDeformer(), nullptr);
      ASSERT_EQ(config->GetVertexAnimDeformer()->GetVertexAnimControlCount(), 1);
      VisVertexAnimControl_cl* vertex = config->GetVertexAnimDeformer()->GetVertexAnimControl(0);
      EXPECT_EQ(control, vertex);
      ASSERT_NE(vertex->GetAnimSequence(), nullptr);
      EXPECT_STREQ(vertex->GetAnimSequence()->GetName(), "Pulse");
    } else {
      // The first sequence of the first set, the skeletal "Spark" (half a second).
      ASSERT_NE(config, nullptr);
      EXPECT_FLOAT_EQ(length, 0.5f);
      EXPECT_NE(control, nullptr);
      EXPECT_NE(config->GetFinalResult(), nullptr);
    }
    e->Remove();
    Frame();
  }
}

// ---------------------------------------------------------------- editor sounds

namespace {
// A host's handler of the sound manager's event callback that removes the event it hears
// start (the manager's reference is its only one).
class RemovingSoundListener : public IVisCallbackHandler_cl {
 public:
  RemovingSoundListener() { VFmodManager::GlobalManager().OnEventCallback.RegisterCallback(this); }
  ~RemovingSoundListener() override { VFmodManager::GlobalManager().OnEventCallback.DeregisterCallback(this); }
  RemovingSoundListener(const RemovingSoundListener&) = delete;
  RemovingSoundListener& operator=(const RemovingSoundListener&) = delete;
  void OnHandleCallback(IVisCallbackDataObject_cl* d) override {
    auto* data = static_cast<VFmodEventCallbackDataObject_cl*>(d);
    if (data->m_iCallbackType != VFmodManager::EVENT_CALLBACK_SOUNDDEF_START) return;
    ++m_iRemoved;
    VFmodManager::GlobalManager().RemoveEvent(data->m_pEvent);
  }
  int m_iRemoved = 0;
};
}  // namespace

// In the editor a projectile's start sound is made, started and kept; its start is heard (a
// call out), and a host that removes the event from the sound manager there leaves the
// projectile keeping the event it made.
TEST_F(ChainResources, AProjectilesEditorStartSoundIsHeldAcrossItsStart) {
  VFileAccessManager::GetInstance().AddDataRoot(SampleDataPath("").c_str(), false);
  const EditorScope editor(true);
  // The sound project's name comes back however the test ends.
  struct ProjectNameScope {
    const VString m_sProject = CMover::m_sSoundProjectName;
    ~ProjectNameScope() { CMover::m_sSoundProjectName = m_sProject; }
  } const projectName;
  CMover::m_sSoundProjectName = "Sounds/DR_Project";
  {
    RemovingSoundListener host;
    auto* p = Make<GameProjectile>("GameProjectile");
    ASSERT_NE(p, nullptr);
    p->SetStartSound("Player/Swing");
    EXPECT_EQ(host.m_iRemoved, 1);
    EXPECT_EQ(VFmodManager::GlobalManager().GetEventCount(), 0);
    ASSERT_NE(p->GetEditorStartSound(), nullptr);
    EXPECT_STREQ(p->GetEditorStartSound()->GetEventName(), "Player/Swing");
    p->Remove();
  }
}
