// The screen effects in archives (round trips, damaged archives) and in the host's
// orders: made by the scene manager, scenes reloaded, the world de-initialised,
// shut down with effects alive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Base/VArchive.h"
#include "Base/VBaseLog.h"
#include "Base/VOnExit.h"
#include "Plugin/QuenvarelCallbackData.h"
#include "Plugin/QuenvarelCallbackManager.h"
#include "Plugin/SystemOption.h"
#include "Plugin/VQuenvarelSceneManager.h"
#include "Renderer/Frame/VCopyPostProcess.h"
#include "Renderer/ScreenEffects/VCriticalShotedBlur.h"
#include "Renderer/EntityEffects/VFakeGlowPostProcess.h"
#include "Renderer/ScreenEffects/VPostProcessDebug.h"
#include "Renderer/ScreenEffects/VPostProcessOutline.h"
#include "Renderer/ScreenEffects/VPostProcessScreenFilter.h"
#include "Renderer/EntityEffects/VPostProcessScreenFocusing.h"
#include "Renderer/ScreenEffects/VRadialBlur.h"
#include "Renderer/ScreenEffects/VScreenBlur.h"
#include "Renderer/ScreenEffects/VScreenTextureAnimation.h"
#include "Support/EffectTestSupport.h"
#include "MazeScene.h"

namespace {
// The manager is one instance for the whole run, so an effect left registered in it would be met
// by the next test. Screen blur, radial blur and screen filter register themselves as they
// initialise, which is why several blocks below set those slots back to nullptr.
VQuenvarelSceneManager* SM() { return VQuenvarelSceneManager::GetInstance(); }

// The renderer nodes an archive made: held here so that they go with the test.
struct NewNodes {
  // Used as identities only and not dereferenced. Take adds what it has taken, so that a node is
  // held once however often Take runs.
  std::set<IVRendererNode*> before;
  // Strong references, dropped when the NewNodes object leaves the test. It is declared ahead of
  // the effects read, so the nodes outlive them.
  std::vector<IVRendererNodePtr> held;
  // Has to run before the first read: the nodes alive now, the fixture's among them, count as old
  // and are left alone by Take.
  NewNodes() {
    std::vector<IVRendererNode*> live;
    IVRendererNode::GetLiveNodes(live);
    before.insert(live.begin(), live.end());
  }
  void Take() {
    std::vector<IVRendererNode*> live;
    IVRendererNode::GetLiveNodes(live);
    for (IVRendererNode* n : live)
      if (!before.count(n)) {
        held.emplace_back(n);
        before.insert(n);
      }
  }
};

// Writes the object as an object, through the operator, so that ReadObject can create it again.
// Calling Serialize on the effect, as the damaged-archive test does, writes its own fields alone.
std::vector<uint8_t> Write(const VTypedObject* object) {
  VArchive out;
  out.OpenForWriting();
  out << object;
  // The bytes are copied while the archive is still open, so the result does not hang on what
  // closing does to the buffer.
  std::vector<uint8_t> bytes = out.GetBuffer();
  out.Close();
  return bytes;
}

// The nodes read with the object are the test's however the reading ends (nobody else
// holds them: the reader takes them).
template <class T>
VSmartPtr<T> Read(const std::vector<uint8_t>& bytes, NewNodes& nodes) {
  // Declared first and therefore destroyed last: the nodes are collected after the archive has
  // gone, on every way out and also when no object came back.
  const VOnExit take([&nodes] { nodes.Take(); });
  VArchive in;
  in.OpenForReading(bytes.data(), bytes.size());
  // The static_cast checks nothing itself; the type id handed to ReadObject is what asks for a T.
  // A null goes back to the caller, and the callers stop on it with ASSERT_NE.
  VSmartPtr<T> object = static_cast<T*>(in.ReadObject(T::GetClassTypeId()));
  EXPECT_FALSE(in.IsInErrorState());
  in.Close();
  return object;
}
}  // namespace

// Each block saves an effect with settings changed from their defaults, reads it back and checks
// three things: the settings that return, the running state that starts afresh, and whether a
// renderer node came along for the effect to initialise on. One NewNodes serves all blocks, so the
// nodes read stay alive to the end.
TEST_F(EffectFixture, EveryScreenEffectComesBackFromItsArchive) {
  NewNodes nodes;
  {
    VSmartPtr<VCopyPostProcess> copy = static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject());
    frs->AddComponent(copy);
    // The factory makes the copy without a node, so it has to join frs before initialising can do
    // anything.
    copy->InitializePostProcessor();
    VSmartPtr<VCopyPostProcess> back = Read<VCopyPostProcess>(Write(copy), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsInitialized());  // on the node read with it
    EXPECT_NE(back->GetRendererNode(), frs.GetPtr());
    // The width of the screen, not the 300 of the property list.
    EXPECT_EQ(back->m_iWidth, 1280);
    EXPECT_FALSE(back->GetRendererNode()->HasComponent(back));  // the copy does not join it
    // Taken off so that frs carries no component into the blocks that follow.
    frs->RemoveComponent(copy);
  }
  {
    // Made without a node and never given one; the radial blur in the next block is made on frs
    // and so shows the other case.
    VSmartPtr<VCriticalShotedBlur> blur = new VCriticalShotedBlur();
    blur->m_fIncreaseTime = 0.2f;
    blur->m_fDecreaseTime = 0.4f;
    blur->m_fWaitMaxTime = 0.6f;
    blur->m_BlurColor = VColorRef(1, 2, 3, 4);
    blur->m_fNear = 0.35f;
    blur->m_fFar = 0.55f;
    blur->m_sMaskTextureFile = "Textures/Scorch.dds";
    VSmartPtr<VCriticalShotedBlur> back = Read<VCriticalShotedBlur>(Write(blur), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_fIncreaseTime, 0.2f);
    EXPECT_EQ(back->m_fDecreaseTime, 0.4f);
    EXPECT_EQ(back->m_fWaitMaxTime, 0.6f);
    EXPECT_EQ(back->m_BlurColor, VColorRef(1, 2, 3, 4));
    EXPECT_EQ(back->m_fNear, 0.35f);
    EXPECT_EQ(back->m_fFar, 0.55f);
    EXPECT_EQ(back->m_sMaskTextureFile, "Textures/Scorch.dds");
    // The node is not stored: nothing to initialise on, nothing touched.
    EXPECT_FALSE(back->IsInitialized());
    EXPECT_EQ(back->GetTargetContext(), nullptr);
  }
  {
    VSmartPtr<VRadialBlur> radial = new VRadialBlur(frs);
    radial->m_fSampleRange = 3.0f;
    radial->m_fModulateStart = 7.0f;
    radial->m_fPlayMaxTime = 0.8f;
    radial->m_ePlayType = VRadialBlur::PLAY_LOOP;
    // Running state, set so that the check for 0 below can tell a play time started afresh from
    // one restored.
    radial->m_fPlayTime = 0.3f;
    VSmartPtr<VRadialBlur> back = Read<VRadialBlur>(Write(radial), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_fSampleRange, 3.0f);
    EXPECT_EQ(back->m_fModulateStart, 7.0f);
    EXPECT_EQ(back->m_fPlayMaxTime, 0.8f);
    EXPECT_EQ(back->GetPlayType(), VRadialBlur::PLAY_LOOP);
    EXPECT_EQ(back->m_fPlayTime, 0.0f);
    EXPECT_TRUE(back->IsInitialized());
    EXPECT_TRUE(back->GetRendererNode()->HasComponent(back));
    // The node lives on in nodes.held after this block, so the effect is taken off it here.
    back->GetRendererNode()->RemoveComponent(back);
  }
  {
    VSmartPtr<VScreenBlur> blur = new VScreenBlur(frs);
    blur->m_fStartBlur = 0.25f;
    blur->m_fSpeed = 3.0f;
    // Sets the blur running, so that SCREENBLUR_STOP and strength 0 on the one read back prove
    // that the animation is not carried over.
    blur->ShowEffect(SCREENBLUR_ADDBLUR, 3.0f);
    VSmartPtr<VScreenBlur> back = Read<VScreenBlur>(Write(blur), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_fStartBlur, 0.25f);
    EXPECT_EQ(back->m_fSpeed, 3.0f);
    EXPECT_EQ(back->GetAniType(), SCREENBLUR_STOP);
    EXPECT_EQ(back->GetBlurStrength(), 0.0f);
    EXPECT_TRUE(back->IsInitialized());
    // Reading initialised the new blur, and that put it into the manager's slot although the
    // source blur is still alive.
    EXPECT_EQ(SM()->GetScreenBlur(), back.GetPtr());
    back->GetRendererNode()->RemoveComponent(back);
    back->DeInitializePostProcessor();
    // De-initialising empties the slot; the source blur does not move back into it.
    EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  }
  {
    VSmartPtr<VScreenTextureAnimation> anim = new VScreenTextureAnimation();
    anim->m_fBlendSpeed = 2.0f;
    anim->m_fTimePerTexture = 1.5f;
    anim->m_strBlendTextureName[0] = "Textures/Scorch.dds";
    // Slots 0 and 3 are filled and slot 1 is checked for being empty: each name must return to its
    // own index and not move up to close the gap.
    anim->m_strBlendTextureName[3] = "Textures/AlphaBlack.dds";
    VSmartPtr<VScreenTextureAnimation> back = Read<VScreenTextureAnimation>(Write(anim), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_fBlendSpeed, 2.0f);
    EXPECT_EQ(back->m_fTimePerTexture, 1.5f);
    EXPECT_EQ(back->m_strBlendTextureName[0], "Textures/Scorch.dds");
    EXPECT_EQ(back->m_strBlendTextureName[1], "");
    EXPECT_EQ(back->m_strBlendTextureName[3], "Textures/AlphaBlack.dds");
    EXPECT_FALSE(back->IsInitialized());
  }
  {
    VSmartPtr<VPostProcessScreenFilter> filter = new VPostProcessScreenFilter(frs);
    filter->ShowEffect(true);
    filter->SetType(SCREENFILTER_LIMITER);
    VSmartPtr<VPostProcessScreenFilter> back = Read<VPostProcessScreenFilter>(Write(filter), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), SCREENFILTER_LIMITER);
    EXPECT_TRUE(back->IsInitialized());
    EXPECT_TRUE(back->GetEffectVisible());  // the stored visibility applied again
    EXPECT_TRUE(back->IsActive());
    EXPECT_EQ(SM()->GetPostProcessScreenFilter(), back.GetPtr());
    back->DeInitializePostProcessor();
    filter->DeInitializePostProcessor();
    // An archive that ends before the filter's fields still initialises it (with no node read).
    VSmartPtr<VPostProcessScreenFilter> empty = new VPostProcessScreenFilter();
    VArchive in;
    // No bytes at all is accepted as an archive without the fields, unlike one that breaks off
    // part way, which the next test expects to be refused.
    in.OpenForReading(nullptr, 0);
    empty->Serialize(in);
    EXPECT_FALSE(in.IsInErrorState());
    EXPECT_FALSE(empty->IsInitialized());  // no node to initialise on
    EXPECT_EQ(SM()->GetPostProcessScreenFilter(), empty.GetPtr());
    // This filter registered without ever initialising, so the slot is cleared by hand.
    SM()->SetPostProcessScreenFilter(nullptr);
  }
  {
    VSmartPtr<VPostProcessDebug> debug = new VPostProcessDebug(frs);
    // Differs from what the constructor sets, so the DEBUG_SHADOWMAP found below cannot have come
    // from the archive.
    debug->m_eType = VPostProcessDebug::DEBUG_DEPTHMAP;
    const std::vector<uint8_t> bytes = Write(debug);
    VSmartPtr<VPostProcessDebug> back = Read<VPostProcessDebug>(bytes, nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_eType, VPostProcessDebug::DEBUG_SHADOWMAP);  // no fields are stored
    EXPECT_FALSE(back->GetEffectVisible());
  }
  {
    VSmartPtr<VPostProcessOutline> outline = new VPostProcessOutline(frs);
    // Chosen to differ from the PIXELSHADER3 expected after reading: the type is forced, while the
    // active flag, colour, depths, thickness and viewport size do come back.
    outline->m_eType = VPostProcessOutline::PIXELSHADER2;
    outline->SetActive(false);
    outline->m_uiColor = VColorRef(9, 8, 7, 200);
    outline->m_fDepthRange = 500.0f;
    outline->m_fGapDepth = 0.1f;
    outline->m_fOutLineThickness = 2.5f;
    outline->m_eViewportSize = VPostProcessOutline::VIEWPORT_QUATERSIZE;
    const std::vector<uint8_t> bytes = Write(outline);
    VSmartPtr<VPostProcessOutline> back = Read<VPostProcessOutline>(bytes, nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_eType, VPostProcessOutline::PIXELSHADER3);  // whatever was stored
    EXPECT_FALSE(back->IsActive());
    EXPECT_EQ(back->m_uiColor, VColorRef(9, 8, 7, 200));
    EXPECT_EQ(back->m_fDepthRange, 500.0f);
    EXPECT_EQ(back->m_fGapDepth, 0.1f);
    EXPECT_EQ(back->m_fOutLineThickness, 2.5f);
    EXPECT_EQ(back->m_eViewportSize, VPostProcessOutline::VIEWPORT_QUATERSIZE);
    EXPECT_TRUE(back->GetRendererNode()->HasComponent(back));
    EXPECT_FALSE(back->IsInitialized());  // the outline never initialises: nothing drawn
    EXPECT_EQ(back->GetRendererNode()->GetContextContainer()->GetLength(), 0);
    // Saving writes the type as it is held.
    VArchive again;
    again.OpenForWriting();
    // Serialize alone puts no object header in front, so the type is the first thing in the
    // buffer.
    back->Serialize(again);
    ASSERT_GE(again.GetBuffer().size(), 4u);
    // The low byte of the type, which is PIXELSHADER3 since the reading and no longer the
    // PIXELSHADER2 of the source.
    EXPECT_EQ(again.GetBuffer()[0], 1);
    again.Close();
    back->GetRendererNode()->RemoveComponent(back);
  }
  {
    VSmartPtr<VPostProcessScreenFocusing> focusing = new VPostProcessScreenFocusing();
    focusing->SetSpeed(0.75f);
    // Gives the effect a node to store without adding it as a component of frs.
    focusing->SetOwner(frs);
    VSmartPtr<VPostProcessScreenFocusing> back = Read<VPostProcessScreenFocusing>(Write(focusing), nodes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSpeed(), 0.75f);
    EXPECT_EQ(back->GetState(), SCREENFOCUSING_STOP);
    EXPECT_TRUE(back->IsInitialized());
    EXPECT_TRUE(back->GetRendererNode()->HasComponent(back));
    back->GetRendererNode()->RemoveComponent(back);
    // As frs never listed it as a component, the owner is cleared directly and not through
    // RemoveComponent.
    focusing->SetOwner(nullptr);
  }
  // Shows that the archives really carried nodes; otherwise the checks against frs would say
  // little.
  EXPECT_FALSE(nodes.held.empty());
}

// Reading must be all or nothing. A fresh effect is described as a string, reads damaged data and
// must give the same string afterwards, so a field applied before the damage was noticed shows up
// as a difference.
TEST_F(EffectFixture, ADamagedArchiveIsRefusedAndTheEffectStaysAsItWas) {
  // Each effect's own data (as a scene writes it inside its component list), cut short
  // at every length and with a value that is not a number.
  struct Case {
    // Also the start of the expected log message, so it has to match the class name the effect
    // reports.
    const char* name;
    // Called anew for every cut, so that no target carries anything over from an earlier read.
    std::function<VSmartPtr<VPostProcessFrameBase>()> make;
    // Only compared with itself, so the format is free, but a field left out here is a field whose
    // change goes unseen. The "i" marks an initialised effect.
    std::function<std::string(VPostProcessFrameBase*)> state;
  };
  // The comma keeps neighbouring values apart: 0.2 and 0.4 become "0.200000,0.400000,".
  auto floatsOf = [](std::initializer_list<float> v) {
    std::string s;
    for (float f : v) s += std::to_string(f) + ",";
    return s;
  };
  // VPostProcessDebug has no entry because it stores no fields of its own, which leaves nothing to
  // cut.
  const Case cases[] = {
      {"VCopyPostProcess", [] { return VSmartPtr<VPostProcessFrameBase>(static_cast<VCopyPostProcess*>(VCopyPostProcess::CreateObject())); },
       [](VPostProcessFrameBase* p) {
         auto* c = static_cast<VCopyPostProcess*>(p);
         return std::to_string(c->m_iWidth) + "x" + std::to_string(c->m_iHeight) + (c->IsInitialized() ? "i" : "");
       }},
      {"VCriticalShotedBlur", [] { return VSmartPtr<VPostProcessFrameBase>(new VCriticalShotedBlur()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VCriticalShotedBlur*>(p);
         return floatsOf({c->m_fIncreaseTime, c->m_fDecreaseTime, c->m_fWaitMaxTime, c->m_fNear, c->m_fFar}) +
                std::string(c->m_sMaskTextureFile.AsChar());
       }},
      {"VRadialBlur", [] { return VSmartPtr<VPostProcessFrameBase>(new VRadialBlur()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VRadialBlur*>(p);
         return floatsOf({c->m_fSampleRange, c->m_fModulateStart, c->m_fPlayMaxTime}) + std::to_string(c->GetPlayType()) +
                (c->IsInitialized() ? "i" : "");
       }},
      {"VScreenBlur", [] { return VSmartPtr<VPostProcessFrameBase>(new VScreenBlur()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VScreenBlur*>(p);
         return floatsOf({c->m_fStartBlur, c->m_fSpeed}) + (c->IsInitialized() ? "i" : "");
       }},
      {"VScreenTextureAnimation", [] { return VSmartPtr<VPostProcessFrameBase>(new VScreenTextureAnimation()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VScreenTextureAnimation*>(p);
         return floatsOf({c->m_fBlendSpeed, c->m_fTimePerTexture}) + c->m_strBlendTextureName[4].AsChar();
       }},
      {"VPostProcessScreenFilter", [] { return VSmartPtr<VPostProcessFrameBase>(new VPostProcessScreenFilter()); },
       [](VPostProcessFrameBase* p) {
         auto* c = static_cast<VPostProcessScreenFilter*>(p);
         return std::to_string(c->GetType()) + (c->GetEffectVisible() ? "s" : "") + (c->IsInitialized() ? "i" : "");
       }},
      {"VPostProcessOutline", [] { return VSmartPtr<VPostProcessFrameBase>(new VPostProcessOutline()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VPostProcessOutline*>(p);
         // The "n" tells whether a node is set: one read ahead of the damage must not stay with
         // the outline.
         return std::to_string(c->m_eType) + floatsOf({c->m_fDepthRange, c->m_fGapDepth, c->m_fOutLineThickness}) +
                std::to_string(c->m_eViewportSize) + (c->GetRendererNode() ? "n" : "");
       }},
      {"VPostProcessScreenFocusing", [] { return VSmartPtr<VPostProcessFrameBase>(new VPostProcessScreenFocusing()); },
       [](VPostProcessFrameBase* p) { return std::to_string(static_cast<VPostProcessScreenFocusing*>(p)->GetSpeed()); }},
      {"VFakeGlowPostProcess", [] { return VSmartPtr<VPostProcessFrameBase>(new VFakeGlowPostProcess()); },
       [&](VPostProcessFrameBase* p) {
         auto* c = static_cast<VFakeGlowPostProcess*>(p);
         return floatsOf({c->Bias, c->Exponent, c->Scale, c->BlurValue}) + std::to_string(c->DownscaleMode) + std::to_string(c->BlurPasses) +
                (c->IsActive() ? "a" : "") + (c->IsInitialized() ? "i" : "");
       }},
  };
  // Keeps the warnings of all the cuts out of the output. The records that LogHas searches are
  // still made.
  const VBaseLog::WarningHandler old = VBaseLog::SetHandler([](const char*) {});
  // Covers an ASSERT that leaves the test early. On the normal way the handler is put back further
  // down, and setting it twice does no harm.
  const VOnExit putBack([old] { VBaseLog::SetHandler(old); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A written effect with values of its own, on a node (the effects that store one).
    VSmartPtr<VPostProcessFrameBase> source = c.make();
    source->SetOwner(frs);
    // The casts give null for the other classes. The values differ from the defaults (2 for 4, 9
    // for 5, 0.7 for 0.3), so a partly applied read changes the state string.
    if (auto* r = vdynamic_cast<VRadialBlur>(source.GetPtr())) r->m_fSampleRange = 2.0f;
    if (auto* s = vdynamic_cast<VScreenBlur>(source.GetPtr())) s->m_fSpeed = 9.0f;
    if (auto* b = vdynamic_cast<VCriticalShotedBlur>(source.GetPtr())) b->m_fNear = 0.7f;
    VArchive out;
    out.OpenForWriting();
    source->Serialize(out);
    const std::vector<uint8_t> bytes = out.GetBuffer();
    out.Close();
    source->SetOwner(nullptr);
    ASSERT_FALSE(bytes.empty());
    // Runs from one byte to one short of the whole, so 40 bytes would give 39 cuts. Length 0 is
    // left out, since an empty archive need not be an error.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      VSmartPtr<VPostProcessFrameBase> target = c.make();
      const std::string before = c.state(target);
      // Without this the message of the previous cut would satisfy the LogHas check.
      Vision::Error.ClearRecords();
      VArchive in;
      in.OpenForReading(bytes.data(), cut);
      target->Serialize(in);
      EXPECT_EQ(c.state(target), before) << "cut at " << cut;
      EXPECT_TRUE(LogHas(std::string(c.name) + ": the archive is damaged")) << "cut at " << cut;
      EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0) << "cut at " << cut;
      EXPECT_FALSE(target->IsInitialized()) << "cut at " << cut;
    }
    // A first float that is not a number (effects whose data starts with one).
    if (c.name != std::string("VPostProcessScreenFilter") && c.name != std::string("VCopyPostProcess") &&
        c.name != std::string("VPostProcessOutline") && c.name != std::string("VFakeGlowPostProcess")) {
      // A copy, with the full length kept: only the check of the value itself can refuse it.
      std::vector<uint8_t> bad = bytes;
      const float nan = std::nanf("");
      memcpy(bad.data(), &nan, 4);
      VSmartPtr<VPostProcessFrameBase> target = c.make();
      const std::string before = c.state(target);
      VArchive in;
      in.OpenForReading(bad.data(), bad.size());
      target->Serialize(in);
      EXPECT_EQ(c.state(target), before);
      // A refused value has to put the archive into its error state too, not just leave the effect
      // unchanged.
      EXPECT_TRUE(in.IsInErrorState());
    }
  }
  VBaseLog::SetHandler(old);
  // Nodes read from a damaged archive and taken by no one went with it.
  std::vector<IVRendererNode*> live;
  IVRendererNode::GetLiveNodes(live);
  // The one node left is the fixture's own.
  EXPECT_EQ(live.size(), 1u);
}

// The host's orders

namespace {
// Every screen effect of the scene manager shown at once.
void ShowAll() {
  // The options come first: a radial blur shown while its option is off is only disabled.
  SystemOption::GetInstance()->SetScreenBlur(true);
  SystemOption::GetInstance()->SetRadialBlur(true);
  SM()->ShowScreenBlur(SCREENBLUR_ADDBLUR, 5.0f);
  SM()->SetRadialBlurMaxTime(0.5f);  // made with 0.01 s: the first frame would end it
  SM()->ShowRadialBlur();
  SM()->ShowCriticalShotedBlur(true, 0);
  SM()->ShowScreenTextureAnimation(true);
  SM()->ShowPostProcessDebug(true);
  SM()->ShowPostProcessScreenFilter(true);
  SM()->SetPostProcessScreenFilterType(SCREENFILTER_VINTAGE);
}

// A set drops order and repeats, so it answers which passes ran and nothing more.
std::set<std::string> DrawnPasses() {
  std::set<std::string> out;
  for (const auto& d : Vision::Renderer.GetLastFrameRecord().GetDraws()) out.insert(d.m_sPass);
  return out;
}
}  // namespace

TEST_F(EffectFixture, ScreenEffectsThroughThreeSceneReloadsAndAShutDownWithThemAlive) {
  MazeAnswer maze;
  SM()->Init();
  Vision::Video.Initialize(1280, 720);
  // Nine passes from five effects: four belong to the screen blur, two to the texture animation,
  // and one each to the radial blur, the critical-shot blur and the filter.
  const std::set<std::string> all = {"RadialBlur",      "DownScreen4x4", "GaussXFilter",           "GaussYFilter", "ScreenBlurModulate",
                                     "CriticalShoted",  "ScreenFilter",  "ScreenTextureAnimation", "CopyScreen"};
  // Repeated so that components or contexts left behind by one round would show in the next.
  for (int reload = 0; reload < 3; ++reload) {
    SCOPED_TRACE(reload);
    LoadMaze();
    ShowAll();
    // Gives the animated effects something to draw: the screen blur reaches 5 x 0.05 = 0.25, and
    // the radial blur is at 0.05 of its 0.5 s.
    Vision::GetTimer()->Advance(0.05f);
    Vision::Renderer.RenderFrame();
    std::set<std::string> drawn = DrawnPasses();
    drawn.erase("Debug");  // no light casts a shadow: the debug view draws nothing
    EXPECT_EQ(drawn, all);
    // The world goes: every post-processor leaves the renderer with its contexts.
    TriggerEngine(Vision::Callbacks.OnWorldDeInit);
    TriggerEngine(Vision::Callbacks.OnBeforeSceneLoaded);
    EXPECT_EQ(frs->GetComponentCount(), 0);
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    Vision::Renderer.RenderFrame();
    EXPECT_TRUE(Vision::Renderer.GetLastFrameRecord().GetDraws().empty());
  }
  // Shut down with every effect alive and on the renderer.
  LoadMaze();
  ShowAll();
  Vision::Renderer.RenderFrame();
  // Makes sure there is something to tear down, or the zeros after Destroy would prove nothing.
  EXPECT_GT(frs->GetContextContainer()->GetLength(), 0);
  SM()->Destroy();
  EXPECT_EQ(frs->GetComponentCount(), 0);
  EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  EXPECT_EQ(SM()->GetScreenBlur(), nullptr);
  EXPECT_EQ(SM()->GetPostProcessScreenFilter(), nullptr);
}

TEST_F(EffectFixture, InitialiseAndDeinitialiseInEveryOrder) {
  // Each effect made on the node, de-initialised and initialised again, taken off the node
  // while initialised, de-initialised without a node, destroyed while initialised.
  std::vector<std::function<VPostProcessFrameBase*()>> makers = {
      [this] { return new VCriticalShotedBlur(frs); },  [this] { return new VRadialBlur(frs); },
      [this] { return new VScreenBlur(frs); },          [this] { return new VScreenTextureAnimation(frs); },
      [this] { return new VPostProcessScreenFilter(frs); }, [this] { return new VPostProcessDebug(frs); },
  };
  for (auto& make : makers) {
    // The makers return a bare new object, and this pointer takes it over.
    VSmartPtr<VPostProcessFrameBase> pp = make();
    SCOPED_TRACE(pp->GetTypeId()->GetName());
    ASSERT_TRUE(pp->IsInitialized());
    // Remembered and not written as a number, since the effects differ: the screen blur alone has
    // four contexts.
    const int contexts = frs->GetContextContainer()->GetLength();
    EXPECT_GE(contexts, 1);
    pp->InitializePostProcessor();  // a second time does nothing
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), contexts);
    pp->DeInitializePostProcessor();
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    // A second call finds nothing left to release and must do no harm.
    pp->DeInitializePostProcessor();
    pp->InitializePostProcessor();
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), contexts);
    frs->AddComponent(pp);
    frs->RemoveComponent(pp);  // off the node, still initialised: its contexts stay until it de-initialises
    pp->DeInitializePostProcessor();
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
    pp->InitializePostProcessor();
    SM()->SetRadialBlur(nullptr);  // the ones that register with the scene manager on initialising
    SM()->SetPostProcessScreenFilter(nullptr);
    pp = nullptr;  // destroyed while initialised
    EXPECT_EQ(frs->GetContextContainer()->GetLength(), 0);
  }
  // A node that goes first: the effect de-initialises later without touching it.
  VSmartPtr<VScreenBlur> orphan;
  {
    // The only strong reference to this node, so it dies at the end of the block. The blur must
    // not keep it alive, and must find its own reference empty afterwards.
    VSmartPtr<VForwardRenderingSystem> node = new VForwardRenderingSystem();
    node->InitializeRenderer();
    orphan = new VScreenBlur(node);
    ASSERT_TRUE(orphan->IsInitialized());
  }
  orphan->DeInitializePostProcessor();
  EXPECT_EQ(orphan->GetRendererNode(), nullptr);
  orphan->InitializePostProcessor();
  EXPECT_FALSE(orphan->IsInitialized());
  EXPECT_FALSE(orphan->IsActive());
  // The manager's slots are emptied before the blur goes, so that the next test starts without
  // them.
  SM()->SetScreenBlur(nullptr);
  SM()->SetRadialBlur(nullptr);
}
