// Doors: registration, init in the game and in the editor, Open and Close with
// their portal rules, the archive, and the gate collection across the roads by
// which a door leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Base/VisVariableList_cl.h"
#include "Characters/CMover.h"
#include "Components/ChangeMaterial/VChangeMaterialController.h"
#include "Components/DirectingOfEntity/VDirectingOfEntityComponent.h"
#include "EventObjects/EventLogCapture.h"
#include "EventObjects/VGateEntity_cl.h"
#include "Physics/vHavokRigidBody.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Support/ActAtCallOut.h"
#include "Support/LeakCheck.h"
#include "Support/SweepHostException.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Support/TestSupport.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/VWeakRef.h"
#include "Vision/Vision.h"
#include "Support/SceneManagerStateScope.h"

namespace {
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// What arrives on hub member 8.
struct SoundRecorder : IVisCallbackHandler_cl {
  SoundRecorder() { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(this); }
  ~SoundRecorder() override { QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(this); }
  void OnHandleCallback(IVisCallbackDataObject_cl* pData) override {
    auto* d = static_cast<VFmodEventPlayDataObject_cl*>(pData);
    m_Events.push_back(d->m_sEventName.AsChar());
    m_Projects.push_back(d->m_sProjectName.AsChar());
    m_vPosition = d->m_vPosition;
    m_bFlag = d->m_bFlag;
    m_pComponent = d->m_pComponent;
  }
  std::vector<std::string> m_Events, m_Projects;
  hkvVec3 m_vPosition;
  bool m_bFlag = true;
  IVObjectComponent* m_pComponent = reinterpret_cast<IVObjectComponent*>(1);
};

// Two zones: the hall with four portals (into the yard, open; back into the hall;
// without target, closed; into the yard, closed) and the yard with one back.
const char* const kScene = R"(<scene version="1">
  <zone key="Hall" min="-500 -500 -100" max="500 500 500">
    <portal target="Yard" active="1"/>
    <portal target="Hall" active="1"/>
    <portal active="0"/>
    <portal target="Yard" active="0"/>
  </zone>
  <zone key="Yard" min="500 -500 -100" max="1500 500 500">
    <portal target="Hall" active="1"/>
  </zone>
  %ENTITIES%
</scene>)";

class GateEntityTest : public ::testing::Test {
 protected:
  SceneManagerStateScope m_SceneState;
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    ASSERT_TRUE(Vision::Init());
    SM()->Init();
    CMover::m_vGateOrPortalPos.setZero();
  }
  void TearDown() override {
    Vision::Editor.SetInEditor(false);
    SM()->Destroy();
    Vision::DeInit();
    VisSceneVisibility_cl::GetInstance().RemoveAllZones();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  // Loads the two zones with the given entity elements.
  void LoadScene(const std::string& entities) {
    std::string text = kScene;
    text.replace(text.find("%ENTITIES%"), 10, entities);
    std::ofstream(m_dir.File("Gate.vscene"), std::ios::binary) << text;
    ASSERT_TRUE(Vision::LoadScene(m_dir.File("Gate.vscene").c_str()));
  }
  static VisVisibilityZone_cl* Zone(const char* key) { return VisSceneVisibility_cl::GetInstance().SearchVisibilityZone(key); }
  // The hall's portals' active flags, in order.
  static std::vector<bool> HallPortals() {
    std::vector<bool> active;
    VisVisibilityZone_cl* hall = Zone("Hall");
    if (!hall) return active;  // the host's level change took the scene's zones: none to read
    for (int i = 0; i < hall->GetPortalCount(); ++i) active.push_back(hall->GetPortal(i)->IsActive());
    return active;
  }
  static int Listed(const VisBaseEntity_cl* e) {
    const auto& list = SM()->GetGateEntityList();
    return (int)std::count(list.begin(), list.end(), e);
  }
  static VGateEntity_cl* Door(const hkvVec3& pos = hkvVec3(100, 0, 0), const char* model = "Models\\Door.model") {
    return static_cast<VGateEntity_cl*>(Vision::Game.CreateEntity("VGateEntity_cl", pos, hkvVec3(), "Door01", model, nullptr));
  }
  static int Count(const EventLogCapture& log, const char* text) {
    return (int)std::count_if(log.Lines().begin(), log.Lines().end(), [text](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  TempDir m_dir;
};

TEST_F(GateEntityTest, RegisteredWithItsPropertyList) {
  VType* type = VType::FindType("VGateEntity_cl");
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsDerivedFrom(V_RUNTIME_CLASS(VisBaseEntity_cl)));
  VisVariableList_cl* list = VisVariableList_cl::GetListOfType(type);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->GetTitle(), "Gate Property");
  EXPECT_EQ(list->GetFlags(), 4);
  EXPECT_STREQ(list->GetShortName(), "Gate Entity");
  struct Var { const char* name; const char* desc; const char* def; };
  const Var vars[] = {{"m_sOpenAnimation", "Open sequence name", "Door_Open"},
                      {"m_sCloseAnimation", "Close sequence name", "Door_Close"},
                      {"m_sOpenMaterialParam", "Open material name", "RedDoor"},
                      {"m_sCloseMaterialParam", "Close material name", "OpenState"},
                      {"m_sSound", "Gate sound", "Sounds/Level/SE_FX_E_Shelter_Door.wav"}};
  // The engine entity's own properties come first.
  const int first = list->GetCount() - 5;
  ASSERT_GE(first, 1);
  EXPECT_STREQ(list->GetAt(0)->GetName(), "ObjectKey");
  for (int i = 0; i < 5; ++i) {
    VisVariable_cl* v = list->GetAt(first + i);
    EXPECT_STREQ(v->GetName(), vars[i].name);
    EXPECT_STREQ(v->GetDescription(), vars[i].desc);
    EXPECT_STREQ(v->GetDefaultValue(), vars[i].def);
    EXPECT_EQ(v->GetMaxLength(), 512);
  }
  VGateEntity_cl plain;
  EXPECT_STREQ(plain.m_sOpenAnimation, "Door_Open");
  EXPECT_STREQ(plain.m_sSound, "Sounds/Level/SE_FX_E_Shelter_Door.wav");
  EXPECT_FALSE(plain.IsOpened());
}

TEST_F(GateEntityTest, InitInTheGameBlocksAndClosesTheZone) {
  LoadScene("");
  EventLogCapture log;
  VGateEntity_cl* door = Door();
  ASSERT_NE(door, nullptr);
  EXPECT_NE(door->GetVisData()->GetVisTestFlags() & VGateEntity_cl::VISDATA_FLAG_GATE, 0u);
  EXPECT_NE(door->GetComponentOfType<VDirectingOfEntityComponent>(), nullptr);
  EXPECT_NE(door->GetComponentOfType<VChangeMaterialController>(), nullptr);
  vHavokRigidBody* body = door->GetComponentOfType<vHavokRigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetShapeType(), vHavokRigidBody::ShapeType_CONVEX);
  EXPECT_EQ(body->GetMotionType(), vHavokRigidBody::MotionType_FIXED);
  EXPECT_EQ(body->GetQualityType(), 0);
  EXPECT_EQ(body->GetTemplateThird(), -1.0f);
  EXPECT_TRUE(body->IsActive());
  EXPECT_TRUE(body->GetBoxSize().isEqual(hkvVec3(10, 100, 200), 1e-3f));  // the model's bounds
  EXPECT_EQ(door->GetZone(), Zone("Hall"));
  // Only the open portal into another zone closes; the way back into the hall and the
  // portal without a target are left alone.
  EXPECT_EQ(HallPortals(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(Count(log, "Gate(Door01) : VisPortal_cl is deactivated"), 1);
  EXPECT_TRUE(Zone("Yard")->GetPortal(0)->IsActive());  // another zone's portals stay
  EXPECT_EQ(Listed(door), 1);
  EXPECT_FALSE(door->IsOpened());
}

TEST_F(GateEntityTest, InitInTheEditorOnlyListsTheDoor) {
  LoadScene("");
  Vision::Editor.SetInEditor(true);
  EventLogCapture log;
  VGateEntity_cl* door = Door();
  EXPECT_EQ(door->GetComponentCount(), 0);
  EXPECT_EQ(HallPortals(), (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(log.Contains("VisPortal_cl"));
  EXPECT_EQ(Listed(door), 1);
  EXPECT_NE(door->GetVisData()->GetVisTestFlags() & VGateEntity_cl::VISDATA_FLAG_GATE, 0u);
}

TEST_F(GateEntityTest, OpenAndCloseWithTheirPortalRules) {
  LoadScene("");
  VGateEntity_cl* door = Door(hkvVec3(100, 20, 0));
  SoundRecorder sounds;
  EventLogCapture log;
  door->Open();
  // Held by handle: the door's components may be taken off at any call out of its opening.
  const VTestHandle<VDirectingOfEntityComponent> directing = door->GetComponentOfType<VDirectingOfEntityComponent>();
  const VTestHandle<VChangeMaterialController> material = door->GetComponentOfType<VChangeMaterialController>();
  const VTestHandle<vHavokRigidBody> body = door->GetComponentOfType<vHavokRigidBody>();
  QV_SKIP_IF_GONE(!directing || !material || !body);
  EXPECT_STREQ(directing->GetCurrentAnim(), "Door_Open");
  EXPECT_NE(std::string(material->GetMaterialsFilePath()).find("RedDoor.materials.xml"), std::string::npos);
  EXPECT_FALSE(body->IsActive());
  ASSERT_EQ(sounds.m_Events, std::vector<std::string>{"Sounds/Level/SE_FX_E_Shelter_Door.wav"});
  EXPECT_EQ(sounds.m_Projects[0], "");
  EXPECT_EQ(sounds.m_vPosition, hkvVec3(100, 20, 0));
  EXPECT_FALSE(sounds.m_bFlag);
  EXPECT_EQ(sounds.m_pComponent, nullptr);
  EXPECT_TRUE(door->IsOpened());
  // Every portal out of the hall opens (the one without a target too), each logged once;
  // the way back into the hall is never touched.
  EXPECT_EQ(HallPortals(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(Count(log, "Gate(Door01) : VisPortal_cl is activated"), 3);
  EXPECT_EQ(CMover::m_vGateOrPortalPos, hkvVec3(100, 20, 0));

  // Opening again repeats animation and sound but changes no portal.
  log.Clear();
  door->Open();
  QV_SKIP_IF_TAKEN(directing, material, body);
  EXPECT_EQ(sounds.m_Events.size(), 2u);
  EXPECT_FALSE(log.Contains("VisPortal_cl"));

  // Closing: the closing animation and look, the body blocks again, the portals into
  // the yard close; the portal without a target and the stored position stay.
  CMover::m_vGateOrPortalPos.set(1, 2, 3);
  door->Close();
  QV_SKIP_IF_TAKEN(directing, material, body);
  // The animations queue behind the one playing: the second opening, then the closing.
  EXPECT_STREQ(directing->GetCurrentAnim(), "Door_Open");
  EXPECT_EQ(directing->GetQueueLength(), 2);
  EXPECT_NE(std::string(material->GetMaterialsFilePath()).find("OpenState.materials.xml"), std::string::npos);
  EXPECT_TRUE(body->IsActive());
  EXPECT_EQ(sounds.m_Events.size(), 3u);
  EXPECT_FALSE(door->IsOpened());
  EXPECT_EQ(HallPortals(), (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(Count(log, "Gate(Door01) : VisPortal_cl is deactivated"), 2);
  EXPECT_EQ(CMover::m_vGateOrPortalPos, hkvVec3(1, 2, 3));
}

// A door that was opened and is initialised again (as reading it from an archive does)
// starts closed: not opened, blocking, its zone's portals closed.
TEST_F(GateEntityTest, ADoorInitialisedAgainStartsClosed) {
  LoadScene("");
  VGateEntity_cl* door = Door();
  // A door the host removed as it was made is on its way out: it got no body, and opens and
  // initialises to nothing (the host may also take the body off at a call out of Open).
  QV_SKIP_IF_GONE(door->IsDisposing());
  door->Open();
  // The door's notices are heard: the host may take its components off there.
  QV_SKIP_IF_GONE(!door->GetComponentOfType<vHavokRigidBody>());
  ASSERT_TRUE(door->IsOpened());
  QV_SKIP_IF_GONE(!door->GetComponentOfType<vHavokRigidBody>());
  ASSERT_FALSE(door->GetComponentOfType<vHavokRigidBody>()->IsActive());
  door->InitFunction();
  QV_SKIP_IF_GONE(!door->GetComponentOfType<vHavokRigidBody>());
  EXPECT_FALSE(door->IsOpened());
  QV_SKIP_IF_GONE(!door->GetComponentOfType<vHavokRigidBody>());
  EXPECT_TRUE(door->GetComponentOfType<vHavokRigidBody>()->IsActive());
  // The portals into the yard close again; the one without a target that Open opened
  // is not among those the initialisation closes.
  EXPECT_EQ(HallPortals(), (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(Listed(door), 1);
  // The same in the editor, where a door has no body and no portals to close.
  Vision::Editor.SetInEditor(true);
  door->Open();
  door->InitFunction();
  EXPECT_FALSE(door->IsOpened());
}

// A host's exception at any call out of the door's initialisation (its components joining
// it) goes on to the caller, and a component made for it goes with it.
TEST_F(GateEntityTest, AnExceptionAsItsComponentsJoinLeavesNoComponentBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  LoadScene("");
  const VWeakRef<VisBaseEntity_cl> door = Door();
  ASSERT_TRUE(door.Get());
  int thrown = 0;
  for (int n = 1; door.Get(); ++n) {
    auto* d = static_cast<VGateEntity_cl*>(door.Get());
    d->RemoveAllComponents();
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        d->InitFunction();
      } catch (const VSweepHostException&) {
        ++thrown;
      }
      acted = host.Acted();
    }
    if (!acted) break;
  }
  EXPECT_GE(thrown, 2);  // at least the two components' joining
  EXPECT_FALSE(LeaksFound());
#endif
}

TEST_F(GateEntityTest, ADoorWithoutAMeshOrAZone) {
  LoadScene("");
  VGateEntity_cl* door = Door(hkvVec3(100, 0, 0), nullptr);
  EXPECT_NE(door->GetComponentOfType<VDirectingOfEntityComponent>(), nullptr);
  EXPECT_NE(door->GetComponentOfType<VChangeMaterialController>(), nullptr);
  EXPECT_EQ(door->GetComponentOfType<vHavokRigidBody>(), nullptr);
  SoundRecorder sounds;
  door->Open();
  EXPECT_EQ(sounds.m_Events.size(), 1u);
  EXPECT_EQ(HallPortals(), (std::vector<bool>{true, true, true, true}));
  // Outside every zone (or at a position that is not a number) a door touches no portal.
  for (const hkvVec3& at : {hkvVec3(5000, 0, 0), hkvVec3(std::nanf(""), 0, 0)}) {
    VGateEntity_cl* outside = Door(at);
    EXPECT_EQ(outside->GetZone(), nullptr);
    outside->Close();
    EXPECT_EQ(HallPortals(), (std::vector<bool>{true, true, true, true}));
  }
  EXPECT_EQ(sounds.m_Events.size(), 3u);
}

TEST_F(GateEntityTest, ArchiveRoundTripListsTheDoorOnce) {
  LoadScene("");
  VGateEntity_cl* door = Door(hkvVec3(120, -30, 5));
  door->m_sOpenAnimation = "Leaf_Open";
  door->m_sCloseAnimation = "Leaf_Close";
  door->m_sOpenMaterialParam = "Open2";
  door->m_sCloseMaterialParam = "Closed2";
  door->m_sSound = "Sounds/Level/Other.wav";
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(door);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  door->Remove();
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
  // The scene loader reads the door (which initialises itself) and the engine
  // initialises it again as it enters the game: it is listed once.
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  auto* read = static_cast<VGateEntity_cl*>(Vision::Game.LoadEntity(in));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Vision::Game.IsEntityInGame(read));
  EXPECT_STREQ(read->m_sOpenAnimation, "Leaf_Open");
  EXPECT_STREQ(read->m_sCloseAnimation, "Leaf_Close");
  EXPECT_STREQ(read->m_sOpenMaterialParam, "Open2");
  EXPECT_STREQ(read->m_sCloseMaterialParam, "Closed2");
  EXPECT_STREQ(read->m_sSound, "Sounds/Level/Other.wav");
  EXPECT_STREQ(read->GetObjectKey(), "Door01");
  EXPECT_EQ(read->GetPosition(), hkvVec3(120, -30, 5));
  EXPECT_NE(read->GetComponentOfType<vHavokRigidBody>(), nullptr);
  EXPECT_EQ(read->GetComponentCount(), 3);  // no second set of components
  EXPECT_EQ(Listed(read), 1);
  EXPECT_EQ(SM()->GetGateEntityCount(), 1);
  read->Remove();
  Vision::Game.DisposeRemovedEntities();
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
}

TEST_F(GateEntityTest, ArchiveTextsKeepAtMost511Bytes) {
  VGateEntity_cl source;
  source.m_sSound = std::string(700, 's').c_str();
  VArchive out;
  out.OpenForWriting();
  source.Serialize(out);
  const std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  VGateEntity_cl target;
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  target.Serialize(in);
  EXPECT_FALSE(in.IsInErrorState());
  EXPECT_EQ(target.m_sSound.GetLength(), 511);
  EXPECT_STREQ(target.m_sOpenAnimation, "Door_Open");
  EXPECT_EQ(Listed(&target), 1);  // read means initialised
  target.DeInitFunction();
  EXPECT_EQ(Listed(&target), 0);
}

TEST_F(GateEntityTest, DamagedArchivesAreRefusedWithoutATrace) {
  VGateEntity_cl source;
  source.SetEntityKey("Broken");
  VArchive out;
  out.OpenForWriting();
  out.WriteObject(&source);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  const int before = Vision::Game.GetEntityCount();
  // Every cut short of the whole, and an unknown entity version.
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 0; n < bytes.size(); ++n) damaged.emplace_back(bytes.begin(), bytes.begin() + (long)n);
  std::vector<uint8_t> version = bytes;
  // The entity's version byte follows the tag, the class name and the data length.
  const size_t versionAt = 4 + 4 + strlen("VGateEntity_cl") + 4;
  version[versionAt] = 9;
  damaged.push_back(version);
  for (const auto& d : damaged) {
    Vision::Error.ClearRecords();
    VArchive in;
    in.OpenForReading(d.data(), d.size());
    EXPECT_EQ(Vision::Game.LoadEntity(in), nullptr) << d.size();
    EXPECT_FALSE(Vision::Error.GetWarnings().empty()) << d.size();
    EXPECT_EQ(Vision::Game.GetEntityCount(), before);
    EXPECT_EQ(SM()->GetGateEntityCount(), 0) << d.size();
  }
}

TEST_F(GateEntityTest, SceneReloadedThreeTimesListsEachDoorOnce) {
  const std::string entities =
      R"(<entity class="VGateEntity_cl" key="DoorA" position="100 0 0" model="Models\Door.model"/>
         <entity class="VGateEntity_cl" key="DoorB" position="900 0 0"/>)";
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE(load);
    LoadScene(entities);
    ASSERT_EQ(SM()->GetGateEntityList().size(), 2u);
    EXPECT_EQ(SM()->GetGateEntityCount(), 2);
    // Each load's zones are new: the door closed the new hall's portal again.
    EXPECT_EQ(HallPortals(), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(Zone("Yard")->GetPortal(0)->IsActive());  // DoorB stands in the yard
    EXPECT_EQ(VisSceneVisibility_cl::GetInstance().GetNumVisibilityZones(), 2);
  }
  Vision::UnloadScene();
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
  EXPECT_TRUE(SM()->GetGateEntityList().empty());
  EXPECT_EQ(VisSceneVisibility_cl::GetInstance().GetNumVisibilityZones(), 0);
}

TEST_F(GateEntityTest, EveryRoadOutLeavesTheCollection) {
  LoadScene("");
  // Removed by the host, with the target gate on it.
  VGateEntity_cl* removed = Door();
  SM()->SetTargetGate(removed);
  removed->Remove();
  Vision::RunFrame(0.1f);
  EXPECT_EQ(SM()->GetGateEntityCount(), 0);
  EXPECT_EQ(SM()->GetTargetGate(), nullptr);
  EXPECT_TRUE(SM()->GetGateEntityList().empty());
  // Shut down with doors alive (one held by the host past its disposal).
  Door();
  VSmartPtr<VGateEntity_cl> held = Door(hkvVec3(-100, 0, 0));
  held->Open();
  Vision::DeInit();
  EXPECT_TRUE(SM()->GetGateEntityList().empty());
  EXPECT_TRUE(held->IsDisposing());
  held = nullptr;
  ASSERT_TRUE(Vision::Init());
}
// The door asks the host for its sound (hub member 8) in the middle of Open and Close, and
// the host may act there: a door it removes (also with the removed entities disposed, which
// waits for the next safe point) opens or closes no portal and reports no position; one whose
// components it takes off, or whose scene it unloads (the unload waits too), finishes as
// usual; an exception leaves the door as it was.
TEST_F(GateEntityTest, WhatTheSoundRequestTakesAway) {
  enum class Takeaway { NOTHING, REMOVE, REMOVE_AND_DISPOSE, COMPONENTS_OFF, UNLOAD_SCENE, THROW };
  struct Case {
    const char* name;
    Takeaway takeaway;
    bool finishes;  // the door changes state, portals and position after the request
  } cases[] = {
      {"nothing", Takeaway::NOTHING, true},
      {"the door removed", Takeaway::REMOVE, false},
      {"the door removed and the removed entities disposed", Takeaway::REMOVE_AND_DISPOSE, false},
      {"the door's components taken off", Takeaway::COMPONENTS_OFF, true},
      {"the scene unloaded", Takeaway::UNLOAD_SCENE, true},
      {"an exception", Takeaway::THROW, false},
  };
  struct Act : IVisCallbackHandler_cl {
    Takeaway m_Takeaway = Takeaway::NOTHING;
    VisBaseEntity_cl* m_pDoor = nullptr;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      switch (m_Takeaway) {
        case Takeaway::NOTHING: break;
        case Takeaway::REMOVE: m_pDoor->Remove(); break;
        case Takeaway::REMOVE_AND_DISPOSE:
          m_pDoor->Remove();
          Vision::Game.DisposeRemovedEntities();
          break;
        case Takeaway::COMPONENTS_OFF: m_pDoor->RemoveAllComponents(); break;
        case Takeaway::UNLOAD_SCENE: Vision::UnloadScene(); break;
        case Takeaway::THROW: throw std::runtime_error("the host's sound handler");
      }
    }
  };
  for (const bool opening : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (opening ? ", Open" : ", Close"));
      LoadScene("");
      VGateEntity_cl* door = Door(hkvVec3(100, 20, 0));
      VWeakRef<VGateEntity_cl> held = door;
      if (!opening) door->Open();
      const std::vector<bool> portalsBefore = HallPortals();
      CMover::m_vGateOrPortalPos.set(1, 2, 3);
      Act act;
      act.m_Takeaway = c.takeaway;
      act.m_pDoor = door;
      QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(&act);
      bool thrown = false;
      try {
        if (opening) door->Open();
        else door->Close();
      } catch (const std::runtime_error&) {
        thrown = true;
      }
      QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(&act);
      EXPECT_EQ(thrown, c.takeaway == Takeaway::THROW);
      ASSERT_TRUE(held.IsValid());  // whatever was asked, the door lives through the call
      EXPECT_EQ(door->IsOpened(), c.finishes ? opening : !opening);
      if (c.finishes)
        EXPECT_EQ(HallPortals(), opening ? (std::vector<bool>{true, true, true, true}) : (std::vector<bool>{false, true, true, false}));
      else
        EXPECT_EQ(HallPortals(), portalsBefore);
      EXPECT_EQ(CMover::m_vGateOrPortalPos, c.finishes && opening ? hkvVec3(100, 20, 0) : hkvVec3(1, 2, 3));
      Vision::FrameDriver.RunPendingLevelChanges();
      if (VGateEntity_cl* d = held.Get())
        if (!d->IsDisposing()) d->Remove();
      Vision::UnloadScene();
    }
}

// The host may open or close the door again while it hears the sound of an Open or a Close:
// the request it makes there is the one that stands. The interrupted request writes nothing
// afterwards (no state, portal or position), so the door, its portals and the stored
// position are as the host's own request left them.
TEST_F(GateEntityTest, ARequestMadeAtTheSoundNoticeStands) {
  // The hall's portals as the host's request leaves them: an Open opens every portal out
  // of the hall, a Close closes those into the yard (the one without a target stays as it
  // was: closed by the scene for a door that was never opened, open once it was).
  const std::vector<bool> open = {true, true, true, true}, closedAfterOpen = {false, true, true, false},
                          neverOpened = {false, true, false, false};
  struct Case {
    bool outerOpens, innerOpens;
    std::vector<bool> portals;
  } cases[] = {{true, false, neverOpened}, {false, true, open}, {true, true, open}, {false, false, closedAfterOpen}};
  struct Again : IVisCallbackHandler_cl {
    VGateEntity_cl* m_pDoor = nullptr;
    bool m_bOpen = false;
    int m_iHeard = 0;
    void OnHandleCallback(IVisCallbackDataObject_cl*) override {
      if (++m_iHeard != 1) return;  // the host's own request is heard too
      if (m_bOpen) m_pDoor->Open();
      else m_pDoor->Close();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.outerOpens ? "Open" : "Close") + ", the host " + (c.innerOpens ? "opens" : "closes") + " it again");
    LoadScene("");
    VGateEntity_cl* door = Door(hkvVec3(100, 20, 0));
    if (!c.outerOpens) door->Open();
    CMover::m_vGateOrPortalPos.set(1, 2, 3);
    Again again;
    again.m_pDoor = door;
    again.m_bOpen = c.innerOpens;
    QuenvarelCallbacks::Callbacks.OnFmodEventPlay.RegisterCallback(&again);
    if (c.outerOpens) door->Open();
    else door->Close();
    QuenvarelCallbacks::Callbacks.OnFmodEventPlay.DeregisterCallback(&again);
    EXPECT_EQ(again.m_iHeard, 2);
    EXPECT_EQ(door->IsOpened(), c.innerOpens);
    EXPECT_EQ(HallPortals(), c.portals);
    // The sound notices are heard: the host may take the door's components off there.
    QV_SKIP_IF_GONE(!door->GetComponentOfType<vHavokRigidBody>());
    EXPECT_EQ(door->GetComponentOfType<vHavokRigidBody>()->IsActive(), !c.innerOpens);
    EXPECT_EQ(CMover::m_vGateOrPortalPos, c.innerOpens ? hkvVec3(100, 20, 0) : hkvVec3(1, 2, 3));
    door->Remove();
    Vision::UnloadScene();
  }
}

}  // namespace
