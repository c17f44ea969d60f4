#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Base/VResourceSystem.h"
#include "Base/VTrace.h"
#include "Characters/VisXmlSequenceSetFile_cl.h"
#include "Characters/VisXmlSequenceSetManager_cl.h"
#include "Support/ActAtCallOut.h"
#include "Support/EngineScopes.h"
#include "Support/LeakCheck.h"
#include "Support/SweepHostException.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisReportGroup_cl.h"
#include "Vision/Vision.h"

namespace {
class XmlSequenceSet : public ::testing::Test {
 protected:
  void SetUp() override { VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str()); }
  // The lists and sequence sets a test loaded go with it.
  void TearDown() override {
    M().DeleteAllResources();
    VisAnimSequenceSetManager_cl::GlobalManager().DeleteAllResources();
    VisAnimFileIO::ClearDataRoots();
  }
  VisXmlSequenceSetManager_cl& M() { return VisXmlSequenceSetManager_cl::GlobalManager(); }
  std::vector<std::string> Names(VisXmlSequenceSetFile_cl* f) {
    std::vector<VisXmlSequenceSetFile_cl::VMatchofAnimPath_t*> list;
    f->GetPathList(list);
    std::vector<std::string> out;
    for (auto* e : list) out.push_back(e ? e->m_sAnimationName.str() : "(null)");
    return out;
  }
};
}  // namespace

// The preload tests let go of the lists they loaded and take their data roots away again.
// However a test ends (an assertion returns early), the manager is shut down as the test
// would have: out of the resource system and the engine's callbacks, its holds given back
// (a second shut-down does nothing).
struct XmlSequenceSetPreload : ::testing::Test {
  void TearDown() override {
    VisXmlSequenceSetManager_cl::GlobalManager().OneTimeDeInit();
    VisXmlSequenceSetManager_cl::GlobalManager().PurgeUnusedResources();
    VisAnimFileIO::ClearDataRoots();
  }
};

TEST_F(XmlSequenceSet, ThreeAnimationsInDocumentOrder) {
  VisXmlSequenceSetFile_cl* f = M().LoadSequenceSetFile("list3.xml");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetCount(), 3);
  EXPECT_EQ(Names(f), (std::vector<std::string>{"Stand", "Run", "Attack"}));
  EXPECT_STREQ(f->LookupFile("Run"), "Run.anim");
  EXPECT_EQ(f->LookupFile("Ignored"), nullptr);     // other elements skipped
  EXPECT_EQ(f->LookupFile("SecondList"), nullptr);  // only the first child element is read
  EXPECT_EQ(f->LookupFile("Nope"), nullptr);
  EXPECT_TRUE(f->GetResourceFlags() & 0x100);
  EXPECT_EQ(M().LoadSequenceSetFile("LIST3.xml"), f);  // same resource, no second parse
  EXPECT_EQ(M().GetResourceCount(), 1);
}

TEST_F(XmlSequenceSet, RepeatedNamesKeepTheListCompact) {
  VisXmlSequenceSetFile_cl* f = M().LoadSequenceSetFile("list_repeat.xml");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetCount(), 3);
  EXPECT_EQ(Names(f), (std::vector<std::string>{"Run", "Stand", "NoFile"}));  // no empty slot
  EXPECT_STREQ(f->LookupFile("Stand"), "Stand.anim");                        // the later element wins
  EXPECT_STREQ(f->LookupFile("NoFile"), "");
}

TEST_F(XmlSequenceSet, MissingOrBrokenFilesAreReportedAndNotKept) {
  VisReportGroup_cl::Clear();
  EXPECT_EQ(M().LoadSequenceSetFile("\\nothere.xml"), nullptr);
  EXPECT_EQ(M().LoadSequenceSetFile("list_broken.xml"), nullptr);
  EXPECT_EQ(VisReportGroup_cl::GetEntries(9), (std::vector<std::string>{"nothere.xml", "list_broken.xml"}));
  EXPECT_EQ(M().GetResourceCount(), 0);
  EXPECT_EQ(M().LoadSequenceSetFile(nullptr), nullptr);
}

// A list that does not parse warns (a call out): a host that takes it out of the manager
// there, or deletes every list, gets no answer, and nothing freed is touched.
TEST_F(XmlSequenceSet, AListTakenOutOfTheManagerAtItsWarningIsNotAnswered) {
  struct Host {
    bool all;
    int heard = 0;
    static BOOL Heard(const char*, VisApiMessageType_e type, void* self) {
      if (type == VIS_MESSAGETYPE_SYSTEM) return TRUE;
      Host* h = static_cast<Host*>(self);
      ++h->heard;
      VisXmlSequenceSetManager_cl& m = VisXmlSequenceSetManager_cl::GlobalManager();
      if (h->all) m.DeleteAllResources();
      else if (VisXmlSequenceSetFile_cl* r = m.GetResourceByName("list_broken.xml")) m.RemoveResource(r);
      return TRUE;
    }
  };
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every list deleted" : "the list removed");
    Host host{all};
    {
      // The host's report callback goes however the load ends (a host's exception goes on).
      struct Listening {
        Host* h;
        explicit Listening(Host* p) : h(p) { Vision::Error.AddReportCallback(&Host::Heard, h); }
        ~Listening() { Vision::Error.RemoveReportCallback(&Host::Heard, h); }
      } listening(&host);
      EXPECT_EQ(M().LoadSequenceSetFile("list_broken.xml"), nullptr);
    }
    EXPECT_EQ(host.heard, 1);
    EXPECT_EQ(M().GetResourceCount(), 0);
  }
}

TEST_F(XmlSequenceSet, FailedParseKeepsTheOldEntries) {
  VisXmlSequenceSetFile_cl* f = M().LoadSequenceSetFile("list3.xml");
  EXPECT_FALSE(f->Parse("<AnimationList><list><animation"));
  EXPECT_EQ(f->GetCount(), 3);
  EXPECT_TRUE(f->Parse("<AnimationList/>"));
  EXPECT_EQ(f->GetCount(), 0);
  std::vector<VisXmlSequenceSetFile_cl::VMatchofAnimPath_t*> list;
  EXPECT_FALSE(f->GetPathList(list));
  EXPECT_TRUE(list.empty());
}

TEST_F(XmlSequenceSet, RetrievesOneSequencePerEntry) {
  VisXmlSequenceSetFile_cl* f = M().LoadSequenceSetFile("list3.xml");
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("list3.xml");
  std::vector<VisAnimSequence_cl*> seqs;
  ASSERT_TRUE(f->RetriveAnimSequenceList(set, seqs));
  ASSERT_EQ(seqs.size(), 3u);
  EXPECT_STREQ(seqs[0]->GetName(), "Stand");
  EXPECT_STREQ(seqs[1]->GetName(), "Run");
  EXPECT_STREQ(seqs[2]->GetName(), "Attack");  // the first sequence of its file
  EXPECT_TRUE(set->HasSkeletonInfo());
  // The loaded files are not kept registered.
  EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().GetSequenceSetCount(), 0);
  set->SetSequenceCount(3);
  for (int i = 0; i < 3; ++i) set->SetSequence(i, seqs[(size_t)i]);
  EXPECT_EQ(set->GetSequence("Run")->GetOwnerSequenceSet(), set.GetPtr());
}

TEST_F(XmlSequenceSet, LockedFilesStayRegistered) {
  VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet("Run.anim")->AddResourceFlag(VANIMSET_RESOURCEFLAG_LOCKED);
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("x");
  std::vector<VisAnimSequence_cl*> seqs;
  ASSERT_TRUE(M().LoadSequenceSetFile("list3.xml")->RetriveAnimSequenceList(set, seqs));
  EXPECT_NE(VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("Run.anim"), nullptr);
  EXPECT_EQ(VisAnimSequenceSetManager_cl::GlobalManager().FindSequenceSet("Stand.anim"), nullptr);
  set->SetSequenceCount((int)seqs.size());
  for (size_t i = 0; i < seqs.size(); ++i) set->SetSequence((int)i, seqs[i]);
}

TEST_F(XmlSequenceSet, AMissingSequenceFileFailsTheWholeList) {
  VisReportGroup_cl::Clear();
  VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("x");
  std::vector<VisAnimSequence_cl*> seqs;
  EXPECT_FALSE(M().LoadSequenceSetFile("list_missing.xml")->RetriveAnimSequenceList(set, seqs));
  EXPECT_TRUE(seqs.empty());  // the partial list is freed (no leak under the sanitizer)
  EXPECT_EQ(VisReportGroup_cl::GetEntries(9), (std::vector<std::string>{"Missing.anim"}));
}

// A host's exception at a call out of the retrieval (a sequence file's load) goes on to the
// caller, and the copies made before it go: the caller's list is left empty. The files are
// registered (locked) and unloaded first: each load is the file's own code, nothing new.
TEST_F(XmlSequenceSet, AnExceptionWhileTheListIsRetrievedLeavesNoCopyBehind) {
#ifndef QV_CALL_OUT_SWEEP
  GTEST_SKIP() << "the engine lets a test hear its calls out in the sanitizer tree only";
#else
  VisXmlSequenceSetFile_cl* f = M().LoadSequenceSetFile("list3.xml");
  ASSERT_NE(f, nullptr);
  VisAnimSequenceSetManager_cl& sets = VisAnimSequenceSetManager_cl::GlobalManager();
  int thrown = 0;
  for (int n = 1;; ++n) {
    for (const char* file : {"Stand.anim", "Run.anim", "Attack.anim"}) {
      VisAnimSequenceSet_cl* s = sets.LoadAnimSequenceSet(file);
      ASSERT_NE(s, nullptr) << file;
      s->AddResourceFlag(VANIMSET_RESOURCEFLAG_LOCKED);
      s->DoUnload();
    }
    VSmartPtr<VisAnimSequenceSet_cl> set = new VisAnimSequenceSet_cl("x");
    std::vector<VisAnimSequence_cl*> seqs;
    bool acted = false;
    {
      ActAtCallOut host(n, [](const VCallOutPlace&) { throw VSweepHostException(); });
      try {
        f->RetriveAnimSequenceList(set, seqs);
      } catch (const VSweepHostException&) {
        ++thrown;
        EXPECT_TRUE(seqs.empty()) << "thrown at call out " << n;
      }
      acted = host.Acted();
    }
    // A whole list is the caller's: it hands the copies to its set.
    set->SetSequenceCount((int)seqs.size());
    for (size_t i = 0; i < seqs.size(); ++i) set->SetSequence((int)i, seqs[i]);
    sets.DeleteAllResources();
    if (!acted) break;
  }
  EXPECT_GE(thrown, 3);  // at least one call out per sequence file
  EXPECT_FALSE(LeaksFound());
#endif
}

TEST_F(XmlSequenceSetPreload, StartUpPreloadsAndLocksTheTwelvePlayerListsAndShutDownReleasesThem) {
  VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
  VisXmlSequenceSetManager_cl& m = VisXmlSequenceSetManager_cl::GlobalManager();
  EXPECT_STREQ(m.GetManagerName(), "XmlSequenceSetManager");
  EXPECT_STREQ(VisXmlSequenceSetManager_cl::GetPreloadFileName(0), "Character\\Player\\PC_A\\PC_A.xml");
  EXPECT_STREQ(VisXmlSequenceSetManager_cl::GetPreloadFileName(11), "Character\\Player\\PC_F\\PC_F_District.xml");
  m.OneTimeInit();
  EXPECT_TRUE(m.IsRegistered());
  EXPECT_TRUE(Vision::Callbacks.OnWorldDeInit.IsRegistered(&m));
  EXPECT_EQ(m.GetResourceCount(), 12);
  for (int i = 0; i < 12; ++i) {
    VisXmlSequenceSetFile_cl* f = m.GetResourceByName(VisXmlSequenceSetManager_cl::GetPreloadFileName(i));
    ASSERT_NE(f, nullptr) << i;
    EXPECT_EQ(f->GetRefCount(), 2);  // the manager and the preload
    EXPECT_TRUE(f->GetResourceFlags() & 0x1000);
  }
  EXPECT_EQ(m.PurgeUnusedResources(), 0);
  EXPECT_EQ(VTrace::GetLines("resources").size(), 13u);
  m.OneTimeDeInit();
  EXPECT_FALSE(m.IsRegistered());
  EXPECT_FALSE(Vision::Callbacks.OnWorldDeInit.IsRegistered(&m));
  EXPECT_EQ(m.GetResourceCount(), 0);
  // A second shut-down releases nothing more.
  m.OneTimeDeInit();
  EXPECT_EQ(m.GetResourceCount(), 0);
}

// A host may let go of every resource between start-up and shut-down (each manager's
// DeleteAllResources, or this manager's alone): the preloaded lists then live on whole
// without a manager, held by the start-up. The shut-down gives back that hold on each list
// it took, found by no name: afterwards only the test's own hold keeps them, and they go
// with it.
TEST_F(XmlSequenceSetPreload, ShutDownLetsGoOfThePreloadedListsThatLeftTheManager) {
  VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
  VisXmlSequenceSetManager_cl& m = VisXmlSequenceSetManager_cl::GlobalManager();
  struct Case {
    const char* name;
    std::function<void()> letGo;
  } cases[] = {
      {"every manager's resources let go of", [] { DeleteAllResourcesEverywhere(); }},
      {"this manager's resources let go of", [&m] { m.DeleteAllResources(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.OneTimeInit();
    std::vector<VSmartPtr<VisXmlSequenceSetFile_cl>> lists;
    for (int i = 0; i < VisXmlSequenceSetManager_cl::PRELOAD_COUNT; ++i) {
      lists.emplace_back(m.GetResourceByName(VisXmlSequenceSetManager_cl::GetPreloadFileName(i)));
      ASSERT_NE(lists.back(), nullptr) << i;
    }
    c.letGo();
    EXPECT_EQ(m.GetResourceCount(), 0);
    for (const auto& list : lists) {
      EXPECT_EQ(list->GetParentManager(), nullptr);
      EXPECT_TRUE(list->IsLoaded());  // whole: the start-up still holds it
    }
    m.OneTimeDeInit();
    for (int i = 0; i < VisXmlSequenceSetManager_cl::PRELOAD_COUNT; ++i) {
      EXPECT_EQ(lists[(size_t)i]->GetRefCount(), 1) << VisXmlSequenceSetManager_cl::GetPreloadFileName(i);
      EXPECT_FALSE(lists[(size_t)i]->GetResourceFlags() & VisXmlSequenceSetManager_cl::RESOURCEFLAG_PRELOADED) << i;
    }
    // A start-up after it preloads the lists anew, from the files.
    m.OneTimeInit();
    EXPECT_EQ(m.GetResourceCount(), VisXmlSequenceSetManager_cl::PRELOAD_COUNT);
    for (int i = 0; i < VisXmlSequenceSetManager_cl::PRELOAD_COUNT; ++i) {
      VisXmlSequenceSetFile_cl* again = m.GetResourceByName(VisXmlSequenceSetManager_cl::GetPreloadFileName(i));
      ASSERT_NE(again, nullptr) << i;
      EXPECT_NE(again, lists[(size_t)i].GetPtr()) << i;
      EXPECT_EQ(again->GetRefCount(), 2) << i;  // the manager and the preload
    }
    m.OneTimeDeInit();
    EXPECT_EQ(m.GetResourceCount(), 0);
  }
}

TEST_F(XmlSequenceSetPreload, MissingPlayerListsAreSkipped) {
  VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
  VisXmlSequenceSetManager_cl& m = VisXmlSequenceSetManager_cl::GlobalManager();
  m.OneTimeInit();
  EXPECT_EQ(m.GetResourceCount(), 0);
  EXPECT_EQ(VisReportGroup_cl::GetEntries(9).size(), 12u);
  m.OneTimeDeInit();
}

TEST_F(XmlSequenceSetPreload, TheManagersAreFoundThroughTheResourceSystem) {
  VisAnimFileIO::AddDataRoot(SampleDataPath("").c_str());
  VisXmlSequenceSetManager_cl& m = VisXmlSequenceSetManager_cl::GlobalManager();
  EXPECT_EQ(VResourceSystem::FindManager("XmlSequenceSetManager"), nullptr);  // only between start-up and shut-down
  m.OneTimeInit();
  EXPECT_EQ(VResourceSystem::FindManager("xmlsequencesetmanager"), &m);
  EXPECT_EQ(VResourceSystem::GetDisplayColor(&m), VColorRef(255, 200, 100, 255));
  // The resource system's generic load goes through the list loader.
  VResourceManager* generic = &m;
  EXPECT_EQ(generic->LoadResource("Character/Player/PC_A/PC_A.xml"), m.GetResourceByName("Character\\Player\\PC_A\\PC_A.xml"));
  EXPECT_EQ(generic->LoadResource("Character\\Player\\PC_A\\Nothing.xml"), nullptr);
  EXPECT_EQ(m.GetResourceCount(), 12);
  m.OneTimeDeInit();
  EXPECT_EQ(VResourceSystem::FindManager("XmlSequenceSetManager"), nullptr);
  // The engine's sequence-set manager is registered for as long as it exists.
  VisAnimSequenceSetManager_cl* sets = &VisAnimSequenceSetManager_cl::GlobalManager();
  EXPECT_EQ(VResourceSystem::FindManager("VisAnimSequenceSetManager"), sets);
}

TEST_F(XmlSequenceSetPreload, ResourcesAreStampedWithTheFrameTime) {
  VisAnimFileIO::AddDataRoot(TestDataPath("anim").c_str());
  const EngineRunScope engine;  // stopped however the test ends
  ASSERT_TRUE(Vision::Init());
  Vision::RunFrame(0.5f);
  Vision::RunFrame(0.25f);
  VisXmlSequenceSetFile_cl* f = VisXmlSequenceSetManager_cl::GlobalManager().LoadSequenceSetFile("list3.xml");
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->GetLastTimeUsed(), 0.75f);
}
