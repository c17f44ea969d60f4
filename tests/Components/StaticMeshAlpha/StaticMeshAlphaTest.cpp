#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Components/StaticMeshAlpha/VStaticMeshAlphaController.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Vision/VisBaseEntity_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
constexpr unsigned int BIT = VStaticMeshAlphaController::ALPHA_COLLISION_BIT;

struct StaticMeshAlpha : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
  }
};

bool LogHas(const char* text) {
  for (const std::string& line : Vision::Error.GetSystemMessages())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::vector<uint8_t> Write(VStaticMeshAlphaController& c) {
  VArchive out;
  out.OpenForWriting();
  c.Serialize(out);
  return out.GetBuffer();
}

void Read(const std::vector<uint8_t>& bytes, VStaticMeshAlphaController& into) {
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  into.Serialize(in);
}
}  // namespace

// Attached, the instance is marked; detached, the mark goes; moved to another
// instance, the mark follows. The other bits of the masks stay as they were.
TEST_F(StaticMeshAlpha, MarksItsInstanceWhileAttached) {
  VisStaticMeshInstance_cl* a = VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(), "WallA");
  VisStaticMeshInstance_cl* b = VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(100, 0, 0), "WallB");
  a->SetCollisionBitmask(0x3u);
  b->SetCollisionBitmask(0x100u);
  VSmartPtr<VStaticMeshAlphaController> c = new VStaticMeshAlphaController();
  ASSERT_TRUE(a->AddComponent(c));
  EXPECT_EQ(a->GetCollisionBitmask(), 0x23u);
  ASSERT_TRUE(a->RemoveComponent(c));
  EXPECT_EQ(a->GetCollisionBitmask(), 0x3u);
  EXPECT_EQ(c->GetOwner(), nullptr);
  ASSERT_TRUE(b->AddComponent(c));
  EXPECT_EQ(b->GetCollisionBitmask(), 0x120u);
  EXPECT_EQ(a->GetCollisionBitmask(), 0x3u);
  ASSERT_TRUE(b->RemoveComponent(c));
  EXPECT_EQ(b->GetCollisionBitmask(), 0x100u);
}

// An owner that is no static mesh instance is left as it was, and so is the
// entity's look when the controller leaves it.
TEST_F(StaticMeshAlpha, OtherOwnersAreLeftUnchanged) {
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  ASSERT_NE(e, nullptr);
  const unsigned int visible = e->GetVisibleBitmask();
  VSmartPtr<VStaticMeshAlphaController> c = new VStaticMeshAlphaController();
  ASSERT_TRUE(e->AddComponent(c));
  EXPECT_EQ(c->GetOwner(), e);
  ASSERT_TRUE(e->RemoveComponent(c));
  EXPECT_EQ(e->GetVisibleBitmask(), visible);
}

// The instance disposed (directly or with every instance at the scene's unload):
// the controller comes off and its mark with it; nothing holds the instance.
TEST_F(StaticMeshAlpha, DisposedInstanceLetsTheControllerGo) {
  for (bool all : {false, true}) {
    VisStaticMeshInstance_cl* a = VisStaticMeshInstance_cl::Create("Models\\Wall.vmesh", hkvVec3(), "Wall");
    VisStaticMeshInstanceWeakRef weak = a;
    VSmartPtr<VStaticMeshAlphaController> c = new VStaticMeshAlphaController();
    ASSERT_TRUE(a->AddComponent(c));
    VisStaticMeshInstancePtr keep = a;  // to read the mask after the disposal
    if (all) Vision::Game.DisposeAllStaticMeshInstances();
    else a->DisposeObject();
    EXPECT_EQ(c->GetOwner(), nullptr) << all;
    EXPECT_EQ(keep->GetCollisionBitmask() & BIT, 0u) << all;
    EXPECT_EQ(keep->GetComponentCount(), 0) << all;
    EXPECT_EQ(weak.Get(), nullptr) << all;
    EXPECT_EQ(Vision::Game.GetStaticMeshInstanceCount(), 0) << all;
  }
}

// The archive is the alpha alone: four little-endian bytes. Short archives and
// values that are not finite are refused with a log line, the alpha kept.
TEST_F(StaticMeshAlpha, ArchiveIsTheAlphaAlone) {
  VStaticMeshAlphaController c;
  EXPECT_EQ(c.GetAlpha(), 1.0f);
  ASSERT_TRUE(c.SetAlpha(0.25f));
  const std::vector<uint8_t> bytes = Write(c);
  ASSERT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3E}));
  VStaticMeshAlphaController d;
  Read(bytes, d);
  EXPECT_EQ(d.GetAlpha(), 0.25f);
  for (size_t n = 0; n < bytes.size(); ++n) {
    Vision::Error.ClearRecords();
    VStaticMeshAlphaController e;
    Read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n), e);
    EXPECT_EQ(e.GetAlpha(), 1.0f) << n;
    EXPECT_TRUE(LogHas("VStaticMeshAlphaController: the archive ends inside the component")) << n;
  }
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Vision::Error.ClearRecords();
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &bad, 4);
    VStaticMeshAlphaController e;
    ASSERT_TRUE(e.SetAlpha(0.5f));
    Read(b, e);
    EXPECT_EQ(e.GetAlpha(), 0.5f);
    EXPECT_TRUE(LogHas("not a finite number"));
    EXPECT_FALSE(e.SetAlpha(bad));
  }
}

// The class is made by name (archives and the editor) with its defaults.
TEST_F(StaticMeshAlpha, MadeByName) {
  VSmartPtr<IVObjectComponent> o = static_cast<IVObjectComponent*>(VStaticMeshAlphaController::CreateObject());
  auto* c = vdynamic_cast<VStaticMeshAlphaController>(o.GetPtr());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetAlpha(), 1.0f);
  EXPECT_EQ(c->GetComponentFlags(), 0);
  EXPECT_EQ(VStaticMeshAlphaController(1).GetComponentFlags(), 1);
}
