/*
 * Follows particle groups from collection to drawing: how the collection grows and removes, which
 * groups the visibility collector lists, how they are sorted, and what is recorded when they are
 * rendered. Groups are mostly made through an effect file's instances and recognised by their
 * descriptor names, which is how order is compared. The group manager is global, so the tests that
 * create instances empty it with RemoveAll.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnginePlugin/VisParticleGroupCollection_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "EnginePlugin/VisParticleGroupSorter_cl.h"
#include "Vision/Renderer/VisApiRenderer.h"
#include "Vision/Renderer/VisionVisibilityCollector_cl.h"
#include "Vision/Vision.h"

namespace {
// Reads the entries in collection order. Each group needs a descriptor here, since its name is
// read without a check.
std::vector<std::string> Names(const VisParticleGroupCollection_cl& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.GetNumEntries(); ++i) out.push_back(c.GetEntry(i)->GetDescriptor()->GetName());
  return out;
}

// Keeps the collector's order, so callers can compare both which groups were listed and in what
// sequence. The cast relies on the element type asked for.
std::vector<std::string> VisibleNames(const IVisVisibilityCollector_cl& col) {
  std::vector<std::string> out;
  for (int i = 0; i < col.GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP); ++i)
    out.push_back(static_cast<ParticleGroupBase_cl*>(col.GetVisibleSceneElement(VIS_SCENEELEMENTTYPE_PARTICLEGROUP, i))->GetDescriptor()->GetName());
  return out;
}
}  // namespace

TEST(ParticleGroupCollection, GrowsByAQuarterAtLeastByItsGrowth) {
  VisParticleGroupCollection_cl c(12, 12);
  EXPECT_EQ(c.GetSize(), 12);
  // Holds a reference to each group for the whole test, so the pointers compared after a removal
  // still belong to living objects.
  std::vector<ParticleGroupBasePtr> groups;
  std::vector<int> sizes;
  for (int i = 0; i < 61; ++i) {
    groups.push_back(new ParticleGroupBase_cl());
    c.AppendEntry(groups.back());
    // Notes the capacity only when it changes, which gives one number for each growth step.
    if (sizes.empty() || sizes.back() != c.GetSize()) sizes.push_back(c.GetSize());
  }
  // Each step adds the larger of the growth, 12, and a quarter of the capacity. At 48 a quarter is
  // 12, giving 60; at 60 it is 15, so the 61st entry takes the capacity to 75.
  EXPECT_EQ(sizes, (std::vector<int>{12, 24, 36, 48, 60, 75}));
  // A null entry is ignored, so the count stays at 61.
  c.AppendEntry(nullptr);
  EXPECT_EQ(c.GetNumEntries(), 61);
  EXPECT_TRUE(c.Contains(groups[5]));
  EXPECT_TRUE(c.Remove(groups[5]));
  EXPECT_FALSE(c.Remove(groups[5]));
  EXPECT_FALSE(c.Contains(groups[5]));
  // Removal closes the gap and keeps the order: the former entry 6 is now at 5.
  EXPECT_EQ(c.GetEntry(5), groups[6].GetPtr());
  EXPECT_EQ(c.GetEntry(-1), nullptr);
  // Sixty entries remain, at 0 to 59. The bound is the number of entries and not the capacity of
  // 75.
  EXPECT_EQ(c.GetEntry(60), nullptr);
  c.Clear();
  EXPECT_EQ(c.GetNumEntries(), 0);
}

TEST(ParticleGroupVisibility, GroupsInViewAreListedByKind) {
  // The manager lists its groups while the engine runs.
  struct Engine {
    Engine() { Vision::Init(); }
    // Shutting down in a destructor also covers an early return from a failed assertion. Being
    // declared first, the object goes last, after the effects and the context.
    ~Engine() { Vision::DeInit(); }
  } engine;
  ASSERT_TRUE(Vision::IsInitialized());
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->AddDescriptor("plain", "Particles");
  file->AddDescriptor("short", "Particles")->m_fFarDistance = 300.0f;
  VisParticleGroupDescriptor_cl* noVis = file->AddDescriptor("novis", "Particles");
  noVis->m_fFarDistance = 300.0f;
  noVis->m_bHasVisibilityData = false;  // no clip distance without visibility data
  file->AddDescriptor("hidden", "DecalParticle")->m_iVisibleBitmask = 0;  // listed all the same
  VisParticleEffectPtr inView = file->CreateParticleEffectInstance(hkvVec3(200, 0, 0), hkvVec3(), 0);
  VisParticleEffectPtr far = file->CreateParticleEffectInstance(hkvVec3(500, 0, 0), hkvVec3(), 0);
  VisParticleEffectPtr behind = file->CreateParticleEffectInstance(hkvVec3(-200, 0, 0), hkvVec3(), 0);
  // The group without a distance limit is ended here, so its absence from the far effect's names
  // comes from being finished and not from its distance.
  far->GetParticleGroup(0)->SetFinished();

  VisRenderContextPtr ctx = new VisRenderContext_cl();
  ctx->SetCamera(new VisContextCamera_cl());
  VSmartPtr<VisionVisibilityCollector_cl> col = new VisionVisibilityCollector_cl();
  col->PerformVisibilityDetermination(ctx);
  // The near effect lists all four. At 500 the far one loses "plain", which is finished, and
  // "short", whose limit is 300, but keeps "novis" and "hidden". The one behind the camera adds
  // nothing.
  EXPECT_EQ(VisibleNames(*col), (std::vector<std::string>{"plain", "short", "novis", "hidden", "novis", "hidden"}));
  // Gone with their instance.
  VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  col->PerformVisibilityDetermination(ctx);
  EXPECT_EQ(col->GetNumVisibleSceneElements(VIS_SCENEELEMENTTYPE_PARTICLEGROUP), 0);
}

TEST(ParticleGroupSorter, RenderOrderThenBackToFront) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->AddDescriptor("g");
  struct Placed {
    const char* name;
    hkvVec3 pos;
    unsigned int order;
  };
  // Both near0 and tie0 are 100 from the origin and so test equal distances, while nan0 has no
  // usable distance at all.
  const Placed placed[] = {{"near0", {100, 0, 0}, 0}, {"far1", {900, 0, 0}, 1}, {"far0", {900, 0, 0}, 0},
                           {"mid0", {400, 0, 0}, 0},  {"tie0", {0, 100, 0}, 0}, {"nan0", {NAN, 0, 0}, 0}};
  std::vector<VisParticleEffectPtr> effects;
  VisParticleGroupCollection_cl c(12, 12);
  for (const Placed& p : placed) {
    VisParticleEffect_cl* e = file->CreateParticleEffectInstance(p.pos, hkvVec3(), 0);
    e->SetRenderOrder(p.order);
    effects.push_back(e);
    // A descriptor per group so that the order can be read back by name.
    auto desc = std::make_shared<VisParticleGroupDescriptor_cl>();
    desc->m_sName = p.name;
    // The instance already has the file's group "g"; only this added group goes into the
    // collection.
    ParticleGroupBase_cl* g = e->AddParticleGroup(desc);
    g->SetRenderOrder(p.order);
    c.AppendEntry(g);
  }
  VisParticleGroupSorter_cl::SortParticleGroups(c, hkvVec3());
  // The render order decides first, so far1 comes last despite its distance of 900. Within order 0
  // the farthest comes first, equal distances keep the order in which they were added, and the NaN
  // position goes to the end.
  EXPECT_EQ(Names(c), (std::vector<std::string>{"far0", "mid0", "near0", "tie0", "nan0", "far1"}));
  VisParticleGroupManager_cl::GlobalManager().RemoveAll();
}

TEST(ParticleGroupRendering, EveryGroupIsRecordedInTheCurrentContext) {
  VisParticleEffectFilePtr file = new VisParticleEffectFile_cl();
  file->AddDescriptor("ring", "DecalParticle");
  VisParticleEffectPtr e = file->CreateParticleEffectInstance(hkvVec3(1, 2, 3), hkvVec3(), 0);
  VCompiledTechniquePtr tech = new VCompiledTechnique("T");
  tech->AddShader(new VCompiledShaderPass("RingPass"));
  e->GetParticleGroup(0)->SetTechnique(tech);
  e->GetParticleGroup(0)->SetRenderOrder(4);
  // This group has neither effect, descriptor nor technique, yet it must still be recorded, with
  // both names left blank.
  ParticleGroupBasePtr loose = new ParticleGroupBase_cl();
  VisParticleGroupCollection_cl c;
  c.AppendEntry(e->GetParticleGroup(0));
  c.AppendEntry(loose);
  VisRenderContextPtr ctx = new VisRenderContext_cl();
  ctx->SetName("Decals");
  ctx->Activate();
  // The switch is carried out before the drawing, because each record takes the name of the
  // context that is current at that moment.
  VisRenderContext_cl::PerformPendingContextSwitch();
  VisParticleGroupManager_cl::GlobalManager().RenderParticleGroups(c);
  const auto drawn = Vision::Renderer.GetFrameRecord().GetEntries("particles");
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].m_sText, "ring / RingPass");
  EXPECT_EQ(drawn[0].m_sContext, "Decals");
  // The first value is the render order, 4, and the fourth is the z of the position (1, 2, 3).
  EXPECT_EQ(drawn[0].m_fValues[0], 4.0f);
  EXPECT_EQ(drawn[0].m_fValues[3], 3.0f);
  EXPECT_EQ(drawn[1].m_sText, " / ");
  Vision::Renderer.Reset();
  VisParticleGroupManager_cl::GlobalManager().RemoveAll();
}
