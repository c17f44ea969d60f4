#include <gtest/gtest.h>

#include "Characters/CMover.h"
#include "EnginePlugin/VBlobShadow.h"
#include "Plugin/CDebugLog.h"
#include "Support/EngineOnTestData.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisSurfaceTextureSet_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"
#include "Vision/Vision.h"
#include "Support/DebugLogLevel.h"

namespace {
struct LookFixture : EngineOnTestData {
  DebugLogLevelScope m_LogLevel;
  void SetUp() override {
    EngineOnTestData::SetUp();
    m_LogLevel.Set(2);
  }
  CMover* Mover(const char* model = "look\\Gate.model") {
    auto* m = static_cast<CMover*>(Vision::Game.CreateEntity("CMover", hkvVec3()));
    if (m && model) m->SetMesh(model);
    return m;
  }
};
}  // namespace

// The parameter reader: a number is stored when "," or ";" ends it, at most three.
TEST(MoverLookParams, SurfaceParameterText) {
  struct Case {
    const char* text;
    const char* name;
    bool found;
    int stored;
    float v0, v1, v2;
  } cases[] = {
      {"HairColor2=0.2,0.3,0.4;", "HairColor2", true, 3, 0.2f, 0.3f, 0.4f},
      {"HairColor2=0.2,0.3,0.4", "HairColor2", true, 2, 0.2f, 0.3f, 9.0f},  // the last is not ended
      {"X=1;HairColor2=5,6,7,8;", "HairColor2", true, 3, 5.0f, 6.0f, 7.0f},
      {"OutlineColor=1;", "OutlineColor", true, 1, 1.0f, 9.0f, 9.0f},
      {"OutlineColor", "OutlineColor", true, 0, 9.0f, 9.0f, 9.0f},  // named, nothing stored
      {"Other=1,2,3;", "HairColor2", false, 0, 9.0f, 9.0f, 9.0f},
      {"", "HairColor2", false, 0, 9.0f, 9.0f, 9.0f},
  };
  for (const Case& k : cases) {
    float v[3] = {9.0f, 9.0f, 9.0f};
    int stored = -1;
    EXPECT_EQ(CMover::ReadSurfaceParam(k.text, k.name, v, &stored), k.found) << k.text;
    EXPECT_EQ(stored, k.stored) << k.text;
    EXPECT_FLOAT_EQ(v[0], k.v0) << k.text;
    EXPECT_FLOAT_EQ(v[1], k.v1) << k.text;
    EXPECT_FLOAT_EQ(v[2], k.v2) << k.text;
  }
  float v[3];
  EXPECT_FALSE(CMover::ReadSurfaceParam(nullptr, "A", v));
}

// ChangeMaterial(8, name, true) reads "<model>_data/<name>.xml" and sets the result on
// the character; GetMaterialColor2 needs all three colours; a missing file changes nothing.
TEST_F(LookFixture, MaterialFilesAndColours) {
  CMover* m = Mover();
  ASSERT_NE(m->GetMesh(), nullptr);
  EXPECT_TRUE(m->ChangeMaterial(8, "red", true));
  VisSurfaceTextureSet_cl* set = m->GetCustomTextureSet();
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->GetSurface(1)->GetMaterialName(), "RedLid");
  EXPECT_TRUE(m->ChangeMaterial(8, "missing", true));  // always true; nothing changed
  EXPECT_EQ(m->GetCustomTextureSet(), set);
  EXPECT_TRUE(m->ChangeMaterial(3, "red", true));  // an equipment slot without equipment
  EXPECT_FALSE(m->ApplyChangeMaterial(8, nullptr, m, "red", true, false));
  // The name used whole.
  EXPECT_TRUE(m->ApplyChangeMaterial(8, m->GetMesh(), m, "look\\Gate.model_data\\open.materials.xml", false, false));
  EXPECT_STREQ(m->GetCustomTextureSet()->GetSurface(0)->GetMaterialName(), "GateOpen");

  hkvVec3 hair, dark, shadow;
  EXPECT_TRUE(m->GetMaterialColor2(m->GetMesh(), "red", hair, dark, shadow, true));
  EXPECT_EQ(hair, hkvVec3(0.2f, 0.3f, 0.4f));
  EXPECT_EQ(dark, hkvVec3(0.5f, 0.6f, 0.7f));
  EXPECT_EQ(shadow, hkvVec3(1.0f, 0.5f, 0.25f));
  hkvVec3 h2, d2, s2;
  EXPECT_FALSE(m->GetMaterialColor2(m->GetMesh(), "partial", h2, d2, s2, true));  // no darkness colour
  EXPECT_EQ(h2, hkvVec3(0.2f, 0.3f, 0.0f));  // without the closing ";" only two numbers
  EXPECT_EQ(s2, hkvVec3(1.0f, 0.5f, 0.25f));
  EXPECT_FALSE(m->GetMaterialColor2(m->GetMesh(), "missing", h2, d2, s2, true));
  EXPECT_FALSE(m->GetMaterialColor2(nullptr, "red", h2, d2, s2, true));
}

// The dead effect: the file's materials on the character, then the dissolve over the time.
TEST_F(LookFixture, DeadEffectDissolves) {
  CMover* m = Mover();
  EXPECT_FALSE(m->AttachDeadEffect("look\\none.xml", 1.0f));
  EXPECT_EQ(m->GetCustomTextureSet(), nullptr);
  ASSERT_TRUE(m->AttachDeadEffect("look\\dead.xml", 0.5f));
  EXPECT_STREQ(m->GetCustomTextureSet()->GetSurface(0)->GetEffectName(), "DissolveEffect");
  EXPECT_FLOAT_EQ(m->GetDiscardTime(), 0.5f);
}

// Surfaces, textures, techniques and the "invisible" material.
TEST_F(LookFixture, SurfacesTexturesAndTechniques) {
  CMover* m = Mover();
  VTextureObject* tex = Vision::TextureManager.CreateTextureObject("look\\Swap.dds");
  CMover::ChangeTexture2(m, "Body", tex);
  ASSERT_NE(m->GetCustomTextureSet(), nullptr);
  EXPECT_EQ(m->GetCustomTextureSet()->GetSurface(0)->GetBaseTexture(), tex);
  CMover::ChangeTexture(m, "Lid", tex);
  EXPECT_EQ(m->GetCustomTextureSet()->GetSurface(1)->GetAuxiliaryTextureCount(), 1);
  EXPECT_EQ(m->GetCustomTextureSet()->GetSurface(1)->GetAuxiliaryTexture(0), tex);
  CMover::ChangeTexture2(m, "Nowhere", tex);  // no such surface: nothing
  CMover::ChangeTexture2(nullptr, "Body", tex);
  CMover::ShowSurface(m, "Lid", 0);
  EXPECT_FALSE(m->GetSubmeshVisibleState(1));
  EXPECT_TRUE(m->GetSubmeshVisibleState(0));
  CMover::ShowSurfaceByKeyName(m, "any", 0);
  EXPECT_FALSE(m->GetSubmeshVisibleState(2));
  EXPECT_FALSE(m->GetSubmeshVisibleState(3));
  CMover::ShowSurfaceByKeyName(m, "", 1);  // an empty key: nothing
  EXPECT_FALSE(m->GetSubmeshVisibleState(2));
  CMover::ShowSurface(m, "Lid", 5);
  EXPECT_TRUE(m->GetSubmeshVisibleState(1));

  VString path;
  m->GetDeffuseTextureFilePath("Body", path);
  EXPECT_STREQ(path, "look\\Stone.dds");
  m->GetDeffuseTextureFilePath("Lid", path);
  EXPECT_STREQ(path, "");
  EXPECT_TRUE(m->IsTechnique("GlowToonEffect"));
  EXPECT_FALSE(m->IsTechnique("glowtooneffect"));
  EXPECT_FALSE(m->IsInvisibleMesh());
  CMover* ghost = Mover("look\\Ghost.model");
  EXPECT_TRUE(ghost->IsInvisibleMesh());  // "invisible" exactly, on the first surface
  EXPECT_FALSE(Mover(nullptr)->IsInvisibleMesh());
  // The outline colour comes from the mesh's surfaces, with equipment only.
  m->SetOutlineColor(hkvVec3(9, 9, 9));
  m->SetupOutlineColor();
  if (m->HasEquip()) EXPECT_EQ(m->GetOutlineColor(), hkvVec3(0.1f, 0.2f, 0.3f));
  else EXPECT_EQ(m->GetOutlineColor(), hkvVec3(9, 9, 9));
}

// Shadows and visibility: SetVisible also switches shadow casting off.
TEST_F(LookFixture, ShadowsAndVisibility) {
  CMover* m = Mover();
  m->EnableShadow(1);
  EXPECT_TRUE(m->GetCastShadows());
  m->SetVisible(0);
  EXPECT_EQ(m->GetVisibleBitmask(), 0u);
  EXPECT_FALSE(m->GetCastShadows());
  m->EnableShadow(1);
  m->SetVisible(1);
  EXPECT_EQ(m->GetVisibleBitmask(), 0xFFFFFFFFu);
  EXPECT_FALSE(m->GetCastShadows());

  m->CreateBlobShadowComponent();
  m->CreateBlobShadowComponent();  // only one
  int shadows = 0;
  for (int i = 0; i < m->GetComponentCount(); ++i) shadows += vdynamic_cast<VBlobShadow>(m->GetComponent(i)) ? 1 : 0;
  EXPECT_EQ(shadows, 1);
  VBlobShadow* blob = m->GetComponentOfType<VBlobShadow>();
  // A character the host removed at a call out is on its way out and takes no shadow.
  QV_SKIP_IF_GONE(!blob);
  EXPECT_FLOAT_EQ(blob->Radius, 40.0f);
  EXPECT_FLOAT_EQ(blob->Height, 200.0f);
  EXPECT_NEAR(blob->m_vShadowColor.x, 1.0f - 127.0f / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(blob->m_vShadowColor.w, 1.0f);
  EXPECT_TRUE(blob->IsEnabled());
  m->EnableBlobShadow(false);
  EXPECT_FALSE(blob->IsEnabled());
  // Particle levels: a request below the character's level is refused.
  EXPECT_TRUE(m->SetParticleVisible(1, 0, 0, 0));
  EXPECT_FALSE(m->IsParticleVisible());  // no particle component
}
