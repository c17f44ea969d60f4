// The engine pieces object captures stand on: PNG saving of a surface (read back with
// libpng), the pixels an entity draw fills, shader-set draw lists, surface effects,
// mirrors and waters, static sub-mesh instances, and the file layer's create path.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/PlanarWater_cl.h"
#include "Support/TempDir.h"
#include "Vision/Animation/VDynamicMesh.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisMirror_cl.h"
#include "Vision/Renderer/VisShaderSet_cl.h"
#include "Vision/VisStaticMeshInstance_cl.h"
#include "Vision/Vision.h"
#include "Windows/VD3DX.h"

namespace {

// Reads a PNG with libpng as 8-bit RGBA rows; empty on any error or another format.
std::vector<uint8_t> ReadRgba(const std::string& file, int& w, int& h) {
  std::vector<uint8_t> out;
  w = h = 0;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  // No error callbacks are given, so libpng's default handler prints the message and jumps to the
  // buffer that setjmp fills below. That is why setjmp comes before the first call that reads.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Reached a second time when a read fails. An empty vector is returned instead of out, whose
  // contents are indeterminate once it changed after setjmp. w and h may still hold the header's
  // size then, so a caller has to go by the size of the vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // No transformation is asked of libpng, so rows arrive as they are stored. Only with this format
  // is a row exactly w * 4 bytes and complete after one pass. Another format skips the block and
  // returns an empty vector with w and h at 0.
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8 &&
      png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    w = (int)png_get_image_width(png, info);
    h = (int)png_get_image_height(png, info);
    out.resize((size_t)w * (size_t)h * 4);
    // Rows are packed without padding: at a width of 3, row 1 starts at byte 12.
    for (int y = 0; y < h; ++y) png_read_row(png, &out[(size_t)y * (size_t)w * 4], nullptr);
    // Reads on to the closing chunk, so a file cut off after its last row counts as an error too.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

}  // namespace

TEST(SurfaceSaving, APngHoldsTheSurfacesBytesInRgbaOrder) {
  TempDir dir;
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = 3;
  cfg.m_iHeight = 2;
  VisRenderableTexturePtr t = new VisRenderableTexture_cl("T", cfg);
  // The four channels differ, so a swap of any two in the saved file would show.
  t->SetPixel(0, 0, VColorRef(10, 20, 30, 40).GetRGBA());
  t->SetPixel(2, 1, VColorRef(255, 128, 1, 255).GetRGBA());
  ASSERT_EQ(D3DXSaveSurfaceToFileA(dir.File("a.png").c_str(), D3DXIFF_PNG, t->GetRenderTargetSurface(), nullptr, nullptr), D3D_OK);
  int w, h;
  std::vector<uint8_t> px = ReadRgba(dir.File("a.png"), w, h);
  // 3 * 2 pixels of 4 bytes. This has to stop the test on failure, because the iterators below
  // step four bytes into the vector from both ends.
  ASSERT_EQ(px.size(), 24u);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
  // Pixel (2, 1) is the last of the last row, hence the last four bytes.
  EXPECT_EQ(std::vector<uint8_t>(px.end() - 4, px.end()), (std::vector<uint8_t>{255, 128, 1, 255}));
  // Byte 7 is the alpha of pixel (1, 0), which no SetPixel touched.
  EXPECT_EQ(px[4 * 1 + 3], 0);  // cleared pixels are transparent black
  // A rectangle of the surface.
  RECT r = {2, 1, 3, 2};
  // Right and bottom are exclusive: {2, 1, 3, 2} covers the single pixel (2, 1), so the file holds
  // just its four bytes.
  ASSERT_EQ(D3DXSaveSurfaceToFileA(dir.File("b.png").c_str(), D3DXIFF_PNG, t->GetRenderTargetSurface(), nullptr, &r), D3D_OK);
  px = ReadRgba(dir.File("b.png"), w, h);
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 128, 1, 255}));
}

TEST(SurfaceSaving, RefusalsAndWriteFailuresLeaveNoFile) {
  TempDir dir;
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = 64;
  cfg.m_iHeight = 64;
  VisRenderableTexturePtr t = new VisRenderableTexture_cl("T", cfg);
  IDirect3DSurface9* s = t->GetRenderTargetSurface();
  // The refused calls that name a file share this one, so the single stat further down answers for
  // them together.
  const std::string file = dir.File("x.png");
  EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_BMP, s, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_PNG, s, nullptr, nullptr), D3DERR_INVALIDCALL);
  // One column past the 64 the surface has. The rectangle is refused, not clipped.
  RECT outside = {0, 0, 65, 10};
  EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, s, nullptr, &outside), D3DERR_INVALIDCALL);
  // Left equals right, so there is no width although the height is 4.
  RECT empty = {5, 5, 5, 9};
  EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, s, nullptr, &empty), D3DERR_INVALIDCALL);
  // The missing folders are not made by the save. Only failure is asked for here, not a particular
  // code.
  EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA(dir.File("no/such/dir.png").c_str(), D3DXIFF_PNG, s, nullptr, nullptr)));
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
  // A device that takes no bytes: the write fails, and the device is not taken away.
  if (stat("/dev/full", &st) == 0) {
    EXPECT_EQ(D3DXSaveSurfaceToFileA("/dev/full", D3DXIFF_PNG, s, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(stat("/dev/full", &st), 0);
  }
  // The size is left as the configuration starts out, and a surface made from it is refused like a
  // bad argument.
  VisRenderableTextureConfig_t none;
  VisRenderableTexturePtr zero = new VisRenderableTexture_cl("Z", none);
  EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, zero->GetRenderTargetSurface(), nullptr, nullptr), D3DERR_INVALIDCALL);
}

// A surface is saved as a new file: a link of the file's name is replaced, never
// followed, and a save that cannot be written whole leaves the earlier file as it was.
TEST(SurfaceSaving, TheFileIsWrittenWholeAndNoLinkIsFollowed) {
  // The link's target lives in a directory of its own, so the listing of dir at the end shows only
  // what the saves left there.
  TempDir dir, outside;
  VisRenderableTextureConfig_t cfg;
  cfg.m_iWidth = 64;
  cfg.m_iHeight = 64;
  VisRenderableTexturePtr t = new VisRenderableTexture_cl("T", cfg);
  // The low byte grows to 63 * 4 = 252 and never carries into the green above it.
  for (int i = 0; i < 64; ++i) t->SetPixel(i, i, 0xFF00FF00u | (uint32_t)(i * 4));
  IDirect3DSurface9* s = t->GetRenderTargetSurface();
  { std::ofstream(outside.File("precious.txt")) << "precious"; }
  ASSERT_EQ(::symlink(outside.File("precious.txt").c_str(), dir.File("link.png").c_str()), 0);
  ASSERT_EQ(D3DXSaveSurfaceToFileA(dir.File("link.png").c_str(), D3DXIFF_PNG, s, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(TempDir::Read(outside.File("precious.txt")), "precious");
  struct stat st;
  // lstat looks at the name itself. stat would follow a surviving link and report the regular file
  // behind it, hiding the fault this checks for.
  ASSERT_EQ(::lstat(dir.File("link.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  int w, h;
  EXPECT_EQ(ReadRgba(dir.File("link.png"), w, h).size(), 64u * 64u * 4u);

  // Files may not grow past 32 bytes: the write fails and the earlier file stays.
  { std::ofstream(dir.File("old.png")) << "older"; }
  struct rlimit old, small;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  small = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 32;
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that the save can report.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored: both hold
  // for the whole process, and a failing check may itself write to a file.
  const HRESULT hr = D3DXSaveSurfaceToFileA(dir.File("old.png").c_str(), D3DXIFF_PNG, s, nullptr, nullptr);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(TempDir::Read(dir.File("old.png")), "older");
  // The whole directory is listed to show that the failed save left no partial file under another
  // name. Directory order is unspecified, hence the sort.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.png", "old.png"}));
}

namespace {
// Gives each test a 200 x 100 video mode and clears the global engine state afterwards, so that
// entities, meshes and frame records of one test don't reach the next. Entities and static meshes
// go before the renderer and the video are reset.
struct CapturePieces : ::testing::Test {
  void SetUp() override { Vision::Video.Initialize(200, 100); }
  void TearDown() override {
    Vision::Game.DisposeAllEntities();
    Vision::Game.DisposeAllStaticMeshInstances();
    Vision::Renderer.Reset();
    Vision::Video.Reset();
  }
};
}  // namespace

TEST_F(CapturePieces, AnEntityDrawnWithASurfaceListFillsItsBoxOnTheTarget) {
  VSmartPtr<VDynamicMesh> mesh = new VDynamicMesh("Box.model");
  mesh->AddSurface("A");
  mesh->AddSurface("B");
  mesh->SetBoundingBox(hkvAlignedBBox(hkvVec3(-10, -10, -10), hkvVec3(10, 10, 10)));
  // The box reaches 10 to each side, so its near face stands at x = 100, the depth the expected
  // pixels are worked out from.
  VisBaseEntity_cl* e = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3(110, 0, 0));
  e->SetMesh(mesh.GetPtr());
  VCompiledTechniquePtr tech = new VCompiledTechnique("T");
  tech->AddShader(new VCompiledShaderPass("P"));
  e->SetShaderSet(VisShaderSet_cl::BuildForDynamicMesh(mesh, tech));
  const VisDrawCallInfo_t* list = nullptr;
  ASSERT_EQ(e->GetActiveShaderSet()->GetShaderAssignmentList(&list), 2);  // one per surface without sub-meshes
  EXPECT_EQ(list[1].m_pSurface, mesh->GetSurface(1));
  EXPECT_EQ(list[1].m_iSubmesh, 1);
  EXPECT_EQ(list[0].m_pPass, tech->GetShader(0));
  // Surface 0 drops out and surface 1 moves up to entry 0. The list is fetched again because both
  // its length and its entries changed.
  e->GetActiveShaderSet()->SetTechnique(0, nullptr);
  ASSERT_EQ(e->GetActiveShaderSet()->GetShaderAssignmentList(&list), 1);  // a surface without technique is not drawn
  EXPECT_EQ(list[0].m_pSurface, mesh->GetSurface(1));

  VisRenderContextPtr c = new VisRenderContext_cl();
  c->SetCamera(new VisContextCamera_cl());  // at the origin looking along +x
  VTextureObjectPtr target = new VTextureObject("Target", 200, 100, 2);
  c->SetRenderTarget(0, target);
  c->Activate();
  // The switch has to be carried out before the draw, so that the pixels land in target, which is
  // read back below.
  VisRenderContext_cl::PerformPendingContextSwitch();
  // The count of 1 matches the list as fetched last, with surface 1 alone.
  Vision::RenderLoopHelper.RenderEntityWithSurfaceShaderList(e, 1, list);
  // The near face (depth 100, +-10) on a 200 x 100 target with 90 degrees across: x
  // 90..110, y 50 -+ 50 * 10 / (100 * 0.5) = 40..60.
  int x0, y0, x1, y1;
  ASSERT_TRUE(VisRenderLoopHelper_cl::GetProjectedEntityBox(c, e, x0, y0, x1, y1));
  EXPECT_EQ(x0, 90);
  EXPECT_EQ(x1, 110);
  EXPECT_EQ(y0, 40);
  EXPECT_EQ(y1, 60);
  const uint32_t colour = VisRenderLoopHelper_cl::GetEntityDrawColor(e);
  // Full alpha keeps a drawn pixel distinct from the cleared 0 the checks below expect outside the
  // box.
  EXPECT_EQ(colour >> 24, 0xFFu);
  EXPECT_EQ(target->GetPixel(90, 40), colour);
  // x1 and y1 are exclusive: the box 90..110 by 40..60 fills up to pixel (109, 59).
  EXPECT_EQ(target->GetPixel(109, 59), colour);
  EXPECT_EQ(target->GetPixel(110, 59), 0u);
  EXPECT_EQ(target->GetPixel(89, 40), 0u);
  EXPECT_EQ(target->GetPixel(90, 60), 0u);
  // Behind the camera, nothing; a viewport clips.
  e->SetPosition(hkvVec3(-110, 0, 0));
  EXPECT_FALSE(VisRenderLoopHelper_cl::GetProjectedEntityBox(c, e, x0, y0, x1, y1));
  e->SetPosition(hkvVec3(110, 0, 0));
  c->SetViewport(0, 0, 100, 100);
  ASSERT_TRUE(VisRenderLoopHelper_cl::GetProjectedEntityBox(c, e, x0, y0, x1, y1));
  // The viewport cuts the box 90..110 at its right edge and does not shift or rescale it.
  EXPECT_EQ(x1, 100);
  // The entity's own collision box stands for the mesh's.
  const hkvAlignedBBox small(hkvVec3(-5, -5, -5), hkvVec3(5, 5, 5));
  e->SetCollisionBoundingBox(&small);
  c->SetViewport(0, 0, 200, 100);
  ASSERT_TRUE(VisRenderLoopHelper_cl::GetProjectedEntityBox(c, e, x0, y0, x1, y1));
  EXPECT_EQ(x0, 95);  // 100 - 100 * 5 / 105 = 95.2
  // The near face is now at 110 - 5 = 105, and 100 + 100 * 5 / 105 = 104.8 is answered as 105.
  EXPECT_EQ(x1, 105);
  // Null takes the entity's own box away, and the mesh's box counts again.
  e->SetCollisionBoundingBox(nullptr);
  ASSERT_TRUE(VisRenderLoopHelper_cl::GetProjectedEntityBox(c, e, x0, y0, x1, y1));
  EXPECT_EQ(x0, 90);
  // Another model, another colour.
  VisBaseEntity_cl* other = Vision::Game.CreateEntity("VisBaseEntity_cl", hkvVec3());
  other->SetMesh(new VDynamicMesh("Other.model"));
  EXPECT_NE(VisRenderLoopHelper_cl::GetEntityDrawColor(other), colour);
}

TEST_F(CapturePieces, SurfaceEffectsAreMadeFromTheMaterialUntilOneIsSet) {
  VSmartPtr<VisSurface_cl> s = new VisSurface_cl("S");
  EXPECT_EQ(s->GetEffect(), nullptr);
  s->SetEffectName("Toon");
  s->SetParamText("Edge=1");
  ASSERT_NE(s->GetEffect(), nullptr);
  EXPECT_STREQ(s->GetEffect()->GetSourceEffectName(), "Toon");
  EXPECT_STREQ(s->GetEffect()->GetParamString(), "Edge=1");
  EXPECT_EQ(s->GetEffect()->GetCreationFlags(), 0);
  // Setting null counts as setting an effect: from here on the surface no longer makes one from
  // its name and parameters, though it keeps the name.
  s->SetEffect(nullptr, nullptr);
  EXPECT_EQ(s->GetEffect(), nullptr);
  s->SetParamText("Edge=2");  // an effect that was set stays
  EXPECT_EQ(s->GetEffect(), nullptr);
  EXPECT_STREQ(s->GetEffectName(), "Toon");
  // The counter runs on across effects made earlier, so only the difference is checked.
  const int made = Vision::Shaders.GetCreatedEffectCount();
  VCompiledEffectPtr e = Vision::Shaders.CreateEffect("Glow", "A=1", 3, nullptr);
  EXPECT_EQ(Vision::Shaders.GetCreatedEffectCount(), made + 1);
  EXPECT_EQ(Vision::Shaders.CreateEffect("", "", 0, nullptr), nullptr);
  VCompiledTechniquePtr t = new VCompiledTechnique("T");
  s->SetEffect(e, t);
  VSmartPtr<VisSurface_cl> copy = s->Clone();
  // A clone shares the effect and the technique with its source; the pointers are the same, not
  // copies.
  EXPECT_EQ(copy->GetEffect(), e.GetPtr());
  EXPECT_EQ(copy->GetTechnique(), t.GetPtr());
  s->SetDepthWrite(1);
  s->SetLightingMode(2);
  EXPECT_EQ(s->GetDepthWrite(), 1);
  EXPECT_EQ(s->GetLightingMode(), 2);
}

TEST_F(CapturePieces, MirrorsRenderTheirReflectionWhileTheyLive) {
  // Declared outside the block so that this reference keeps the context, and with it the render
  // loop, alive after the water is gone.
  VisRenderContextPtr reflection;
  {
    PlanarWaterPtr water = new PlanarWater_cl();
    water->SetObjectKey("Pond");
    EXPECT_TRUE(water->IsOfType(V_RUNTIME_CLASS(VisMirror_cl)));
    water->SetRenderHook(32);
    reflection = water->GetReflectionContext();
    // Cleared so that the counts below cover only the two loop calls made here.
    Vision::Renderer.GetFrameRecord().Clear();
    reflection->GetRenderLoop()->OnDoRenderLoop(nullptr);
    EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("reflection", "Pond"), 1);
  }
  // The loop kept beyond its water draws nothing.
  reflection->GetRenderLoop()->OnDoRenderLoop(nullptr);
  // Still the 1 from the draw while the water lived; the second call added nothing.
  EXPECT_EQ(Vision::Renderer.GetFrameRecord().Count("reflection"), 1);
}

TEST_F(CapturePieces, StaticMeshesHaveBoundedSubmeshInstancesThatKnowTheirOwner) {
  VisStaticMeshInstance_cl* rock = VisStaticMeshInstance_cl::Create("Rock.vmesh", hkvVec3(), "Rock");
  EXPECT_EQ(rock->GetSubmeshInstanceCount(), 0);
  // Counts are clamped to 0..256: 100000 gives 256 and -5 gives 0. The order makes the same
  // instance both grow and shrink.
  for (int n : {0, 3, 100000, -5}) {
    rock->SetSubmeshCount(n);
    EXPECT_EQ(rock->GetSubmeshInstanceCount(), n < 0 ? 0 : (n > 256 ? 256 : n));
  }
  rock->SetSubmeshCount(2);
  EXPECT_EQ(rock->GetSubmeshInstance(1)->GetMeshInstance(), rock);
  EXPECT_EQ(rock->GetSubmeshInstance(1)->GetSubmeshIndex(), 1);
  // With two sub-meshes the valid indices are 0 and 1; an index past them answers null.
  EXPECT_EQ(rock->GetSubmeshInstance(2), nullptr);
  VisStaticGeometryInstanceCollection_cl list(0, 256);
  list.AppendEntry(rock->GetSubmeshInstance(0));
  list.AppendEntry(nullptr);
  // The null entry was not taken into the list.
  EXPECT_EQ(list.GetNumEntries(), 1);
}

TEST(CreatePath, TheFileLayerAnswersWhereAFileWouldBeCreated) {
  TempDir dir;
  // The manager is shared by the whole process, so roots are cleared first, and again at the end
  // so that none points at this test's directory afterwards.
  VFileAccessManager& files = VFileAccessManager::GetInstance();
  files.ClearDataRoots();
  ASSERT_TRUE(files.AddDataRoot(dir.Path().c_str(), true));
  VString disk;
  // Backslashes become slashes and the letter case is kept.
  ASSERT_TRUE(files.ResolveCreatePath("Shots\\Day\\A.png", disk));
  EXPECT_EQ(std::string(disk.AsChar()), dir.Path() + "/Shots/Day/A.png");
  struct stat st;
  EXPECT_EQ(stat((dir.Path() + "/Shots/Day").c_str(), &st), 0);  // the folders are made
  EXPECT_NE(stat(disk.AsChar(), &st), 0);                       // the file is not
  // Stepping up would leave the data root, so no path is given.
  EXPECT_FALSE(files.ResolveCreatePath("..\\Out.png", disk));
  // Depends on the first call, which made Shots as a folder.
  EXPECT_FALSE(files.ResolveCreatePath("Shots", disk));  // a directory
  files.ClearDataRoots();
}
