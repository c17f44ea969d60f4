// The effect passes that a shader library names by class: the distortion pass of the
// trail, the particle haze, the particle-mesh passes and the passes of text, pictures
// and billboards placed in the world. Each is built the way the engine builds it (a
// library with the class attribute), drawn through the render-loop helper, and its
// registers and samplers are read back from the draw records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Effects/GameParticleMesh_cl.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/ShaderPasses/VDistortionShader.h"
#include "Renderer/ShaderPasses/VParticleCellObjectShader.h"
#include "Renderer/ShaderPasses/VParticleHazeShader.h"
#include "Renderer/ShaderPasses/VParticleObjectShader.h"
#include "Renderer/Frame/VShaderConstantHelper.h"
#include "Renderer/ShaderPasses/VText3DShaderShader.h"
#include "Renderer/ShaderPasses/VTexure3DBillboardShader.h"
#include "Renderer/ShaderPasses/VTexure3DShaderShader.h"
#include "Renderer/ShaderPasses/VWorldObjectRecord.h"
#include "Support/EffectTestSupport.h"
#include "Support/EngineScopes.h"
#include "Vision/Renderer/VisMeshBufferObject_cl.h"
#include "Vision/Renderer/VisRenderableTexture_cl.h"
#include "Vision/Renderer/VisSceneVisibility_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/Renderer/VisVisibilityZone_cl.h"
#include "Vision/VisCamera_cl.h"

namespace {
// This key ties the text to its users: SetUp registers the library text under it and
// LoadShaderLibrary asks for the same string, so a test that creates a technique by hand must pass
// it too.
const char* const kLibrary = "shaders\\EffectPasses.ShaderLib";

// One technique per pass; the "Bare" passes have none of their constants, the partial
// ones only some, and "Misplaced" has the text constants in the pixel stage.
const char* const kLibraryText =
    "<ShaderLib>"
    "<Technique name=\"Haze\"><Pass name=\"Haze\" class=\"VParticleHazeShader\">"
    "<Constant name=\"other\" register=\"0\" type=\"float4\"/>"
    "<Constant name=\"distortionScale\" register=\"3\" type=\"float4\"/>"
    "<Sampler name=\"BaseTexture\"/><Sampler name=\"FrameBufferTex\"/></Pass></Technique>"
    "<Technique name=\"HazeScaleOnly\"><Pass name=\"HazeScaleOnly\" class=\"VParticleHazeShader\">"
    "<Constant name=\"distortionScale\" register=\"1\" type=\"float4\"/></Pass></Technique>"
    "<Technique name=\"HazeBare\"><Pass name=\"HazeBare\" class=\"VParticleHazeShader\"/></Technique>"
    "<Technique name=\"Particle\"><Pass name=\"Particle\" class=\"VParticleObjectShader\">"
    "<Constant name=\"globalAlpha\" register=\"2\" type=\"float4\"/><Sampler name=\"BaseTexture\"/></Pass></Technique>"
    "<Technique name=\"ParticleCell\"><Pass name=\"ParticleCell\" class=\"VParticleCellObjectShader\">"
    "<Constant name=\"globalAlpha\" register=\"0\" type=\"float4\"/></Pass></Technique>"
    "<Technique name=\"ParticleBare\"><Pass name=\"ParticleBare\" class=\"VParticleObjectShader\"/></Technique>"
    "<Technique name=\"Text\"><Pass name=\"Text\" class=\"VText3DShaderShader\">"
    "<Constant name=\"vViewportSize\" register=\"1\" type=\"float4\" stage=\"vertex\"/>"
    "<Constant name=\"fTextHalfWidth\" register=\"4\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "<Technique name=\"TextWidthOnly\"><Pass name=\"TextWidthOnly\" class=\"VText3DShaderShader\">"
    "<Constant name=\"fTextHalfWidth\" register=\"0\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "<Technique name=\"TextMisplaced\"><Pass name=\"TextMisplaced\" class=\"VText3DShaderShader\">"
    "<Constant name=\"vViewportSize\" register=\"1\" type=\"float4\"/>"
    "<Constant name=\"fTextHalfWidth\" register=\"4\" type=\"float4\"/></Pass></Technique>"
    "<Technique name=\"Texture\"><Pass name=\"Texture\" class=\"VTexure3DShaderShader\">"
    "<Constant name=\"vViewportSize\" register=\"0\" type=\"float4\" stage=\"vertex\"/>"
    "<Constant name=\"vTexSize\" register=\"1\" type=\"float4\" stage=\"vertex\"/>"
    "<Constant name=\"vPosOffset\" register=\"2\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "<Technique name=\"TextureOffsetOnly\"><Pass name=\"TextureOffsetOnly\" class=\"VTexure3DShaderShader\">"
    "<Constant name=\"vPosOffset\" register=\"5\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "<Technique name=\"Billboard\"><Pass name=\"Billboard\" class=\"VTexure3DBillboardShader\">"
    "<Constant name=\"ShapeParameters\" register=\"3\" type=\"float4\" stage=\"vertex\"/>"
    "<Constant name=\"vTexSize\" register=\"5\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "<Technique name=\"BillboardShapeOnly\"><Pass name=\"BillboardShapeOnly\" class=\"VTexure3DBillboardShader\">"
    "<Constant name=\"ShapeParameters\" register=\"0\" type=\"float4\" stage=\"vertex\"/></Pass></Technique>"
    "</ShaderLib>";

// A float's bits, so that a record of floats can be written as the host writes it.
struct WorldRecord {
  // The picture and billboard tests fill the words in this order: 0 and 1 the size, 2 and 3 the
  // start and end of the fade, 4 and 5 the offset. The text pass takes word 0 alone, as the half
  // width.
  float words[6];
};

// Gives back a copy, and an empty vector for a null draw or a constant that was not written. A
// test can therefore chain it onto OnlyDraw without a check: ExpectFloats then reports a wrong
// size and no null pointer is followed.
std::vector<float> Values(const VisDrawRecord_t* d, const char* name) {
  const VisDrawConstant_t* c = d ? d->FindConstant(name) : nullptr;
  return c ? c->m_Values : std::vector<float>();
}

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  // The size is checked first because the loop below indexes both vectors by the wanted length.
  // ASSERT leaves this helper only, so the calling test goes on after the failure.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " [" << i << "]";
}

VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// The scene manager initialised with a 1920 x 1080 view, and the test library.
struct EffectPassFixture : EffectFixture {
  // Holds a reference to each technique that Pass creates. Pass hands out bare pointers into these
  // techniques, so they stay usable until TearDown clears the list.
  std::vector<VCompiledTechniquePtr> techniques;
  void SetUp() override {
    EffectFixture::SetUp();
    // The scene manager is initialised before the resize so that it is there to take the new view
    // size; the haze tests rely on the screen copy it makes, the text and picture tests on the
    // 1920 x 1080 they read back.
    SM()->Init();
    Resize(1920, 1080);
    // Registered anew for each test, since TearDown resets the shader manager.
    Vision::Shaders.RegisterLibraryText(kLibrary, kLibraryText);
    // Fade distances are measured from the main camera, so each test starts with it at a known
    // place.
    VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(0, 0, 0));
  }
  void TearDown() override {
    // The zones a test made go with it, however it ended.
    VisSceneVisibility_cl::GetInstance().RemoveAllZones();
    // The techniques go before the shader manager is reset and before the base fixture takes the
    // engine down; pointers that Pass returned are dead from here on.
    techniques.clear();
    // The view rate is static and outlives the fixture. Left at 2, it would double the picture
    // sizes that the next test reads.
    VTexure3DShaderShader::ResetViewRate();
    SM()->Destroy();
    Vision::Shaders.Reset();
    EffectFixture::TearDown();
  }
  // Changes the view size the way the host does, by firing the editor's resize callback. The data
  // object lives on the stack, so it is good only while the callbacks run.
  static void Resize(int w, int h) {
    VisVideoChangedDataObject_cl d(&Vision::Callbacks.OnEditorViewResized, w, h);
    Vision::Callbacks.OnEditorViewResized.TriggerCallbacks(&d);
  }
  // Returns the first pass of a technique from the test library as class T. Null means either that
  // the technique could not be created or that its pass is of another class, so one ASSERT_NE in
  // the test covers both.
  template <class T>
  T* Pass(const char* technique) {
    VTechniqueConfig cfg;
    VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique(technique, nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
    if (!t) return nullptr;
    // The reference is stored before the bare pointer goes out; with only the local one, the pass
    // could go when this function returns.
    techniques.push_back(t);
    // Index 0 is enough because each technique in the library text has a single pass.
    return vdynamic_cast<T>(t->GetShader(0));
  }
  // A mesh-buffer object at the position with the record (null: none).
  static VisMeshBufferObjectPtr Object(const char* key, const hkvVec3& pos, void* record) {
    // The record goes in as a bare pointer with no size, so it has to stay alive in the test for
    // as long as the object is drawn, and the passes have to know how many words they may read.
    VisMeshBufferObjectPtr o = new VisMeshBufferObject_cl();
    o->SetObjectKey(key);
    o->SetPosition(pos);
    o->SetUserData(record);
    return o;
  }
  // Draws the objects with the pass as mesh-buffer objects (kind 4); the draws and skips
  // of this call.
  static const VisFrameRecord_cl& DrawObjects(VCompiledShaderPass& pass, const std::vector<VisMeshBufferObject_cl*>& objects) {
    VisMeshBufferObjectCollection_cl list;
    for (VisMeshBufferObject_cl* o : objects) list.AppendEntry(o);
    // Cleared first so that the draws and skips belong to this call alone. The returned reference
    // is to the renderer's one shared record: the next Draw helper clears it, so values have to be
    // read, or copied with Values, before that.
    Vision::Renderer.GetFrameRecord().Clear();
    Vision::RenderLoopHelper.RenderMeshBufferObjectsWithShader(list, pass, 0xFFFFFFFFu);
    return Vision::Renderer.GetFrameRecord();
  }
  // Draws the object with the pass as a whole entity (kind 1).
  static const VisFrameRecord_cl& DrawWhole(VCompiledShaderPass& pass, VisTypedEngineObject_cl* object) {
    Vision::Renderer.GetFrameRecord().Clear();
    // The name given here comes back in the record: a skipped draw is listed as "object / " and
    // the technique's name, which the world-pass test counts. The object may be null, and some
    // tests pass null on purpose.
    Vision::RenderLoopHelper.RenderEntityWithShader("object", pass, object);
    return Vision::Renderer.GetFrameRecord();
  }
  // Draws the entity with the pass as an entity sub-mesh (kind 7).
  static const VisFrameRecord_cl& DrawSubmeshes(VCompiledShaderPass& pass, VisBaseEntity_cl* entity) {
    Vision::Renderer.GetFrameRecord().Clear();
    // The helper takes an array of passes with a count, so the single pass is wrapped in an array
    // of one.
    VCompiledShaderPass* passes[1] = {&pass};
    Vision::RenderLoopHelper.RenderEntityWithShaders(entity, 1, passes);
    return Vision::Renderer.GetFrameRecord();
  }
  // Null unless there is exactly one draw, so a test's null check also proves that nothing was
  // skipped or drawn twice. The pointer leads into the shared record and goes stale with the next
  // Draw helper.
  static const VisDrawRecord_t* OnlyDraw(const VisFrameRecord_cl& r) { return r.GetDraws().size() == 1 ? &r.GetDraws()[0] : nullptr; }
};

// ---------------------------------------------------------------- the view rate

TEST(EffectShaderPassViewRate, TakesTheSmallerRatioToTheReferenceSizeWhenItIsAtLeastOne) {
  struct Case {
    int w, h;
    float rate;
  };
  // The reference size is 1920 x 1080. For 2560 x 2160 the ratios are 2560 / 1920 = 1.333 and 2160
  // / 1080 = 2, and the smaller one counts. For 1280 x 720 both are 0.667, below one, so the rate
  // stays 1. With a zero or negative side the smaller ratio is below one as well, which also gives
  // 1.
  const Case cases[] = {
      {1920, 1080, 1.0f},       {3840, 2160, 2.0f},  {3840, 1080, 1.0f},  {1280, 720, 1.0f},    {2560, 2160, 1.3333334f},
      {1920, 2160, 1.0f},       {5760, 3240, 3.0f},  {0, 0, 1.0f},        {0, 1080, 1.0f},      {3840, 0, 1.0f},
      {-3840, -2160, 1.0f},     {-1920, 2160, 1.0f}, {3840, -5, 1.0f},    {2880, 1620, 1.5f},
  };
  for (const Case& c : cases) {
    // Leaves the rate at 1.333, so a case that expects 1 shows that SetViewRate really stores 1
    // for small or senseless sizes and does not just keep the previous value.
    VTexure3DShaderShader::SetViewRate(2560, 2160);  // anything else before
    VTexure3DShaderShader::SetViewRate(c.w, c.h);
    EXPECT_FLOAT_EQ(VTexure3DShaderShader::GetViewRate(), c.rate) << c.w << " x " << c.h;
  }
  // The last case left the rate at 1.5, so the reset has something to undo.
  VTexure3DShaderShader::ResetViewRate();
  EXPECT_EQ(VTexure3DShaderShader::GetViewRate(), 1.0f);
}

// Uses no fixture: the test starts and shuts down the plug-in itself, twice, and so sees what the
// plug-in does to the static rate without the fixture's own reset.
TEST(EffectShaderPassViewRate, ThePluginShutDownPutsItBackToOne) {
  // Declared first, so that the data root is in place before the plug-in starts and is given back
  // only after the last shut-down.
  const DataRootScope root(QV_SAMPLE_DATA_DIR, false);
  GetEnginePlugin()->OnInitEnginePlugin();
  VTexure3DShaderShader::SetViewRate(3840, 2160);
  EXPECT_EQ(VTexure3DShaderShader::GetViewRate(), 2.0f);
  GetEnginePlugin()->OnDeInitEnginePlugin();
  EXPECT_EQ(VTexure3DShaderShader::GetViewRate(), 1.0f);
  // A second start keeps what the host sets until the next shut-down.
  GetEnginePlugin()->OnInitEnginePlugin();
  // The start itself does not bring back the 2.0 set before the shut-down.
  EXPECT_EQ(VTexure3DShaderShader::GetViewRate(), 1.0f);
  VTexure3DShaderShader::SetViewRate(2560, 2160);
  EXPECT_FLOAT_EQ(VTexure3DShaderShader::GetViewRate(), 1.3333334f);
  GetEnginePlugin()->OnDeInitEnginePlugin();
  EXPECT_EQ(VTexure3DShaderShader::GetViewRate(), 1.0f);
}

// ---------------------------------------------------------------- the kept classes

TEST(EffectShaderPassKeptClasses, TheDistortionAndParticleMeshPassesAreKeptInTheirOrder) {
  std::vector<const VType*> kept;
  // The list has no count: it is walked by index until the first null. An index below zero also
  // gives null, as the next check shows.
  for (int i = 0; const VType* t = DawnReaverQuenvarel::GetKeptClassType(i); ++i) kept.push_back(t);
  EXPECT_EQ(DawnReaverQuenvarel::GetKeptClassType(-1), nullptr);
  size_t at = 0;
  while (at < kept.size() && kept[at] != V_RUNTIME_CLASS(VDistortionShader)) ++at;
  // If the distortion pass is missing, the search stops at kept.size() and this fails; it also
  // makes sure that the two places read below exist.
  ASSERT_LT(at + 2, kept.size());
  EXPECT_EQ(kept[at + 1], V_RUNTIME_CLASS(VParticleObjectShader));
  EXPECT_EQ(kept[at + 2], V_RUNTIME_CLASS(VParticleCellObjectShader));
  // Each once; each a shader pass class of the library's module.
  for (const VType* t : {V_RUNTIME_CLASS(VDistortionShader), V_RUNTIME_CLASS(VParticleObjectShader), V_RUNTIME_CLASS(VParticleCellObjectShader)}) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), t), 1) << t->m_lpszClassName;
    EXPECT_TRUE(t->IsDerivedFrom(V_RUNTIME_CLASS(VCompiledShaderPass))) << t->m_lpszClassName;
    EXPECT_EQ(t->m_pModule, &g_DawnReaverGameModule) << t->m_lpszClassName;
  }
  // The base has to be the direct one. It is what lets a cell pass be fetched as a
  // VParticleObjectShader and share that class's callback in the tests below.
  EXPECT_EQ(V_RUNTIME_CLASS(VParticleCellObjectShader)->m_pBaseClass, V_RUNTIME_CLASS(VParticleObjectShader));
}

// ---------------------------------------------------------------- construction and lookup

// Every class made by its factory has its indices at -1 and no callback; its callback
// called anyway writes nothing (the pass has buffers, but no register was looked up).
TEST_F(EffectPassFixture, BeforeCompilingEveryIndexIsMinusOneAndNothingIsWritten) {
  // The callback is null for a class that offers none. The kind is one that the class's callback
  // accepts, so that it does not stop at the kind and gets as far as the missing registers.
  struct Case {
    const VType* type;
    VShaderPassConstantsCallback callback;
    int kind;
  };
  const Case cases[] = {
      {V_RUNTIME_CLASS(VDistortionShader), nullptr, VIS_RENDERITEM_MESHBUFFEROBJECT},
      {V_RUNTIME_CLASS(VParticleHazeShader), &VParticleHazeShader::OnBeforeDraw, VIS_RENDERITEM_ENTITY},
      {V_RUNTIME_CLASS(VParticleObjectShader), &VParticleObjectShader::OnBeforeDraw, VIS_RENDERITEM_ENTITY},
      {V_RUNTIME_CLASS(VParticleCellObjectShader), &VParticleObjectShader::OnBeforeDraw, VIS_RENDERITEM_ENTITY},
      {V_RUNTIME_CLASS(VText3DShaderShader), &VText3DShaderShader::OnBeforeDraw, VIS_RENDERITEM_MESHBUFFEROBJECT},
      {V_RUNTIME_CLASS(VTexure3DShaderShader), &VTexure3DShaderShader::OnBeforeDraw, VIS_RENDERITEM_MESHBUFFEROBJECT},
      {V_RUNTIME_CLASS(VTexure3DBillboardShader), &VTexure3DBillboardShader::OnBeforeDraw, VIS_RENDERITEM_MESHBUFFEROBJECT},
  };
  // A real particle mesh and, below, an object with a filled record: the callbacks find all they
  // could want except a register, so the absence of writes can only come from the indices at -1.
  GameParticleMesh_cl* particle = static_cast<GameParticleMesh_cl*>(Vision::Game.CreateEntity("GameParticleMesh_cl", hkvVec3()));
  WorldRecord record = {{1, 2, 3, 4, 5, 6}};
  VisMeshBufferObjectPtr object = Object("O", hkvVec3(), &record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->m_lpszClassName);
    // The factory returns a general object pointer; the smart pointer takes hold of the pass and
    // frees it at the end of each round.
    VSmartPtr<VCompiledShaderPass> pass = static_cast<VCompiledShaderPass*>(c.type->m_pfnCreateObject());
    ASSERT_TRUE(pass->IsOfType(c.type));
    EXPECT_EQ(pass->GetConstantsCallback(), nullptr);
    // Buffer 0 belongs to the vertex stage and buffer 1 to the pixel stage. Both are made so that
    // a stray write in either stage would be seen.
    pass->CreateConstantBuffer(0);
    pass->CreateConstantBuffer(1);
    // Two slots, so that the sampler checks at the end of the loop have places to look at.
    pass->SetSamplerCount(2);
    if (auto* p = vdynamic_cast<VDistortionShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetScaleRegister(), -1);
      EXPECT_EQ(p->GetFrameBufferSampler(), -1);
      EXPECT_EQ(p->GetNormalmapSampler(), -1);
    } else if (auto* p = vdynamic_cast<VParticleHazeShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetScaleRegister(), -1);
      EXPECT_EQ(p->GetFrameBufferSampler(), -1);
    } else if (auto* p = vdynamic_cast<VParticleObjectShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetAlphaConstant(), -1);
      EXPECT_EQ(p->GetAlphaValue(), 1.0f);
    } else if (auto* p = vdynamic_cast<VText3DShaderShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetViewportSizeConstant(), -1);
      EXPECT_EQ(p->GetTextHalfWidthConstant(), -1);
    } else if (auto* p = vdynamic_cast<VTexure3DShaderShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetViewportSizeConstant(), -1);
      EXPECT_EQ(p->GetTexSizeConstant(), -1);
      EXPECT_EQ(p->GetPosOffsetConstant(), -1);
    } else if (auto* p = vdynamic_cast<VTexure3DBillboardShader>(pass.GetPtr())) {
      EXPECT_EQ(p->GetShapeParametersConstant(), -1);
      EXPECT_EQ(p->GetTexSizeConstant(), -1);
    } else {
      // Catches a class that is added to the table without its own branch of index checks.
      ADD_FAILURE() << "no case";
    }
    // The distortion pass has no callback to call; its index checks above are the whole test for
    // it.
    if (!c.callback) continue;
    VisRenderItem_t item;
    item.m_iKind = c.kind;
    // The cast brings both sides of the choice to the common base class, which the item's object
    // pointer needs.
    item.m_pObject = c.kind == VIS_RENDERITEM_ENTITY ? static_cast<VisTypedEngineObject_cl*>(particle) : object.GetPtr();
    // The answer 0 means "draw it": a pass without registers is no reason to skip the object.
    EXPECT_EQ(c.callback(VSCS_PER_DRAW, &item, pass), 0);
    EXPECT_FALSE(pass->GetConstantBuffer(0)->HasWritesSinceDraw());
    EXPECT_FALSE(pass->GetConstantBuffer(1)->HasWritesSinceDraw());
    EXPECT_EQ(pass->GetSamplerTexture(0), nullptr);
    EXPECT_EQ(pass->GetSamplerTexture(1), nullptr);
  }
}

// The expected constants are the register numbers in the library text. The expected samplers are
// places in the pass's list: FrameBufferTex stands second after BaseTexture, hence 1.
TEST_F(EffectPassFixture, CompilingFindsEachConstantInItsOwnStageAndInstallsTheCallback) {
  VParticleHazeShader* haze = Pass<VParticleHazeShader>("Haze");
  ASSERT_NE(haze, nullptr);
  // The constant "other" comes first in the text, at register 0, so a lookup that took the first
  // constant instead of the named one would give 0 here.
  EXPECT_EQ(haze->GetScaleRegister(), 3);
  EXPECT_EQ(haze->GetFrameBufferSampler(), 1);
  EXPECT_EQ(haze->GetConstantsCallback(), &VParticleHazeShader::OnBeforeDraw);
  VParticleObjectShader* particle = Pass<VParticleObjectShader>("Particle");
  ASSERT_NE(particle, nullptr);
  EXPECT_EQ(particle->GetAlphaConstant(), 2);
  EXPECT_EQ(particle->GetConstantsCallback(), &VParticleObjectShader::OnBeforeDraw);
  VParticleCellObjectShader* cell = Pass<VParticleCellObjectShader>("ParticleCell");
  ASSERT_NE(cell, nullptr);
  // Fetching by class would also accept a more derived pass; this pins the exact class that the
  // library's attribute named.
  EXPECT_EQ(cell->GetTypeId(), V_RUNTIME_CLASS(VParticleCellObjectShader));
  EXPECT_EQ(cell->GetAlphaConstant(), 0);
  // The cell pass installs the callback of its base class and has none of its own.
  EXPECT_EQ(cell->GetConstantsCallback(), &VParticleObjectShader::OnBeforeDraw);
  VText3DShaderShader* text = Pass<VText3DShaderShader>("Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetViewportSizeConstant(), 1);
  EXPECT_EQ(text->GetTextHalfWidthConstant(), 4);
  VText3DShaderShader* misplaced = Pass<VText3DShaderShader>("TextMisplaced");  // pixel-stage constants are not the text's
  ASSERT_NE(misplaced, nullptr);
  EXPECT_EQ(misplaced->GetViewportSizeConstant(), -1);
  EXPECT_EQ(misplaced->GetTextHalfWidthConstant(), -1);
  VTexure3DShaderShader* texture = Pass<VTexure3DShaderShader>("Texture");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetViewportSizeConstant(), 0);
  EXPECT_EQ(texture->GetTexSizeConstant(), 1);
  EXPECT_EQ(texture->GetPosOffsetConstant(), 2);
  VTexure3DBillboardShader* billboard = Pass<VTexure3DBillboardShader>("Billboard");
  ASSERT_NE(billboard, nullptr);
  EXPECT_EQ(billboard->GetShapeParametersConstant(), 3);
  EXPECT_EQ(billboard->GetTexSizeConstant(), 5);
  // An empty pass still compiles; what it lacks keeps the index -1, which the callback then takes
  // as "leave alone".
  VParticleHazeShader* bare = Pass<VParticleHazeShader>("HazeBare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetScaleRegister(), -1);
  EXPECT_EQ(bare->GetFrameBufferSampler(), -1);
}

// ---------------------------------------------------------------- the particle haze

TEST_F(EffectPassFixture, HazeBindsTheFrameCopyAndItsScaleForAnyObject) {
  VParticleHazeShader* haze = Pass<VParticleHazeShader>("Haze");
  ASSERT_NE(haze, nullptr);
  VisRenderableTexture_cl* copy = SM()->GetDistortionScreenTexture();
  ASSERT_NE(copy, nullptr);
  VisBaseEntity_cl* entity = MakeSkinnedEntity();
  VisMeshBufferObjectPtr object = Object("O", hkvVec3(), nullptr);
  // The scale is 200 / 255 = 0.7843 in x and y, with z and w at 0.
  const float s = 200.0f / 255.0f;
  const VisDrawRecord_t* d = OnlyDraw(DrawWhole(*haze, entity));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSampler(1).m_pTexture, copy);
  // Slot 0 is BaseTexture; the callback binds only the frame copy and leaves the other sampler to
  // its owner.
  EXPECT_EQ(d->GetSampler(0).m_pTexture, nullptr);
  ExpectFloats(Values(d, "distortionScale"), {s, s, 0, 0}, "kind 1");
  // A draw record lists only constants that were written, so a missing entry proves that the pass
  // did not touch the register.
  EXPECT_EQ(d->FindConstant("other"), nullptr);
  d = OnlyDraw(DrawSubmeshes(*haze, entity));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "distortionScale"), {s, s, 0, 0}, "kind 7");
  d = OnlyDraw(DrawObjects(*haze, {object}));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "distortionScale"), {s, s, 0, 0}, "kind 4");
  // The haze does not look at the object: even a draw without one gets the full scale, unlike the
  // particle-mesh passes, which need their particle.
  d = OnlyDraw(DrawWhole(*haze, nullptr));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "distortionScale"), {s, s, 0, 0}, "no object");
  // The host's update: half the scale.
  haze->UpdateShaderParameters();
  // No draw follows the update, so the texture and the register are read from the pass itself and
  // not from a draw record.
  EXPECT_EQ(haze->GetSamplerTexture(1), copy);
  // The constant has no stage attribute, which puts it in the pixel stage, buffer 1, at register
  // 3. The values below are half of 200 / 255, that is 0.39216.
  const hkvVec4 r = haze->GetConstantBuffer(1)->GetRegister(3);
  EXPECT_FLOAT_EQ(r.x, 0.39215687f);
  EXPECT_FLOAT_EQ(r.y, 0.39215687f);
  EXPECT_EQ(r.z, 0.0f);
  EXPECT_EQ(r.w, 0.0f);
  // A pass with the scale only, and one with neither: what they lack is left alone.
  VParticleHazeShader* scaleOnly = Pass<VParticleHazeShader>("HazeScaleOnly");
  // This pass has no samplers, so its frame-buffer index is -1 and the bind has to be left out
  // while the scale is still written.
  d = OnlyDraw(DrawWhole(*scaleOnly, entity));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "distortionScale"), {s, s, 0, 0}, "scale only");
  VParticleHazeShader* bare = Pass<VParticleHazeShader>("HazeBare");
  d = OnlyDraw(DrawWhole(*bare, entity));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->m_Constants.empty());
}

TEST_F(EffectPassFixture, HazeReplacesTheFrameCopyOnlyWhenItChangesAndReleasesTheOldOne) {
  VParticleHazeShader* haze = Pass<VParticleHazeShader>("Haze");
  ASSERT_NE(haze, nullptr);
  // The test's own reference keeps the old copy alive after the scene manager drops it, so that
  // its count can still be read further down.
  VTextureObjectPtr first = SM()->GetDistortionScreenTexture();
  ASSERT_NE(first, nullptr);
  // The counts in this test are compared with a base taken just before the step, since the engine
  // holds references of its own whose number does not matter here.
  const int before = first->GetRefCount();
  VisBaseEntity_cl* entity = MakeSkinnedEntity();
  DrawWhole(*haze, entity);
  EXPECT_EQ(first->GetRefCount(), before + 1);  // the sampler holds it
  for (int i = 0; i < 3; ++i) DrawWhole(*haze, entity);
  haze->UpdateShaderParameters();
  EXPECT_EQ(first->GetRefCount(), before + 1);  // the same texture: not taken again
  // The view changes size: the scene manager makes a new copy and lets the old one go;
  // the pass holds the old one until its next draw.
  Resize(1280, 720);
  VTextureObjectPtr second = SM()->GetDistortionScreenTexture();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  // Taken after the resize and before the next draw. The scene manager's own release is then
  // already in the figures, and the one draw below accounts for the whole change: one less on the
  // old copy, one more on the new.
  const int oldRefs = first->GetRefCount(), newRefs = second->GetRefCount();
  const VisDrawRecord_t* d = OnlyDraw(DrawWhole(*haze, entity));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetSampler(1).m_pTexture, second.GetPtr());
  EXPECT_EQ(d->GetSampler(1).m_iWidth, 1280);
  EXPECT_EQ(first->GetRefCount(), oldRefs - 1);
  EXPECT_EQ(second->GetRefCount(), newRefs + 1);
  // Without a copy (the scene manager gone) the sampler is emptied and the copy released.
  SM()->Destroy();
  // Read after the scene manager is gone, so that the drop of one below is the pass letting go and
  // not the manager.
  const int heldRefs = second->GetRefCount();
  DrawWhole(*haze, entity);
  EXPECT_EQ(haze->GetSamplerTexture(1), nullptr);
  EXPECT_EQ(second->GetRefCount(), heldRefs - 1);
  // TearDown calls Destroy once more, so the manager is brought back to the state it expects.
  SM()->Init();
}

// ---------------------------------------------------------------- the particle-mesh passes

TEST_F(EffectPassFixture, ParticleMeshPassesWriteTheParticleAlphaOnlyForAWholeParticleMesh) {
  auto* mesh = static_cast<GameParticleMesh_cl*>(Vision::Game.CreateEntity("GameParticleMesh_cl", hkvVec3()));
  ASSERT_NE(mesh, nullptr);
  // Loading the model gives the mesh an active shader set.
  mesh->SetParticleObjectFile("Models\\Banner.model", true);
  ASSERT_NE(mesh->GetActiveShaderSet(), nullptr);
  // A quarter is exact in a float, so the getter can be compared without a tolerance.
  mesh->SetAlpha(0.25f);
  ASSERT_EQ(mesh->GetAlpha(), 0.25f);
  VisBaseEntity_cl* plain = MakeSkinnedEntity();
  VisMeshBufferObjectPtr object = Object("O", hkvVec3(), nullptr);
  // Both techniques are fetched as the base class; the cell pass has its constant at register 0
  // and the plain one at 2, and the same callback has to serve both.
  for (const char* technique : {"Particle", "ParticleCell"}) {
    SCOPED_TRACE(technique);
    VParticleObjectShader* pass = Pass<VParticleObjectShader>(technique);
    ASSERT_NE(pass, nullptr);
    const VisDrawRecord_t* d = OnlyDraw(DrawWhole(*pass, mesh));
    ASSERT_NE(d, nullptr);
    // The one alpha value fills all four components of the register.
    ExpectFloats(Values(d, "globalAlpha"), {0.25f, 0.25f, 0.25f, 0.25f}, "particle mesh, kind 1");
    // Every other case draws with nothing written.
    struct Draw {
      const char* what;
      // The lambdas below spell out the reference as their return type. A deduced type would drop
      // it and return a copy of the record, and the reference handed back would then point at a
      // dead temporary.
      std::function<const VisFrameRecord_cl&()> draw;
    };
    const Draw draws[] = {
        {"particle mesh as sub-meshes (kind 7)", [&]() -> const VisFrameRecord_cl& { return DrawSubmeshes(*pass, mesh); }},
        {"another entity, kind 1", [&]() -> const VisFrameRecord_cl& { return DrawWhole(*pass, plain); }},
        {"no object, kind 1", [&]() -> const VisFrameRecord_cl& { return DrawWhole(*pass, nullptr); }},
        {"mesh-buffer object, kind 4", [&]() -> const VisFrameRecord_cl& { return DrawObjects(*pass, {object}); }},
    };
    for (const Draw& draw : draws) {
      const VisFrameRecord_cl& r = draw.draw();
      ASSERT_EQ(r.GetDraws().size(), 1u) << draw.what;
      EXPECT_TRUE(r.GetDraws()[0].m_Constants.empty()) << draw.what;
      // The callback answers "draw" even when the object is not its own, whereas the world passes
      // further down skip foreign kinds.
      EXPECT_EQ(r.Count("skip"), 0) << draw.what;
    }
  }
  // Nothing to write to: drawn, nothing written.
  VParticleObjectShader* bare = Pass<VParticleObjectShader>("ParticleBare");
  const VisDrawRecord_t* d = OnlyDraw(DrawWhole(*bare, mesh));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->m_Constants.empty());
  // The alpha follows the particle from draw to draw.
  VParticleObjectShader* pass = Pass<VParticleObjectShader>("Particle");
  // The same pass draws with 0.25 earlier and 0.75 now only if the callback reads the particle at
  // each draw and keeps no value from an earlier one.
  mesh->SetAlpha(0.75f);
  ExpectFloats(Values(OnlyDraw(DrawWhole(*pass, mesh)), "globalAlpha"), {0.75f, 0.75f, 0.75f, 0.75f}, "after the change");
}

// ---------------------------------------------------------------- text in the world

TEST_F(EffectPassFixture, TextGetsTheVideoSizeAndItsHalfWidth) {
  VText3DShaderShader* text = Pass<VText3DShaderShader>("Text");
  ASSERT_NE(text, nullptr);
  float halfWidth = 42.5f;  // as the portal box keeps it: one float, the half width
  // The six words all differ, so reading any word but the first would show up in the value.
  WorldRecord full = {{7.0f, 1, 2, 3, 4, 5}};
  // Three kinds of user data: a lone float, a full record and none. With the lone float only four
  // bytes lie behind the pointer, so the text pass must not read past word 0.
  VisMeshBufferObjectPtr a = Object("A", hkvVec3(10, 0, 0), &halfWidth), b = Object("B", hkvVec3(), &full), none = Object("C", hkvVec3(), nullptr);
  const VisFrameRecord_cl& r = DrawObjects(*text, {a, b, none});
  ASSERT_EQ(r.GetDraws().size(), 3u);
  // The size goes in x and y; z is 0 and w is 1.
  const std::vector<float> viewport = {1920, 1080, 0, 1};
  ExpectFloats(Values(&r.GetDraws()[0], "vViewportSize"), viewport, "A viewport");
  ExpectFloats(Values(&r.GetDraws()[0], "fTextHalfWidth"), {42.5f, 42.5f, 42.5f, 1}, "A");
  ExpectFloats(Values(&r.GetDraws()[1], "fTextHalfWidth"), {7, 7, 7, 1}, "B: word 0 only");
  ExpectFloats(Values(&r.GetDraws()[2], "vViewportSize"), viewport, "no record viewport");
  // Without a record the half width is written as 0, with w still 1, so that the value of the
  // object drawn before does not linger in the register.
  ExpectFloats(Values(&r.GetDraws()[2], "fTextHalfWidth"), {0, 0, 0, 1}, "no record");
  // Stage 0 is the vertex stage, where the library text declares this constant.
  EXPECT_EQ(r.GetDraws()[0].FindConstant("vViewportSize")->m_iStage, 0);
  // The video size follows the view.
  Resize(800, 600);
  // The size is looked up at draw time: the pass was compiled under 1920 x 1080 and still reports
  // the new view.
  ExpectFloats(Values(OnlyDraw(DrawObjects(*text, {a})), "vViewportSize"), {800, 600, 0, 1}, "resized");
  // A pass with the half width only writes that.
  VText3DShaderShader* widthOnly = Pass<VText3DShaderShader>("TextWidthOnly");
  const VisDrawRecord_t* d = OnlyDraw(DrawObjects(*widthOnly, {a}));
  ASSERT_NE(d, nullptr);
  // The count shows that the missing viewport constant, at index -1, did not lead to a write
  // somewhere else.
  ASSERT_EQ(d->m_Constants.size(), 1u);
  ExpectFloats(Values(d, "fTextHalfWidth"), {42.5f, 42.5f, 42.5f, 1}, "width only");
  // Constants in the wrong stage are not the text's: drawn, nothing written.
  d = OnlyDraw(DrawObjects(*Pass<VText3DShaderShader>("TextMisplaced"), {a}));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->m_Constants.empty());
}

// ---------------------------------------------------------------- pictures and billboards

TEST_F(EffectPassFixture, PicturesAndBillboardsShrinkWithTheFadeDistance) {
  VTexure3DShaderShader* texture = Pass<VTexure3DShaderShader>("Texture");
  VTexure3DBillboardShader* billboard = Pass<VTexure3DBillboardShader>("Billboard");
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(billboard, nullptr);
  // The camera stands off the origin and the objects below share its x, so their y is the
  // distance. A fade measured from the origin would give other numbers: the object at the camera
  // would be 100 away.
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3(100, 0, 0));
  // Size 8 x 4, fading from 100 to 300, offset (2, -6).
  WorldRecord record = {{8, 4, 100, 300, 2, -6}};
  struct Case {
    const char* what;
    float distance;
    float keep;  // 1 - t
  };
  // At a distance of 150, t = (150 - 100) / (300 - 100) = 0.25 and 0.75 is kept: the size 8 x 4
  // becomes 6 x 3 and the picture's offset (2, -6) becomes (1.5, -4.5). Before the start and after
  // the end t is held at 0 and 1.
  const Case cases[] = {
      {"at the camera", 0, 1},        {"nearer than the start", 50, 1}, {"at the start", 100, 1},
      {"a quarter in", 150, 0.75f},   {"half way", 200, 0.5f},          {"at the end", 300, 0},
      {"beyond the end", 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VisMeshBufferObjectPtr o = Object("P", hkvVec3(100, c.distance, 0), &record);
    const VisDrawRecord_t* d = OnlyDraw(DrawObjects(*texture, {o}));
    ASSERT_NE(d, nullptr);
    ExpectFloats(Values(d, "vViewportSize"), {1920, 1080, 0, 1}, "viewport");
    ExpectFloats(Values(d, "vTexSize"), {8 * c.keep, 4 * c.keep, 0, 0}, "texture size");
    // The picture's offset shrinks together with its size, which keeps the two in proportion while
    // it fades.
    ExpectFloats(Values(d, "vPosOffset"), {2 * c.keep, -6 * c.keep, 0, 0}, "texture offset");
    d = OnlyDraw(DrawObjects(*billboard, {o}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FindConstant("vViewportSize"), nullptr);
    // The billboard shares the fade of the size but also receives the start and end of the range,
    // unscaled, in z and w.
    ExpectFloats(Values(d, "vTexSize"), {8 * c.keep, 4 * c.keep, 100, 300}, "billboard size");
    // Unlike the picture's offset, the billboard's is passed on as the record has it, at each
    // distance.
    ExpectFloats(Values(d, "ShapeParameters"), {2, -6, 0, 1}, "billboard shape");
    // Each round makes a new object, so the old one is disposed of before the next.
    o->DisposeObject();
  }
  // The view rate scales the picture, not the billboard.
  VTexure3DShaderShader::SetViewRate(3840, 2160);
  // At a distance of 200 half is kept, and the rate for 3840 x 2160 is 2. For the picture the two
  // cancel out: 8 x 0.5 x 2 = 8. The billboard stays at 8 x 0.5 = 4.
  VisMeshBufferObjectPtr o = Object("P", hkvVec3(100, 200, 0), &record);
  ExpectFloats(Values(OnlyDraw(DrawObjects(*texture, {o})), "vTexSize"), {8, 4, 0, 0}, "rate 2, half way");
  ExpectFloats(Values(OnlyDraw(DrawObjects(*texture, {o})), "vPosOffset"), {2, -6, 0, 0}, "rate 2, half way");
  ExpectFloats(Values(OnlyDraw(DrawObjects(*billboard, {o})), "vTexSize"), {4, 2, 100, 300}, "billboard, half way");
}

// The one fade function of the picture and billboard passes: 0 up to the start, linear
// between, 1 at and after the end (a world object there has no size).
TEST_F(EffectPassFixture, FadeFactorIsLinearBetweenStartAndEndAndWholeFromTheEnd) {
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3());
  WorldRecord record = {{1, 1, 10, 20, 0, 0}};
  struct Case {
    float distance, t;
  };
  // With a range from 10 to 20, a distance of 12.5 gives 2.5 / 10 = 0.25. At 9.99 the bare formula
  // would be just below zero, so it has to be clamped. The square of 1e30 is too large for a
  // float, and the answer must still be 1.
  for (const Case& c : {Case{0, 0}, Case{9.99f, 0}, Case{10, 0}, Case{12.5f, 0.25f}, Case{15, 0.5f}, Case{20, 1}, Case{25, 1}, Case{1e30f, 1}}) {
    VisMeshBufferObjectPtr o = Object("T", hkvVec3(0, 0, c.distance), &record);
    // Called directly with the record's words, without a pass, so that neither the size nor the
    // view rate plays a part.
    EXPECT_NEAR(GetWorldObjectFadeFactor(o, record.words), c.t, 1e-6f) << c.distance;
    o->DisposeObject();
  }
}

// Records that would divide by zero or carry no number: no NaN reaches a register.
TEST_F(EffectPassFixture, FadeWithoutARangeOrWithoutNumbersGivesNoNaN) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  VisCamera_cl::GetMainCamera()->SetPosition(hkvVec3());
  struct Case {
    const char* what;
    float start, end;
    hkvVec3 pos;
    float t;
  };
  // With start and end equal there is nothing to divide by, so the fade becomes a step: 0 before
  // the distance, 1 from it on. A reversed range follows the same formula: at 50, (50 - 300) /
  // (100 - 300) = 1.25, held at 1; at 400 it is -0.5, held at 0. A start, end or position that is
  // not finite counts as faded out. The width of the huge range, 6e38, exceeds a float, yet the
  // middle must come out as 0.5.
  const Case cases[] = {
      {"no range, nearer", 50, 50, hkvVec3(10, 0, 0), 0},
      {"no range, at the distance", 50, 50, hkvVec3(50, 0, 0), 1},
      {"no range, beyond", 50, 50, hkvVec3(80, 0, 0), 1},
      {"no range at zero, at the camera", 0, 0, hkvVec3(), 1},
      {"reversed range, nearer", 300, 100, hkvVec3(50, 0, 0), 1},
      {"reversed range, beyond", 300, 100, hkvVec3(400, 0, 0), 0},
      {"start not a number", nan, 100, hkvVec3(10, 0, 0), 1},
      {"end not a number", 0, nan, hkvVec3(10, 0, 0), 1},
      {"end infinite", 0, inf, hkvVec3(10, 0, 0), 1},
      {"start infinite", -inf, 10, hkvVec3(10, 0, 0), 1},
      {"object position not a number", 0, 100, hkvVec3(nan, 0, 0), 1},
      {"object infinitely far", 0, 100, hkvVec3(inf, 0, 0), 1},
      {"huge range", -3e38f, 3e38f, hkvVec3(10, 0, 0), 0.5f},
  };
  VTexure3DShaderShader* texture = Pass<VTexure3DShaderShader>("Texture");
  VTexure3DBillboardShader* billboard = Pass<VTexure3DBillboardShader>("Billboard");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldRecord record = {{8, 4, c.start, c.end, 2, 2}};
    VisMeshBufferObjectPtr o = Object("N", c.pos, &record);
    const float t = GetWorldObjectFadeFactor(o, record.words);
    // Checked on its own so that a NaN is named as such and does not appear only as a failed
    // comparison.
    EXPECT_FALSE(std::isnan(t));
    EXPECT_NEAR(t, c.t, 1e-6f);
    // Goes through the whole pass as well, since the size is multiplied by the fade after the
    // factor has been worked out.
    const std::vector<float> size = Values(OnlyDraw(DrawObjects(*texture, {o})), "vTexSize");
    ASSERT_EQ(size.size(), 4u);
    for (float v : size) EXPECT_FALSE(std::isnan(v));
    const std::vector<float> board = Values(OnlyDraw(DrawObjects(*billboard, {o})), "vTexSize");
    // The loop and the two checks after it index four values, so the size has to be certain first.
    ASSERT_EQ(board.size(), 4u);
    // The fade range goes to the shader as it stands; a word that is no number as 0.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(board[i])) << i;
    // A start or end that is NaN or infinite arrives as 0, while finite ones, even 3e38 or a
    // reversed pair, pass unchanged.
    EXPECT_EQ(board[2], std::isfinite(c.start) ? c.start : 0.0f);
    EXPECT_EQ(board[3], std::isfinite(c.end) ? c.end : 0.0f);
    o->DisposeObject();
  }
  // With neither object nor record there is no fade: the factor is 0, the same as close to the
  // camera.
  EXPECT_EQ(GetWorldObjectFadeFactor(nullptr, nullptr), 0.0f);
  // A size that is not a number of an object faded out: no size at all, not 0 x infinity.
  WorldRecord endless = {{inf, inf, 0, 10, inf, -inf}};
  VisMeshBufferObjectPtr gone = Object("Gone", hkvVec3(50, 0, 0), &endless);
  ExpectFloats(Values(OnlyDraw(DrawObjects(*texture, {gone})), "vTexSize"), {0, 0, 0, 0}, "picture gone");
  ExpectFloats(Values(OnlyDraw(DrawObjects(*texture, {gone})), "vPosOffset"), {0, 0, 0, 0}, "picture offset gone");
  ExpectFloats(Values(OnlyDraw(DrawObjects(*billboard, {gone})), "vTexSize"), {0, 0, 0, 10}, "billboard gone");
  gone->DisposeObject();
}

TEST_F(EffectPassFixture, PicturesAndBillboardsWithoutARecord) {
  VisMeshBufferObjectPtr o = Object("Bare", hkvVec3(), nullptr);
  const VisDrawRecord_t* d = OnlyDraw(DrawObjects(*Pass<VTexure3DShaderShader>("Texture"), {o}));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "vViewportSize"), {1920, 1080, 0, 1}, "viewport");
  // Without a record the value is (0, 0, 0, 1), whereas a picture with a record has w at 0.
  ExpectFloats(Values(d, "vTexSize"), {0, 0, 0, 1}, "size");
  ExpectFloats(Values(d, "vPosOffset"), {0, 0, 0, 1}, "offset");
  d = OnlyDraw(DrawObjects(*Pass<VTexure3DBillboardShader>("Billboard"), {o}));
  ASSERT_NE(d, nullptr);
  ExpectFloats(Values(d, "vTexSize"), {0, 0, 0, 1}, "billboard size");
  EXPECT_EQ(d->FindConstant("ShapeParameters"), nullptr);  // not written
  // A pass with only the offset, or only the shape, receives only that.
  WorldRecord record = {{8, 4, 100, 300, 2, -6}};
  // The object and the camera are both at the origin, so the distance of 0 lies before the start
  // at 100 and the offset arrives whole.
  VisMeshBufferObjectPtr r = Object("Rec", hkvVec3(), &record);
  d = OnlyDraw(DrawObjects(*Pass<VTexure3DShaderShader>("TextureOffsetOnly"), {r}));
  ASSERT_NE(d, nullptr);
  // One constant in the record means that the size and viewport, both at index -1 in this pass,
  // were not written.
  ASSERT_EQ(d->m_Constants.size(), 1u);
  ExpectFloats(Values(d, "vPosOffset"), {2, -6, 0, 0}, "offset only");
  d = OnlyDraw(DrawObjects(*Pass<VTexure3DBillboardShader>("BillboardShapeOnly"), {r}));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->m_Constants.size(), 1u);
  ExpectFloats(Values(d, "ShapeParameters"), {2, -6, 0, 1}, "shape only");
  // The missing record is treated differently by the two billboard constants: the size is written
  // as zeros, the shape is left out, so a pass with only the shape writes nothing.
  d = OnlyDraw(DrawObjects(*Pass<VTexure3DBillboardShader>("BillboardShapeOnly"), {o}));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->m_Constants.empty());  // no record, no shape: nothing
}

// The world passes draw only mesh-buffer objects: other kinds are skipped, and an item
// of kind 4 whose object is missing or of another class is drawn with nothing written.
TEST_F(EffectPassFixture, WorldPassesSkipOtherKindsAndWriteNothingWithoutTheirObject) {
  // The callback is named beside the technique so that it can also be called by hand, with items
  // that the render-loop helper would not build.
  struct PassCase {
    const char* technique;
    VShaderPassConstantsCallback callback;
  };
  const PassCase passes[] = {
      {"Text", &VText3DShaderShader::OnBeforeDraw},
      {"Texture", &VTexure3DShaderShader::OnBeforeDraw},
      {"Billboard", &VTexure3DBillboardShader::OnBeforeDraw},
  };
  VisBaseEntity_cl* entity = MakeSkinnedEntity();
  for (const PassCase& p : passes) {
    SCOPED_TRACE(p.technique);
    VTechniqueConfig cfg;
    // Created by hand instead of through Pass, because the three passes differ in class and the
    // loop needs only their common base.
    VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique(p.technique, nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary(kLibrary));
    ASSERT_NE(t, nullptr);
    // The fixture's list takes a reference as well, so TearDown lets go of it together with the
    // others.
    techniques.push_back(t);
    VCompiledShaderPass* pass = t->GetShader(0);
    // Whole entities and entity sub-meshes are skipped.
    const VisFrameRecord_cl& whole = DrawWhole(*pass, entity);
    EXPECT_TRUE(whole.GetDraws().empty());
    // The record names a skip by the object's label and the technique; DrawWhole supplies the
    // label "object".
    EXPECT_EQ(whole.Count("skip", (std::string("object / ") + p.technique).c_str()), 1);
    // DrawSubmeshes clears the shared record that "whole" refers to, so the checks on the whole
    // entity have to come before this call.
    const VisFrameRecord_cl& subs = DrawSubmeshes(*pass, entity);
    EXPECT_TRUE(subs.GetDraws().empty());
    EXPECT_EQ(subs.Count("skip"), 1);
    // Kinds by hand: the answer and nothing written.
    struct Item {
      const char* what;
      int kind;
      VisTypedEngineObject_cl* object;
      int answer;
    };
    // The kind decides before the object does. Kind 4 is the passes' own, so a missing or foreign
    // object there still answers 0 and is drawn; another kind answers "skip", even with no object.
    const Item items[] = {
        {"kind 4, no object", VIS_RENDERITEM_MESHBUFFEROBJECT, nullptr, 0},
        {"kind 4, an entity", VIS_RENDERITEM_MESHBUFFEROBJECT, entity, 0},
        {"kind 6", VIS_RENDERITEM_STATICSUBMESH, nullptr, VIS_CONSTANTSCALLBACK_SKIPOBJECT},
        {"kind 0", VIS_RENDERITEM_NONE, nullptr, VIS_CONSTANTSCALLBACK_SKIPOBJECT},
    };
    for (const Item& i : items) {
      VisRenderItem_t item;
      item.m_iKind = i.kind;
      item.m_pObject = i.object;
      EXPECT_EQ(p.callback(VSCS_PER_DRAW, &item, pass), i.answer) << i.what;
      // Checked after each call, since no draw comes in between to clear the mark: the first stray
      // write would show at the item that caused it.
      EXPECT_FALSE(pass->GetConstantBuffer(0)->HasWritesSinceDraw()) << i.what;
    }
    // No item, or another class's pass: no crash, drawn, nothing written.
    EXPECT_EQ(p.callback(VSCS_PER_DRAW, nullptr, pass), 0);
    EXPECT_FALSE(pass->GetConstantBuffer(0)->HasWritesSinceDraw());
    VisRenderItem_t item;
    item.m_iKind = VIS_RENDERITEM_MESHBUFFEROBJECT;
    // There is no pass whose buffer could be looked at, so the answer 0 is all that can be
    // checked.
    EXPECT_EQ(p.callback(VSCS_PER_DRAW, &item, nullptr), 0);
  }
}

TEST_F(EffectPassFixture, ParticlePassCallbacksSurviveMissingItemsAndPasses) {
  VParticleObjectShader* particle = Pass<VParticleObjectShader>("Particle");
  VParticleHazeShader* haze = Pass<VParticleHazeShader>("Haze");
  ASSERT_NE(particle, nullptr);
  ASSERT_NE(haze, nullptr);
  EXPECT_EQ(VParticleObjectShader::OnBeforeDraw(VSCS_PER_DRAW, nullptr, particle), 0);
  // Buffer 1 is the pixel stage, where globalAlpha and distortionScale land, as neither has a
  // stage attribute in the library text.
  EXPECT_FALSE(particle->GetConstantBuffer(1)->HasWritesSinceDraw());
  VisRenderItem_t item;
  // The kind is one that the particle callback accepts, so the calls below get past it and meet
  // the missing or foreign pass.
  item.m_iKind = VIS_RENDERITEM_ENTITY;
  EXPECT_EQ(VParticleObjectShader::OnBeforeDraw(VSCS_PER_DRAW, &item, nullptr), 0);
  // The haze pass is fully compiled and has a scale register of its own; the callback has to see
  // that the class is wrong and leave its buffer alone.
  EXPECT_EQ(VParticleObjectShader::OnBeforeDraw(VSCS_PER_DRAW, &item, haze), 0);  // another class's pass
  EXPECT_FALSE(haze->GetConstantBuffer(1)->HasWritesSinceDraw());
  EXPECT_EQ(VParticleHazeShader::OnBeforeDraw(VSCS_PER_DRAW, nullptr, nullptr), 0);
  EXPECT_EQ(VParticleHazeShader::OnBeforeDraw(VSCS_PER_DRAW, &item, particle), 0);
  EXPECT_FALSE(particle->GetConstantBuffer(1)->HasWritesSinceDraw());
}

// ---------------------------------------------------------------- the trail's distortion pass

TEST_F(EffectPassFixture, DistortionNormalMapIsReplacedOnlyWhenItDiffers) {
  // This pass has its own small library, in which the frame buffer comes before the normal map, so
  // the samplers are expected at 0 and 1.
  Vision::Shaders.RegisterLibraryText("shaders\\Trail.ShaderLib",
                                      "<ShaderLib><Technique name=\"Trail\"><Pass name=\"Trail\" class=\"VDistortionShader\">"
                                      "<Constant name=\"distortionScale\" register=\"1\" type=\"float4\"/>"
                                      "<Sampler name=\"FrameBufferTex\"/><Sampler name=\"Normalmap\"/></Pass></Technique></ShaderLib>");
  VTechniqueConfig cfg;
  VCompiledTechniquePtr t = Vision::Shaders.CreateTechnique("Trail", nullptr, &cfg, 0, Vision::Shaders.LoadShaderLibrary("shaders\\Trail.ShaderLib"));
  // The pass is owned by its technique, so this pointer is good only while t holds on to it.
  auto* trail = t ? vdynamic_cast<VDistortionShader>(t->GetShader(0)) : nullptr;
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->GetScaleRegister(), 1);
  EXPECT_EQ(trail->GetFrameBufferSampler(), 0);
  EXPECT_EQ(trail->GetNormalmapSampler(), 1);
  EXPECT_EQ(trail->GetConstantsCallback(), nullptr);  // its users bind it themselves
  VTextureObjectPtr a = new VTextureObject("A", 4, 4, 2), b = new VTextureObject("B", 4, 4, 2);
  // The test keeps both textures alive itself; these counts are the base for seeing what the pass
  // adds and gives back.
  const int ra = a->GetRefCount(), rb = b->GetRefCount();
  trail->SetNormalTexture(a);
  trail->SetNormalTexture(a);
  // Two calls with the same texture add one reference only: the second finds it already bound and
  // does nothing.
  EXPECT_EQ(a->GetRefCount(), ra + 1);
  trail->SetNormalTexture(b);  // the old one released, the new one held
  EXPECT_EQ(a->GetRefCount(), ra);
  EXPECT_EQ(b->GetRefCount(), rb + 1);
  EXPECT_EQ(trail->GetSamplerTexture(1), b.GetPtr());
  // Setting the normal map leaves the frame-buffer slot empty.
  EXPECT_EQ(trail->GetSamplerTexture(0), nullptr);
  t = nullptr;  // the pass goes with its technique and lets its texture go
  techniques.clear();
  // Back at the starting count: the pass held one reference to the normal map and gave it up when
  // it was destroyed.
  EXPECT_EQ(b->GetRefCount(), rb);
}

}  // namespace

namespace {
// ---------------------------------------------------------------- the particle mesh in the scene

// The scene's standard loop draws a particle mesh whole with its own shader set, whose
// pass (the sample library's "MeshParticleObject", class VParticleObjectShader) writes the
// particle's alpha; an entity without an own set is not drawn there.
TEST_F(EffectPassFixture, TheSceneLoopDrawsAParticleMeshWholeWithItsOwnPass) {
  auto* mesh = static_cast<GameParticleMesh_cl*>(Vision::Game.CreateEntity("GameParticleMesh_cl", hkvVec3(300, 0, 0)));
  ASSERT_NE(mesh, nullptr);
  mesh->SetParticleObjectFile("Models\\Banner.model", true);
  ASSERT_NE(mesh->GetActiveShaderSet(), nullptr);
  mesh->SetAlpha(0.5f);
  // Uses the same model file at nearly the same place, so that the missing shader set is what sets
  // it apart from the particle mesh.
  VisBaseEntity_cl* plain = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(300, 50, 0), "Models\\Banner.model");
  VisVisibilityZone_cl* zone = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  // The scene loop finds its entities through visibility zones, so both are put into one;
  // otherwise the absence of the plain entity would prove nothing.
  zone->AddEntity(mesh->GetVisData());
  zone->AddEntity(plain->GetVisData());
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3());
  Vision::Renderer.RenderFrame();
  // A full frame is read from the last-frame record, not from the one that the Draw helpers clear
  // and return.
  const VisFrameRecord_cl& r = Vision::Renderer.GetLastFrameRecord();
  const std::vector<const VisDrawRecord_t*> draws = r.GetDraws("MeshParticleObject");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->m_sKind, "entity");
  // An entity drawn by the scene loop is recorded under its model file, in contrast to the label
  // that DrawWhole passes in.
  EXPECT_EQ(draws[0]->m_sObject, "Models\\Banner.model");
  ExpectFloats(Values(draws[0], "globalAlpha"), {0.5f, 0.5f, 0.5f, 0.5f}, "particle alpha");
  // Counts entity draws of any technique, so that the plain entity would be noticed even if some
  // other pass drew it.
  int entityDraws = 0;
  for (const VisDrawRecord_t& d : r.GetDraws()) entityDraws += d.m_sKind == "entity" ? 1 : 0;
  EXPECT_EQ(entityDraws, 1);  // the plain entity is not drawn by the scene loop
  // Out of the zone, or disposed: not drawn.
  mesh->SetVisibleBitmask(0);
  zone->Remove(mesh->GetVisData());
  Vision::Renderer.RenderFrame();
  EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws("MeshParticleObject").empty());
  VisSceneVisibility_cl::GetInstance().RemoveAllZones();
}

// A pass's callback that disposes the entity it is asked about, and changes the set's
// techniques: the scene loop goes on safely.
int g_iDisposingCalls = 0;
// Follows the signature of a pass callback so that it can be installed in place of the real one.
// The null checks cover a missing item and an object that is not an entity.
int DisposeOnDraw(int, VisRenderItem_t* pItem, VCompiledShaderPass*) {
  ++g_iDisposingCalls;
  if (auto* e = pItem ? vdynamic_cast<VisBaseEntity_cl>(pItem->m_pObject) : nullptr) {
    // The set gives up its reference to the very technique whose pass is calling. The caller has
    // to hold another one, or the pass would be destroyed in the middle of its own callback.
    if (VisShaderSet_cl* set = e->GetActiveShaderSet()) set->SetTechnique(0, nullptr);
    e->DisposeObject();
  }
  // Asks for the draw to go ahead, which makes the loop carry on with an entity that has just been
  // disposed.
  return 0;
}

TEST_F(EffectPassFixture, TheSceneLoopSurvivesACallbackThatDisposesTheEntity) {
  VisVisibilityZone_cl* zone = VisSceneVisibility_cl::GetInstance().AddVisibilityZone();
  std::vector<VisBaseEntity_cl*> entities;
  // Three meshes, so that the loop has to move on twice after an entity was disposed under it.
  for (int i = 0; i < 3; ++i) {
    auto* mesh = static_cast<GameParticleMesh_cl*>(Vision::Game.CreateEntity("GameParticleMesh_cl", hkvVec3(300, (float)i * 10, 0)));
    mesh->SetParticleObjectFile("Models\\Banner.model", true);
    ASSERT_NE(mesh->GetActiveShaderSet(), nullptr);
    zone->AddEntity(mesh->GetVisData());
    entities.push_back(mesh);
  }
  std::vector<VCompiledTechniquePtr> held;  // the callback takes them from the sets
  for (VisBaseEntity_cl* e : entities) {
    // Taken before the frame is rendered, while the set still has its technique; afterwards the
    // callback has emptied slot 0.
    held.push_back(e->GetActiveShaderSet()->GetTechnique(0));
    // Replaces the callback that the pass installed when it was compiled, so no alpha is written
    // in this test.
    held.back()->GetShader(0)->SetConstantsCallback(&DisposeOnDraw);
  }
  VisCamera_cl::GetMainCamera()->Set(hkvMat3(), hkvVec3());
  // The counter is global and would carry over calls from an earlier run of the test.
  g_iDisposingCalls = 0;
  Vision::Renderer.RenderFrame();
  EXPECT_EQ(g_iDisposingCalls, 3);
  for (VisBaseEntity_cl* e : entities) {
    // Disposing only marks the entity at first, so the pointers can still be used here, up to
    // DisposeRemovedEntities below.
    EXPECT_TRUE(e->IsDisposing());
    // Taken out of the zone before the entities are really removed, so that the zone keeps no link
    // to visibility data that is about to go.
    zone->Remove(e->GetVisData());
  }
  Vision::Game.DisposeRemovedEntities();
  // Only the test's own reference is left. It also shows that the three meshes did not share a
  // technique: a shared one would be in the list three times and count 3.
  for (const VCompiledTechniquePtr& t : held) EXPECT_EQ(t->GetRefCount(), 1);  // the sets let them go
  VisSceneVisibility_cl::GetInstance().RemoveAllZones();
}
}  // namespace
