// The character passes: built the way the engine builds them (a shader library naming
// their classes), they write the constants of the character, its equipment, its
// attached items, fading level entities, level meshes and debris pieces they draw, and
// skip what they must not draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Characters/CAttachItem.h"
#include "Characters/CEquipItem.h"
#include "Characters/CMover.h"
#include "Components/Destruction/VDestructionComponent.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Surfaces/VAlphaStaticEntity_cl.h"
#include "Renderer/ShaderPasses/VCharacterPassCommon.h"
#include "Renderer/ShaderPasses/VCorruptSkinShader.h"
#include "Renderer/ShaderPasses/VDawnreaverBodyShader.h"
#include "Renderer/ShaderPasses/VDawnreaverDefaultToonShader.h"
#include "Renderer/ShaderPasses/VDawnreaverEyeShader.h"
#include "Renderer/ShaderPasses/VDawnreaverHairShader.h"
#include "Renderer/ShaderPasses/VDawnreaverStaticMeshShader.h"
#include "Renderer/ShaderPasses/VDestructionToonShader.h"
#include "Renderer/ShaderPasses/VDiscardShader.h"
#include "Support/EffectTestSupport.h"
#include "Vision/Renderer/VCompiledTechnique.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisRenderLoopHelper_cl.h"
#include "Vision/Renderer/VisShaderProvider_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

// A character whose flag byte, damage-effect rate, discard value and outline switch
// the test sets as the host and the character's own frame would.
class PassTestMover : public CMover {
 public:
  // Takes a whole int, so a test can also set bits beyond the low byte, such as 0x100, and check
  // that they have no effect.
  void SetFlagByte(int v) { m_iValue = v; }
  void SetRate(float r) { m_fDamageEffectRate = r; }
  void SetDiscardValue(float d) { m_fDiscard = d; }
  void SetOutlineRendering(bool on) { m_bOutlineRendering = on; }
  V_DECLARE_DYNCREATE(PassTestMover)
};
// Registers the class under its name. Character() depends on this, because it makes the mover
// through CreateEntity with the string "PassTestMover".
V_IMPLEMENT_DYNCREATE(PassTestMover, CMover, &Vision::GetEngineModule())

namespace {
using V4 = std::vector<float>;

// Every constant of every class (pixel stage unless marked), at registers of the test's choosing.
const char* const kLibrary = "shaders\\CharacterPassTest.ShaderLib";
// Builds one pass element. The bool of each pair is true for a vertex constant, and registers are
// handed out in list order: the toon list gives LightVecDefault vertex 3, globalAlpha pixel 5,
// AttackedColor pixel 6, OutlineThickness vertex 4 and OutlineColor pixel 7. Tests below expect
// such numbers, so reordering a list or inserting a constant changes what they must expect.
std::string PassXml(const char* name, const char* cls, const std::vector<std::pair<const char*, bool>>& constants,
                    const std::vector<const char*>& samplers = {}) {
  std::string s = std::string("<Pass name=\"") + name + "\" class=\"" + cls + "\">";
  // Index 0 counts vertex registers and index 1 pixel registers. The two starts differ, so an
  // index looked up in the wrong stage does not match by chance at the start of a list.
  int reg[2] = {3, 5};  // registers counted per stage from a non-zero start
  for (const auto& c : constants) {
    if (std::string(c.first) == "SocksTexture") {  // a texture whose register is its sampler
      s += "<Constant name=\"SocksTexture\" register=\"1\" type=\"texture\"/>";
      // Leaves the counters alone, so the socks entry takes no pixel register and its place in a
      // list does not move the constants after it.
      continue;
    }
    s += std::string("<Constant name=\"") + c.first + "\" register=\"" + std::to_string(reg[c.second ? 0 : 1]++) +
         "\" type=\"float4\"" + (c.second ? " stage=\"vertex\"" : "") + "/>";
  }
  for (const char* smp : samplers) s += std::string("<Sampler name=\"") + smp + "\"/>";
  return s + "</Pass>";
}
// The stage half of a constant's pair, named so that the lists below stay readable: true puts the
// constant in the vertex stage, false in the pixel stage.
const bool V = true, P = false;
// Builds the library the tests compile. The position of a pass inside its technique is the index
// given to Pass(), so new passes belong at the end of a technique. Each constant list is shared by
// the plain and the outline pass of a technique where it has both, which gives the two the same
// registers.
std::string LibraryXml() {
  const std::vector<std::pair<const char*, bool>> toon = {
      {"LightVecDefault", V}, {"globalAlpha", P}, {"AttackedColor", P}, {"OutlineThickness", V}, {"OutlineColor", P}};
  const std::vector<std::pair<const char*, bool>> hair = {{"LightVecHair", V},       {"hairColor", P},          {"hairColor2", P},
                                                          {"HairDarknessColor", P},  {"HairDarknessColor2", P}, {"ShadowColor", P},
                                                          {"ShadowColor2", P},       {"globalAlpha", P},        {"AttackedColor", P}};
  const std::vector<std::pair<const char*, bool>> body = {{"LightVecBody", V}, {"BodyColor", P},      {"BoneColor", P},
                                                          {"BodyShadowColor", P}, {"ShadowColor", P}, {"RimLightColor2", P},
                                                          {"globalAlpha", P},  {"AttackedColor", P}, {"SocksTexture", P}};
  const std::vector<std::pair<const char*, bool>> corrupt = {{"BodyColor", P},   {"BoneColor", P},     {"BodyShadowColor", P},
                                                             {"ShadowColor", P}, {"globalAlpha", P},   {"AttackedColor", P},
                                                             {"CorruptSkinOffset", P}, {"CenterPos", P}, {"SocksTexture", P}};
  std::string s = "<ShaderLib>";
  // The outline passes are named in mixed case on purpose. ToonOutLiNe, HairLINE and BodyOutline
  // must all be taken as outline passes, and HairLINE has just "line" in it, not "outline".
  s += "<Technique name=\"Toon\">" + PassXml("Toon", "VDawnreaverDefaultToonShader", toon) +
       PassXml("ToonOutLiNe", "VDawnreaverDefaultToonShader", toon) + "</Technique>";
  s += "<Technique name=\"Hair\">" + PassXml("Hair", "VDawnreaverHairShader", hair) +
       PassXml("HairLINE", "VDawnreaverHairShader", hair) + "</Technique>";
  // Body has five passes: 0 is the plain one, 1 the outline, 2 has no body colour, and 3 and 4
  // give the socks texture the registers -3 and 7 although they have a single sampler. The last
  // three exist for missing constants and for registers that name no sampler.
  s += "<Technique name=\"Body\">" + PassXml("Body", "VDawnreaverBodyShader", body, {"BaseTexture", "SocksTexture"}) +
       PassXml("BodyOutline", "VDawnreaverBodyShader", body, {"BaseTexture", "SocksTexture"}) +
       PassXml("BoneOnly", "VDawnreaverBodyShader", {{"BoneColor", P}, {"globalAlpha", P}}) +
       "<Pass name=\"OddSocks\" class=\"VDawnreaverBodyShader\"><Constant name=\"SocksTexture\" register=\"-3\" type=\"texture\"/>"
       "<Sampler name=\"BaseTexture\"/></Pass>"
       "<Pass name=\"FarSocks\" class=\"VDawnreaverBodyShader\"><Constant name=\"SocksTexture\" register=\"7\" type=\"texture\"/>"
       "<Sampler name=\"BaseTexture\"/></Pass></Technique>";
  s += "<Technique name=\"Eye\">" +
       PassXml("Eye", "VDawnreaverEyeShader", {{"LightVecEye", V}, {"BaseTexture", P}, {"globalAlpha", P}, {"AttackedColor", P}}) +
       "</Technique>";
  s += "<Technique name=\"Corrupt\">" + PassXml("Corrupt", "VCorruptSkinShader", corrupt, {"BaseTexture", "SocksTexture"}) + "</Technique>";
  s += "<Technique name=\"Destruction\">" +
       PassXml("Destruction", "VDestructionToonShader", {{"globalAlpha", P}, {"OutlineThickness", V}, {"OutlineColor", P}}) + "</Technique>";
  s += "<Technique name=\"Discard\">" +
       PassXml("Discard", "VDiscardShader",
               {{"globalAlpha", P}, {"AttackedColor", P}, {"OutlineThickness", V}, {"OutlineColor", P}, {"DiscardOffset", P}}) +
       "</Technique>";
  // This constant is spelled with a capital G, unlike globalAlpha in the other passes. The names
  // are matched by exact spelling, so the two must not be merged.
  s += "<Technique name=\"Static\">" + PassXml("Static", "VDawnreaverStaticMeshShader", {{"GlobalAlpha", P}}) + "</Technique>";
  // A pass of no class of this library, with the constants of the toon pass.
  s += "<Technique name=\"Plain\">" + PassXml("Plain", "", toon) + "</Technique>";
  return s + "</ShaderLib>";
}

// What one draw wrote: constant name -> its four floats (both stages), and whether it was drawn.
struct Drawn {
  bool drawn = false;
  std::map<std::string, V4> written;
  bool Has(const char* name) const { return written.count(name) != 0; }
  // A constant that was not written gives an empty vector, not zeros. ExpectV4 then fails on the
  // size, which keeps "written as 0" and "not written" apart.
  V4 Get(const char* name) const {
    auto it = written.find(name);
    return it == written.end() ? V4{} : it->second;
  }
};

// Runs a pass's per-draw callback on one item and collects what it wrote, without the renderer.
// The write marks of both stages are cleared first, because the passes are kept between draws and
// could still carry marks from an earlier one. The callback's answer becomes the drawn flag;
// constants written before a skip are still collected.
Drawn DrawItem(VCompiledShaderPass* pass, VisRenderItem_t& item) {
  Drawn d;
  for (int stage = 0; stage < 2; ++stage)
    if (VShaderConstantBuffer* b = pass->GetConstantBuffer(stage)) b->ClearWritesSinceDraw();
  d.drawn = pass->RunPerDrawCallback(item, "object");
  for (int stage = 0; stage < 2; ++stage) {
    VShaderConstantBuffer* b = pass->GetConstantBuffer(stage);
    for (int i = 0; b && i < b->m_Table.GetCount(); ++i) {
      const VShaderConstantTableEntry_t& e = b->m_Table.Get(i);
      // A table entry holds an index relative to its buffer, so the buffer's first register is
      // added to get the register to ask about.
      const int reg = b->m_iFirstRegister + e.m_iRegisterIndex;
      // A register keeps its value from one draw to the next. The write mark is what tells that
      // this draw set it, so an old value is never reported as new.
      if (!b->WasWrittenSinceDraw(reg)) continue;
      const hkvVec4 v = b->GetRegister(reg);
      // Both stages go into one map by name. That works because no pass of the test library uses
      // the same name in both stages; such a pass would lose its vertex value to the pixel one.
      d.written[e.m_sName] = {v.x, v.y, v.z, v.w};
    }
    if (b) b->ClearWritesSinceDraw();
  }
  return d;
}

// The size check is an ASSERT, which leaves this helper but not the calling test, so later
// expectations still run. It also guards the four element reads below it. The tolerance of 1e-6
// allows for float rounding in colours such as 0.1.
void ExpectV4(const V4& got, const V4& want, const std::string& what) {
  ASSERT_EQ(got.size(), 4u) << what << ": not written";
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[(size_t)i], want[(size_t)i], 1e-6f) << what << " [" << i << "]";
}

struct CharacterPasses : EffectFixture {
  std::map<std::string, VCompiledTechniquePtr> techniques;
  VisSurfacePtr plain = new VisSurface_cl("Skin");
  VisSurfacePtr invisible = new VisSurface_cl("invisible");

  // The light direction has three different numbers and one negative sign, so swapped components
  // or a lost sign show up when a test compares with kLight.
  void SetUp() override {
    EffectFixture::SetUp();
    Vision::Shaders.RegisterLibraryText(kLibrary, LibraryXml().c_str());
    VQuenvarelSceneManager::GetInstance()->SetLightDiretion(hkvVec3(0.25f, -0.5f, 0.75f));
  }
  // Puts back what outlives a test: the outline switch is a static of CMover and the editor flag
  // belongs to the engine. Resetting them here covers a test that stops early with one of them
  // set. The techniques are let go before the shaders are reset, and the base class goes last.
  void TearDown() override {
    CMover::m_bOutlineForcedRendering = false;
    Vision::Editor.SetInEditor(false);
    techniques.clear();
    Vision::Shaders.Reset();
    EffectFixture::TearDown();
  }
  // Makes a technique at its first use and keeps it in the map, which holds the reference. The
  // pass comes back as a plain pointer, usable until TearDown clears the map. Later calls for the
  // same name give the same pass object, so a parameter or register set by one draw is still there
  // for the next. A technique that could not be made gives null and is tried again next time.
  VCompiledShaderPass* Pass(const char* technique, int i = 0) {
    VCompiledTechniquePtr& t = techniques[technique];
    if (!t) {
      VTechniqueConfig cfg;
      t = Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
    }
    return t ? t->GetShader(i) : nullptr;
  }
  // A character with the colours of its equipment.
  PassTestMover* Character(int flags = 0, float rate = 0.5f) {
    auto* m = static_cast<PassTestMover*>(Vision::Game.CreateEntity("PassTestMover", hkvVec3()));
    EXPECT_NE(m, nullptr);
    m->SetFlagByte(flags);
    m->SetRate(rate);
    m->SetGlobalAlpha(0.8f);
    m->SetOutlineThickness(2.5f);
    m->SetOutlineColor(hkvVec3(0.1f, 0.2f, 0.3f));
    m->SetDiscardValue(0.375f);
    // The host may let go of the equipment at a call out (FreeEquipItem), here or in the
    // changes below: it is asked for again after each.
    CEquipItem* const e = m->GetEquipPtr();
    if (!e) return m;
    // Each number occurs once: the first decimal tells the argument, the second the component. A
    // mixed-up colour can thus be read from a failure. From 0.1 to 0.6 the arguments later arrive
    // as hairColor, HairDarknessColor, ShadowColor, hairColor2, HairDarknessColor2 and
    // ShadowColor2.
    e->ChangeHairColor(hkvVec3(0.11f, 0.12f, 0.13f), hkvVec3(0.21f, 0.22f, 0.23f), hkvVec4(0.31f, 0.32f, 0.33f, 0.34f),
                       hkvVec3(0.41f, 0.42f, 0.43f), hkvVec3(0.51f, 0.52f, 0.53f), hkvVec3(0.61f, 0.62f, 0.63f));
    if (m->GetEquipPtr() != e) return m;
    e->ChangeBodyColor(hkvVec3(0.71f, 0.72f, 0.73f), hkvVec3(0.81f, 0.82f, 0.83f), hkvVec4(0.91f, 0.92f, 0.93f, 0.94f));
    if (m->GetEquipPtr() != e) return m;
    // The first of the two colours is the one the body and corrupt skin passes write as
    // ShadowColor. The hair pass has a constant of the same name but fills it from the hair
    // colours.
    e->ChangeSocks("", hkvVec4(0.05f, 0.06f, 0.07f, 0.08f), hkvVec4(0.5f, 0.5f, 0.5f, 0.5f));
    return m;
  }
  static VisRenderItem_t SubmeshItem(VisTypedEngineObject_cl* o, VisSurface_cl* s) {
    VisRenderItem_t item;
    item.m_pObject = o;
    item.m_iKind = VIS_RENDERITEM_ENTITYSUBMESH;
    item.m_iSubmesh = 0;
    item.m_pSurface = s;
    return item;
  }
  // Without a surface of its own the item gets the one named "Skin", so a skip in such a draw does
  // not come from the test for invisible surfaces.
  Drawn DrawSubmesh(VCompiledShaderPass* pass, VisTypedEngineObject_cl* o, VisSurface_cl* s = nullptr) {
    VisRenderItem_t item = SubmeshItem(o, s ? s : plain.GetPtr());
    return DrawItem(pass, item);
  }
  // The item gets neither a surface nor a static sub-mesh. A test that depends on either must use
  // DrawSubmesh or fill in the item itself.
  Drawn DrawKind(VCompiledShaderPass* pass, int kind, VisTypedEngineObject_cl* o = nullptr) {
    VisRenderItem_t item;
    item.m_pObject = o;
    item.m_iKind = kind;
    return DrawItem(pass, item);
  }
  // With a null parent the weapon stays loose. Its alpha should differ from the 0.8 of
  // Character(), because the passes differ in whose alpha they write and the tests tell them apart
  // by the value.
  CAttachItem* Weapon(VisObject3D_cl* parent, float alpha) {
    auto* a = static_cast<CAttachItem*>(Vision::Game.CreateEntity("CAttachItem", hkvVec3()));
    a->SetAlphaValue(nullptr, alpha, false);
    if (parent) a->AttachToParent(parent);
    return a;
  }
};

// The direction from SetUp with a fourth component of 0, which is how the passes write it.
const V4 kLight = {0.25f, -0.5f, 0.75f, 0.0f};
// kOne has 0 in its fourth place, since alpha is repeated in the first three floats. kNone stands
// for a colour that was written as zero, which is not the same as a constant left alone.
const V4 kOne = {1, 1, 1, 0}, kNone = {0, 0, 0, 0};
}  // namespace

// The attacked colour for the flag bytes 0x10, 0x02, 0x02|0x04, 0x20 and none, rate 0.5,
// by each class's rule.
TEST_F(CharacterPasses, AttackedColourFollowsTheRuleOfEachClass) {
  // The columns follow the classes: hair and body use rate, toon uses blockedRate, corrupt skin
  // uses unit and discard uses blockedUnit. Bit 0x10 gives red and comes before 0x02, which gives
  // white; both have the strength 0.5 in the rate columns and 1 in the unit ones. In the blocked
  // columns 0x04 turns 0x02 off, so 0x26 falls through to 0x20 and its fixed 0.1, while 0x06 is
  // left with nothing.
  struct Row {
    int flags;
    V4 rate, blockedRate, unit, blockedUnit;
  };
  const Row rows[] = {
      {0x10, {0.5f, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {0x02, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}},
      {0x06, {0.5f, 0.5f, 0.5f, 0}, kNone, {1, 1, 1, 0}, kNone},
      {0x26, {0.5f, 0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.1f, 0}, {1, 1, 1, 0}, {0.1f, 0.1f, 0.1f, 0}},
      {0x20, {0.1f, 0.1f, 0.1f, 0}, {0.1f, 0.1f, 0.1f, 0}, {0.1f, 0.1f, 0.1f, 0}, {0.1f, 0.1f, 0.1f, 0}},
      {0x12, {0.5f, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
      {0x100, kNone, kNone, kNone, kNone},  // beyond the flag byte
      {0, kNone, kNone, kNone, kNone},
  };
  for (const Row& r : rows) {
    // Each row gets its own character, so no flag or colour is carried over from the row before.
    PassTestMover* m = Character(r.flags, 0.5f);
    const std::string what = "flags " + std::to_string(r.flags);
    ExpectV4(DrawSubmesh(Pass("Toon"), m).Get("AttackedColor"), r.blockedRate, what + " toon");
    ExpectV4(DrawSubmesh(Pass("Hair"), m).Get("AttackedColor"), r.rate, what + " hair");
    ExpectV4(DrawSubmesh(Pass("Body"), m).Get("AttackedColor"), r.rate, what + " body");
    ExpectV4(DrawSubmesh(Pass("Corrupt"), m).Get("AttackedColor"), r.unit, what + " corrupt skin");
    ExpectV4(DrawSubmesh(Pass("Discard"), m).Get("AttackedColor"), r.blockedUnit, what + " discard");
    // The attached weapon behaves like its character.
    CAttachItem* w = Weapon(m, 0.6f);
    ExpectV4(DrawSubmesh(Pass("Discard"), w).Get("AttackedColor"), r.blockedUnit, what + " weapon, discard");
    ExpectV4(DrawSubmesh(Pass("Toon"), w).Get("AttackedColor"), r.blockedRate, what + " weapon, toon");
    // The eye pass has an AttackedColor constant in the library and still writes nothing to it.
    EXPECT_FALSE(DrawSubmesh(Pass("Eye"), m).Has("AttackedColor"));
    // The weapon goes first because it is attached to the character disposed after it.
    w->DisposeObject();
    m->DisposeObject();
  }
}

TEST_F(CharacterPasses, DefaultToonWritesTheCharacterItsWeaponAndEveryOtherEntity) {
  // The rate of 0.25 differs from the 0.5 that Character() uses by default, so a fixed strength
  // would not pass here.
  PassTestMover* m = Character(0x10, 0.25f);
  Drawn d = DrawSubmesh(Pass("Toon"), m);
  EXPECT_TRUE(d.drawn);
  ExpectV4(d.Get("LightVecDefault"), kLight, "light");
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "alpha");
  ExpectV4(d.Get("AttackedColor"), {0.25f, 0, 0, 0}, "attacked");
  ExpectV4(d.Get("OutlineThickness"), {2.5f, 0, 0, 0}, "thickness");
  ExpectV4(d.Get("OutlineColor"), {0.1f, 0.2f, 0.3f, 0}, "outline colour");
  // A part of the character (an entity parented to it) is drawn as the character.
  VisBaseEntity_cl* part = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  part->AttachToParent(m);
  d = DrawSubmesh(Pass("Toon"), part);
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "part alpha");
  ExpectV4(d.Get("OutlineColor"), {0.1f, 0.2f, 0.3f, 0}, "part outline colour");
  // The weapon: its own alpha, the character's attacked colour and thickness, no outline colour.
  CAttachItem* w = Weapon(m, 0.6f);
  d = DrawSubmesh(Pass("Toon"), w);
  ExpectV4(d.Get("LightVecDefault"), kLight, "weapon light");
  ExpectV4(d.Get("globalAlpha"), {0.6f, 0.6f, 0.6f, 0}, "weapon alpha");
  ExpectV4(d.Get("AttackedColor"), {0.25f, 0, 0, 0}, "weapon attacked");
  ExpectV4(d.Get("OutlineThickness"), {2.5f, 0, 0, 0}, "weapon thickness");
  // The register was set by the draws before this one, so comparing values could not show that the
  // weapon leaves it alone. The write marks can.
  EXPECT_FALSE(d.Has("OutlineColor"));
  // A weapon lying about: drawn with the light vector only.
  CAttachItem* loose = Weapon(nullptr, 0.6f);
  d = DrawSubmesh(Pass("Toon"), loose);
  EXPECT_TRUE(d.drawn);
  // One constant and no more: the weapon's alpha of 0.6 is not written once there is no character
  // to belong to.
  EXPECT_EQ(d.written.size(), 1u);
  ExpectV4(d.Get("LightVecDefault"), kLight, "loose weapon light");
  // A fading level entity: its alpha and additive colour.
  auto* fading = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3()));
  fading->SetAlpha(0.4f);
  fading->SetAdditivecolor(hkvVec3(0.3f, 0.2f, 0.1f));
  d = DrawSubmesh(Pass("Toon"), fading);
  ExpectV4(d.Get("globalAlpha"), {0.4f, 0.4f, 0.4f, 0}, "fading alpha");
  ExpectV4(d.Get("AttackedColor"), {0.3f, 0.2f, 0.1f, 0}, "fading additive colour");
  // A plain entity: its own alpha; under another entity: 1.
  VisBaseEntity_cl* plainEntity = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  plainEntity->SetAlpha(0.35f);
  d = DrawSubmesh(Pass("Toon"), plainEntity);
  ExpectV4(d.Get("globalAlpha"), {0.35f, 0.35f, 0.35f, 0}, "entity alpha");
  ExpectV4(d.Get("AttackedColor"), kNone, "entity attacked");
  EXPECT_FALSE(d.Has("OutlineThickness"));
  // The child has the same alpha of 0.35 as its parent and is still drawn with 1, so an entity
  // under a plain parent uses neither its own alpha nor the parent's.
  VisBaseEntity_cl* child = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  child->SetAlpha(0.35f);
  child->AttachToParent(plainEntity);
  d = DrawSubmesh(Pass("Toon"), child);
  ExpectV4(d.Get("globalAlpha"), kOne, "child alpha");
  ExpectV4(d.Get("AttackedColor"), kNone, "child attacked");
  // A weapon carried by a plain entity is drawn as an entity under another kind of parent.
  CAttachItem* carried = Weapon(plainEntity, 0.6f);
  ExpectV4(DrawSubmesh(Pass("Toon"), carried).Get("globalAlpha"), kOne, "weapon of an entity");
}

TEST_F(CharacterPasses, ObjectsWithoutAnEntityGetTheDefaultOrTheirRecordsAlpha) {
  // Debris piece: the record's fifth word is its alpha.
  VDebrisParameter_t record;
  record.m_fAlpha = 0.45f;
  float fifth = 0.0f;
  // Byte 16 is where the fifth four-byte word starts, 4 x 4. Reading the bytes there pins the
  // place of the alpha, so adding or moving a field before it makes this test fail.
  std::memcpy(&fifth, reinterpret_cast<const char*>(&record) + 16, 4);
  EXPECT_EQ(fifth, 0.45f);
  VSmartPtr<VisMeshBufferObject_cl> piece = new VisMeshBufferObject_cl();
  piece->SetUserData(&record);
  VSmartPtr<VisMeshBufferObject_cl> bare = new VisMeshBufferObject_cl();
  const V4 w = {0.45f, 0.45f, 0.45f, 0};

  Drawn d = DrawKind(Pass("Toon"), VIS_RENDERITEM_MESHBUFFEROBJECT, piece);
  ExpectV4(d.Get("globalAlpha"), w, "toon piece");
  ExpectV4(d.Get("AttackedColor"), kNone, "toon piece attacked");
  EXPECT_FALSE(d.Has("LightVecDefault"));
  // With no object at all the toon pass still answers that the item is drawn, but writes nothing,
  // not even the alpha default of 1.
  d = DrawKind(Pass("Toon"), VIS_RENDERITEM_MESHBUFFEROBJECT, nullptr);
  EXPECT_TRUE(d.drawn);
  EXPECT_TRUE(d.written.empty());
  // A piece without a record takes the default alpha of 1, so the record pointer must be tested
  // before it is read.
  ExpectV4(DrawKind(Pass("Toon"), VIS_RENDERITEM_MESHBUFFEROBJECT, bare).Get("globalAlpha"), kOne, "toon bare piece");
  ExpectV4(DrawKind(Pass("Destruction"), VIS_RENDERITEM_MESHBUFFEROBJECT, piece).Get("globalAlpha"), w, "destruction piece");
  ExpectV4(DrawKind(Pass("Destruction"), VIS_RENDERITEM_MESHBUFFEROBJECT, bare).Get("globalAlpha"), kOne, "destruction bare");
  ExpectV4(DrawKind(Pass("Discard"), VIS_RENDERITEM_MESHBUFFEROBJECT, piece).Get("globalAlpha"), w, "discard piece");
  ExpectV4(DrawKind(Pass("Static"), VIS_RENDERITEM_MESHBUFFEROBJECT, piece).Get("GlobalAlpha"), w, "static piece");
  ExpectV4(DrawKind(Pass("Static"), VIS_RENDERITEM_MESHBUFFEROBJECT, bare).Get("GlobalAlpha"), kOne, "static bare");

  // A whole entity (kind 1), an object of another class under kind 7, and no item at all:
  // every class answers its default and draws (the hair pass skips what has no object).
  PassTestMover* m = Character(0x10);
  // The stranger is a mesh buffer object handed in as an entity sub-mesh. The item's kind then
  // promises a class the object does not have, and a pass must check the object's own class before
  // it treats it as an entity.
  VSmartPtr<VisMeshBufferObject_cl> stranger = new VisMeshBufferObject_cl();
  struct Row {
    const char* technique;
    bool drawnWhole, drawnStranger, drawnNull;
    std::vector<const char*> writtenStranger;  // what the stranger under kind 7 receives
  };
  const Row rows[] = {
      {"Toon", true, true, true, {"globalAlpha", "AttackedColor"}},
      {"Hair", false, true, false, {"LightVecHair", "globalAlpha"}},
      {"Body", false, true, true, {"LightVecBody", "globalAlpha"}},
      {"Eye", true, true, true, {}},
      {"Corrupt", false, true, true, {"globalAlpha", "AttackedColor"}},
      {"Destruction", true, true, true, {"globalAlpha"}},
      {"Discard", true, true, true, {"globalAlpha", "AttackedColor"}},
      {"Static", true, true, true, {"GlobalAlpha"}},
  };
  for (const Row& r : rows) {
    VCompiledShaderPass* pass = Pass(r.technique);
    ASSERT_NE(pass, nullptr) << r.technique;
    // Hair, body and corrupt skin skip a whole entity even when it is a character; the other
    // classes draw it.
    EXPECT_EQ(DrawKind(pass, VIS_RENDERITEM_ENTITY, m).drawn, r.drawnWhole) << r.technique;
    d = DrawSubmesh(pass, stranger);
    EXPECT_EQ(d.drawn, r.drawnStranger) << r.technique;
    std::vector<std::string> names;
    for (const auto& kv : d.written) names.push_back(kv.first);
    std::vector<std::string> want(r.writtenStranger.begin(), r.writtenStranger.end());
    // The names come out of a map and are therefore in string order, so the expected names are
    // sorted the same way before the two lists are compared.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << r.technique;
    for (const char* n : {"globalAlpha", "GlobalAlpha"})
      if (d.Has(n)) ExpectV4(d.Get(n), kOne, std::string(r.technique) + " stranger alpha");
    if (d.Has("AttackedColor")) ExpectV4(d.Get("AttackedColor"), kNone, std::string(r.technique) + " stranger attacked");
    // A null item must give the same answer as a missing pass does below. The hair pass is the one
    // class here that skips in both cases.
    EXPECT_EQ(pass->RunConstantsCallback(VSCS_PER_DRAW, nullptr) != VIS_CONSTANTSCALLBACK_SKIPOBJECT, r.drawnNull) << r.technique;
    // The eye pass has no callback, so this check is left out for it. For the others an answer of
    // 0 means that the object is drawn.
    if (auto cb = pass->GetConstantsCallback()) {
      VisRenderItem_t item;
      EXPECT_EQ(cb(VSCS_PER_DRAW, &item, nullptr), r.drawnNull ? 0 : VIS_CONSTANTSCALLBACK_SKIPOBJECT) << r.technique << ": no pass";
    }
  }
}

TEST_F(CharacterPasses, HairBodyAndCorruptSkinWriteTheEquipmentColours) {
  PassTestMover* m = Character(0x20);
  Drawn d = DrawSubmesh(Pass("Hair"), m);
  EXPECT_TRUE(d.drawn);
  ExpectV4(d.Get("LightVecHair"), kLight, "hair light");
  ExpectV4(d.Get("hairColor"), {0.11f, 0.12f, 0.13f, 0}, "hairColor");
  // The fourth float depends on the constant. The hair colours get 0, the darkness colours and
  // ShadowColor2 get 1, and ShadowColor keeps the 0.34 it was given, because it alone among the
  // hair colours was set with four components.
  ExpectV4(d.Get("HairDarknessColor"), {0.21f, 0.22f, 0.23f, 1}, "HairDarknessColor");
  ExpectV4(d.Get("ShadowColor"), {0.31f, 0.32f, 0.33f, 0.34f}, "ShadowColor");
  ExpectV4(d.Get("hairColor2"), {0.41f, 0.42f, 0.43f, 0}, "hairColor2");
  ExpectV4(d.Get("HairDarknessColor2"), {0.51f, 0.52f, 0.53f, 1}, "HairDarknessColor2");
  ExpectV4(d.Get("ShadowColor2"), {0.61f, 0.62f, 0.63f, 1}, "ShadowColor2");
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "hair alpha");
  ExpectV4(d.Get("AttackedColor"), {0.1f, 0.1f, 0.1f, 0}, "hair attacked");
  // Hair skips every kind but entity sub-meshes, after the light vector.
  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3(), "Rock");
  d = DrawKind(Pass("Hair"), VIS_RENDERITEM_STATICSUBMESH, rock);
  EXPECT_FALSE(d.drawn);
  EXPECT_EQ(d.written.size(), 1u);
  ExpectV4(d.Get("LightVecHair"), kLight, "hair light before the skip");
  // A plain entity under the hair pass: alpha 1 only.
  d = DrawSubmesh(Pass("Hair"), Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  ExpectV4(d.Get("globalAlpha"), kOne, "hair entity");
  EXPECT_FALSE(d.Has("hairColor"));

  d = DrawSubmesh(Pass("Body"), m);
  EXPECT_TRUE(d.drawn);
  ExpectV4(d.Get("LightVecBody"), kLight, "body light");
  ExpectV4(d.Get("BodyColor"), {0.71f, 0.72f, 0.73f, 0}, "BodyColor");
  ExpectV4(d.Get("BoneColor"), {0.81f, 0.82f, 0.83f, 0}, "BoneColor");
  ExpectV4(d.Get("BodyShadowColor"), {0.91f, 0.92f, 0.93f, 0.94f}, "BodyShadowColor");
  ExpectV4(d.Get("ShadowColor"), {0.05f, 0.06f, 0.07f, 0.08f}, "socks ShadowColor");
  ExpectV4(d.Get("RimLightColor2"), {1, 1, 1, 1}, "RimLightColor2 (no body part: the default)");
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "body alpha");
  ExpectV4(d.Get("AttackedColor"), {0.1f, 0.1f, 0.1f, 0}, "body attacked");
  // Neither kind stops the body pass, unlike the hair pass, but it writes no colours for them. The
  // same rock is used under both kinds, so for the first one the object does not match its kind
  // either.
  for (int kind : {VIS_RENDERITEM_MESHBUFFEROBJECT, VIS_RENDERITEM_STATICSUBMESH}) {
    d = DrawKind(Pass("Body"), kind, rock);
    EXPECT_TRUE(d.drawn) << kind;
    EXPECT_EQ(d.written.size(), 1u) << kind;  // the light vector
  }

  m->SetDiscardValue(0.375f);
  m->SetScaling(hkvVec3(1, 1, 1));
  d = DrawSubmesh(Pass("Corrupt"), m);
  EXPECT_TRUE(d.drawn);
  ExpectV4(d.Get("BodyColor"), {0.71f, 0.72f, 0.73f, 0}, "corrupt BodyColor");
  ExpectV4(d.Get("BoneColor"), {0.81f, 0.82f, 0.83f, 0}, "corrupt BoneColor");
  ExpectV4(d.Get("BodyShadowColor"), {0.91f, 0.92f, 0.93f, 0.94f}, "corrupt BodyShadowColor");
  ExpectV4(d.Get("ShadowColor"), {0.05f, 0.06f, 0.07f, 0.08f}, "corrupt socks ShadowColor");
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "corrupt alpha");
  ExpectV4(d.Get("CorruptSkinOffset"), {0.375f, 0, 0, 0}, "corrupt offset");
  EXPECT_FALSE(d.Has("CenterPos"));  // a character without model or box: nothing to say
  // With a collision box: its centre and its longest edge.
  const hkvAlignedBBox frame(hkvVec3(-10, -20, 0), hkvVec3(30, 20, 100));
  m->SetCollisionBoundingBox(&frame);
  // The centre is halfway between the corners: (-10 + 30) / 2 = 10, (-20 + 20) / 2 = 0 and (0 +
  // 100) / 2 = 50. The edges are 40, 40 and 100, so the fourth float is 100.
  ExpectV4(DrawSubmesh(Pass("Corrupt"), m).Get("CenterPos"), {10, 0, 50, 100}, "centre and size");
  const hkvAlignedBBox wide(hkvVec3(-60, -5, -5), hkvVec3(60, 5, 5));
  m->SetCollisionBoundingBox(&wide);
  // Here the edges are 120, 10 and 10 around a centre of 0. The longest one lies along x this
  // time, so a pass that always took the height would write 10 and fail.
  ExpectV4(DrawSubmesh(Pass("Corrupt"), m).Get("CenterPos"), {0, 0, 0, 120}, "longest edge along x");
  for (int kind : {VIS_RENDERITEM_MESHBUFFEROBJECT, VIS_RENDERITEM_STATICSUBMESH})
    EXPECT_TRUE(DrawKind(Pass("Corrupt"), kind, rock).drawn) << kind;
}

// The discard time is reset while drawing, under two conditions together: the editor is on and the
// discard value is exactly 0 or 1. The loops try each value in and out of the editor. A value of
// 0.5 is a dissolve under way and must be left to run.
TEST_F(CharacterPasses, CorruptSkinRestartsTheDissolveInTheEditorAtRestOrDissolved) {
  PassTestMover* m = Character();
  for (float d : {0.0f, 1.0f, 0.5f}) {
    for (bool editor : {false, true}) {
      Vision::Editor.SetInEditor(editor);
      m->SetDiscardValue(d);
      // Drawing may change this time, so it is set again for each case. The value -1 cannot be
      // mistaken for a restarted time, which is the animation length plus 3.
      m->SetDiscardTime(-1.0f);
      const Drawn drawn = DrawSubmesh(Pass("Corrupt"), m);
      // The offset written is the discard value in all six cases, so a restart changes the time
      // and not what this draw shows.
      ExpectV4(drawn.Get("CorruptSkinOffset"), {d, 0, 0, 0}, "offset");
      const bool restarted = editor && (d == 0.0f || d == 1.0f);
      EXPECT_FLOAT_EQ(m->GetDiscardTime(), restarted ? m->GetCurrentAnimationLength() + 3.0f : -1.0f) << d << " " << editor;
    }
  }
}

TEST_F(CharacterPasses, DiscardWritesTheCharacterItsWeaponAndItsDiscardValue) {
  PassTestMover* m = Character(0x02);
  Drawn d = DrawSubmesh(Pass("Discard"), m);
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "alpha");
  // The strength is 1 although the character's rate is 0.5: the discard pass does not scale the
  // attacked colour.
  ExpectV4(d.Get("AttackedColor"), {1, 1, 1, 0}, "attacked");
  ExpectV4(d.Get("OutlineThickness"), {2.5f, 0, 0, 0}, "thickness");
  ExpectV4(d.Get("OutlineColor"), {0.1f, 0.2f, 0.3f, 0}, "outline colour");
  ExpectV4(d.Get("DiscardOffset"), {0.375f, 0, 0, 0}, "discard");
  VisBaseEntity_cl* part = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  part->AttachToParent(m);
  d = DrawSubmesh(Pass("Discard"), part);
  ExpectV4(d.Get("OutlineColor"), {0.1f, 0.2f, 0.3f, 0}, "part outline colour");
  EXPECT_FALSE(d.Has("DiscardOffset"));  // only the character itself
  d = DrawSubmesh(Pass("Discard"), Weapon(m, 0.6f));
  // The weapon's own alpha is 0.6, and the discard pass passes over it for the character's 0.8.
  // The toon pass does the opposite and writes the 0.6.
  ExpectV4(d.Get("globalAlpha"), {0.8f, 0.8f, 0.8f, 0}, "weapon: the character's alpha");
  ExpectV4(d.Get("OutlineThickness"), {2.5f, 0, 0, 0}, "weapon thickness");
  EXPECT_FALSE(d.Has("OutlineColor"));
  EXPECT_FALSE(d.Has("DiscardOffset"));
  d = DrawSubmesh(Pass("Discard"), Weapon(nullptr, 0.6f));
  EXPECT_TRUE(d.drawn);
  // A loose weapon gets nothing at all here. Under the toon pass it still gets the light vector,
  // for which the discard pass has no constant.
  EXPECT_TRUE(d.written.empty());
  d = DrawSubmesh(Pass("Discard"), Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3()));
  ExpectV4(d.Get("globalAlpha"), kOne, "entity alpha");
  ExpectV4(d.Get("AttackedColor"), kNone, "entity attacked");
  // Other kinds: alpha 1.
  d = DrawKind(Pass("Discard"), VIS_RENDERITEM_ENTITY, m);
  EXPECT_EQ(d.written.size(), 1u);
  ExpectV4(d.Get("globalAlpha"), kOne, "whole entity");
}

TEST_F(CharacterPasses, StaticMeshPassFadesFlaggedInstancesAndFadingEntities) {
  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3(), "Rock");
  rock->SetSubmeshCount(1);
  // Bit 0x40 alone decides. 0x41 shows that another bit beside it does no harm, and 0x80 that a
  // neighbouring bit does not count.
  for (unsigned int flags : {0x0u, 0x40u, 0x41u, 0x80u}) {
    rock->SetInstanceFlags(flags);
    VisRenderItem_t item;
    item.m_pObject = rock;
    item.m_iKind = VIS_RENDERITEM_STATICSUBMESH;
    item.m_iSubmesh = 0;
    // DrawKind does not fill in the static sub-mesh, so this item is built by hand. The sub-mesh
    // count was set to 1 above so that there is an instance 0 to take.
    item.m_pStaticSubmesh = rock->GetSubmeshInstance(0);
    const float v = (flags & 0x40) ? 0.7f : 1.0f;
    const Drawn d = DrawItem(Pass("Static"), item);
    EXPECT_TRUE(d.drawn);
    ExpectV4(d.Get("GlobalAlpha"), {v, v, v, 0}, "flags " + std::to_string(flags));
  }
  auto* fading = static_cast<VAlphaStaticEntity_cl*>(Vision::Game.CreateEntity("VAlphaStaticEntity_cl", hkvVec3()));
  fading->SetAlpha(0.4f);
  // For a fading entity the alpha goes into the first float and the rest are 0, whereas the
  // instances above get it in three floats. This holds for a sub-mesh and for the whole entity.
  ExpectV4(DrawSubmesh(Pass("Static"), fading).Get("GlobalAlpha"), {0.4f, 0, 0, 0}, "fading entity");
  ExpectV4(DrawKind(Pass("Static"), VIS_RENDERITEM_ENTITY, fading).Get("GlobalAlpha"), {0.4f, 0, 0, 0}, "fading whole entity");
  // The character's own alpha of 0.8 is not used by this pass; anything but a fading entity falls
  // back to 1.
  ExpectV4(DrawSubmesh(Pass("Static"), Character()).Get("GlobalAlpha"), kOne, "character");
}

TEST_F(CharacterPasses, OutlinePassesAreSkippedForCharactersWithoutOutlines) {
  PassTestMover* m = Character();
  m->SetOutlineRendering(false);
  CAttachItem* w = Weapon(m, 0.6f);
  struct Row {
    const char* technique;
    int outlinePass;
  };
  for (const Row& r : {Row{"Toon", 1}, Row{"Hair", 1}, Row{"Body", 1}}) {
    VCompiledShaderPass* plainPass = Pass(r.technique, 0);
    VCompiledShaderPass* outline = Pass(r.technique, r.outlinePass);
    EXPECT_TRUE(VCharacterPassCommon::IsOutlinePass(outline)) << outline->GetName();
    EXPECT_FALSE(VCharacterPassCommon::IsOutlinePass(plainPass)) << plainPass->GetName();
    EXPECT_TRUE(DrawSubmesh(plainPass, m).drawn) << r.technique;
    // An outline pass needs either the character's own switch or the static one. The steps below
    // turn on one at a time and turn it off again, so each is shown to be enough alone and the
    // next row starts with both off.
    EXPECT_FALSE(DrawSubmesh(outline, m).drawn) << r.technique;
    CMover::m_bOutlineForcedRendering = true;
    EXPECT_TRUE(DrawSubmesh(outline, m).drawn) << r.technique << " forced";
    CMover::m_bOutlineForcedRendering = false;
    m->SetOutlineRendering(true);
    EXPECT_TRUE(DrawSubmesh(outline, m).drawn) << r.technique << " own outline";
    m->SetOutlineRendering(false);
  }
  // The weapon of a character without outlines under the outline toon pass.
  EXPECT_FALSE(DrawSubmesh(Pass("Toon", 1), w).drawn);
  EXPECT_TRUE(DrawSubmesh(Pass("Toon", 0), w).drawn);
  // The body pass writes its constants before it skips.
  Drawn d = DrawSubmesh(Pass("Body", 1), m);
  EXPECT_FALSE(d.drawn);
  // The outline test comes late in the body pass, after the colours. Its test for an invisible
  // surface comes earlier, when just the light vector has been written.
  EXPECT_TRUE(d.Has("BodyColor"));
  // The discard pass has no outline test.
  EXPECT_TRUE(DrawSubmesh(Pass("Discard"), m).drawn);
}

TEST_F(CharacterPasses, InvisibleSurfacesAreSkipped) {
  PassTestMover* m = Character(0x10);
  // The toon pass tests the surface first; hair and body have written their light vector.
  const std::pair<const char*, size_t> rows[] = {{"Toon", 0}, {"Hair", 1}, {"Body", 1}};
  // The number in each row is how many constants had been written when the pass gave up, which
  // pins where in the callback the surface test stands.
  for (const auto& [technique, written] : rows) {
    const Drawn d = DrawSubmesh(Pass(technique), m, invisible);
    EXPECT_FALSE(d.drawn) << technique;
    EXPECT_EQ(d.written.size(), written) << technique;
    // The same character and pass with the plain surface are drawn, so the skip above is due to
    // the surface alone.
    EXPECT_TRUE(DrawSubmesh(Pass(technique), m, plain).drawn) << technique;
  }
  // A surface whose name only contains the word is drawn.
  VisSurfacePtr almost = new VisSurface_cl("invisible_cape");
  EXPECT_TRUE(DrawSubmesh(Pass("Toon"), m, almost).drawn);
}

// Each constant needs its own index test. This pass has BoneColor and globalAlpha but no
// BodyColor, so a callback that guarded both colours by the index of BodyColor would lose the bone
// colour. Constants that are missing must read -1.
TEST_F(CharacterPasses, EachRegisterIsWrittenOnlyWhenItsOwnConstantExists) {
  PassTestMover* m = Character(0x10);
  VCompiledShaderPass* boneOnly = Pass("Body", 2);
  auto* body = vdynamic_cast<VDawnreaverBodyShader>(boneOnly);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetColorConstant(), -1);
  EXPECT_EQ(body->GetBoneColorConstant(), 5);
  EXPECT_EQ(body->GetAlphaConstant(), 6);
  EXPECT_EQ(body->GetLightVecConstant(), -1);
  const Drawn d = DrawSubmesh(boneOnly, m);
  EXPECT_TRUE(d.drawn);
  EXPECT_EQ(d.written.size(), 2u);
  ExpectV4(d.Get("BoneColor"), {0.81f, 0.82f, 0.83f, 0}, "bone colour without body colour");
  // The register numbers are the table's.
  auto* hair = vdynamic_cast<VDawnreaverHairShader>(Pass("Hair"));
  ASSERT_NE(hair, nullptr);
  // These follow from the order of the hair list: the light vector is vertex register 3, and the
  // eight pixel constants run from hairColor at 5 to AttackedColor at 12. The getters below are
  // listed in that same order; the mask colours are the two darkness constants.
  const int want[] = {3, 5, 6, 7, 8, 9, 10, 11, 12};
  const int got[] = {hair->GetLightVecConstant(),    hair->GetColorConstant(),        hair->GetColor2Constant(),
                     hair->GetMaskColorConstant(),   hair->GetMaskColor2Constant(),   hair->GetShadowColorConstant(),
                     hair->GetShadowColor2Constant(), hair->GetAlphaConstant(),       hair->GetAttackedColorConstant()};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << i;
  auto* eye = vdynamic_cast<VDawnreaverEyeShader>(Pass("Eye"));
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye->GetLightVecConstant(), 3);
  EXPECT_EQ(eye->GetTextureConstant(), 5);
  EXPECT_EQ(eye->GetAlphaConstant(), 6);
  EXPECT_EQ(eye->GetAttackedColorConstant(), 7);
  EXPECT_EQ(eye->GetConstantsCallback(), nullptr);
  // The eye pass looks up its indices but has no callback, so none of these registers is written
  // when it draws.
  EXPECT_TRUE(DrawSubmesh(eye, m).written.empty());
  auto* bodyFull = vdynamic_cast<VDawnreaverBodyShader>(Pass("Body"));
  EXPECT_EQ(bodyFull->GetSockTextureConstant(), 1);  // the sampler index
  auto* destruction = vdynamic_cast<VDestructionToonShader>(Pass("Destruction"));
  EXPECT_EQ(destruction->GetOutlineThicknessConstant(), 3);
  // The thickness is the first vertex constant, at 3, and is not counted among the pixel ones.
  // That leaves globalAlpha at 5 and the outline colour at 6.
  EXPECT_EQ(destruction->GetOutlineColorConstant(), 6);
  auto* discard = vdynamic_cast<VDiscardShader>(Pass("Discard"));
  EXPECT_EQ(discard->GetDiscardOffset(), 8);
  discard->UpdateShaderParameters();  // does nothing
  auto* corrupt = vdynamic_cast<VCorruptSkinShader>(Pass("Corrupt"));
  EXPECT_EQ(corrupt->GetCenterPosConstant(), 12);
  EXPECT_EQ(vdynamic_cast<VDawnreaverStaticMeshShader>(Pass("Static"))->GetAlphaConstant(), 5);
}

// Indices are looked up when a pass is compiled, not when it is created. A pass made directly from
// its type has to keep -1 in them, and drawing with it must neither fail nor write anything.
TEST_F(CharacterPasses, IndicesAreMinusOneBeforeCompilingAndNothingIsWritten) {
  PassTestMover* m = Character(0x10);
  const char* classes[] = {"VDawnreaverDefaultToonShader", "VDawnreaverHairShader", "VDawnreaverBodyShader",
                           "VDawnreaverEyeShader",         "VCorruptSkinShader",    "VDestructionToonShader",
                           "VDiscardShader",               "VDawnreaverStaticMeshShader"};
  for (const char* cls : classes) {
    // The classes are found by name at run time, so a class that is not registered fails here with
    // its own name in the message.
    const VType* type = VType::FindType(cls);
    ASSERT_NE(type, nullptr) << cls;
    EXPECT_TRUE(type->IsDerivedFrom(V_RUNTIME_CLASS(VCompiledShaderPass))) << cls;
    VCompiledShaderPassPtr pass = static_cast<VCompiledShaderPass*>(type->CreateInstance());
    EXPECT_EQ(pass->GetConstantsCallback(), nullptr) << cls;
    // The same constants as a compiled pass, but no PostCompileFunction yet.
    pass->CreateConstantBuffer(0);
    pass->CreateConstantBuffer(1);
    // The toon pass's tables are copied in entry by entry. The constants therefore exist in the
    // new pass, and an empty result below shows that the indices were never looked up, not that
    // there was nothing to write to.
    VCompiledShaderPass* compiled = Pass("Toon");
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < compiled->GetConstantBuffer(s)->m_Table.GetCount(); ++i)
        pass->GetConstantBuffer(s)->m_Table.Add(compiled->GetConstantBuffer(s)->m_Table.Get(i));
    if (auto* toon = vdynamic_cast<VDawnreaverDefaultToonShader>(pass)) {
      EXPECT_EQ(toon->GetAlphaConstant(), -1);
      EXPECT_EQ(toon->GetLightVecConstant(), -1);
      EXPECT_EQ(toon->GetOutlineColorConstant(), -1);
    }
    if (auto* body = vdynamic_cast<VDawnreaverBodyShader>(pass)) { EXPECT_EQ(body->GetSockTextureConstant(), -1); }
    if (auto* s = vdynamic_cast<VDawnreaverStaticMeshShader>(pass)) { EXPECT_EQ(s->GetAlphaConstant(), -1); }
    const Drawn d = DrawSubmesh(pass, m);
    // There is no callback yet, and without one the object counts as drawn.
    EXPECT_TRUE(d.drawn) << cls;
    EXPECT_TRUE(d.written.empty()) << cls;
  }
}

// The per-object callbacks are exported, so a host may hand one a pass of another class.
// Such a pass counts as no pass: nothing is read from it or written into it, and the
// object is drawn (the hair pass skips it, as it does without a pass).
TEST_F(CharacterPasses, ACallbackGivenAPassOfAnotherClassTreatsItAsNoPass) {
  PassTestMover* m = Character(0x10);
  struct Callback {
    // The class and its exported callback, then a technique whose pass has another class, then the
    // answer expected for a foreign pass. The toon callback is tried with the static mesh pass,
    // because the Toon technique would give it a pass of its own class.
    const char* cls;
    VShaderPassConstantsCallback callback;
    const char* otherTechnique;  // a character pass of another class
    int answer;
  };
  const Callback callbacks[] = {
      {"VDawnreaverDefaultToonShader", &VDawnreaverDefaultToonShader::PerObjectCallback, "Static", 0},
      {"VDawnreaverHairShader", &VDawnreaverHairShader::PerObjectCallback, "Toon", VIS_CONSTANTSCALLBACK_SKIPOBJECT},
      {"VDawnreaverBodyShader", &VDawnreaverBodyShader::PerObjectCallback, "Toon", 0},
      {"VCorruptSkinShader", &VCorruptSkinShader::PerObjectCallback, "Toon", 0},
      {"VDestructionToonShader", &VDestructionToonShader::PerObjectCallback, "Toon", 0},
      {"VDiscardShader", &VDiscardShader::PerObjectCallback, "Toon", 0},
      {"VDawnreaverStaticMeshShader", &VDawnreaverStaticMeshShader::PerObjectCallback, "Toon", 0},
  };
  // This pass has the toon constants but is of the engine's base class, so a callback that trusted
  // the names or skipped the class test would have registers to write to. The type check below
  // makes sure it is the base class exactly.
  VCompiledShaderPass* classless = Pass("Plain");
  ASSERT_NE(classless, nullptr);
  ASSERT_EQ(classless->GetTypeId(), V_RUNTIME_CLASS(VCompiledShaderPass));
  for (const Callback& c : callbacks) {
    VCompiledShaderPass* other = Pass(c.otherTechnique);
    ASSERT_NE(other, nullptr) << c.cls;
    ASSERT_STRNE(other->GetTypeId()->GetName(), c.cls);
    for (VCompiledShaderPass* pass : {classless, other}) {
      // The passes are shared with the other rows and may carry marks from earlier calls. Without
      // this the check after the callback could report writes it did not make.
      for (int stage = 0; stage < 2; ++stage)
        if (VShaderConstantBuffer* b = pass->GetConstantBuffer(stage)) b->ClearWritesSinceDraw();
      VisRenderItem_t item = SubmeshItem(m, plain.GetPtr());
      EXPECT_EQ(c.callback(VSCS_PER_DRAW, &item, pass), c.answer) << c.cls << " with " << pass->GetName();
      for (int stage = 0; stage < 2; ++stage)
        if (VShaderConstantBuffer* b = pass->GetConstantBuffer(stage)) { EXPECT_FALSE(b->HasWritesSinceDraw()) << c.cls << " with " << pass->GetName(); }
    }
  }
}

TEST_F(CharacterPasses, SocksTextureParameterTakesTheSurfacesTexture) {
  for (const char* technique : {"Body", "Corrupt"}) {
    VCompiledShaderPass* pass = Pass(technique);
    const VShaderConstantTableEntry_t* e = pass->GetConstantBuffer(1)->m_Table.FindByName("SocksTexture");
    ASSERT_NE(e, nullptr);
    // For a texture entry the register is the sampler's index. Here it is 1, the second of the two
    // samplers in the pass.
    const int sampler = e->m_iRegisterIndex;
    EXPECT_EQ(pass->GetSamplerTextureType(sampler), 0);
    // Names are compared with their letter case, so the lower-case spelling is not taken for the
    // socks parameter.
    EXPECT_FALSE(pass->UpdateShaderParam("sockstexture", "x"));  // no entry of that spelling: the engine's answer
    // The text given as the value plays no part: "x" here and "1" further down both lead to the
    // same texture type on the sampler.
    EXPECT_TRUE(pass->UpdateShaderParam("SocksTexture", "x"));
    EXPECT_EQ(pass->GetSamplerTextureType(sampler), 4) << technique;
    // Every other parameter goes to the engine: written into its constant.
    EXPECT_TRUE(pass->UpdateShaderParam("BodyColor", "0.5,0.25,0.125,1"));
    const int reg = pass->GetConstantBuffer(1)->m_Table.FindByName("BodyColor")->m_iRegisterIndex;
    // Four different numbers are given, so reading 0.25 back as the second component shows that
    // the text was split and stored in order.
    EXPECT_FLOAT_EQ(pass->GetConstantBuffer(1)->GetRegister(reg).y, 0.25f);
    EXPECT_FALSE(pass->UpdateShaderParam("NoSuchConstant", "1"));
  }
  // A technique's parameter text reaches the same operation.
  VTechniqueConfig cfg;
  // Made directly and not through Pass(), which hands over no parameter text. The text is a row of
  // name=value parts, each ended by a semicolon.
  VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique("Body", "SocksTexture=1;BodyColor=0.5,0.5,0.5,1;", &cfg, 0,
                                                            Vision::Shaders.LoadShaderLibrary(kLibrary));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetShader(0)->GetSamplerTextureType(vdynamic_cast<VDawnreaverBodyShader>(t->GetShader(0))->GetSockTextureConstant()),
            4);
  // An entry whose register names no sampler of the pass: taken, and no sampler changes.
  for (int p : {3, 4}) {
    // These passes carry the registers -3 and 7, while their one sampler has index 0. Both ends of
    // the range must be tested before a sampler is touched; the parameter still counts as handled.
    VCompiledShaderPass* odd = Pass("Body", p);
    EXPECT_TRUE(odd->UpdateShaderParam("SocksTexture", "1")) << odd->GetName();
    EXPECT_EQ(odd->GetSamplerTextureType(0), 0) << odd->GetName();
    EXPECT_EQ(odd->GetSamplerCount(), 1) << odd->GetName();
  }
  // The hair pass has no such parameter.
  EXPECT_FALSE(Pass("Hair")->UpdateShaderParam("SocksTexture", "1"));
}

// The passes through the renderer's own draws: a character's sub-mesh, a static sub-mesh
// and a debris piece, with the constants in the draw records.
TEST_F(CharacterPasses, TheRendererDrawsWithTheConstantsThePassesWrite) {
  PassTestMover* m = Character(0x10, 0.5f);
  // Two sub-meshes of one character in one call: the first has a plain surface and the toon pass,
  // the second an invisible surface and the hair pass. One draw and one skip are expected.
  VisDrawCallInfo_t calls[2];
  calls[0].Set(0, plain, Pass("Toon"));
  calls[1].Set(1, invisible, Pass("Hair"));
  // The counts below are taken over the whole frame record, so it has to start empty.
  Vision::Renderer.GetFrameRecord().Clear();
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(m, 2, calls);
  const auto draws = Vision::Renderer.GetFrameRecord().GetDraws("Toon");
  ASSERT_EQ(draws.size(), 1u);
  const VisDrawConstant_t* alpha = draws[0]->FindConstant("globalAlpha");
  ASSERT_NE(alpha, nullptr);
  ExpectV4(alpha->m_Values, {0.8f, 0.8f, 0.8f, 0}, "drawn alpha");
  EXPECT_TRUE(Vision::Renderer.GetFrameRecord().GetDraws("Hair").empty());  // the invisible surface
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("skip"), 1);

  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3(), "Rock");
  rock->SetInstanceFlags(0x40);
  VisSurfacePtr stone = new VisSurface_cl("Stone");
  // Pass() is called for its side effect as well: it fills the map entry that is read right after
  // it. Without that call the surface would get no technique.
  stone->SetEffect(nullptr, Pass("Static") ? techniques["Static"].GetPtr() : nullptr);
  VisStaticSubmeshInstance_cl sub(rock, 0, stone);
  VisStaticGeometryInstanceCollection_cl list(0, 4);
  list.AppendEntry(&sub);
  Vision::RenderLoopHelper.RenderStaticGeometrySurfaceShaders(list, 0);
  const auto statics = Vision::Renderer.GetFrameRecord().GetDraws("Static");
  // The instance was flagged with 0x40, so the alpha in the draw record is the 0.7 that the pass
  // writes for such instances, this time after going through the renderer.
  ASSERT_EQ(statics.size(), 1u);
  ASSERT_NE(statics[0]->FindConstant("GlobalAlpha"), nullptr);
  ExpectV4(statics[0]->FindConstant("GlobalAlpha")->m_Values, {0.7f, 0.7f, 0.7f, 0}, "static draw");
}
