// Object screenshots: a character, an entity and a placed prefab rendered alone into
// the capture texture and written as PNG files, which the tests decode again with
// libpng and compare pixel by pixel (the projected box filled with the entity's draw
// colour, the rest the clear colour); the manager's initialisation and teardown by
// every road, the lock switch, refused and failing writes, and re-entry from a draw.
#include <gtest/gtest.h>

#include <stdexcept>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/VOnExit.h"
#include "Characters/CMover.h"
#include "EnginePlugin/PlanarWater_cl.h"
#include "EnginePlugin/VPrefab.h"
#include "Plugin/DawnReaverQuenvarel.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Capture/VRenderTargetObjectManager.h"
#include "Support/EffectTestSupport.h"
#include "Support/ReportCallOut.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisMirror_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"

namespace {

constexpr int W = 1280, H = 720;

// A PNG decoded with libpng: 8-bit RGBA only (anything else fails the test).
struct DecodedPng {
  bool ok = false;
  int width = 0, height = 0, colorType = -1, bitDepth = -1;
  std::vector<uint32_t> pixels;  // R | G << 8 | B << 16 | A << 24
  uint32_t At(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};

DecodedPng DecodePng(const std::string& file) {
  DecodedPng out;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  png_byte sig[8];
  if (std::fread(sig, 1, 8, f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    std::fclose(f);
    return out;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return DecodedPng();
  }
  png_init_io(png, f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  out.width = (int)png_get_image_width(png, info);
  out.height = (int)png_get_image_height(png, info);
  out.colorType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  if (out.colorType == PNG_COLOR_TYPE_RGBA && out.bitDepth == 8) {
    rows.resize((size_t)out.width * 4 * (size_t)out.height);
    for (int y = 0; y < out.height; ++y) png_read_row(png, &rows[(size_t)y * (size_t)out.width * 4], nullptr);
    png_read_end(png, nullptr);
    out.pixels.resize((size_t)out.width * (size_t)out.height);
    for (size_t i = 0; i < out.pixels.size(); ++i)
      out.pixels[i] = (uint32_t)rows[i * 4] | ((uint32_t)rows[i * 4 + 1] << 8) | ((uint32_t)rows[i * 4 + 2] << 16) |
                      ((uint32_t)rows[i * 4 + 3] << 24);
    out.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

struct Rect {
  int x0, y0, x1, y1;
};

// The box a cube of half size h centred at (d, sideways, up) in camera space (x ahead,
// y to the left, z up) covers on a W x H screen, the camera looking along x with a
// horizontal field of view of 90 degrees and the vertical one following the aspect:
// the rectangle around its eight projected corners; the pixels whose centres lie inside.
Rect CubeBox(float d, float h, float sideways = 0.0f, float up = 0.0f) {
  const float tanX = 1.0f, tanY = (float)H / (float)W;
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const float x = d + ((i & 1) ? h : -h), y = sideways + ((i & 2) ? h : -h), z = up + ((i & 4) ? h : -h);
    const float sx = (0.5f - 0.5f * y / (x * tanX)) * W, sy = (0.5f - 0.5f * z / (x * tanY)) * H;
    minX = std::min(minX, sx);
    maxX = std::max(maxX, sx);
    minY = std::min(minY, sy);
    maxY = std::max(maxY, sy);
  }
  return {(int)std::ceil(minX - 0.5f), (int)std::ceil(minY - 0.5f), (int)std::ceil(maxX - 0.5f), (int)std::ceil(maxY - 0.5f)};
}

// Counts the pixels that differ from the expectation: inside one of the boxes their
// colour, elsewhere the clear colour (transparent black).
int Mismatches(const DecodedPng& png, const std::vector<std::pair<Rect, uint32_t>>& boxes) {
  int bad = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      uint32_t want = 0;
      for (const auto& b : boxes)
        if (x >= b.first.x0 && x < b.first.x1 && y >= b.first.y0 && y < b.first.y1) want = b.second;
      bad += png.At(x, y) != want ? 1 : 0;
    }
  return bad;
}

uint32_t Fnv(const char* s) {
  uint32_t h = 2166136261u;
  for (; *s; ++s) h = (h ^ (uint8_t)*s) * 16777619u;
  return h | 0xFF000000u;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::function<void(VisRenderItem_t*)>& OnDraw() {
  static std::function<void(VisRenderItem_t*)> s;
  return s;
}
int DrawCallback(int, VisRenderItem_t* item, VCompiledShaderPass*) {
  if (OnDraw()) OnDraw()(item);
  return 0;
}

struct Capture : EffectFixture {
  TempDir dir;
  VCompiledTechniquePtr technique;
  void SetUp() override {
    EffectFixture::SetUp();
    VFileAccessManager::GetInstance().AddDataRoot(dir.Path().c_str(), true);
    Vision::Video.Initialize(W, H);
    // The camera of the reference context: at the origin, looking along +x.
    frs->GetReferenceContext()->GetCamera()->SetPosition(hkvVec3(0, 0, 0));
    frs->GetReferenceContext()->GetCamera()->SetRotationMatrix(hkvMat3());
    technique = new VCompiledTechnique("Capture");
    VCompiledShaderPass* pass = new VCompiledShaderPass("CapturePass");
    pass->SetConstantsCallback(&DrawCallback);
    technique->AddShader(pass);
    Vision::Message.Clear();
  }
  void TearDown() override {
    OnDraw() = nullptr;
    VRenderTargetObjectRenderLoop::ms_iRenderLoopLock = 0;
    VRenderTargetObjectManager::DestroyInstance();
    EffectFixture::TearDown();
  }
  // A cube model of half size h, with a surface drawn by the capture technique.
  VDynamicMesh* Cube(const char* file, float h) {
    VDynamicMesh* mesh = new VDynamicMesh(file);
    mesh->AddSurface("Cube", "Default");
    mesh->SetBoundingBox(hkvAlignedBBox(hkvVec3(-h, -h, -h), hkvVec3(h, h, h)));
    return mesh;
  }
  template <class T = VisBaseEntity_cl>
  T* Entity(const char* cls, const char* file, float h, const hkvVec3& pos, bool withShaders = true) {
    auto* e = static_cast<T*>(Vision::Game.CreateEntity(cls, pos));
    e->SetMesh(Cube(file, h));
    if (withShaders) e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(e->GetMesh(), technique));
    return e;
  }
  std::string Shot(const char* name) const { return dir.File(name); }
  // The names in the data root, sorted.
  std::vector<std::string> DirEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Noticed(const char* text) const {
    for (const VisScreenMessage_t& m : Vision::Message.GetMessages())
      if (m.sText == text && m.iLayer == -1 && m.iColor == 0xFFFFFFFFu) return true;
    return false;
  }
};

}  // namespace

// Captures written and read back

TEST_F(Capture, AnEntityIsWrittenAsAnRgbaPngWithItsProjectedBoxFilled) {
  VisBaseEntity_cl* gate = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  Entity("VisBaseEntity_cl", "Models\\Other.model", 50, hkvVec3(600, 200, 0));  // not captured
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  ASSERT_TRUE(m->IsInitialized());
  Vision::Renderer.GetFrameRecord().Clear();
  EXPECT_TRUE(m->SavePNGEntity("Shots\\Gate.png", gate));
  EXPECT_TRUE(Noticed(VRenderTargetObjectManager::SAVED_MESSAGE));
  const DecodedPng png = DecodePng(Shot("Shots/Gate.png"));
  ASSERT_TRUE(png.ok) << "colour type " << png.colorType << ", depth " << png.bitDepth;
  EXPECT_EQ(png.width, W);
  EXPECT_EQ(png.height, H);
  const Rect box = CubeBox(1000, 100);
  EXPECT_EQ(box.x0, 569);  // 640 - 640 * 100 / 900 = 568.9: the first centre inside is 569.5
  EXPECT_EQ(Mismatches(png, {{box, Fnv("Models\\Cube.model")}}), 0);
  EXPECT_EQ(png.At(640, 360), Fnv("Models\\Cube.model"));
  EXPECT_EQ(png.At(0, 0), 0u);
  // One draw of the entity, between the begin and end of entity rendering, after the clear.
  const VisFrameRecord_cl& rec = Vision::Renderer.GetFrameRecord();
  EXPECT_EQ(rec.Count("clear"), 1);
  EXPECT_EQ(rec.GetDrawsInContext("RenderTargetObject").size(), 1u);
  EXPECT_EQ(rec.Count("entityrendering"), 2);
  // The capture ends uninitialised (when the host did not end the manager meanwhile), no
  // temporary file is left.
  EXPECT_FALSE(Exists(Shot("Shots/Gate.png.capture-tmp")));
  QV_SKIP_IF_GONE(!VRenderTargetObjectManager::HasInstance());
  EXPECT_FALSE(m->IsInitialized());
}

TEST_F(Capture, ACharacterIsDrawnWithItsVisibleEntities) {
  auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 300, 0));
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  EXPECT_TRUE(m->SavePNGMover("Hero.png", hero));
  const DecodedPng png = DecodePng(Shot("Hero.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(Mismatches(png, {{CubeBox(800, 60, 300), Fnv("Character\\Hero.model")}}), 0);
  // A second capture through GetInstance works again; the pointer kept from before the
  // first one does nothing until then.
  EXPECT_FALSE(m->SavePNGMover("Hero2.png", hero));
  EXPECT_FALSE(Exists(Shot("Hero2.png")));
  EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("Hero2.png", hero));
  EXPECT_EQ(TempDir::Read(Shot("Hero.png")), TempDir::Read(Shot("Hero2.png")));
}

TEST_F(Capture, APrefabDrawsItsEntitiesWatersMirrorsEffectsAndStaticMeshes) {
  VPrefabInstanceInfo prefab;
  VisBaseEntity_cl* house = Entity("VisBaseEntity_cl", "Models\\House.model", 80, hkvVec3(900, -250, 100));
  VisBaseEntity_cl* bare = Entity("VisBaseEntity_cl", "Models\\Bare.model", 80, hkvVec3(900, 250, 0), false);
  PlanarWaterPtr water = new PlanarWater_cl();
  water->SetObjectKey("Pond");
  VisMirrorPtr mirror = new VisMirror_cl();
  mirror->SetObjectKey("Glass");
  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Meshes\\Rock.vmesh", hkvVec3(500, 0, 0), "Rock");
  rock->SetSubmeshCount(3);
  rock->SetInstanceFlags(0x40);
  for (VisTypedEngineObject_cl* o : std::vector<VisTypedEngineObject_cl*>{house, bare, water, mirror, rock}) prefab.m_Instances.emplace_back(o);
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
  VisParticleEffect_cl* ring = MakeRingEffect();
  ASSERT_NE(ring, nullptr);
  prefab.m_Instances.emplace_back(ring);
  Vision::Renderer.GetFrameRecord().Clear();
  ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGPrefab("Prefab.png", &prefab));
  const DecodedPng png = DecodePng(Shot("Prefab.png"));
  ASSERT_TRUE(png.ok);
  // The entity without shaders draws nothing; the other fills its box.
  EXPECT_EQ(Mismatches(png, {{CubeBox(900, 80, -250, 100), Fnv("Models\\House.model")}}), 0);
  const VisFrameRecord_cl& rec = Vision::Renderer.GetFrameRecord();
  EXPECT_EQ(rec.Count("reflection", "Pond"), 1);
  EXPECT_EQ(rec.Count("reflection", "Glass"), 1);
  EXPECT_EQ(rec.Count("staticgeometry", "Meshes\\Rock.vmesh"), 3);
  const auto stat = rec.GetEntries("staticgeometry");
  ASSERT_EQ(stat.size(), 3u);
  EXPECT_EQ(stat[2].m_fValues[0], 2.0f);     // the sub-mesh
  EXPECT_EQ(stat[2].m_fValues[1], 64.0f);    // its instance's flags
  EXPECT_EQ(stat[2].m_fValues[2], 1.0f);     // the pass type
  const auto particles = rec.GetEntries("particlesystems");
  ASSERT_EQ(particles.size(), 1u);
  EXPECT_EQ(particles[0].m_fValues[0], (float)ring->GetParticleGroupCount());
  EXPECT_EQ(particles[0].m_fValues[1], (float)0x10000);
  EXPECT_EQ(particles[0].m_fValues[2], (float)0x80000000u);
  // An object the engine let go of is passed over.
  rock->DisposeObject();
  ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGPrefab("Prefab2.png", &prefab));
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("staticgeometry"), 3);
}

TEST_F(Capture, LightGridIsTrackedOnlyWhenTheModelAndTheShaderSetAskForIt) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Lit.model", 50, hkvVec3(700, 0, 0));
  struct Case {
    bool meshFlag;
    int setFlags;
    int tracks;
  } cases[] = {{false, 7, 0}, {true, 0, 0}, {true, 8, 0}, {true, 1, 1}, {true, 4, 1}};
  for (const Case& c : cases) {
    e->GetMesh()->SetLightGridInfo(c.meshFlag);
    e->GetActiveShaderSet()->SetLightingMask((unsigned int)c.setFlags);
    const int before = Vision::Renderer.GetFrameRecord().Count("lightgrid");
    ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Lit.png", e));
    EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("lightgrid") - before, c.tracks) << c.meshFlag << " " << c.setFlags;
  }
}

// The manager's life

TEST_F(Capture, InitBuildsAContextOffTheNodeWithATextureOfTheVideoSize) {
  frs->SetMultisampling(VVIDEO_MULTISAMPLE_4TIMES);
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  ASSERT_TRUE(m->IsInitialized());
  EXPECT_FALSE(m->Init());  // already initialised
  VisRenderContext_cl* c = m->GetContext();
  EXPECT_STREQ(c->GetName(), "RenderTargetObject");
  EXPECT_EQ(c->GetRenderFlags(), 8192);
  EXPECT_EQ(c->GetRenderLoop(), m->GetRenderLoop());
  EXPECT_EQ(ContextsNamed("RenderTargetObject"), 0);
  EXPECT_EQ(c->GetDepthStencilTarget(), frs->GetReferenceContext()->GetDepthStencilTarget());
  VisRenderableTexture_cl* t = m->GetTexture();
  EXPECT_STREQ(t->GetFilename(), "RenderTargetObjectTexture");
  EXPECT_EQ(t->GetTextureWidth(), W);
  EXPECT_EQ(t->GetTextureHeight(), H);
  EXPECT_EQ(t->GetTextureFormat(), 2);
  EXPECT_EQ(t->GetConfig().m_iMultiSampling, 4);
  EXPECT_EQ(t->GetResourceFlags() & 0x200, 0x200);
  EXPECT_EQ(c->GetRenderTarget(0), t);
  EXPECT_TRUE(LogHas("'Init' function of class 'VRenderTargetObjectManager' has been called."));
  // Every frame the context takes the reference context's camera.
  VSmartPtr<VisContextCamera_cl> other = new VisContextCamera_cl();
  frs->GetReferenceContext()->SetCamera(other);
  TriggerEngine(Vision::Callbacks.OnPerFrameSceneUpdate);
  EXPECT_EQ(m->GetContext()->GetCamera(), other.GetPtr());
  EXPECT_TRUE(m->IsInitialized());
}

TEST_F(Capture, SceneUnloadWorldDeInitAndShutDownTakeItDown) {
  for (VisCallback_cl* cb : {&Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnWorldDeInit}) {
    VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
    ASSERT_TRUE(m->IsInitialized());
    TriggerEngine(*cb);
    EXPECT_FALSE(m->IsInitialized());
    EXPECT_EQ(m->GetContext(), nullptr);
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(m->GetRendererNode(), nullptr);
  }
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  VRenderTargetObjectManager::DestroyInstance();
  EXPECT_FALSE(VRenderTargetObjectManager::HasInstance());
  EXPECT_FALSE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(m));
  EXPECT_FALSE(Vision::Callbacks.OnBeforeSceneLoaded.IsRegistered(m));
  EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(m));
}

TEST_F(Capture, WithoutAForwardRendererNothingIsCaptured) {
  Vision::Renderer.RemoveRendererNode(0);
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  EXPECT_FALSE(m->IsInitialized());
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 10, hkvVec3(100, 0, 0));
  EXPECT_FALSE(m->SavePNGEntity("None.png", e));
  EXPECT_FALSE(Exists(Shot("None.png")));
  EXPECT_TRUE(Vision::Message.GetMessages().empty());
}

TEST_F(Capture, TheRenderLoopLockLeavesTheCaptureCleared) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  VQuenvarelSceneManager::GetInstance()->SetRenderLoopLock(1);
  EXPECT_EQ(VRenderTargetObjectRenderLoop::ms_iRenderLoopLock, 1);
  ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Locked.png", e));
  const DecodedPng locked = DecodePng(Shot("Locked.png"));
  ASSERT_TRUE(locked.ok);
  EXPECT_EQ(Mismatches(locked, {}), 0);
  VQuenvarelSceneManager::GetInstance()->SetRenderLoopLock(0);
  ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Unlocked.png", e));
  EXPECT_EQ(Mismatches(DecodePng(Shot("Unlocked.png")), {{CubeBox(1000, 100), Fnv("Models\\Cube.model")}}), 0);
}

// Writes refused or failing

TEST_F(Capture, APathOutsideTheDataRootOrAnUnwritableFileIsRefusedAndLeavesNothing) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  ::mkdir(Shot("Folder.png").c_str(), 0755);
  const char* bad[] = {"..\\..\\Escaped.png", "/etc/Escaped.png", "Folder.png", ""};
  for (const char* file : bad) {
    Vision::Message.Clear();
    Vision::Error.ClearRecords();
    EXPECT_FALSE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity(file, e)) << file;
    EXPECT_TRUE(Noticed(VRenderTargetObjectManager::FAILED_MESSAGE)) << file;
    EXPECT_TRUE(LogHas(std::string("Screenshot ") + file + ":")) << file;
    EXPECT_FALSE(VRenderTargetObjectManager::GetInstance()->GetContext() == nullptr);  // initialised again
  }
  EXPECT_FALSE(Exists(dir.Path() + "/../Escaped.png"));
  EXPECT_FALSE(Exists("/etc/Escaped.png"));
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"Folder.png"}));
}

TEST_F(Capture, AFileThatCannotBeWrittenWholeLeavesTheEarlierOneAsItWas) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  { std::ofstream(Shot("Kept.png")) << "older"; }
  // Files may not grow past 64 bytes: the picture's bytes cannot all be written.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 64;
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Kept.png", e);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(Noticed(VRenderTargetObjectManager::FAILED_MESSAGE));
  EXPECT_TRUE(LogHas("Screenshot Kept.png: the file could not be written"));
  EXPECT_EQ(TempDir::Read(Shot("Kept.png")), "older");
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{"Kept.png"}));  // nothing half written stays
  // Once it can be written, it replaces the earlier file.
  ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Kept.png", e));
  EXPECT_EQ(Mismatches(DecodePng(Shot("Kept.png")), {{CubeBox(1000, 100), Fnv("Models\\Cube.model")}}), 0);
}

// Names planted in the folder: a link under a name the capture could write to first is
// never followed, and a leftover of an earlier capture blocks nothing.
TEST_F(Capture, NamesPlantedInTheFolderAreNeitherFollowedNorInTheWay) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  TempDir outside;
  const std::string precious = outside.File("precious.txt");
  { std::ofstream(precious) << "precious"; }
  struct Case {
    const char* file;
    const char* planted;  // a name in the folder, made a link to the outside file
    const char* leftover; // a name in the folder, made a folder with a file in it
  } cases[] = {
      {"Linked.png", "Linked.png.capture-tmp", nullptr},
      {"Hidden.png", ".Hidden.png.tmp", nullptr},
      {"Left.png", nullptr, "Left.png.capture-tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.planted) {
      ASSERT_EQ(::symlink(precious.c_str(), Shot(c.planted).c_str()), 0);
    }
    if (c.leftover) {
      ASSERT_EQ(::mkdir(Shot(c.leftover).c_str(), 0755), 0);
      std::ofstream(Shot(c.leftover) + "/inside") << "left";
    }
    ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity(c.file, e));
    struct stat st;
    ASSERT_EQ(::lstat(Shot(c.file).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));  // a file of its own, not a link
    EXPECT_EQ(Mismatches(DecodePng(Shot(c.file)), {{CubeBox(1000, 100), Fnv("Models\\Cube.model")}}), 0);
    EXPECT_TRUE(TempDir::Read(precious) == "precious");  // (compared whole: a picture would print as bytes)
    if (c.planted) {
      ASSERT_EQ(::lstat(Shot(c.planted).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));  // left as it was
    }
    if (c.leftover) {
      EXPECT_EQ(TempDir::Read(Shot(c.leftover) + "/inside"), "left");
    }
  }
  EXPECT_EQ(DirEntries(), (std::vector<std::string>{".Hidden.png.tmp", "Hidden.png", "Left.png", "Left.png.capture-tmp", "Linked.png",
                                                    "Linked.png.capture-tmp"}));
}

// A link to a folder outside the data root: nothing is written or made through it.
TEST_F(Capture, ALinkedFolderLeadingOutOfTheRootIsRefusedBeforeAnythingIsMade) {
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  TempDir outside;
  ASSERT_EQ(::symlink(outside.Path().c_str(), Shot("Out").c_str()), 0);
  for (const char* file : {"Out\\Shot.png", "Out\\New\\Deep\\Shot.png"}) {
    EXPECT_FALSE(VRenderTargetObjectManager::GetInstance()->SavePNGEntity(file, e)) << file;
    EXPECT_TRUE(LogHas(std::string("Screenshot ") + file + ": the path is refused")) << file;
  }
  EXPECT_FALSE(Exists(outside.File("Shot.png")));
  EXPECT_FALSE(Exists(outside.File("New")));
}

TEST_F(Capture, NoVideoSizeGivesNoTextureAndAFailedCapture) {
  Vision::Video.Reset();
  VisBaseEntity_cl* e = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
  EXPECT_EQ(m->GetTexture(), nullptr);
  EXPECT_FALSE(m->SavePNGEntity("Empty.png", e));
  EXPECT_TRUE(Noticed(VRenderTargetObjectManager::FAILED_MESSAGE));
  EXPECT_FALSE(Exists(Shot("Empty.png")));
}

// Re-entry from a draw

TEST_F(Capture, ADrawThatCapturesOrRemovesEntitiesLeavesTheCaptureWhole) {
  auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 0, 0));
  VisBaseEntity_cl* gate = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  int nested = -1;
  OnDraw() = [&](VisRenderItem_t*) {
    // A capture asked for while one draws does nothing.
    nested = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Nested.png", gate) ? 1 : 0;
    gate->Remove();
  };
  EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("Reentry.png", hero));
  EXPECT_EQ(nested, 0);
  EXPECT_FALSE(Exists(Shot("Nested.png")));
  EXPECT_EQ(Mismatches(DecodePng(Shot("Reentry.png")), {{CubeBox(800, 60), Fnv("Character\\Hero.model")}}), 0);
  OnDraw() = nullptr;
  EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("After.png", hero));
}

// A capture asked for while entities are drawn (a host's render loop drawing an entity whose
// draw's callback asks for a shot) leaves the drawing as it found it: the helper is still in
// entity rendering for the rest of the host's draws once the shot is written, and out of it
// once the host ends its drawing.
TEST_F(Capture, ACaptureInsideAnEntityDrawingLeavesItDrawingEntities) {
  VTestHandle<VisBaseEntity_cl> gate = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  VTestHandle<VisBaseEntity_cl> drawn = Entity("VisBaseEntity_cl", "Models\\Drawn.model", 50, hkvVec3(600, 0, 0));
  int asked = 0;
  bool written = false, drawingAfter = false;
  OnDraw() = [&](VisRenderItem_t*) {
    if (asked++ > 0 || !gate) return;  // the shot's own draw of the gate calls back too
    written = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("Inside.png", gate);
    drawingAfter = Vision::RenderLoopHelper.IsEntityRendering();
  };
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  helper.BeginEntityRendering();
  {
    const VOnExit endOfDrawing([&helper] { helper.EndEntityRendering(); });  // however the host's drawing ends
    VCompiledShaderPass* const pass = technique->GetShader(0);
    helper.RenderEntityWithShaders(drawn, 1, &pass);
    EXPECT_TRUE(helper.IsEntityRendering());
  }
  OnDraw() = nullptr;
  EXPECT_TRUE(written);
  EXPECT_TRUE(drawingAfter);
  EXPECT_FALSE(helper.IsEntityRendering());
  EXPECT_FALSE(Vision::Renderer.IsInRendering());
  QV_SKIP_IF_TAKEN(gate);
  EXPECT_EQ(Mismatches(DecodePng(Shot("Inside.png")), {{CubeBox(1000, 100), Fnv("Models\\Cube.model")}}), 0);
}

// The same capture leaves the host's drawing in the context it drew in: the shot's context is
// current while the shot draws, and the host's is current again once the shot is written, for
// the rest of the host's draws (a renderer state put back as found, docs/call-outs.md).
TEST_F(Capture, ACaptureInsideAnEntityDrawingLeavesTheDrawingsContextCurrent) {
  VTestHandle<VisBaseEntity_cl> gate = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  VTestHandle<VisBaseEntity_cl> drawn = Entity("VisBaseEntity_cl", "Models\\Drawn.model", 50, hkvVec3(600, 0, 0));
  VisRenderContext_cl* const hosts = frs->GetReferenceContext();  // the context the host draws in
  ASSERT_NE(hosts, nullptr);
  hosts->Activate();
  VisRenderContext_cl::PerformPendingContextSwitch();
  int asked = 0;
  bool written = false;
  VisRenderContext_cl* currentAfter = nullptr;
  OnDraw() = [&](VisRenderItem_t*) {
    if (asked++ > 0 || !gate) return;  // the shot's own draw of the gate calls back too
    written = VRenderTargetObjectManager::GetInstance()->SavePNGEntity("InsideContext.png", gate);
    currentAfter = VisRenderContext_cl::GetCurrentContext();
  };
  VisRenderLoopHelper_cl& helper = Vision::RenderLoopHelper;
  helper.BeginEntityRendering();
  {
    const VOnExit endOfDrawing([&helper] { helper.EndEntityRendering(); });  // however the host's drawing ends
    VCompiledShaderPass* const pass = technique->GetShader(0);
    helper.RenderEntityWithShaders(drawn, 1, &pass);
  }
  OnDraw() = nullptr;
  EXPECT_TRUE(written);
  EXPECT_EQ(currentAfter, hosts) << "the current context after the shot: " << (currentAfter ? currentAfter->GetName() : "none");
  EXPECT_EQ(VisRenderContext_cl::GetCurrentContext(), hosts);
}

TEST_F(Capture, TheWorldGoingDownDuringADrawStillEndsTheCaptureCleanly) {
  auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 0, 0));
  OnDraw() = [&](VisRenderItem_t*) { TriggerEngine(Vision::Callbacks.OnWorldDeInit); };
  // The texture lives on to the end of the capture: what was drawn before is written.
  EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("Down.png", hero));
  const DecodedPng png = DecodePng(Shot("Down.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(Mismatches(png, {}), 0);  // cleared; the draw lost its target with the world
  EXPECT_FALSE(VRenderTargetObjectManager::GetInstance()->GetRenderLoop()->HasTarget());
  OnDraw() = nullptr;
  EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("Up.png", hero));
  EXPECT_EQ(Mismatches(DecodePng(Shot("Up.png")), {{CubeBox(800, 60), Fnv("Character\\Hero.model")}}), 0);
}

// The manager ended from inside its own capture (a draw calls back into the library):
// the capture finishes on what it holds, the manager then goes, nothing of it stays
// on the engine, and the next GetInstance starts a new one.
TEST_F(Capture, TheManagerEndedDuringItsCaptureFinishesItAndGoes) {
  auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 0, 0));
  struct Road {
    const char* name;
    std::function<void()> end;
  } roads[] = {
      {"DestroyInstance", [] { VRenderTargetObjectManager::DestroyInstance(); }},
      {"plug-in de-initialised", [] { GetEnginePlugin()->OnDeInitEnginePlugin(); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const bool plugin = std::string(road.name) == "plug-in de-initialised";
    if (plugin) GetEnginePlugin()->OnInitEnginePlugin();
    VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
    const IVisCallbackHandler_cl* handler = m;
    ASSERT_TRUE(Vision::Callbacks.OnPerFrameSceneUpdate.IsRegistered(handler));
    int ends = 0;
    OnDraw() = [&](VisRenderItem_t*) {
      if (ends++ == 0) road.end();
    };
    const std::string file = plugin ? "Unloaded.png" : "Ended.png";
    EXPECT_TRUE(m->SavePNGMover(file.c_str(), hero));
    OnDraw() = nullptr;
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(VRenderTargetObjectManager::HasInstance());
    EXPECT_TRUE(DecodePng(Shot(file.c_str())).ok);
    for (VisCallback_cl* cb : {&Vision::Callbacks.OnPerFrameSceneUpdate, &Vision::Callbacks.OnBeforeSceneLoaded, &Vision::Callbacks.OnWorldDeInit})
      EXPECT_FALSE(cb->IsRegistered(handler)) << cb->GetName();
    EXPECT_EQ(ContextsNamed("RenderTargetObject"), 0);
    // A new manager captures again.
    EXPECT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("Again.png", hero));
    EXPECT_EQ(Mismatches(DecodePng(Shot("Again.png")), {{CubeBox(800, 60), Fnv("Character\\Hero.model")}}), 0);
    VRenderTargetObjectManager::DestroyInstance();
  }
}

// A host that hears the log at level 2 may end the manager at the line its own set-up
// writes ("'Init' function ... has been called."): by DestroyInstance, or by de-initialising
// the plug-in, on the first use and when a manager left uninitialised by a capture is set up
// again. The manager ended goes whole, off the engine's callbacks, and GetInstance answers a
// manager that is initialised and captures.
// A host whose listener throws at the set-up's line: the engine contains the exception
// where it calls the listener (a line may come from a destructor), so the set-up goes on and
// answers an initialised manager; it is not left counted busy, so ending it deletes it.
TEST_F(Capture, AHostThrowingAtTheSetUpsLineLeavesAManagerThatGoesWhenEnded) {
  VRenderTargetObjectManager* m = nullptr;
  {
    ReportCallOut host([] { throw std::runtime_error("the host's listener"); },
                       "'Init' function of class 'VRenderTargetObjectManager' has been called.");
    EXPECT_NO_THROW(m = VRenderTargetObjectManager::GetInstance());
    EXPECT_EQ(host.Runs(), 1);
  }
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->IsInitialized());
  EXPECT_EQ(Vision::Error.GetContainedThrowCount(), 1u);
  ASSERT_TRUE(VRenderTargetObjectManager::HasInstance());
  VRenderTargetObjectManager::DestroyInstance();
  EXPECT_FALSE(VRenderTargetObjectManager::HasInstance());
}

// A draw's callback throws during a capture (a host's pass callback): the exception goes on
// to the capture's caller, with what the capture set put back: the renderer is out of
// rendering, the helper out of entity rendering, the manager out of capturing, its context
// off the renderer node. A later capture (a good path) writes its file, and the manager
// ends whole (nothing leaks).
TEST_F(Capture, ADrawThatThrowsLeavesAManagerThatCapturesAgainAndGoesWhenEnded) {
  VTestHandle<VisBaseEntity_cl> gate = Entity("VisBaseEntity_cl", "Models\\Cube.model", 100, hkvVec3(1000, 0, 0));
  struct Case {
    const char* name;
    std::function<bool(VRenderTargetObjectManager*)> capture;
  } cases[] = {
      {"an entity", [gate](VRenderTargetObjectManager* m) { return m->SavePNGEntity("Thrown.png", gate); }},
      {"a character", [this](VRenderTargetObjectManager* m) {
         auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 0, 0));
         return m->SavePNGMover("Thrown.png", hero);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VRenderTargetObjectManager* m = VRenderTargetObjectManager::GetInstance();
    ASSERT_TRUE(m->IsInitialized());
    OnDraw() = [](VisRenderItem_t*) { throw std::runtime_error("the host's draw"); };
    EXPECT_THROW(c.capture(m), std::runtime_error);
    OnDraw() = nullptr;
    // The host may end the manager at a call out of the capture (it goes as the capture
    // returns, and nothing makes another before the checks below read it).
    QV_SKIP_IF_GONE(!VRenderTargetObjectManager::HasInstance());
    EXPECT_FALSE(Vision::Renderer.IsInRendering());
    EXPECT_FALSE(Vision::RenderLoopHelper.IsEntityRendering());
    EXPECT_FALSE(m->IsInitialized());
    EXPECT_EQ(ContextsNamed("RenderTargetObject"), 0);
    EXPECT_FALSE(Exists(Shot("Thrown.png")));
    // The next capture sets the manager up again and writes its file.
    QV_SKIP_IF_TAKEN(gate);
    ASSERT_EQ(VRenderTargetObjectManager::GetInstance(), m);
    EXPECT_TRUE(m->SavePNGEntity("Good.png", gate));
    EXPECT_EQ(Mismatches(DecodePng(Shot("Good.png")), {{CubeBox(1000, 100), Fnv("Models\\Cube.model")}}), 0);
    VRenderTargetObjectManager::DestroyInstance();
    EXPECT_FALSE(VRenderTargetObjectManager::HasInstance());
  }
}

TEST_F(Capture, GetInstanceAnswersAnInitialisedManagerAfterTheHostEndedOneAtItsSetUpsLine) {
  auto* hero = Entity<CMover>("CMover", "Character\\Hero.model", 60, hkvVec3(800, 0, 0));
  struct Road {
    const char* name;
    bool plugin;
    std::function<void()> end;
  } roads[] = {
      {"DestroyInstance", false, [] { VRenderTargetObjectManager::DestroyInstance(); }},
      {"plug-in de-initialised", true, [] { GetEnginePlugin()->OnDeInitEnginePlugin(); }},
  };
  VisCallback_cl* const hooks[] = {&Vision::Callbacks.OnPerFrameSceneUpdate, &Vision::Callbacks.OnBeforeSceneLoaded,
                                   &Vision::Callbacks.OnWorldDeInit};
  for (const Road& road : roads)
    for (const bool afterCapture : {false, true}) {
      SCOPED_TRACE(std::string(road.name) + (afterCapture ? ", after a capture" : ", on the first use"));
      int before[3];
      for (int i = 0; i < 3; ++i) before[i] = hooks[i]->GetCallbackCount();
      if (road.plugin) GetEnginePlugin()->OnInitEnginePlugin();
      if (afterCapture) {
        ASSERT_TRUE(VRenderTargetObjectManager::GetInstance()->SavePNGMover("First.png", hero));
        ASSERT_TRUE(VRenderTargetObjectManager::HasInstance());
      }
      VRenderTargetObjectManager* m = nullptr;
      {
        ReportCallOut host(road.end, "'Init' function of class 'VRenderTargetObjectManager' has been called.");
        m = VRenderTargetObjectManager::GetInstance();
        EXPECT_EQ(host.Runs(), 1);
      }
      ASSERT_NE(m, nullptr);
      EXPECT_TRUE(m->IsInitialized());
      EXPECT_TRUE(VRenderTargetObjectManager::HasInstance());
      // Only the manager answered is on the engine's callbacks.
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hooks[i]->IsRegistered(m)) << hooks[i]->GetName();
        EXPECT_EQ(hooks[i]->GetCallbackCount(), before[i] + 1) << hooks[i]->GetName();
      }
      EXPECT_EQ(VRenderTargetObjectManager::GetInstance(), m);
      EXPECT_TRUE(m->SavePNGMover("Again.png", hero));
      EXPECT_EQ(Mismatches(DecodePng(Shot("Again.png")), {{CubeBox(800, 60), Fnv("Character\\Hero.model")}}), 0);
      VRenderTargetObjectManager::DestroyInstance();
      for (int i = 0; i < 3; ++i) EXPECT_EQ(hooks[i]->GetCallbackCount(), before[i]) << hooks[i]->GetName();
    }
}
