/*
 * Checks how a character breaks into debris. ApplyForce builds the pieces at once, one per submesh
 * when the model has several, and the next frame's message dispatch smashes them, which pushes
 * their rigid bodies and starts the fade. Apart from one check of a bare debris object, the tests
 * run in a fixture that starts and stops the engine, and they read the outcome from the pieces,
 * their debris records, the manager's list and the log. Further tests cover the archive format and
 * breaks that a character's override or a piece's own component disturbs midway.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Characters/CMover.h"
#include "Components/Destruction/VDebrisMeshBufferObject.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Components/Destruction/VDestructionComponentManager.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/SystemOption.h"
#include "Support/ActOnLeaving.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisApiCallbacks.h"
#include "Vision/Vision.h"
#include "Windows/VWindows.h"
#include "Support/DebugLogLevel.h"
#include "Support/SystemOptionScope.h"

namespace {
// Holds the engine up for one test. The engine, the destruction manager, the data roots and the
// random generator are process-wide, so what SetUp or a test changes there carries into the next
// test unless TearDown or a member undoes it.
class Destruction : public ::testing::Test {
 protected:
  SystemOptionScope m_Options;
  DebugLogLevelScope m_LogLevel;
  // The data root comes first so that model names resolve, and the engine is up before the manager
  // hooks into its callbacks. Physics is switched on here, so a test without it must switch it off
  // before the break.
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("destruction").c_str(), false);
    ASSERT_TRUE(Vision::Init());
    m_LogLevel.Set(2);
    SystemOption::GetInstance()->InitDestructionPhysics(true);
    VDestructionComponentManager::GlobalManager().RegisterCallbacks();
    WinCRT::srand(1);
  }
  // Undoes SetUp in reverse: the manager leaves the callbacks while the engine still runs. The
  // editor state is put back for the sake of EditorSwitch, which would otherwise leave later tests
  // in editor mode.
  void TearDown() override {
    VDestructionComponentManager::GlobalManager().DeregisterCallbacks();
    Vision::Editor.SetMode(0);
    Vision::Editor.SetInEditor(false);
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // A dt of 0 dispatches posted messages without moving the clock, which is how the tests reach
  // the smash at time zero. A failed ASSERT_TRUE leaves this helper but not the test that called
  // it.
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }
  // The local reference ends on return, so from then on the owner keeps the component alive. A
  // second call overwrites m_pMover, and the earlier character can no longer be reached through
  // it.
  VTestHandle<VDestructionComponent> Barrel(const char* model = "Barrel.model") {
    m_pMover = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3(100, 0, 0), model));
    // Held until its owner has it: a host's exception as it joins leaves nothing behind.
    const VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
    EXPECT_TRUE(m_pMover->AddComponent(c));
    return VTestHandle<VDestructionComponent>(c.GetPtr());
  }
  // Counts over the engine's whole list of mesh buffer objects, not one component's pieces, so
  // debris that a component has let go of but not disposed of still shows up here.
  static int LivePieces() {
    int n = 0;
    for (VisMeshBufferObject_cl* o = VisMeshBufferObject_cl::GetFirstObject(); o; o = o->GetNextObject()) n += o->IsDisposed() ? 0 : 1;
    return n;
  }
  CMover* m_pMover = nullptr;
};
}  // namespace

TEST_F(Destruction, BreaksIntoOnePiecePerSubmesh) {
  VTestHandle<VDestructionComponent> c = Barrel();
  // The record is named after a submesh and must exist before the break, when the bodies take
  // their values from it. Hoop is the third piece; the checks below find 2.0 as its mass and 0.3
  // as its linear damping.
  c->SetDebrisParameter("Hoop", 0.1f, 2.0f, 0.3f);
  EXPECT_EQ(c->GetDebrisCount(), 3);
  EXPECT_TRUE(c->IsObjectFlagSet(VDestructionComponent::OBJECTFLAG_DESTRUCTIBLE));
  c->ApplyForce(hkvVec3(1, 0, 0), 2.0f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(m_pMover->GetStatus() & VDestructionComponent::STATUS_DESTROYED, VDestructionComponent::STATUS_DESTROYED);
  ASSERT_EQ(c->GetPieceCount(), 3);
  // The pieces exist already, but the smash waits for a message, so the component counts as broken
  // and not yet smashed until a frame runs.
  EXPECT_FALSE(c->IsSmashed());
  // The lid: two triangles, six unshared vertices centred on their box.
  VisMeshBufferObject_cl* lid = c->GetPiece(0);
  EXPECT_STREQ(lid->GetObjectKey(), "Lid");
  EXPECT_EQ(lid->GetMeshBuffer(0)->GetVertexCount(), 6);
  EXPECT_EQ(lid->GetMeshBuffer(0)->GetPrimitiveCount(), 2);
  EXPECT_EQ(lid->GetMeshBuffer(0)->GetVertexDescriptor().m_iStride, 32);
  EXPECT_NEAR(lid->GetPosition().x, 100.0f, 1e-4f);
  EXPECT_NEAR(lid->GetPosition().z, 60.0f, 1e-4f);
  // Vertices are stored relative to the piece's centre: the piece stands at x = 100, so a vertex
  // at -20 lies at x = 80 in the world.
  EXPECT_NEAR(lid->GetMeshBuffer(0)->GetVertexPosition(0).x, -20.0f, 1e-4f);
  EXPECT_STREQ(lid->GetMeshBuffer(0)->GetChannelTexture(15), "Textures\\Barrel.dds");
  EXPECT_EQ(lid->GetMeshBuffer(0)->GetDefaultRenderState().GetFlags(), 0x9u);
  EXPECT_EQ(c->GetPiece(1)->GetMeshBuffer(0)->GetDefaultRenderState().GetFlags(), 0xBu);  // double-sided
  // Bodies start inactive with the component's values or the named record's.
  VTestHandle<vHavokRigidBody> lidBody = lid->GetComponentOfType<vHavokRigidBody>();
  ASSERT_NE(lidBody, nullptr);
  EXPECT_FALSE(lidBody->IsActive());
  EXPECT_FLOAT_EQ(lidBody->GetMass(), 30.0f);
  EXPECT_FLOAT_EQ(lidBody->GetFriction(), 0.8f);
  auto* hoopBody = c->GetPiece(2)->GetComponentOfType<vHavokRigidBody>();
  EXPECT_FLOAT_EQ(hoopBody->GetMass(), 2.0f);
  EXPECT_FLOAT_EQ(hoopBody->GetLinearDamping(), 0.3f);
  // A piece's user data points at the record it was made from; the hoop uses the named record at
  // index 0 and not a copy.
  EXPECT_EQ(c->GetPiece(2)->GetUserData(), c->GetDebrisParameter(0));
  // Two fresh records for the two pieces without a named one.
  EXPECT_EQ(c->GetDebrisParameterCount(), 3);

  // The impulses come with the next message dispatch.
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c, lidBody);
  EXPECT_TRUE(c->IsSmashed());
  EXPECT_TRUE(c->IsFadeOut());
  EXPECT_TRUE(lidBody->IsActive());
  EXPECT_EQ(lidBody->GetImpulseCount(), 1);
}

TEST_F(Destruction, ImpulsesFromThePlatformRand) {
  VTestHandle<VDestructionComponent> c = Barrel();
  c->ApplyForce(hkvVec3(0, 0, 1), 10.0f);
  // Reseeding after the break discards the draws made so far. The four expected numbers are drawn
  // here, then the same seed is set again so that the smash draws the identical series. Only piece
  // 0 is compared, as it uses the first four numbers.
  WinCRT::srand(1);
  const float r[4] = {(float)WinCRT::rand() / 32767.0f, (float)WinCRT::rand() / 32767.0f, (float)WinCRT::rand() / 32767.0f,
                      (float)WinCRT::rand() / 32767.0f};
  WinCRT::srand(1);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c);
  // The first draw sets the strength and the next three bend the direction, so the order of the
  // draws matters. With a force along z, x and y each move by at most 0.5 and z grows by at most
  // 0.2 before normalizing.
  hkvVec3 dir(0.0f + (2 * r[1] - 1) * 0.5f, 0.0f + (2 * r[2] - 1) * 0.5f, 1.0f + r[3] * 0.2f);
  dir.normalize();
  // With power 10 the impulse lies between 10000 and 11000, which is why the tolerance below is as
  // wide as 0.1.
  const hkvVec3 expected = dir * ((r[0] + 10.0f) * 1000.0f);
  const hkvVec3 got = c->GetPiece(0)->GetComponentOfType<vHavokRigidBody>()->GetLastImpulse();
  EXPECT_NEAR(got.x, expected.x, 1e-1f);
  EXPECT_NEAR(got.y, expected.y, 1e-1f);
  EXPECT_NEAR(got.z, expected.z, 1e-1f);
}

TEST_F(Destruction, WithoutPhysicsThePiecesStayInactive) {
  // Must come before the break. The smash still happens and the component reports it, but the
  // bodies are neither activated nor pushed.
  SystemOption::GetInstance()->InitDestructionPhysics(false);
  VTestHandle<VDestructionComponent> c = Barrel();
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->IsSmashed());
  auto* body = c->GetPiece(0)->GetComponentOfType<vHavokRigidBody>();
  EXPECT_FALSE(body->IsActive());
  EXPECT_EQ(body->GetImpulseCount(), 0);
}

// Holding time 3: alpha 1 until 2 s, 0.5 at 2.5 s, then the pieces stop and hide at 3 s.
TEST_F(Destruction, FadeScheduleAndCompletion) {
  VTestHandle<VDestructionComponent> c = Barrel();
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c);
  // Taken now because the piece's user data is cleared on completion. The fade is read from the
  // record's alpha, not from the piece.
  VDebrisParameter_t* record = (VDebrisParameter_t*)c->GetPiece(0)->GetUserData();
  ASSERT_NE(record, nullptr);
  // Frame counts add up: 8 frames of 0.25 s reach 2.0 s, 2 more reach 2.5 s and 1 more 2.75 s. In
  // the last second alpha is 3 minus the time, hence 0.5 and 0.25.
  struct Step {
    int frames;
    float alpha;
  } steps[] = {{8, 1.0f}, {2, 0.5f}, {1, 0.25f}};
  for (const Step& s : steps) {
    Frames(s.frames, 0.25f);
    QV_SKIP_IF_TAKEN(c);
    EXPECT_NEAR(record->m_fAlpha, s.alpha, 1e-3f) << c->GetCurTime();
    EXPECT_FALSE(c->IsComplete());
  }
  // This frame brings the clock to exactly 3.0 s; steps of 0.25 add up without rounding, so
  // completion falls on this frame and not on the next.
  Frames(1, 0.25f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_TRUE(c->IsComplete());
  EXPECT_TRUE(c->IsExpired());
  EXPECT_EQ(c->GetPiece(0)->GetVisibleBitmask(), 0u);
  EXPECT_EQ(c->GetPiece(0)->GetUserData(), nullptr);
  EXPECT_FALSE(c->GetPiece(0)->GetComponentOfType<vHavokRigidBody>()->IsActive());
}

TEST_F(Destruction, SecondForceWaitsForResetAndReplacesTheDebris) {
  VTestHandle<VDestructionComponent> c = Barrel();
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c);
  VisMeshBufferObject_cl* first = c->GetPiece(0);
  c->ApplyForce(hkvVec3(1, 0, 0), 1.0f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetPiece(0), first);  // smashed: nothing happens
  EXPECT_EQ(LivePieces(), 3);
  // Reset makes the component breakable again. A count of 3 afterwards, rather than 6, shows the
  // replacement; comparing addresses would not, since a new piece may get an old one's memory.
  c->Reset();
  QV_SKIP_IF_TAKEN(c);
  c->ApplyForce(hkvVec3(1, 0, 0), 1.0f);
  QV_SKIP_IF_TAKEN(c);
  // The old pieces went before the new ones were made.
  EXPECT_EQ(LivePieces(), 3);
  EXPECT_EQ(c->GetPieceCount(), 3);
}

TEST_F(Destruction, SingleSubmeshMakesNoDebris) {
  VTestHandle<VDestructionComponent> c = Barrel("Block.model");
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetPieceCount(), 0);
  // The character is marked destroyed even though nothing was built, and with no pieces the smash
  // never follows, however many frames run.
  EXPECT_EQ(m_pMover->GetStatus() & VDestructionComponent::STATUS_DESTROYED, VDestructionComponent::STATUS_DESTROYED);
  Frames(2);
  QV_SKIP_IF_TAKEN(c);
  EXPECT_FALSE(c->IsSmashed());
}

TEST_F(Destruction, OwnersAndPieces) {
  // Only entities take the component; only characters break.
  VString reason;
  VisTypedEngineObject_cl plain;
  VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
  EXPECT_FALSE(c->CanAttachToObject(&plain, reason));
  EXPECT_STREQ(reason.AsChar(), "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
  // A plain entity accepts the component, but a force on it yields no pieces.
  VisBaseEntity_cl* prop = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(), "Barrel.model");
  ASSERT_TRUE(prop->AddComponent(c));
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  EXPECT_EQ(c->GetPieceCount(), 0);
  // Removing the owner takes the pieces and the records with it.
  VDestructionComponent* b = Barrel();
  b->SetDebrisParameter("Lid", 1, 1, 1);
  b->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  // Two components are listed: the prop's and the barrel's. After the barrel goes, the prop's
  // remains, hence the 1 below.
  EXPECT_EQ(VDestructionComponentManager::GlobalManager().GetCount(), 2);
  m_pMover->Remove();
  Frames(1);
  EXPECT_EQ(LivePieces(), 0);
  EXPECT_EQ(VDestructionComponentManager::GlobalManager().GetCount(), 1);
}

TEST_F(Destruction, SceneLoadReinitialises) {
  VTestHandle<VDestructionComponent> c = Barrel();
  c->ApplyForce(hkvVec3(0, 0, 1), 1.0f);
  Frames(1, 0.0f);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_TRUE(c->IsSmashed());
  // The event is raised by hand with no scene behind it; the name is just data for the callback
  // object.
  VisSceneLoadedDataObject_cl data(&Vision::Callbacks.OnSceneLoadFinished, "x.vscene");
  Vision::Callbacks.OnSceneLoadFinished.TriggerCallbacks(&data);
  EXPECT_FALSE(c->IsSmashed());
  EXPECT_FALSE(c->IsFadeOut());
}

TEST_F(Destruction, EditorSwitch) {
  Vision::Editor.SetInEditor(true);
  Vision::Editor.SetMode(2);
  VDestructionComponent* c = Barrel();
  c->SmashDirection.set(0, 1, 0);
  c->SmashPower = 2.0f;
  VisVariable_cl* var = VDestructionComponent::classVDestructionComponent.m_pVarList->Find("OnDestroy");
  ASSERT_NE(var, nullptr);
  // Setting the variable to True breaks the object at once, without a frame, and overwrites the
  // smash settings: power goes from 2 to 15 and the direction's y from 1 to 2. Setting it to False
  // takes the pieces away again.
  c->OnVariableValueChanged(var, "True");
  EXPECT_EQ(c->GetPieceCount(), 3);
  EXPECT_FLOAT_EQ(c->SmashPower, 15.0f);
  EXPECT_FLOAT_EQ(c->SmashDirection.y, 2.0f);
  c->OnVariableValueChanged(var, "False");
  EXPECT_EQ(c->GetPieceCount(), 0);
  EXPECT_FALSE(c->IsSmashed());
}

namespace {
bool Load(VDestructionComponent& c, const std::vector<uint8_t>& bytes) {
  VArchive ar;
  ar.OpenForReading(bytes.data(), bytes.size());
  c.Serialize(ar);
  return !ar.IsInErrorState();
}
// Writes the layout of versions 1 to 3 by hand: a version byte, four floats, the sound name, then
// the later fields. The holding time, new in version 3, stands before the power and direction of
// version 2, so a reader has to branch in this same order.
std::vector<uint8_t> Archive(char version) {
  VArchive ar;
  ar.OpenForWriting();
  ar << version << 0.25f << 0.5f << 0.75f << 12.0f << VString("Barrel/Break");
  if (version > 2) ar << 7.0f;
  if (version > 1) ar << 4.0f << hkvVec3(1, 2, 3);
  return ar.GetBuffer();
}
// Searches everything logged so far, so a match may stem from an earlier step of the same test.
bool LogHas(const char* text) {
  for (const std::string& line : Vision::Error.GetSystemMessages())
    if (line.find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

TEST_F(Destruction, ArchiveVersions) {
  struct Known {
    char version;
    float holding, power;
  } known[] = {{1, 3.0f, 10.0f}, {2, 3.0f, 4.0f}, {3, 7.0f, 4.0f}};
  for (const Known& k : known) {
    VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
    ASSERT_TRUE(Load(*c, Archive(k.version))) << (int)k.version;
    EXPECT_FLOAT_EQ(c->Friction, 0.25f);
    EXPECT_FLOAT_EQ(c->Restitution, 0.75f);
    EXPECT_FLOAT_EQ(c->GetMass(), 12.0f);
    EXPECT_STREQ(c->m_strSoundEventName.AsChar(), "Barrel/Break");
    EXPECT_FLOAT_EQ(c->DebrisHoldingTime, k.holding);
    EXPECT_FLOAT_EQ(c->SmashPower, k.power);
  }
  // What the component writes reads back.
  VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
  c->SmashDirection.set(4, 5, 6);
  VArchive out;
  out.OpenForWriting();
  c->Serialize(out);
  VSmartPtr<VDestructionComponent> r = new VDestructionComponent();
  ASSERT_TRUE(Load(*r, out.GetBuffer()));
  EXPECT_FLOAT_EQ(r->SmashDirection.z, 6.0f);
}

TEST_F(Destruction, DamagedArchivesAreRefused) {
  std::vector<uint8_t> newer = Archive(3);
  // Version 3 bytes under an unknown number: the component must log it and keep its default
  // friction of 0.8 instead of reading the 0.25 that follows.
  newer[0] = 4;
  VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
  Load(*c, newer);
  EXPECT_TRUE(LogHas("archive version 4 is not known"));
  EXPECT_FLOAT_EQ(c->Friction, 0.8f);
  const std::vector<uint8_t> good = Archive(3);
  std::vector<uint8_t> huge = good;
  // One version byte and four floats of 4 bytes put the length at offsets 17 to 20, so a new field
  // ahead of the name would shift these indices.
  huge[17] = huge[18] = huge[19] = huge[20] = 0xFF;  // the sound name's length
  // The first cut ends after two floats, the second lacks the last byte of the direction. In each
  // case the friction could be read in full, yet it must stay at 0.8: nothing is stored unless the
  // whole archive reads well.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>(good.begin(), good.begin() + 9),
                                          std::vector<uint8_t>(good.begin(), good.end() - 1), huge}) {
    VSmartPtr<VDestructionComponent> d = new VDestructionComponent();
    EXPECT_FALSE(Load(*d, bad));
    EXPECT_FLOAT_EQ(d->Friction, 0.8f);
    EXPECT_TRUE(d->m_strSoundEventName.IsEmpty());
  }
  EXPECT_TRUE(LogHas("the archive ends inside the component"));
}

TEST(DebrisObject, Alpha) {
  VSmartPtr<VDebrisMeshBufferObject> o = new VDebrisMeshBufferObject();
  EXPECT_FLOAT_EQ(o->GetAlpha(), 0.0f);
  o->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(o->GetAlpha(), 0.5f);
}

namespace {
// A host's character whose visibility override asks for every entity to be disposed of.
class VanishingMover : public CMover {
 public:
  void SetVisible(int visible) override {
    CMover::SetVisible(visible);
    if (m_bAsk) {
      // Cleared before the call, so a further SetVisible during the disposal does not ask again.
      m_bAsk = false;
      Vision::Game.DisposeAllEntities();
    }
    // The callback is run from a local, which keeps the closure and its captures alive even if the
    // callback gets this character removed.
    if (auto once = std::move(m_OnVisible)) once();
  }
  bool m_bAsk = false;
  std::function<void()> m_OnVisible;
  V_DECLARE_DYNCREATE(VanishingMover)
};
}  // namespace

V_IMPLEMENT_DYNCREATE(VanishingMover, CMover, &Vision::GetEngineModule())

// A break asked for between frames calls the character's overrides (a call out): a level
// change asked for there waits until the break is over, which goes on with what it holds.
TEST_F(Destruction, ABreakAsksTheCharactersOverridesAsACallOut) {
  auto* mover = static_cast<VanishingMover*>(Vision::Game.CreateEntity("VanishingMover", hkvVec3(100, 0, 0), "Barrel.model"));
  const VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
  ASSERT_TRUE(mover->AddComponent(c));
  mover->m_bAsk = true;
  c->ApplyForce(hkvVec3(1, 0, 0), 2.0f);
  EXPECT_EQ(Vision::FrameDriver.GetPendingLevelChangeCount(), 1);
  EXPECT_TRUE(Vision::Game.IsEntityInGame(mover));
  EXPECT_EQ(c->GetPieceCount(), mover->GetMesh()->GetSubmeshCount());  // the break went on
  // Run by hand, since no frame follows; only now does the disposal asked for during the break
  // take place.
  Vision::FrameDriver.RunPendingLevelChanges();
  EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
}

// The character's visibility override takes the component away in the middle of a break
// (the test keeps the component to look at it). Taken off, the component breaks nothing:
// no pieces and no impulse to come; an owner only removed keeps its component until its
// disposal, and the break goes on.
TEST_F(Destruction, TheCharactersOverrideMayTakeTheComponentAwayDuringABreak) {
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
    SCOPED_TRACE(roads[(int)road]);
    VTestHandle<VanishingMover> mover = static_cast<VanishingMover*>(Vision::Game.CreateEntity("VanishingMover", hkvVec3(100, 0, 0), "Barrel.model"));
    const VSmartPtr<VDestructionComponent> c = new VDestructionComponent();
    ASSERT_TRUE(mover->AddComponent(c));
    QV_SKIP_IF_TAKEN(mover);
    // Runs inside ApplyForce, when the break changes the character's visibility. The closure holds
    // its own reference to the component, so taking it off cannot destroy it in the middle of its
    // own method.
    mover->m_OnVisible = [m = mover.Get(), c, road] {
      if (road == Road::REMOVE_COMPONENT) m->RemoveComponent(c);
      else if (road == Road::REMOVE_ALL_COMPONENTS) m->RemoveAllComponents();
      else m->Remove();
    };
    c->ApplyForce(hkvVec3(1, 0, 0), 2.0f);
    QV_SKIP_IF_TAKEN(mover);
    const bool takenOff = road != Road::REMOVE_OWNER;
    EXPECT_EQ(c->GetOwner() == nullptr, takenOff);
    EXPECT_EQ(c->GetPieceCount(), takenOff ? 0 : mover->GetMesh()->GetSubmeshCount());
    EXPECT_EQ(LivePieces(), c->GetPieceCount());
    if (takenOff) {
      Frames(1);  // the impulse, had one been posted
      EXPECT_FALSE(c->IsSmashed());
    }
    QV_SKIP_IF_TAKEN(mover);
    // On the third road the callback has already removed the character, so it is not removed
    // twice. The frame after this completes the disposal, and the next road starts in an empty
    // world.
    if (!mover->IsDisposing()) mover->Remove();
    Frames(1);
    EXPECT_EQ(Vision::Game.GetEntityCount(), 0);
  }
}

// Two of the debris pieces carry a host's component that throws as it is taken off. Stopped,
// or taken off its owner, the component lets every piece go all the same and passes the first
// exception on (the second is reported as a warning): nothing of the debris is left live, no
// piece keeps its record, and a component taken off is off the manager's list.
TEST_F(Destruction, PiecesWhoseComponentsThrowAsTheyGoLeaveNothingBehind) {
  struct Case {
    const char* name;
    bool takenOff;  // otherwise stopped
  } cases[] = {{"stopped", false}, {"taken off its owner", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A counted reference instead of the handle, so that the component can still be questioned
    // once it is off its owner.
    VSmartPtr<VDestructionComponent> c = Barrel();
    c->ApplyForce(hkvVec3(1, 0, 0), 2.0f);
    ASSERT_EQ(c->GetPieceCount(), 3);
    // These references keep the pieces readable after their disposal.
    std::vector<VisMeshBufferObjectPtr> pieces;
    for (int i = 0; i < 3; ++i) pieces.emplace_back(c->GetPiece(i));
    // Pieces 0 and 2 throw and piece 1 does not, so a loop that stopped at the first exception
    // would leave two pieces behind.
    for (int i : {0, 2})
      ASSERT_TRUE(pieces[(size_t)i]->AddComponent(VSmartPtr<ActOnLeaving>(new ActOnLeaving([] { throw std::runtime_error("component failed"); }))));
    // Drops the warnings of the previous case, or the count of exactly 1 below would fail in the
    // second round.
    Vision::Error.ClearRecords();
    if (k.takenOff) {
      EXPECT_THROW(m_pMover->RemoveComponent(c), std::runtime_error);
      EXPECT_FALSE(VDestructionComponentManager::GlobalManager().Contains(c));
    } else {
      EXPECT_THROW(c->Stop(), std::runtime_error);
    }
    EXPECT_EQ(c->GetPieceCount(), 0);
    size_t reported = 0;
    for (const std::string& w : Vision::Error.GetWarnings()) reported += w.find("component failed") != std::string::npos;
    EXPECT_EQ(reported, 1u);
    for (const VisMeshBufferObjectPtr& p : pieces) {
      EXPECT_TRUE(p->IsDisposed());
      EXPECT_EQ(p->GetUserData(), nullptr);
      EXPECT_EQ(p->GetComponentCount(), 0);
    }
    EXPECT_EQ(LivePieces(), 0);
    c = nullptr;
    m_pMover->Remove();
    Frames(1);
  }
}
