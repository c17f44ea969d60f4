#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VFileAccessManager.h"
#include "Base/VTrace.h"
#include "Base/VisVariableList_cl.h"
#include "Components/WeaponTrajectory/WeaponTrajectoryComponent.h"
#include "Components/WeaponTrajectory/WeaponTrajectory_ComponentManager.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Support/TempDir.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Support/TestHandle.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
constexpr const char* kBlade = "Item\\Weapon\\SwingBlade.model";
typedef WeaponTrajectoryComponent::Segment_t Segment;

struct WeaponTrajectory : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(QV_SAMPLE_DATA_DIR, false);
    m_LogLevel.Set(2);
    WeaponTrajectory_ComponentManager::GlobalManager().RegisterCallbacks();
    VTrace::Clear();
  }
  void TearDown() override {
    WeaponTrajectory_ComponentManager::GlobalManager().DeregisterCallbacks();
    EngineOnTestData::TearDown();
  }
  static VisBaseEntity_cl* Weapon(const char* model = kBlade, const hkvVec3& at = hkvVec3()) {
    return Vision::Game.CreateEntity("VisBaseEntity_cl", at, model);
  }
  // The component (a new one without c), held while it joins: a throw there lets it go, and
  // one the host took off as it joins is answered taken.
  static VTestHandle<WeaponTrajectoryComponent> Attach(VisBaseEntity_cl* e, WeaponTrajectoryComponent* c = nullptr) {
    const VSmartPtr<WeaponTrajectoryComponent> held = c ? c : new WeaponTrajectoryComponent();
    EXPECT_TRUE(e->AddComponent(held));
    return held.GetPtr();
  }
  // How many log lines (engine system messages) contain the text.
  static int Logged(const char* text) {
    int n = 0;
    for (const std::string& m : Vision::Error.GetSystemMessages()) n += m.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  static int Managed() { return WeaponTrajectory_ComponentManager::GlobalManager().GetCollection().Count(); }
};

void ExpectNear(const hkvVec3& a, const hkvVec3& b, float eps = 1e-3f) {
  EXPECT_TRUE(a.isEqual(b, eps)) << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}

// Writes fields the way the archive stores them.
struct Bytes {
  VArchive ar;
  Bytes() { ar.OpenForWriting(); }
  template <class T> Bytes& operator<<(const T& v) {
    ar << v;
    return *this;
  }
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> b = ar.GetBuffer();
    ar.Close();
    return b;
  }
};

void Load(WeaponTrajectoryComponent& c, const std::vector<uint8_t>& bytes) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  c.Serialize(in);
  in.Close();
}
}  // namespace

// Set-up on a weapon with both marker bones: bone positions in the model's space, the
// ribbon's mesh object, buffer, technique and constants, and the manager's list.
TEST_F(WeaponTrajectory, SetUpOnAWeaponWithMarkerBones) {
  struct Case {
    const char* model;
    hkvVec3 bone01, bone02;
  } cases[] = {
      {kBlade, {0, 0, -20}, {0, 0, -90}},
      {"trajectory\\Turned.model", {5, 0, 0}, {5, 10, 0}},  // composed through a turned parent
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.model);
    VisBaseEntity_cl* weapon = Weapon(k.model);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(WeaponTrajectoryComponent::HasDummyObject(weapon));
    const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
    QV_SKIP_IF_TAKEN(c);
    EXPECT_TRUE(c->IsUsable());
    ExpectNear(c->GetBone01Position(), k.bone01);
    ExpectNear(c->GetBone02Position(), k.bone02);
    VisMeshBufferObject_cl* object = c->GetMeshObject();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetObjectKey(), "WeaponTrajectory");
    EXPECT_EQ(object->GetVisibleBitmask(), 0xFFFFFFFFu);
    EXPECT_EQ(c->GetVisible(), 1);
    ASSERT_EQ(object->GetMeshBufferCount(), 1);
    VisMeshBuffer_cl* buffer = object->GetMeshBuffer(0);
    EXPECT_EQ(buffer, c->GetMeshBuffer());
    EXPECT_EQ(buffer->GetVertexCount(), 500);
    EXPECT_TRUE(buffer->IsDynamic());
    EXPECT_EQ(buffer->GetPrimitiveType(), VisMeshBuffer_cl::MB_PRIMTYPE_TRISTRIP);
    EXPECT_EQ(buffer->GetPrimitiveCount(), 0);
    EXPECT_EQ(buffer->GetResourceFlags() & 0x200u, 0x200u);
    EXPECT_EQ(buffer->GetDefaultRenderState().GetTransparency(), 2);
    EXPECT_EQ(buffer->GetDefaultRenderState().GetFlags(), 0x83u);
    ASSERT_NE(c->GetTechnique(), nullptr);
    EXPECT_STREQ(c->GetTechnique()->GetName(), "EntityHaze");
    EXPECT_EQ(object->GetTechnique(), c->GetTechnique());
    EXPECT_FLOAT_EQ(c->GetShaderConstant("PerturbationStrength"), 0.1f);
    EXPECT_FLOAT_EQ(c->GetSustainmentReciprocal(), 1.0f / 0.3f);
    EXPECT_EQ(c->GetRawRing().size(), 250u);
    EXPECT_EQ(c->GetSplitRing().size(), 250u);
  }
  EXPECT_EQ(Managed(), 2);
  EXPECT_TRUE(VTrace::GetLines("messagebox").empty());
}

// A weapon without a skeleton: the message box, nothing to draw, and the component,
// still attached and listed, does nothing whatever it is asked.
TEST_F(WeaponTrajectory, WithoutSkeletonTheComponentDoesNothing) {
  VTestHandle<VisBaseEntity_cl> weapon = Weapon("trajectory\\NoSkeleton.model");
  ASSERT_NE(weapon, nullptr);
  EXPECT_FALSE(WeaponTrajectoryComponent::HasDummyObject(weapon));
  const int objectsBefore = VisMeshBufferObject_cl::GetObjectCount();
  VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(weapon, c);
  EXPECT_EQ(VTrace::GetLines("messagebox"),
            (std::vector<std::string>{"Component Error|Weapon Trajectory error occurred!\n\nThe weapon has no skeleton data. trajectory "
                                      "component has disable.|0x0"}));
  EXPECT_FALSE(c->IsUsable());
  EXPECT_EQ(c->GetMeshObject(), nullptr);
  EXPECT_EQ(c->GetMeshBuffer(), nullptr);
  EXPECT_EQ(c->GetTechnique(), nullptr);
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), objectsBefore);
  EXPECT_EQ(c->GetOwner(), weapon);
  EXPECT_EQ(Managed(), 1);
  c->SetActivate(1);
  c->SetVisible(1);
  c->SetColor(VColorRef(1, 2, 3, 4));
  for (float t : {0.1f, 0.2f, 0.3f}) c->UpdateTrajectory(t);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(weapon, c);
  EXPECT_EQ(c->GetRawCount(), 0);
  EXPECT_EQ(c->GetSplitCount(), 0);
  EXPECT_EQ(c->GetLastSampleTime(), 0.0f);
  EXPECT_EQ(c->GetVisible(), 0);
  // It goes with its entity like any other.
  weapon->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Managed(), 0);
}

// A skeleton with only one marker bone: the component samples with zero bone positions.
TEST_F(WeaponTrajectory, MissingMarkerBoneLeavesZeroPositions) {
  VisBaseEntity_cl* weapon = Weapon("trajectory\\OneMarker.model", hkvVec3(10, 0, 0));
  EXPECT_FALSE(WeaponTrajectoryComponent::HasDummyObject(weapon));
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  EXPECT_TRUE(c->IsUsable());
  EXPECT_EQ(c->GetBone01Index(), 1);
  EXPECT_EQ(c->GetBone02Index(), -1);
  EXPECT_EQ(c->GetBone01Position(), hkvVec3());
  EXPECT_EQ(c->GetBone02Position(), hkvVec3());
  EXPECT_TRUE(VTrace::GetLines("messagebox").empty());
  c->SetActivate(1);
  c->UpdateTrajectory(0.1f);
  ASSERT_EQ(c->GetRawCount(), 1);
  EXPECT_EQ(c->GetRawRing()[0].m_vBone01, hkvVec3(10, 0, 0));
  EXPECT_EQ(c->GetRawRing()[0].m_vBone02, hkvVec3(10, 0, 0));
}

TEST_F(WeaponTrajectory, OnlyEntitiesTakeIt) {
  VSmartPtr<VisLightSource_cl> light = new VisLightSource_cl();
  VSmartPtr<WeaponTrajectoryComponent> c = new WeaponTrajectoryComponent(7);
  VString reason;
  EXPECT_FALSE(c->CanAttachToObject(light, reason));
  EXPECT_STREQ(reason.AsChar(), "Component can only be added to instances of VisBaseEntity_cl or derived classes.");
  EXPECT_FALSE(light->AddComponent(c));
  EXPECT_EQ(Managed(), 0);
  EXPECT_EQ(c->GetComponentID(), 0);
  EXPECT_EQ(c->GetComponentFlags(), 0);
}

// Spline mode: each changed time adds one raw sample and five points stamped with it;
// the first sample makes no points; the last point of each step is the new sample.
TEST_F(WeaponTrajectory, SplineSamplesFillTheSplitRing) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);
  c->SetActivate(1);
  EXPECT_FLOAT_EQ(c->GetShaderConstant("Opacity"), 0.4f);
  c->UpdateTrajectory(0.01f);
  EXPECT_EQ(c->GetRawCount(), 1);
  EXPECT_EQ(c->GetSplitCount(), 0);
  EXPECT_EQ(c->GetSplitWriteIndex(), 0);
  for (int frame = 2; frame <= 60; ++frame) {
    const float t = 0.01f * (float)frame;
    weapon->SetPosition(hkvVec3(3.0f * (float)frame, (float)(frame % 7), 0));
    QV_SKIP_IF_TAKEN(c);  // the weapon's move is heard
    c->UpdateTrajectory(t);
    EXPECT_EQ(c->GetRawCount(), std::min(frame, 250));
    // The first step also takes the new sample itself into the empty split ring.
    const int points = 1 + 5 * (frame - 1);
    EXPECT_EQ(c->GetSplitWriteIndex(), points % 250) << frame;
    const int newest = (c->GetSplitWriteIndex() + 249) % 250;
    const Segment& last = c->GetSplitRing()[(size_t)newest];
    EXPECT_EQ(last.m_fTime, t);
    ExpectNear(last.m_vBone01, weapon->GetPosition() + hkvVec3(0, 0, -20));
    ExpectNear(last.m_vBone02, weapon->GetPosition() + hkvVec3(0, 0, -90));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(c->GetSplitRing()[(size_t)((newest - k + 250) % 250)].m_fTime, t);
  }
  // 250 points: those of the last 50 frames (the sustainment time cut the count).
  EXPECT_EQ(c->GetSplitRing()[(size_t)c->GetSplitWriteIndex()].m_fTime, 0.01f * 11.0f);
  EXPECT_FLOAT_EQ(c->GetLastSampleTime(), 0.6f);
  // The time standing still adds nothing.
  const int write = c->GetSplitWriteIndex();
  c->UpdateTrajectory(c->GetLastSampleTime());
  EXPECT_EQ(c->GetSplitWriteIndex(), write);
}

// The spline segment runs from the previous sample to the new one through the
// Catmull-Rom points; at the first fill the control points are clamped to index 0.
TEST_F(WeaponTrajectory, CatmullRomPoints) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_TRUE(c->SetSegmentCount(16, 4));
  c->SetActivate(1);
  const hkvVec3 at[] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
  for (int i = 0; i < 3; ++i) {
    weapon->SetPosition(at[i]);
    QV_SKIP_IF_TAKEN(c);  // the weapon's move is heard
    c->UpdateTrajectory(0.01f * (float)(i + 1));
  }
  // Third step: P0 = sample 0, P1 = sample 1, P2 = P3 = sample 2.
  auto curve = [](const hkvVec3& p0, const hkvVec3& p1, const hkvVec3& p2, const hkvVec3& p3, float u) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (u * u) +
                   (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * (u * u * u));
  };
  const hkvVec3 tip(0, 0, -90);
  // Split ring: [sample 1 itself, 4 points of step 2, 4 points of step 3].
  ASSERT_EQ(c->GetSplitCount(), 9);
  ExpectNear(c->GetSplitRing()[0].m_vBone02, at[1] + tip);
  for (int k = 1; k <= 4; ++k) {
    const float u = 0.25f * (float)k;
    // Step 2 had P0 = P1 = sample 0 (clamped), P2 = P3 = sample 1.
    ExpectNear(c->GetSplitRing()[(size_t)k].m_vBone02, curve(at[0], at[0], at[1], at[1], u) + tip);
    ExpectNear(c->GetSplitRing()[(size_t)(4 + k)].m_vBone02, curve(at[0], at[1], at[2], at[2], u) + tip);
  }
  // At the wrap of the raw ring the control points are clamped to index 0.
  ASSERT_TRUE(c->SetSegmentCount(3, 2));
  c->SetActivate(1);
  const hkvVec3 more[] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    weapon->SetPosition(more[i]);
    QV_SKIP_IF_TAKEN(c);
    c->UpdateTrajectory(1.0f + 0.01f * (float)i);
  }
  EXPECT_EQ(c->GetRawWriteIndex(), 1);
  EXPECT_EQ(c->GetWrapCount(), 1);
  // Fourth sample at index 0: P0 = P1 = raw[0] (the first sample), P2 = P3 = the new one.
  const int newest = (c->GetSplitWriteIndex() + 2) % 3;
  ExpectNear(c->GetSplitRing()[(size_t)newest].m_vBone02, more[3] + tip);
  const int middle = (c->GetSplitWriteIndex() + 1) % 3;
  ExpectNear(c->GetSplitRing()[(size_t)middle].m_vBone02, curve(more[0], more[0], more[3], more[3], 0.5f) + tip);
}

// The mesh: newest first, two vertices per sample with the trail colour and (u, 0) /
// (u, 1); samples as old as the sustainment time leave; primitives 2 x (n - 1).
TEST_F(WeaponTrajectory, MeshOfTheYoungSamples) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  c->SetColor(VColorRef(10, 20, 30, 40));
  c->SetActivate(1);
  for (int frame = 1; frame <= 5; ++frame) {
    weapon->SetPosition(hkvVec3(10.0f * (float)frame, 0, 0));
    QV_SKIP_IF_TAKEN(c);  // the weapon's move is heard
    c->UpdateTrajectory(0.125f * (float)frame);
  }
  // Points stamped 0.625 (5), 0.5 (5), 0.375 (5) are younger than 0.3 s; 0.25 is not.
  EXPECT_EQ(c->GetSplitCount(), 15);
  VisMeshBuffer_cl* mesh = c->GetMeshBuffer();
  EXPECT_EQ(mesh->GetPrimitiveCount(), 28);
  EXPECT_FALSE(mesh->IsLocked());
  const uint32_t argb = VColorRef(10, 20, 30, 40).GetARGB();
  const float ages[] = {0.0f, 0.125f, 0.25f};
  for (int i = 0; i < 15; ++i) {
    const float d = ages[i / 5] / 0.3f;
    const float u = i == 0 ? 0.0f : d;  // the newest sample is 0 old: u is the age's fraction
    EXPECT_EQ(mesh->GetVertexColor(2 * i), argb);
    EXPECT_EQ(mesh->GetVertexColor(2 * i + 1), argb);
    EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(2 * i).x, u) << i;
    EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(2 * i).y, 0.0f);
    EXPECT_FLOAT_EQ(mesh->GetVertexTexCoord(2 * i + 1).y, 1.0f);
    EXPECT_NEAR(mesh->GetVertexPosition(2 * i + 1).z - mesh->GetVertexPosition(2 * i).z, -70.0f, 1e-3f);
  }
  ExpectNear(mesh->GetVertexPosition(0), hkvVec3(50, 0, -20));
  // A time that jumps backwards: only the newest sample's points are younger.
  weapon->SetPosition(hkvVec3());
  QV_SKIP_IF_TAKEN(c);  // the weapon's move is heard
  c->UpdateTrajectory(0.05f);
  EXPECT_EQ(c->GetSplitCount(), 5);
  EXPECT_EQ(mesh->GetPrimitiveCount(), 8);
  // The colour changes the raw mesh at once (the raw ring holds the samples).
  c->SetColor(VColorRef(1, 1, 1, 1));
  EXPECT_EQ(mesh->GetVertexColor(0), VColorRef(1, 1, 1, 1).GetARGB());
}

// With the first sample not at age 0, the strip's u runs from 0 at the newest to 1.
TEST_F(WeaponTrajectory, TextureCoordinateFromAnOldNewestSample) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  ASSERT_TRUE(c->SetSegmentCount(8, 1));  // recorded-motion mode: samples come from the recording
  std::vector<hkvVec3> positions(50);
  std::vector<hkvMat3> rotations(50);
  c->SetSavedData(positions, rotations);
  c->SetActivate(1);
  c->UpdateTrajectory(0.0121f);  // 4 samples at 0, 0.003, 0.006, 0.009; the mesh at 0.012
  EXPECT_EQ(c->GetRawCount(), 4);
  VisMeshBuffer_cl* mesh = c->GetMeshBuffer();
  EXPECT_EQ(mesh->GetPrimitiveCount(), 6);
  const float t = 4 * 0.003f;
  const float d0 = (t - 3 * 0.003f) / 0.3f;
  for (int i = 0; i < 4; ++i) {
    const float d = (t - (float)(3 - i) * 0.003f) / 0.3f;
    EXPECT_NEAR(mesh->GetVertexTexCoord(2 * i).x, i == 0 ? 0.0f : (d - d0) / (1.0f - d0), 1e-5f) << i;
  }
}

// Recorded motion: 0.1 s after 0 adds 33 samples from entries 0..32, placed by the
// character's rotation and position; the replay starts at the index modulo the length.
TEST_F(WeaponTrajectory, RecordedMotionSteps) {
  VisBaseEntity_cl* character = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(1000, 0, 0));
  VisBaseEntity_cl* weapon = Weapon();
  ASSERT_TRUE(weapon->AttachToParent(character));
  character->SetOrientation(hkvVec3(90, 0, 0));
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);
  ASSERT_TRUE(c->SetSegmentCount(250, 1));
  struct Case {
    int entries;
  } cases[] = {{100}, {10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entries);
    std::vector<hkvVec3> positions;
    std::vector<hkvMat3> rotations;
    for (int i = 0; i < k.entries; ++i) {
      positions.emplace_back((float)i, 0.0f, 0.0f);
      rotations.push_back(hkvMat3());
    }
    c->SetSavedData(positions, rotations);
    EXPECT_EQ(c->GetRecordedCount(), k.entries);
    c->SetActivate(1);
    c->UpdateTrajectory(0.0f);  // from a last time of 0 to 0: nothing
    c->UpdateTrajectory(0.1f);
    EXPECT_EQ(c->GetRawWriteIndex(), 33);
    const hkvMat3& r = character->GetRotationMatrix();
    for (int j = 0; j < 33; ++j) {
      const Segment& s = c->GetRawRing()[(size_t)j];
      EXPECT_FLOAT_EQ(s.m_fTime, (float)j * 0.003f);
      const hkvVec3 origin = r * positions[(size_t)(j % k.entries)] + character->GetPosition();
      ExpectNear(s.m_vBone01, r * hkvVec3(0, 0, -20) + origin);
      ExpectNear(s.m_vBone02, r * hkvVec3(0, 0, -90) + origin);
    }
    const float last = c->GetLastSampleTime();
    EXPECT_FLOAT_EQ(last, 33 * 0.003f);
    // The next call goes on from the entry the last time points at, within the recording.
    c->UpdateTrajectory(0.2f);
    const int64_t expected = (int64_t)(last * WeaponTrajectoryComponent::RECORDED_STEPS_PER_SECOND) % k.entries;
    const Segment& next = c->GetRawRing()[33];
    ExpectNear(next.m_vBone01, r * hkvVec3(0, 0, -20) + r * positions[(size_t)expected] + character->GetPosition());
  }
}

// Recorded-motion mode: a time far past the last one adds no more samples than the
// ring holds, and the ring stays consistent; without a recording nothing is added.
TEST_F(WeaponTrajectory, RecordedMotionEdges) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  ASSERT_TRUE(c->SetSegmentCount(16, 0));
  c->SetActivate(1);
  c->UpdateTrajectory(0.5f);
  EXPECT_EQ(c->GetRawCount(), 0);
  EXPECT_FLOAT_EQ(c->GetLastSampleTime(), 0.5f);
  c->SetSavedData(std::vector<hkvVec3>(7), std::vector<hkvMat3>(7));
  c->SetActivate(1);
  c->UpdateTrajectory(1.0e6f);
  // Hundreds of millions of steps: the ring is where writing them all would have left it.
  const int64_t steps = (int64_t)((1.0e6f - 0.5f) * WeaponTrajectoryComponent::RECORDED_STEPS_PER_SECOND);
  EXPECT_EQ(c->GetRawWriteIndex(), (int)(steps % 16));
  EXPECT_EQ(c->GetWrapCount(), steps / 16);
  EXPECT_LE(c->GetRawCount(), 16);
  // Times that are not numbers or negative add nothing.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
    const int write = c->GetRawWriteIndex();
    c->UpdateTrajectory(bad);
    EXPECT_EQ(c->GetRawWriteIndex(), write);
  }
  // Positions and rotations of different lengths: only the entries both have are used.
  c->SetSavedData(std::vector<hkvVec3>(5), std::vector<hkvMat3>(3));
  EXPECT_EQ(c->GetRecordedCount(), 3);
  c->UpdateTrajectory(0.05f);
  EXPECT_EQ(c->GetRawCount(), 16);
}

// The fade after deactivation: opacity from 0.4 to 0 over 0.2 s, then hidden; active
// again shows it at 0.4 and restarts the rings.
TEST_F(WeaponTrajectory, FadeOut) {
  VTestHandle<VisBaseEntity_cl> weapon = Weapon();
  VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  c->SetActivate(1);
  c->SetActivate(0);
  EXPECT_FLOAT_EQ(c->GetFadeTimer(), 0.2f);
  const float opacity[] = {0.3f, 0.2f, 0.1f};
  for (float o : opacity) {
    ASSERT_TRUE(Vision::RunFrame(0.05f));
    QV_SKIP_IF_TAKEN(c);
    EXPECT_NEAR(c->GetShaderConstant("Opacity"), o, 1e-5f);
    EXPECT_EQ(c->GetVisible(), 1);
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Vision::RunFrame(0.05f));
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetVisible(), 0);
  EXPECT_EQ(c->GetFadeTimer(), 0.0f);
  ASSERT_TRUE(Vision::RunFrame(0.05f));
  QV_SKIP_IF_TAKEN(c);
  EXPECT_EQ(c->GetVisible(), 0);
  // Inactive without a fade: the update skips it entirely.
  c->UpdateTrajectory(0.5f);
  EXPECT_EQ(c->GetLastSampleTime(), 0.0f);
  c->UpdateTrajectory(0.1f);
  c->SetActivate(1);
  EXPECT_EQ(c->GetVisible(), 1);
  EXPECT_FLOAT_EQ(c->GetShaderConstant("Opacity"), 0.4f);
  EXPECT_EQ(c->GetRawWriteIndex(), 0);
  EXPECT_EQ(c->GetWrapCount(), 0);
  // Visible switched on restarts the rings as well; off hides the ribbon.
  c->UpdateTrajectory(0.2f);
  c->SetVisible(0);
  EXPECT_EQ(c->GetMeshObject()->GetVisibleBitmask(), 0u);
  c->SetVisible(1);
  EXPECT_EQ(c->GetMeshObject()->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_EQ(c->GetRawWriteIndex(), 0);
  EXPECT_EQ(c->GetSplitWriteIndex(), 0);
}

// Segment counts out of bounds are refused with a log line wherever they come from;
// the counts in use stay.
TEST_F(WeaponTrajectory, SegmentCountBounds) {
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  ASSERT_TRUE(c->SetSegmentCount(40, 4));
  struct Case {
    int segments, split;
    bool accepted;
  } cases[] = {
      {0, 0, false},  {1, 1, false},  {-5, 1, false}, {WeaponTrajectoryComponent::MAX_SEGMENT_COUNT + 1, 5, false},
      {10, 11, false}, {2, 2, true},  {10, -3, true}, {WeaponTrajectoryComponent::MAX_SEGMENT_COUNT, 10, true},
      {40, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.segments << " / " << k.split);
    const int before = c->GetAppliedSegmentCount(), splitBefore = c->GetAppliedSplitCount();
    const int logged = Logged("segment count");
    EXPECT_EQ(c->SetSegmentCount(k.segments, k.split), k.accepted);
    const int segments = k.accepted ? k.segments : before, split = k.accepted ? k.split : splitBefore;
    EXPECT_EQ(c->GetAppliedSegmentCount(), segments);
    EXPECT_EQ(c->TrajectorySegmentCount, segments);
    EXPECT_EQ(c->SplitSegmentCount, split);
    EXPECT_EQ(c->GetRawRing().size(), (size_t)segments);
    EXPECT_EQ(c->GetMeshBuffer()->GetVertexCount(), 2 * segments);
    EXPECT_EQ(Logged("segment count") - logged, k.accepted ? 0 : 1);
  }
  // The editor: a refused count comes back to the one in use.
  VisVariableList_cl* vars = WeaponTrajectoryComponent::classWeaponTrajectoryComponent.m_pVarList;
  ASSERT_NE(vars, nullptr);
  EXPECT_TRUE(vars->SetVariable(c, "TrajectorySegmentCount", "0"));
  EXPECT_EQ(c->TrajectorySegmentCount, 40);
  EXPECT_EQ(c->GetRawRing().size(), 40u);
  // A split alone waits for the next segment-count change.
  EXPECT_TRUE(vars->SetVariable(c, "SplitSegmentCount", "2"));
  EXPECT_EQ(c->GetAppliedSplitCount(), 4);
  EXPECT_TRUE(vars->SetVariable(c, "TrajectorySegmentCount", "30"));
  EXPECT_EQ(c->GetAppliedSplitCount(), 2);
  EXPECT_EQ(c->GetRawRing().size(), 30u);
}

// New rings, an activation and the ribbon shown again all start the rings empty: the
// first sample after them makes no spline points, so no point of the ribbon comes
// from a record of the former rings (or from the zeroed records of new ones).
TEST_F(WeaponTrajectory, EveryRestartEmptiesTheRings) {
  enum Restart { NEW_RINGS, ACTIVATE, SHOW_AGAIN };
  for (Restart restart : {NEW_RINGS, ACTIVATE, SHOW_AGAIN}) {
    SCOPED_TRACE(restart);
    VisBaseEntity_cl* weapon = Weapon(kBlade, hkvVec3(1000, 0, 0));
    const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
    QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
    ASSERT_TRUE(c->SetSegmentCount(4, 2));
    c->SetSustainmentTime(100.0f);
    c->SetActivate(1);
    float t = 0.0f;
    for (int i = 0; i < 6; ++i) {
      weapon->SetPosition(hkvVec3(1000.0f + 10.0f * (float)i, 0, 0));
      QV_SKIP_IF_TAKEN(c);  // the weapon's move is heard
      c->UpdateTrajectory(t += 0.01f);
    }
    ASSERT_GT(c->GetWrapCount(), 0);
    ASSERT_GT(c->GetMeshBuffer()->GetPrimitiveCount(), 0);
    weapon->SetPosition(hkvVec3(5000, 0, 0));
    QV_SKIP_IF_TAKEN(c);
    switch (restart) {
      case NEW_RINGS: ASSERT_TRUE(c->SetSegmentCount(8, 2)); break;
      case ACTIVATE: c->SetActivate(1); break;
      case SHOW_AGAIN: c->SetVisible(1); break;
    }
    EXPECT_EQ(c->GetRawWriteIndex(), 0);
    EXPECT_EQ(c->GetRawCount(), 0);
    EXPECT_EQ(c->GetWrapCount(), 0);
    EXPECT_EQ(c->GetSplitWriteIndex(), 0);
    EXPECT_EQ(c->GetSplitCount(), 0);
    EXPECT_EQ(c->GetMeshBuffer()->GetPrimitiveCount(), 0);  // the former strip is not drawn
    c->UpdateTrajectory(t += 0.01f);
    EXPECT_EQ(c->GetRawCount(), 1);
    EXPECT_EQ(c->GetSplitCount(), 0);
    EXPECT_EQ(c->GetMeshBuffer()->GetPrimitiveCount(), 0);
    weapon->SetPosition(hkvVec3(5010, 0, 0));
    QV_SKIP_IF_TAKEN(c);
    c->UpdateTrajectory(t += 0.01f);
    ASSERT_EQ(c->GetSplitCount(), 3);  // the sample itself and two points
    VisMeshBuffer_cl* mesh = c->GetMeshBuffer();
    ASSERT_EQ(mesh->GetPrimitiveCount(), 4);
    for (int v = 0; v < 6; ++v) EXPECT_GE(mesh->GetVertexPosition(v).x, 5000.0f - 1e-3f) << v;
    weapon->Remove();
    Vision::RunFrame(0.01f);
  }
}

// A component whose members were given bad counts before it had rings makes them with the defaults.
TEST_F(WeaponTrajectory, BadCountsBeforeSetUpTakeTheDefaults) {
  const VSmartPtr<WeaponTrajectoryComponent> c = new WeaponTrajectoryComponent();  // held until its owner has it
  c->TrajectorySegmentCount = 0;
  c->SplitSegmentCount = 0;
  Attach(Weapon(), c);
  EXPECT_EQ(c->GetAppliedSegmentCount(), 250);
  EXPECT_EQ(c->GetAppliedSplitCount(), 5);
  EXPECT_EQ(c->GetMeshBuffer()->GetVertexCount(), 500);
  EXPECT_EQ(Logged("segment count"), 1);
}

// The editor variables, their defaults and what a change does.
TEST_F(WeaponTrajectory, EditorVariables) {
  VisVariableList_cl* vars = WeaponTrajectoryComponent::classWeaponTrajectoryComponent.m_pVarList;
  ASSERT_NE(vars, nullptr);
  struct Var {
    const char* name;
    const char* def;
    const char* hint;
    const char* desc;
  } expected[] = {
      {"TextureFile", "", "filepicker(.dds)", "Name of the texture file"},
      {"NormalTextureFile", "", "filepicker(.dds)", "Name of the normal texture file"},
      {"TrailColor", "255/255/255/255", "", "Color of the trajectory mesh color"},
      {"SustainmentTime", "0.3", "", "alive time of the trajectory sustainment mesh"},
      {"DistortionDensity", "0.1", "", "density of distortion effect"},
      {"TrajectorySegmentCount", "250", "", "Segment count of the trajectory mesh"},
      {"SplitSegmentCount", "5", "", "Split segment count of the trajectory mesh(2 ~ 10)"},
      {"TrajectoryVisible", "FALSE", "", "Visible of the trajectory mesh"},
  };
  ASSERT_EQ(vars->GetCount(), (int)(sizeof(expected) / sizeof(expected[0])));
  for (int i = 0; i < vars->GetCount(); ++i) {
    VisVariable_cl* v = vars->GetAt(i);
    EXPECT_STREQ(v->GetName(), expected[i].name);
    EXPECT_STREQ(v->GetDefaultValue(), expected[i].def);
    EXPECT_STREQ(v->GetEditorHint() ? v->GetEditorHint() : "", expected[i].hint);
    EXPECT_STREQ(v->GetDescription(), expected[i].desc);
  }
  VisBaseEntity_cl* weapon = Weapon();
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  EXPECT_TRUE(vars->SetVariable(c, "TextureFile", "Textures\\Scorch.dds"));
  EXPECT_STREQ(c->GetMeshBuffer()->GetChannelTexture(15), "Textures\\Scorch.dds");
  EXPECT_TRUE(vars->SetVariable(c, "NormalTextureFile", "Textures\\Missing.dds"));
  ASSERT_NE(c->GetNormalTexture(), nullptr);
  EXPECT_STREQ(c->GetNormalTexture()->GetFilename(), "plainblack.dds");
  VCompiledShaderPass* pass = c->GetTechnique()->GetShader(0);
  EXPECT_EQ(pass->GetSamplerTexture(pass->GetSamplerIndexByName("Normalmap")), c->GetNormalTexture());
  EXPECT_TRUE(vars->SetVariable(c, "SustainmentTime", "0.5"));
  EXPECT_FLOAT_EQ(c->GetSustainmentReciprocal(), 2.0f);
  EXPECT_TRUE(vars->SetVariable(c, "DistortionDensity", "0.25"));
  EXPECT_FLOAT_EQ(c->GetShaderConstant("PerturbationStrength"), 0.25f);
  EXPECT_TRUE(vars->SetVariable(c, "TrajectoryVisible", "FALSE"));
  EXPECT_EQ(c->GetVisible(), 0);
  EXPECT_TRUE(vars->SetVariable(c, "TrajectoryVisible", "TRUE"));
  EXPECT_EQ(c->GetVisible(), 1);
  // Without an owner a change only sets the member.
  VSmartPtr<WeaponTrajectoryComponent> loose = new WeaponTrajectoryComponent();
  EXPECT_TRUE(vars->SetVariable(loose, "DistortionDensity", "0.5"));
  EXPECT_EQ(loose->GetTechnique(), nullptr);
}

// Textures: a missing file (or none) takes the plain black texture, on all 16 channels.
TEST_F(WeaponTrajectory, Textures) {
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(Weapon());
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  struct Case {
    const char* file;
    const char* channel;
  } cases[] = {{"Textures\\Scorch.dds", "Textures\\Scorch.dds"}, {"Textures\\Missing.dds", "plainblack.dds"}, {"", "plainblack.dds"}};
  for (const Case& k : cases) {
    EXPECT_TRUE(c->SetTexture(k.file));
    EXPECT_STREQ(c->TextureFile.AsChar(), k.file);
    for (int i = 0; i < VisMeshBuffer_cl::MAX_TEXTURE_CHANNELS; ++i) EXPECT_STREQ(c->GetMeshBuffer()->GetChannelTexture(i), k.channel);
  }
  // A new segment count keeps the texture.
  ASSERT_TRUE(c->SetTexture("Textures\\Scorch.dds"));
  ASSERT_TRUE(c->SetSegmentCount(20, 5));
  EXPECT_STREQ(c->GetMeshBuffer()->GetChannelTexture(3), "Textures\\Scorch.dds");
  EXPECT_EQ(c->GetMeshObject()->GetMeshBuffer(0), c->GetMeshBuffer());
  EXPECT_EQ(c->GetMeshObject()->GetMeshBufferCount(), 1);
}

// Sustainment times and densities that are not numbers are refused; the values stay.
TEST_F(WeaponTrajectory, NonFiniteValuesAreRefused) {
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(Weapon());
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    c->SetSustainmentTime(bad);
    c->SetDistortionDensity(bad);
    EXPECT_FLOAT_EQ(c->SustainmentTime, 0.3f);
    EXPECT_FLOAT_EQ(c->DistortionDensity, 0.1f);
    EXPECT_FLOAT_EQ(c->GetShaderConstant("PerturbationStrength"), 0.1f);
  }
  EXPECT_EQ(Logged("not a number"), 4);
}

namespace {
struct WeaponTrajectoryFile : WeaponTrajectory {
  TempDir dir;
  void SetUp() override {
    WeaponTrajectory::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), false);
  }
  void Write(const char* name, const std::string& text) const {
    std::ofstream out(dir.File(name), std::ios::binary);
    out << text;
  }
};
}  // namespace

// The first definition is applied in its order; a missing attribute keeps its default.
TEST_F(WeaponTrajectoryFile, AppliesTheFirstDefinition) {
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(Weapon());
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  Write("two.xml",
        "<List>\n"
        "  <WeaponTrajectory WeaponTrajectoryName=\"A\" TextureFN=\"Textures\\Scorch.dds\" NormalTextureFN=\"Textures\\Missing.dds\"\n"
        "     TrailColor=\"10,20,30,40\" SustainmentTime=\"0.5\" DistortionDensity=\"0.25\" TrajectorySegmentCount=\"100\"\n"
        "     SplitSegmentCount=\"3\"/>\n"
        "  <WeaponTrajectory TrajectorySegmentCount=\"20\" SplitSegmentCount=\"2\"/>\n"
        "</List>\n");
  ASSERT_TRUE(c->LoadFromXML("two.xml"));
  EXPECT_EQ(c->TrailColor, VColorRef(10, 20, 30, 40));
  EXPECT_EQ(c->GetAppliedSegmentCount(), 100);
  EXPECT_EQ(c->GetAppliedSplitCount(), 3);
  EXPECT_FLOAT_EQ(c->SustainmentTime, 0.5f);
  EXPECT_FLOAT_EQ(c->GetSustainmentReciprocal(), 2.0f);
  EXPECT_FLOAT_EQ(c->GetShaderConstant("PerturbationStrength"), 0.25f);
  EXPECT_STREQ(c->TextureFile.AsChar(), "Textures\\Scorch.dds");
  EXPECT_STREQ(c->GetMeshBuffer()->GetChannelTexture(0), "Textures\\Scorch.dds");
  EXPECT_STREQ(c->NormalTextureFile.AsChar(), "Textures\\Missing.dds");
  EXPECT_STREQ(c->GetNormalTexture()->GetFilename(), "plainblack.dds");

  Write("defaults.xml", "<List><WeaponTrajectory/></List>");
  ASSERT_TRUE(c->LoadFromXML("defaults.xml"));
  EXPECT_EQ(c->TrailColor, VColorRef(255, 255, 255, 255));
  EXPECT_EQ(c->GetAppliedSegmentCount(), 250);
  EXPECT_EQ(c->GetAppliedSplitCount(), 5);
  EXPECT_FLOAT_EQ(c->SustainmentTime, 0.3f);
  EXPECT_FLOAT_EQ(c->DistortionDensity, 0.1f);
  EXPECT_STREQ(c->TextureFile.AsChar(), "");
  EXPECT_STREQ(c->NormalTextureFile.AsChar(), "");
}

// Files that do not load, or have no root, change nothing; a root without a
// definition loads and applies nothing; bad counts keep the counts in use.
TEST_F(WeaponTrajectoryFile, RefusalsAndBadValues) {
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(Weapon());
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  ASSERT_TRUE(c->SetSegmentCount(64, 4));
  c->SetColor(VColorRef(1, 2, 3, 4));
  struct Case {
    const char* name;
    const char* text;
    bool loads;
  } cases[] = {
      {"missing.xml", nullptr, false},
      {"broken.xml", "<List><WeaponTrajectory TrajectorySegmentCount=\"9\"", false},
      {"empty.xml", "", false},
      {"comment.xml", "<!-- nothing -->", false},
      {"nodef.xml", "<List/>", true},
      {"zero.xml", "<List><WeaponTrajectory TrailColor=\"1,2,3,4\" TrajectorySegmentCount=\"0\" SplitSegmentCount=\"0\"/></List>", true},
      {"huge.xml", "<List><WeaponTrajectory TrailColor=\"1,2,3,4\" TrajectorySegmentCount=\"2000000000\"/></List>", true},
      {"split.xml", "<List><WeaponTrajectory TrailColor=\"1,2,3,4\" TrajectorySegmentCount=\"64\" SplitSegmentCount=\"65\"/></List>", true},
      {"nan.xml", "<List><WeaponTrajectory TrailColor=\"1,2,3,4\" TrajectorySegmentCount=\"64\" SplitSegmentCount=\"4\" "
                  "SustainmentTime=\"nan\" DistortionDensity=\"inf\"/></List>", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.text) Write(k.name, k.text);
    EXPECT_EQ(c->LoadFromXML(k.name), k.loads);
    EXPECT_EQ(c->GetAppliedSegmentCount(), 64);
    EXPECT_EQ(c->GetAppliedSplitCount(), 4);
    EXPECT_EQ(c->TrajectorySegmentCount, 64);
    EXPECT_EQ(c->GetRawRing().size(), 64u);
    EXPECT_EQ(c->TrailColor, VColorRef(1, 2, 3, 4));
    EXPECT_TRUE(std::isfinite(c->SustainmentTime));
    EXPECT_TRUE(std::isfinite(c->DistortionDensity));
  }
  EXPECT_EQ(Logged("segment count"), 3);
  EXPECT_FALSE(c->LoadFromXML(nullptr));
}

// Texture names longer than their 259-character field are left out with a log line;
// deep nesting and many definitions are read safely.
TEST_F(WeaponTrajectoryFile, LongNamesDeepNestingAndManyDefinitions) {
  const VTestHandle<WeaponTrajectoryComponent> c = Attach(Weapon());
  QV_SKIP_IF_TAKEN(c);  // the host may take it off as it joins
  const std::string longName(300, 'a');
  Write("long.xml", "<List><WeaponTrajectory TextureFN=\"" + longName + "\" NormalTextureFN=\"" + std::string(259, 'b') + "\"/></List>");
  ASSERT_TRUE(c->LoadFromXML("long.xml"));
  EXPECT_STREQ(c->TextureFile.AsChar(), "");
  EXPECT_EQ(c->NormalTextureFile.GetLength(), 259);
  EXPECT_EQ(Logged("TextureFN"), 1);
  std::string deep = "<List>";
  for (int i = 0; i < 5000; ++i) deep += "<WeaponTrajectory>";
  Write("deep.xml", deep);
  EXPECT_FALSE(c->LoadFromXML("deep.xml"));
  std::string many = "<List>";
  for (int i = 0; i < 20000; ++i) many += "<WeaponTrajectory TrajectorySegmentCount=\"" + std::to_string(10 + i % 50) + "\"/>";
  many += "</List>";
  Write("many.xml", many);
  ASSERT_TRUE(c->LoadFromXML("many.xml"));
  EXPECT_EQ(c->GetAppliedSegmentCount(), 10);
}

// The archive: version 3 written and read back field by field; older versions read
// the fields they have; unknown versions, damaged data and bad counts keep the values.
TEST_F(WeaponTrajectory, Archive) {
  WeaponTrajectoryComponent written;
  written.TextureFile = "Textures\\Scorch.dds";
  written.NormalTextureFile = "Textures\\Normal.dds";
  written.TrailColor = VColorRef(1, 2, 3, 4);
  written.SustainmentTime = 0.5f;
  written.DistortionDensity = 0.25f;
  written.TrajectorySegmentCount = 120;
  written.SplitSegmentCount = 6;
  written.TrajectoryVisible = TRUE;
  VArchive out;
  out.OpenForWriting();
  written.Serialize(out);
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  const std::vector<uint8_t> expected = (Bytes() << (char)3 << VString("Textures\\Scorch.dds") << VString("Textures\\Normal.dds")
                                                 << VColorRef(1, 2, 3, 4) << 0.5f << 0.25f << (int32_t)120 << (int32_t)6)
                                            .Take();
  EXPECT_EQ(bytes, expected);
  WeaponTrajectoryComponent read;
  Load(read, bytes);
  EXPECT_STREQ(read.TextureFile.AsChar(), "Textures\\Scorch.dds");
  EXPECT_STREQ(read.NormalTextureFile.AsChar(), "Textures\\Normal.dds");
  EXPECT_EQ(read.TrailColor, VColorRef(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(read.SustainmentTime, 0.5f);
  EXPECT_FLOAT_EQ(read.GetSustainmentReciprocal(), 2.0f);
  EXPECT_FLOAT_EQ(read.DistortionDensity, 0.25f);
  EXPECT_EQ(read.TrajectorySegmentCount, 120);
  EXPECT_EQ(read.SplitSegmentCount, 6);
  EXPECT_EQ(read.TrajectoryVisible, FALSE);  // not stored

  struct Old {
    std::vector<uint8_t> bytes;
    const char* normal;
    float density;
    int split;
  } old[] = {
      {(Bytes() << (char)0 << VString("T0") << VColorRef(9, 9, 9, 9) << 0.75f << (int32_t)30).Take(), "", 0.1f, 5},
      {(Bytes() << (char)1 << VString("T1") << VColorRef(9, 9, 9, 9) << 0.75f << (int32_t)30 << (int32_t)3).Take(), "", 0.1f, 3},
      {(Bytes() << (char)2 << VString("T2") << VString("N2") << VColorRef(9, 9, 9, 9) << 0.75f << 0.5f << (int32_t)30 << (int32_t)3).Take(),
       "N2", 0.5f, 3},
  };
  for (const Old& o : old) {
    WeaponTrajectoryComponent c;
    Load(c, o.bytes);
    EXPECT_STREQ(c.NormalTextureFile.AsChar(), o.normal);
    EXPECT_EQ(c.TrailColor, VColorRef(9, 9, 9, 9));
    EXPECT_FLOAT_EQ(c.SustainmentTime, 0.75f);
    EXPECT_FLOAT_EQ(c.DistortionDensity, o.density);
    EXPECT_EQ(c.TrajectorySegmentCount, 30);
    EXPECT_EQ(c.SplitSegmentCount, o.split);
  }

  // Refused wholesale: an unknown version, data cut anywhere.
  std::vector<std::vector<uint8_t>> refused = {{4}, {(uint8_t)-1}};
  for (size_t cut = 0; cut < expected.size(); ++cut) refused.emplace_back(expected.begin(), expected.begin() + (long)cut);
  for (const std::vector<uint8_t>& b : refused) {
    WeaponTrajectoryComponent c;
    Load(c, b);
    EXPECT_STREQ(c.TextureFile.AsChar(), "");
    EXPECT_EQ(c.TrajectorySegmentCount, 250);
    EXPECT_FLOAT_EQ(c.SustainmentTime, 0.3f);
  }
  // Bad values: the counts and the non-numbers are kept, the rest is read.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  WeaponTrajectoryComponent c;
  Load(c, (Bytes() << (char)3 << VString("T") << VString("N") << VColorRef(9, 9, 9, 9) << nan << nan << (int32_t)0 << (int32_t)0).Take());
  EXPECT_STREQ(c.TextureFile.AsChar(), "T");
  EXPECT_FLOAT_EQ(c.SustainmentTime, 0.3f);
  EXPECT_FLOAT_EQ(c.DistortionDensity, 0.1f);
  EXPECT_EQ(c.TrajectorySegmentCount, 250);
  EXPECT_EQ(c.SplitSegmentCount, 5);
  EXPECT_EQ(Logged("archive's segment count"), 1);
  EXPECT_EQ(Logged("not a number"), 2);
}

// The manager: components with an owner are updated every frame with the carrying
// character's animation time (0 when the owner is no attached item); the world's
// de-initialisation keeps them; the owner's removal takes them out.
TEST_F(WeaponTrajectory, ManagerFollowsOwners) {
  VTestHandle<VisBaseEntity_cl> weapon = Weapon();
  VTestHandle<WeaponTrajectoryComponent> c = Attach(weapon);
  VSmartPtr<WeaponTrajectoryComponent> held = c;
  c->SetActivate(1);
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  QV_SKIP_IF_TAKEN(weapon, c);
  EXPECT_EQ(c->GetLastSampleTime(), 0.0f);  // a plain entity carries no animation time
  IVisCallbackDataObject_cl deInit(&Vision::Callbacks.OnWorldDeInit);
  Vision::Callbacks.OnWorldDeInit.TriggerCallbacks(&deInit);
  EXPECT_EQ(Managed(), 1);
  weapon->RemoveComponent(c);
  EXPECT_EQ(Managed(), 0);
  EXPECT_EQ(c->GetMeshObject(), nullptr);
  EXPECT_EQ(c->GetOwner(), nullptr);
  // Again on another entity: set up afresh.
  VisBaseEntity_cl* other = Weapon();
  Attach(other, c);
  EXPECT_TRUE(c->IsUsable());
  EXPECT_EQ(Managed(), 1);
  const int objects = VisMeshBufferObject_cl::GetObjectCount();
  other->Remove();
  ASSERT_TRUE(Vision::RunFrame(0.1f));
  EXPECT_EQ(Managed(), 0);
  EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), objects - 1);
}

namespace {
// The host's log listener: runs its action at the first line it hears.
std::function<void()> s_OnLogLine;
void ActOnLogLine(VisApiMessageType_e, const char*) {
  if (auto once = std::move(s_OnLogLine)) once();
}
}  // namespace

// The set-up on a new owner logs the segment count it refuses (a call out: the host's
// log listener hears it) and the host takes the component away there (the test keeps
// the component to look at it). Taken off, the component sets up nothing more: no ribbon
// object stays in the world for a component without an owner, and no error box tells of a
// weapon without a skeleton; an owner only removed keeps its component until its disposal,
// and the set-up is done.
TEST_F(WeaponTrajectory, TheSetUpsLogMayTakeTheComponentAway) {
  enum class Road { REMOVE_COMPONENT, REMOVE_ALL_COMPONENTS, REMOVE_OWNER };
  const char* roads[] = {"RemoveComponent", "RemoveAllComponents", "the owner's Remove"};
  for (Road road : {Road::REMOVE_COMPONENT, Road::REMOVE_ALL_COMPONENTS, Road::REMOVE_OWNER}) {
    SCOPED_TRACE(roads[(int)road]);
    VisBaseEntity_cl* weapon = Weapon();
    ASSERT_NE(weapon, nullptr);
    const int objects = VisMeshBufferObject_cl::GetObjectCount();
    VTrace::Clear();
    const VSmartPtr<WeaponTrajectoryComponent> c = new WeaponTrajectoryComponent();
    c->TrajectorySegmentCount = 1;  // refused, with a log line
    s_OnLogLine = [weapon, c, road] {
      if (road == Road::REMOVE_COMPONENT) weapon->RemoveComponent(c);
      else if (road == Road::REMOVE_ALL_COMPONENTS) weapon->RemoveAllComponents();
      else weapon->Remove();
    };
    Vision::Error.SetOutputListener(&ActOnLogLine);
    EXPECT_TRUE(weapon->AddComponent(c));
    Vision::Error.SetOutputListener(nullptr);
    s_OnLogLine = nullptr;
    const bool takenOff = road != Road::REMOVE_OWNER;
    EXPECT_EQ(c->GetOwner() == nullptr, takenOff);
    EXPECT_EQ(c->GetMeshObject() == nullptr, takenOff);
    EXPECT_EQ(c->GetTechnique() == nullptr, takenOff);
    EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), objects + (takenOff ? 0 : 1));
    EXPECT_EQ(Managed(), takenOff ? 0 : 1);
    EXPECT_TRUE(VTrace::GetLines("messagebox").empty());
    if (!weapon->IsDisposing()) weapon->Remove();
    ASSERT_TRUE(Vision::RunFrame(0.1f));
    EXPECT_EQ(Managed(), 0);
    EXPECT_EQ(VisMeshBufferObject_cl::GetObjectCount(), objects);
  }
}
