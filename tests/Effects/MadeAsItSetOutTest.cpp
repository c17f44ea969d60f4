// What a maker asks is whether it is on its way out when the part is made (docs/call-outs.md, "On
// its way out: nothing new"): a de-init by hand that a callee of the making runs (the prefab
// particle's objects' InitFunction, a host's class) and that is over before the making returns
// lets go of what the particle had; what the show makes then is made after that de-init, and is
// the particle's own, let go of at its next de-init or its disposal. Nothing stays in the game.
#include "ParticleTestSupport.h"

#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "Effects/GameParticlePrefab_cl.h"
#include "EnginePlugin/VPrefab.h"
#include "Support/DeInitRoads.h"
#include "Support/TempDir.h"

namespace {
// A host's entity class whose InitFunction runs the host's action once.
class InitCallsOut : public VisBaseEntity_cl {
 public:
  void InitFunction() override {
    VisBaseEntity_cl::InitFunction();
    if (auto once = std::exchange(Action(), nullptr)) once();
  }
  static std::function<void()>& Action() {
    static std::function<void()> s;
    return s;
  }
  V_DECLARE_DYNCREATE(InitCallsOut)
};

struct MadeAsItSetOut : ParticleFixture {
  TempDir m_Dir;
  void SetUp() override {
    std::ofstream(m_Dir.File("SetsOut.vprefab"), std::ios::binary)
        << "<Prefab><Entity class=\"InitCallsOut\" key=\"SetsOut\" pos=\"0,0,0\"/>"
           "<Entity class=\"VisBaseEntity_cl\" key=\"SetsOutToo\" pos=\"0,0,0\"/></Prefab>";
    ParticleFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), false);
  }
  void TearDown() override {
    InitCallsOut::Action() = nullptr;
    ParticleFixture::TearDown();
  }
  static int InGame() {
    int n = 0;
    for (VisBaseEntity_cl* e : Vision::Game.GetEntities()) n += e && !e->IsDisposing() ? 1 : 0;
    return n;
  }
};
}  // namespace

V_IMPLEMENT_DYNCREATE(InitCallsOut, VisBaseEntity_cl, &Vision::GetEngineModule())

// The prefab particle's show instantiates its prefab; the first object's InitFunction runs the
// particle's de-init by hand, over before the show's making returns: the particle is not on its
// way out then, and keeps what the show made. Its next de-init lets go of it, and its removal
// leaves nothing in the game.
TEST_F(MadeAsItSetOut, APrefabParticleDeInitialisedByHandInsideItsShowKeepsWhatTheShowMadeAfter) {
  const int entitiesBefore = InGame();
  const int leftBefore = VisGame_cl::GetEntitiesLeftByMakers();
  VTestHandle<GameParticlePrefab_cl> particle = Make<GameParticlePrefab_cl>("GameParticlePrefab_cl");
  ASSERT_TRUE(particle);
  particle->SetParticleObjectFile("SetsOut.vprefab", true);
  const int withParticle = InGame();
  bool ran = false;
  InitCallsOut::Action() = [&ran, p = particle.Get()] {
    p->DeInitFunction();
    ran = true;
  };
  particle->Show();
  QV_SKIP_IF_TAKEN(particle);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(particle->IsOnItsWayOut());
  // The show's two objects are the particle's.
  EXPECT_EQ(particle->GetInstanceInfo().m_Instances.size(), 2u);
  EXPECT_EQ(InGame(), withParticle + 2);
  // Its next de-init lets go of them.
  particle->DeInitFunction();
  QV_SKIP_IF_TAKEN(particle);
  EXPECT_EQ(particle->GetInstanceInfo().m_Instances.size(), 0u);
  EXPECT_EQ(InGame(), withParticle);
  // Shown again, it makes them, and its removal lets go of them.
  particle->Show();
  QV_SKIP_IF_TAKEN(particle);
  EXPECT_EQ(particle->GetInstanceInfo().m_Instances.size(), 2u);
  particle->Remove();
  Frame();
  Frame();
  EXPECT_EQ(InGame(), entitiesBefore);
  EXPECT_EQ(VisGame_cl::GetEntitiesLeftByMakers(), leftBefore);
}
