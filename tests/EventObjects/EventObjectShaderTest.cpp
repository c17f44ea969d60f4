// The editor's event-object pass: created by its class name from a shader
// library, it colours each object drawn with it.
#include <gtest/gtest.h>

#include <string>

#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VEventObjectShader.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Vision.h"

namespace {
// Both techniques use the same pass class and differ only in their constant. The first declares
// g_vColors at register 3, the second only a constant named other at register 0, so the lookup of
// the colour constant succeeds in one and fails in the other.
const char* const kLibrary = R"(<ShaderLib>
  <Technique name="EventObjectEffect">
    <Pass name="EventObject" class="VEventObjectShader"><Constant name="g_vColors" register="3" type="float4"/></Pass>
  </Technique>
  <Technique name="NoColour">
    <Pass name="EventObject" class="VEventObjectShader"><Constant name="other" register="0" type="float4"/></Pass>
  </Technique>
</ShaderLib>)";

class EventObjectShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is registered under the same name that the next call loads, so the library comes
    // from memory and this must run first.
    VisShaderProvider_cl::GetInstance().RegisterLibraryText("shaders\\Test.ShaderLib", kLibrary);
    m_pLib = VisShaderProvider_cl::GetInstance().LoadShaderLibrary("shaders\\Test.ShaderLib");
    ASSERT_TRUE(m_pLib);
  }
  void TearDown() override {
    Vision::Game.DisposeAllEntities();
    VisShaderProvider_cl::GetInstance().Reset();
    Vision::Renderer.GetFrameRecord().Clear();  // the draws the test made by hand
  }
  // The returned pointer is raw and belongs to the technique held in m_spTechnique. A second call
  // replaces that technique, so a test should use one pass at a time. The checks are EXPECT_
  // because the ASSERT_ macros need a function returning void.
  VEventObjectShader* Pass(const char* technique) {
    m_spTechnique = VisShaderProvider_cl::GetInstance().CreateTechnique(technique, nullptr, nullptr, 0, m_pLib);
    EXPECT_TRUE(m_spTechnique && m_spTechnique->GetShaderCount() == 1);
    VCompiledShaderPass* pass = m_spTechnique->GetShader(0);
    EXPECT_TRUE(pass->IsOfType(V_RUNTIME_CLASS(VEventObjectShader)));
    return static_cast<VEventObjectShader*>(pass);
  }
  // Draws the object, then reads register 3 of constant buffer 1, where g_vColors lives. If the
  // pass writes nothing, the result is the colour left by the previous draw.
  static hkvVec4 Drawn(VEventObjectShader* pass, VisTypedEngineObject_cl* object) {
    Vision::RenderLoopHelper.RenderEntityWithShader("System/EventBox.model", *pass, object);
    return pass->GetConstantBuffer(1)->GetRegister(3);
  }
  VShaderEffectLib* m_pLib = nullptr;
  VCompiledTechniquePtr m_spTechnique;
};

TEST_F(EventObjectShaderTest, ClassColoursInTableOrder) {
  VEventObjectShader* pass = Pass("EventObjectEffect");
  EXPECT_EQ(pass->GetColorRegister().GetRegisterIndex(), 3);
  struct Case {
    const char* cls;
    hkvVec4 colour;
  } cases[] = {
      {"VStartEventBox", {0, 1, 0, 0}}, {"VPortalBox", {1, 1, 0, 0}},       {"VMonsterSpawnBox", {0, 0, 1, 0}},
      {"VCheckMonsterSpawnBox", {0, 1, 1, 0}}, {"VWayPoint", {1, 0, 0, 0}}, {"VEscortPoint", {1, 0, 0, 0}},  // an escort point is a waypoint
      {"VSectorBox", {1, 1, 1, 0}},     {"VInterActionBox", {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    auto* o = static_cast<VEventObject*>(Vision::Game.CreateEntity(c.cls, hkvVec3(0, 0, 0)));
    // The alpha of 255 does not matter here: only red, green and blue decide whether the colour
    // counts as black. The expected colours all have 0 as their fourth component.
    o->m_ColorLDR = VColorRef(0, 0, 0, 255);  // black selects the class's colour
    EXPECT_EQ(Drawn(pass, o), c.colour) << c.cls;
    EXPECT_EQ(VEventObjectShader::GetDefaultColor(o), c.colour) << c.cls;
  }
  // Without an object there is no class to look up, and the result is white.
  EXPECT_EQ(VEventObjectShader::GetObjectColor(nullptr), hkvVec4(1, 1, 1, 0));
  EXPECT_EQ(Drawn(pass, nullptr), hkvVec4(1, 1, 1, 0));
}

TEST_F(EventObjectShaderTest, OwnColoursAndOtherObjects) {
  VEventObjectShader* pass = Pass("EventObjectEffect");
  // Constructor colours show until a designer sets black.
  auto* start = static_cast<VEventObject*>(Vision::Game.CreateEntity("VStartEventBox", hkvVec3(0, 0, 0)));
  auto* portal = static_cast<VEventObject*>(Vision::Game.CreateEntity("VPortalBox", hkvVec3(0, 0, 0)));
  EXPECT_EQ(Drawn(pass, portal), hkvVec4(0, 1, 0, 0));  // its constructor's green, not the yellow default
  // One step of blue is enough to count as an own colour, so the result is 1/255 blue and not the
  // class's green.
  start->m_ColorLDR = VColorRef(0, 0, 1, 0);
  EXPECT_EQ(Drawn(pass, start), hkvVec4(0, 0, 1.0f / 255.0f, 0));
  // Channels are divided by 255, so 128 becomes 128/255, while the alpha of 7 is dropped and 0 is
  // written.
  start->m_ColorLDR = VColorRef(255, 128, 0, 7);
  EXPECT_EQ(Drawn(pass, start), hkvVec4(1, 128.0f / 255.0f, 0, 0));
  // An entity that is no event object leaves the constant as it was.
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(0, 0, 0));
  // Taken after the last coloured draw. An unchanged count shows that nothing was written, which
  // the register's value alone could not tell from writing the same colour again.
  const int modified = pass->GetModifiedCount();
  EXPECT_EQ(Drawn(pass, plain), hkvVec4(1, 128.0f / 255.0f, 0, 0));
  EXPECT_EQ(pass->GetModifiedCount(), modified);
  // Other stages do nothing.
  VisRenderItem_t item;
  item.m_pObject = portal;
  // The handler is called directly with a portal, which has a colour to write, so an unchanged
  // count comes from the stage value 6 and not from the object.
  EXPECT_EQ(VEventObjectShader::OnModifyConstants(6, &item, pass), 0);
  EXPECT_EQ(pass->GetModifiedCount(), modified);
}

TEST_F(EventObjectShaderTest, APassWithoutTheConstantDrawsAndWritesNothing) {
  VEventObjectShader* pass = Pass("NoColour");
  // The register is found by the constant's name, and this technique has no g_vColors.
  EXPECT_FALSE(pass->GetColorRegister().IsValid());
  auto* start = static_cast<VEventObject*>(Vision::Game.CreateEntity("VStartEventBox", hkvVec3(0, 0, 0)));
  Vision::RenderLoopHelper.RenderEntityWithShader("System/EventBox.model", *pass, start);
  EXPECT_EQ(pass->GetModifiedCount(), 0);
  // With no register written, the buffer's first modified index is still -1.
  EXPECT_EQ(pass->GetConstantBuffer(1)->m_iFirstModified, -1);
}
}  // namespace
