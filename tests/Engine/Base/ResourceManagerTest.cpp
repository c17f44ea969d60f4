#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Base/VPathHelper.h"
#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "BaseTestUtil.h"
#include "Support/TestSupport.h"
#include "Vision/Vision.h"

namespace {
int g_iAlive = 0;
// An action that the unload of the resource of that name runs, once.
std::string g_sUnloadAt;
std::function<void()> g_OnUnload;
// Where the unloads write the names of their resources, in order (none when null).
std::string* g_pUnloadLog = nullptr;

class CTestResource : public VManagedResource {
 public:
  explicit CTestResource(VResourceManager* m, bool loads = true) : VManagedResource(m), m_bLoads(loads) { ++g_iAlive; }
  ~CTestResource() override { --g_iAlive; }
  bool m_bLoads;
  int m_iReloads = 0, m_iUnloads = 0;
  std::function<void(CTestResource*)> onReload;  // runs once, inside the next Reload

 protected:
  bool Reload() override {
    if (auto once = std::move(onReload)) once(this);
    ++m_iReloads;
    return m_bLoads;
  }
  bool Unload() override {
    ++m_iUnloads;
    if (g_pUnloadLog) *g_pUnloadLog += GetFilename();
    if (!g_sUnloadAt.empty() && g_sUnloadAt == GetFilename()) {
      g_sUnloadAt.clear();
      if (auto once = std::move(g_OnUnload)) once();
    }
    return true;
  }
};

class CTestManager : public VResourceManager {
 public:
  CTestManager() : VResourceManager("TestResourceManager", 1, 0) {}
  int m_iCreated = 0;
  VManagedResource* CreateResource(const char* name) override {
    ++m_iCreated;
    // Its load calls out: a callee's exception takes the new resource along.
    VMadeHold<CTestResource> r(new CTestResource(this, VString(name) != "broken.dat"));
    r->SetFilename(name);
    r->AddResourceFlag(0x100);
    r->EnsureLoaded();
    return r.Hand();
  }
};

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_iAlive = 0; }
  void TearDown() override {
    // What a test hands the unloads goes with it, however it ended (a host's exception at a
    // call out): a later test's unload neither writes to its log nor runs its action.
    g_pUnloadLog = nullptr;
    g_sUnloadAt.clear();
    g_OnUnload = nullptr;
    EXPECT_EQ(g_iAlive, 0);
  }
};
}  // namespace

TEST_F(ResourceManagerTest, LoadResourceCachesByNameIgnoringCaseAndSlashes) {
  CTestManager m;
  VManagedResource* a = m.LoadResource("Data\\Level1.vbatch");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_EQ(a->GetParentManager(), &m);
  EXPECT_TRUE(a->HasResourceFlag(0x100));
  EXPECT_EQ(m.LoadResource("data/LEVEL1.VBATCH"), a);
  EXPECT_EQ(m.GetResourceByName("DATA\\level1.vbatch"), a);
  EXPECT_EQ(m.m_iCreated, 1);
  EXPECT_EQ(m.GetResourceCount(), 1);
  EXPECT_EQ(m.GetResourceByName("Data\\Level2.vbatch"), nullptr);
  a->AddResourceFlag(0x200);
  EXPECT_EQ(a->GetResourceFlags(), 0x300);
  a->RemoveResourceFlag(0x100);
  EXPECT_EQ(a->GetResourceFlags(), 0x200);
}

TEST_F(ResourceManagerTest, EnsureLoadedAndReload) {
  CTestManager m;
  CTestResource* r = static_cast<CTestResource*>(m.LoadResource("broken.dat"));
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->IsLoaded());
  r->m_bLoads = true;
  EXPECT_TRUE(r->EnsureLoaded());
  EXPECT_TRUE(r->EnsureLoaded());  // loaded already: no second load
  EXPECT_EQ(r->m_iReloads, 2);
  EXPECT_TRUE(r->DoReload());
  EXPECT_EQ(r->m_iUnloads, 1);
  EXPECT_EQ(r->m_iReloads, 3);
}

TEST_F(ResourceManagerTest, PurgeRemovesOnlyResourcesNobodyElseHolds) {
  CTestManager m;
  VManagedResourcePtr held = m.LoadResource("a.dat");
  m.LoadResource("b.dat");
  m.LoadResource("c.dat");
  EXPECT_EQ(g_iAlive, 3);
  EXPECT_EQ(m.PurgeUnusedResources(), 2);
  EXPECT_EQ(m.GetResourceCount(), 1);
  EXPECT_EQ(g_iAlive, 1);
  EXPECT_EQ(m.GetResourceByName("a.dat"), held.GetPtr());
  EXPECT_TRUE(held->IsLoaded());
}

// A holder points into its resource's contents: deleting all resources unloads only what
// nobody else holds, and a held resource lives on whole, without a manager, until its last
// holder lets go.
TEST_F(ResourceManagerTest, DeleteAllUnloadsWhatNobodyHoldsAndHeldResourcesLiveOnWholeDetached) {
  CTestManager m;
  VManagedResourcePtr held = m.LoadResource("a.dat");
  m.LoadResource("b.dat");
  EXPECT_EQ(m.DeleteAllResources(), 2);
  EXPECT_EQ(m.GetResourceCount(), 0);
  EXPECT_EQ(g_iAlive, 1);
  EXPECT_EQ(held->GetParentManager(), nullptr);
  EXPECT_TRUE(held->IsLoaded());
  EXPECT_EQ(static_cast<CTestResource*>(held.GetPtr())->m_iUnloads, 0);
  // Loading again makes a fresh resource.
  VManagedResource* again = m.LoadResource("a.dat");
  EXPECT_NE(again, held.GetPtr());
  EXPECT_EQ(m.m_iCreated, 3);
  held = nullptr;
  EXPECT_EQ(g_iAlive, 1);
}

TEST_F(ResourceManagerTest, RemoveResourceAndAddResource) {
  CTestManager m;
  VManagedResourcePtr r = m.LoadResource("a.dat");
  EXPECT_TRUE(m.RemoveResource(r));
  EXPECT_FALSE(m.RemoveResource(r));
  EXPECT_EQ(m.GetResourceCount(), 0);
  EXPECT_TRUE(r->IsLoaded());  // still held: not unloaded
  EXPECT_TRUE(m.AddResource(r));
  EXPECT_FALSE(m.AddResource(r));
  // The test's own: it goes however the test ends (the host's exception as the manager asks about it).
  const std::unique_ptr<CTestResource> clash(new CTestResource(nullptr));
  clash->SetFilename("A.DAT");
  EXPECT_FALSE(m.AddResource(clash.get()));
  CTestManager other;
  EXPECT_FALSE(other.AddResource(r));  // in another manager
}

TEST_F(ResourceManagerTest, ResourceDestroyedDirectlyLeavesItsManager) {
  CTestManager m;
  // The owner's: it goes however the test ends (the host's exception as it joins).
  std::unique_ptr<CTestResource> r(new CTestResource(nullptr));
  r->SetFilename("x.dat");
  r->AddRef();  // an owner's reference besides the manager's
  ASSERT_TRUE(m.AddResource(r.get()));
  r.reset();  // not through Release
  EXPECT_EQ(m.GetResourceCount(), 0);
}

TEST_F(ResourceManagerTest, RegistryFindsManagersByName) {
  {
    CTestManager m;
    VResourceManager events("EventObjectResourceManager", 1, 0);
    EXPECT_EQ(VResourceSystem::FindManager("TestResourceManager"), nullptr);
    EXPECT_TRUE(VResourceSystem::RegisterManager(&m, VColorRef(255, 200, 100, 255)));
    EXPECT_FALSE(VResourceSystem::RegisterManager(&m));
    EXPECT_TRUE(VResourceSystem::RegisterManager(&events));
    EXPECT_EQ(VResourceSystem::FindManager("testresourcemanager"), &m);
    EXPECT_EQ(VResourceSystem::FindManager("EventObjectResourceManager"), &events);
    EXPECT_EQ(VResourceSystem::GetDisplayColor(&m), VColorRef(255, 200, 100, 255));
    EXPECT_EQ(VResourceSystem::GetManagerCount(), 2);
    EXPECT_TRUE(VResourceSystem::DeregisterManager(&events));
    EXPECT_FALSE(VResourceSystem::DeregisterManager(&events));
    EXPECT_EQ(VResourceSystem::FindManager("EventObjectResourceManager"), nullptr);
    m.LoadResource("a.dat");
  }
  // Destroyed managers leave the registry by themselves.
  EXPECT_EQ(VResourceSystem::GetManagerCount(), 0);
  EXPECT_EQ(VResourceSystem::FindManager("TestResourceManager"), nullptr);
}

namespace {
// Keeps several resources of one name (as managers of one resource per mesh and file
// do), so that the searches must answer the first in the manager's order.
class CDuplicatesManager : public CTestManager {
 protected:
  VManagedResource* FindEqualResource(const VManagedResource*) const override { return nullptr; }
};

// The searches as a plain walk over the manager's resources.
VManagedResource* WalkByName(const VResourceManager& m, const char* name, bool bPath) {
  auto strip = [](const char* p) { return ((p[0] == '\\' || p[0] == '/') && p[1] != '\\') ? p + 1 : p; };
  if (!name || (bPath && !*name)) return nullptr;
  for (int i = 0; i < m.GetResourceCount(); ++i) {
    const char* have = m.GetResourceByIndex(i)->GetFilename();
    if (bPath ? VPathHelper::ComparePaths(strip(have), strip(name)) : VPathHelper::ComparePaths(have, name))
      return m.GetResourceByIndex(i);
  }
  return nullptr;
}
}  // namespace

// The remembered answers of the name and path searches equal the walk's after every
// kind of change: resources joining, leaving (removed, purged, destroyed, all deleted),
// renamed onto another's name and away from it, duplicates answered in order.
TEST_F(ResourceManagerTest, SearchesAnswerAsTheWalkAfterEveryChange) {
  CDuplicatesManager m;
  const char* const texts[] = {"Models\\A.model", "models/a.MODEL", "\\Models\\A.model", "/models//a.model",
                               "Models\\B.model", "\\\\Models\\B.model", "C.model",       "c.MODEL",
                               "Models\\a.mode",  "",                    "\\",
                               "other/FILE3.DAT", "\\Other\\File11.dat"};
  auto check = [&](const char* step) {
    for (const char* t : texts) {
      // Twice: the second question is answered from what the first remembered.
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(m.GetResourceByName(t), WalkByName(m, t, false)) << step << ": name " << t;
        EXPECT_EQ(m.FindResourceByPath(t), WalkByName(m, t, true)) << step << ": path " << t;
      }
    }
  };
  auto add = [&](const char* name) {
    VSmartPtr<VManagedResource> r = new CTestResource(&m);
    r->SetFilename(name);
    EXPECT_TRUE(m.AddResource(r));
    return r.GetPtr();
  };
  check("empty");
  VManagedResource* a1 = add("Models/A.model");
  check("one");
  VManagedResource* b = add("\\Models\\B.model");
  VManagedResource* a2 = add("MODELS\\a.model");
  add("C.model");
  check("four");
  // Past the few resources that are simply walked, the remembered answers take over.
  std::vector<VSmartPtr<VManagedResource>> others;
  for (int i = 0; i < 12; ++i) others.push_back(add(("Other\\File" + std::to_string(i) + ".dat").c_str()));
  check("sixteen");
  EXPECT_EQ(m.GetResourceByName("models/a.model"), a1);
  // The first of a name leaves: the second answers.
  EXPECT_TRUE(m.RemoveResource(a1));
  check("first removed");
  EXPECT_EQ(m.GetResourceByName("models/a.model"), a2);
  // A resource earlier in the order takes the name another answered for.
  b->SetFilename("Models\\A.model");
  check("renamed onto");
  EXPECT_EQ(m.GetResourceByName("models/a.model"), b);
  b->SetFilename("Models\\B.model");
  check("renamed away");
  // Held elsewhere, then purged and destroyed.
  VSmartPtr<VManagedResource> keep = a2;
  EXPECT_EQ(m.PurgeUnusedResources(), 2);
  check("purged");
  EXPECT_EQ(m.GetResourceByName("models/a.model"), a2);
  EXPECT_TRUE(m.RemoveResource(a2));
  keep = nullptr;
  check("removed");
  VManagedResource* again = m.LoadResourceByPath("\\Models\\A.model");
  ASSERT_NE(again, nullptr);
  check("loaded again");
  EXPECT_EQ(m.FindResourceByPath("Models/A.model"), again);
  m.DeleteAllResources();
  check("all deleted");
  others.clear();
}

// A resource's Reload may take the resource out of its manager, whose reference was the
// last one (a resource that finds its file gone leaves the manager). The load finishes
// on the resource it holds and the resource goes after it; a manager's load answers no
// resource then, the resource's own load what its Reload answered.
TEST_F(ResourceManagerTest, AReloadThatTakesItsResourceOutOfTheManagerFinishesOnIt) {
  struct Case {
    const char* name;
    bool (*load)(CTestManager& m, CTestResource* r);
    bool answer;
  } cases[] = {
      {"LoadResourceByPath of an unloaded resource", [](CTestManager& m, CTestResource*) { return m.LoadResourceByPath("A.dat") != nullptr; }, false},
      {"EnsureLoaded", [](CTestManager&, CTestResource* r) { return r->EnsureLoaded(); }, true},
      {"DoReload", [](CTestManager&, CTestResource* r) { return r->DoReload(); }, true},
  };
  for (const Case& c : cases) {
    CTestManager m;
    VMadeHold<CTestResource> made(new CTestResource(&m, true));
    CTestResource* r = made.Get();
    r->SetFilename("A.dat");
    ASSERT_TRUE(m.AddResource(r)) << c.name;
    made.Hand();  // the manager's now
    r->onReload = [&m](CTestResource* self) { m.RemoveResource(self); };
    EXPECT_EQ(c.load(m, r), c.answer) << c.name;
    EXPECT_EQ(m.GetResourceCount(), 0) << c.name;
    EXPECT_EQ(g_iAlive, 0) << c.name;
  }
}

namespace {
// A manager whose purge question runs an action once, at the resource named (the class's
// own code: a call out of the purge, where a handler it calls may act), and logs what it
// was asked about, reading the resource after the action as a question reads its flags.
class CHookedManager : public CTestManager {
 public:
  mutable std::vector<std::string> m_Asked;
  mutable std::string m_sActAt;
  mutable std::function<bool()> m_Action;  // answers the question at m_sActAt

 protected:
  bool CanPurge(const VManagedResource* pRes) const override {
    bool answer = true;
    if (m_sActAt == pRes->GetFilename()) {
      m_sActAt.clear();
      answer = m_Action();
    }
    m_Asked.push_back(pRes->GetFilename());
    return answer;
  }
};
}  // namespace

// Resources A, B, C, D, loaded, nobody else holding them unless a row says so. While the
// purge asks about one of them, or unloads it, the manager's code takes that one or
// another out, deletes them all or purges again. The resource asked about lives through
// its question (the manager's reference may have been its last). The purge goes on after
// the resource it stood at, wherever that stands now: every resource still there at its
// turn is asked once, one taken out meanwhile is neither asked nor taken out again, and
// each one purged goes once.
TEST_F(ResourceManagerTest, APurgeWhoseQuestionOrUnloadTakesResourcesOutGoesOn) {
  struct Case {
    const char* name;
    const char* held;     // kept by the test (not purged)
    const char* actAt;    // the resource whose question, or after a '~' whose unload, acts
    const char* takeOut;  // the resource taken out of the manager there ("*": all deleted, "+": purged again)
    bool answer;          // the acting question's answer
    std::vector<std::string> asked, left;
    int purged;
  } cases[] = {
      {"the question takes its own resource out", "", "B", "B", true, {"A", "B", "C", "D"}, {}, 3},
      {"the question takes a later one out", "", "B", "C", true, {"A", "B", "D"}, {}, 3},
      {"the question takes an earlier held one out", "A", "C", "A", true, {"B", "C", "D"}, {}, 3},
      {"the refusing question takes an earlier held one out", "A", "C", "A", false, {"B", "C", "D"}, {"C"}, 2},
      {"the question deletes every resource", "", "B", "*", true, {"A", "B"}, {}, 1},
      {"the refusing question deletes every resource", "", "B", "*", false, {"A", "B"}, {}, 1},
      // The inner purge asks C and D (B, asked about, is in hand), the outer one then B.
      {"the question purges again", "", "B", "+", true, {"A", "C", "D", "B"}, {}, 2},
      {"an unload takes an earlier held one out", "A", "~C", "A", true, {"B", "C", "D"}, {}, 3},
      {"an unload takes the next one out", "", "~B", "C", true, {"A", "B", "D"}, {}, 3},
      {"an unload deletes every resource", "", "~B", "*", true, {"A", "B"}, {}, 2},
  };
  for (const Case& c : cases) {
    CHookedManager m;
    std::vector<VManagedResourcePtr> kept;
    for (const char* name : {"A", "B", "C", "D"}) {
      VMadeHold<CTestResource> made(new CTestResource(&m));
      CTestResource* r = made.Get();
      r->SetFilename(name);
      ASSERT_TRUE(m.AddResource(r)) << c.name;
      made.Hand();  // the manager's now
      ASSERT_TRUE(r->EnsureLoaded()) << c.name;
      if (strchr(c.held, name[0])) kept.push_back(r);
    }
    const std::string takeOut = c.takeOut;
    auto act = [&m, takeOut] {
      if (takeOut == "*") m.DeleteAllResources();
      else if (takeOut == "+") m.PurgeUnusedResources();
      else EXPECT_TRUE(m.RemoveResource(m.GetResourceByName(takeOut.c_str())));
    };
    if (c.actAt[0] == '~') {
      g_sUnloadAt = c.actAt + 1;
      g_OnUnload = act;
    } else {
      m.m_sActAt = c.actAt;
      m.m_Action = [act, answer = c.answer] {
        act();
        return answer;
      };
    }
    EXPECT_EQ(m.PurgeUnusedResources(), c.purged) << c.name;
    EXPECT_TRUE(g_sUnloadAt.empty() && m.m_sActAt.empty()) << c.name << ": the action did not run";
    g_sUnloadAt.clear();
    g_OnUnload = nullptr;
    EXPECT_EQ(m.m_Asked, c.asked) << c.name;
    std::vector<std::string> left;
    for (int i = 0; i < m.GetResourceCount(); ++i) {
      left.push_back(m.GetResourceByIndex(i)->GetFilename());
      EXPECT_EQ(m.GetResourceByIndex(i)->GetParentManager(), &m) << c.name;
    }
    EXPECT_EQ(left, c.left) << c.name;
    for (const VManagedResourcePtr& r : kept) EXPECT_EQ(r->GetParentManager(), nullptr) << c.name;
    kept.clear();
    m.DeleteAllResources();
    EXPECT_EQ(g_iAlive, 0) << c.name;
  }
}

namespace {
// A manager whose question for an equal resource runs an action once (the class's own code:
// a call out of AddResource) before it reads the resource it was handed.
class CAskingManager : public CTestManager {
 public:
  mutable std::function<void()> m_Action;

 protected:
  VManagedResource* FindEqualResource(const VManagedResource* pRes) const override {
    if (auto once = std::exchange(m_Action, nullptr)) once();
    return CTestManager::FindEqualResource(pRes);
  }
};
}  // namespace

// The one holder of a resource being added lets go of it while the manager asks whether an
// equal one is there: the resource lives through the question and stays, the manager's.
TEST_F(ResourceManagerTest, AResourceItsHolderLetsGoOfWhileItIsAddedStaysWithTheManager) {
  CAskingManager m;
  VManagedResourcePtr holder = new CTestResource(&m);
  holder->SetFilename("A.dat");
  VManagedResource* r = holder;
  m.m_Action = [&holder] { holder = nullptr; };
  EXPECT_TRUE(m.AddResource(r));
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(m.GetResourceCount(), 1);
  EXPECT_EQ(m.GetResourceByName("A.dat"), r);
  EXPECT_EQ(r->GetRefCount(), 1);  // the manager's
  EXPECT_EQ(g_iAlive, 1);
  m.DeleteAllResources();
}

// Deleting all resources unloads each; the unload of one brings a new resource into the
// manager (a resource that loads a companion file). That one goes as well: the manager
// keeps none afterwards, and the count answered names every resource that went.
TEST_F(ResourceManagerTest, DeletingAllTakesTheResourcesBroughtInMeanwhile) {
  CTestManager m;
  ASSERT_NE(m.LoadResource("a.dat"), nullptr);
  ASSERT_NE(m.LoadResource("b.dat"), nullptr);
  g_sUnloadAt = "a.dat";
  g_OnUnload = [&m] { EXPECT_NE(m.LoadResource("companion.dat"), nullptr); };
  EXPECT_EQ(m.DeleteAllResources(), 3);
  EXPECT_TRUE(g_sUnloadAt.empty());
  EXPECT_EQ(m.GetResourceCount(), 0);
  EXPECT_EQ(g_iAlive, 0);
}

// Resources A, B, C, D in a manager; the test may hold some. Deleting all of them asks each
// at its turn whether anybody else holds it: the unload of one (a call out) may take hold of
// a later one, or let go of the hold the test had on a later one. Every resource leaves the
// manager; exactly those nobody else held at their turn are unloaded and go, the others
// live on loaded.
TEST_F(ResourceManagerTest, DeletingAllUnloadsWhatNobodyHoldsAtItsTurn) {
  struct Case {
    const char* name;
    const char* held;      // held by the test before the deletion
    const char* unloadAt;  // the resource whose unload acts ("" none)
    const char* holds;     // the resources that unload takes hold of
    const char* letsGo;    // the resources whose test hold that unload lets go of
    const char* unloaded;  // expected: the resources unloaded, in order
    const char* living;    // expected: the resources that live on (loaded, without a manager)
  } cases[] = {
      {"nothing held", "", "", "", "", "ABCD", ""},
      {"some held", "BD", "", "", "", "AC", "BD"},
      {"all held", "ABCD", "", "", "", "", "ABCD"},
      {"an unload takes hold of a later one", "", "A", "C", "", "ABD", "C"},
      {"an unload lets go of a later held one", "BC", "A", "", "C", "ACD", "B"},
      {"an unload lets go of an earlier held one", "AB", "C", "", "A", "CD", "B"},
  };
  for (const Case& c : cases) {
    std::string unloaded;
    g_pUnloadLog = &unloaded;
    {
      CTestManager m;
      std::map<char, VManagedResourcePtr> kept;
      std::map<char, VManagedResource*> byName;  // the host's own note of them (the walk has them)
      for (const char* name : {"A", "B", "C", "D"}) {
        VManagedResource* r = m.LoadResource(name);
        ASSERT_NE(r, nullptr) << c.name;
        byName[name[0]] = r;
        if (strchr(c.held, name[0])) kept[name[0]] = r;
      }
      if (*c.unloadAt) {
        g_sUnloadAt = c.unloadAt;
        g_OnUnload = [&byName, &kept, &c] {
          for (const char* h = c.holds; *h; ++h) kept[*h] = byName[*h];
          for (const char* g = c.letsGo; *g; ++g) kept.erase(*g);
        };
      }
      EXPECT_EQ(m.DeleteAllResources(), 4) << c.name;
      EXPECT_TRUE(g_sUnloadAt.empty()) << c.name << ": the action did not run";
      g_sUnloadAt.clear();
      g_OnUnload = nullptr;
      EXPECT_EQ(m.GetResourceCount(), 0) << c.name;
      std::string living;
      for (auto& [name, r] : kept) {
        if (!r) continue;
        living += name;
        EXPECT_EQ(r->GetParentManager(), nullptr) << c.name << ": " << name;
        EXPECT_TRUE(r->IsLoaded()) << c.name << ": " << name;
        EXPECT_EQ(static_cast<CTestResource*>(r.GetPtr())->m_iUnloads, 0) << c.name << ": " << name;
      }
      EXPECT_EQ(living, c.living) << c.name;
      EXPECT_EQ(g_iAlive, (int)strlen(c.living)) << c.name;
      EXPECT_EQ(unloaded, c.unloaded) << c.name;
      unloaded.clear();
    }
    // The ones that lived on go with their last holder, whole: not unloaded on the way.
    EXPECT_EQ(unloaded, "") << c.name;
    g_pUnloadLog = nullptr;
    EXPECT_EQ(g_iAlive, 0) << c.name;
  }
}

// The census of the live register counts the resources that live on without a manager: held
// elsewhere when they left it (all deleted, removed, the manager gone, held by what their own
// unload called out to), or never put into one; and names the manager each one left. A
// resource that went, or that a manager lists again, is not counted.
TEST_F(ResourceManagerTest, TheCensusCountsTheResourcesThatLiveOnWithoutAManager) {
  struct Managers {
    std::unique_ptr<CTestManager> m = std::make_unique<CTestManager>();
    VResourceManager other{"OtherManager"};
    std::vector<VManagedResourcePtr> kept;
  };
  struct Case {
    const char* name;
    std::function<void(Managers&)> act;
    std::vector<std::pair<std::string, std::string>> detached;  // file and former manager, in the order made
  } cases[] = {
      {"all deleted while one is held",
       [](Managers& s) {
         s.kept.push_back(s.m->LoadResource("a.dat"));
         s.m->LoadResource("b.dat");
         s.m->DeleteAllResources();
       },
       {{"a.dat", "TestResourceManager"}}},
      {"removed while held",
       [](Managers& s) {
         s.kept.push_back(s.m->LoadResource("a.dat"));
         s.m->RemoveResource(s.kept.back());
       },
       {{"a.dat", "TestResourceManager"}}},
      {"its manager gone while it is held",
       [](Managers& s) {
         s.kept.push_back(s.m->LoadResource("a.dat"));
         s.kept.push_back(s.m->LoadResource("b.dat"));
         s.m.reset();
       },
       {{"a.dat", "TestResourceManager"}, {"b.dat", "TestResourceManager"}}},
      {"held by what its own unload called out to",
       [](Managers& s) {
         VManagedResource* a = s.m->LoadResource("a.dat");
         g_sUnloadAt = "a.dat";
         g_OnUnload = [&s, a] { s.kept.push_back(a); };
         s.m->DeleteAllResources();
       },
       {{"a.dat", "TestResourceManager"}}},
      {"never in a manager",
       [](Managers& s) {
         s.kept.push_back(new CTestResource(nullptr));
         s.kept.back()->SetFilename("loose.dat");
       },
       {{"loose.dat", ""}}},
      {"moved to another manager, which deleted all while it was held",
       [](Managers& s) {
         s.kept.push_back(s.m->LoadResource("a.dat"));
         s.m->RemoveResource(s.kept.back());
         s.other.AddResource(s.kept.back());
         s.other.DeleteAllResources();
       },
       {{"a.dat", "OtherManager"}}},
      {"taken out while held and listed by another manager",
       [](Managers& s) {
         s.kept.push_back(s.m->LoadResource("a.dat"));
         s.m->RemoveResource(s.kept.back());
         s.other.AddResource(s.kept.back());
       },
       {}},
      {"all deleted, nobody else holding them",
       [](Managers& s) {
         s.m->LoadResource("a.dat");
         s.m->LoadResource("b.dat");
         s.m->DeleteAllResources();
       },
       {}},
      {"purged",
       [](Managers& s) {
         s.m->LoadResource("a.dat");
         s.m->PurgeUnusedResources();
       },
       {}},
      {"held and listed",
       [](Managers& s) { s.kept.push_back(s.m->LoadResource("a.dat")); },
       {}},
      {"held while detached, then let go",
       [](Managers& s) {
         VManagedResourcePtr held = s.m->LoadResource("a.dat");
         s.m->DeleteAllResources();
       },
       {}},
  };
  const int liveBefore = VManagedResource::GetLiveCount();
  const int detachedBefore = VManagedResource::GetDetachedCount();
  ASSERT_EQ(detachedBefore, 0) << "the program begins with none";
  for (const Case& c : cases) {
    {
      Managers s;
      c.act(s);
      EXPECT_TRUE(g_sUnloadAt.empty()) << c.name << ": the unload's action did not run";
      g_sUnloadAt.clear();
      g_OnUnload = nullptr;
      EXPECT_EQ(VManagedResource::GetDetachedCount(), (int)c.detached.size()) << c.name;
      std::vector<VManagedResource::DetachedEntry> named;
      EXPECT_EQ(VManagedResource::GetDetached(named, 10), (int)c.detached.size()) << c.name;
      std::vector<std::pair<std::string, std::string>> got;
      for (const VManagedResource::DetachedEntry& e : named) got.emplace_back(e.m_sFilename.str(), e.m_sFormerManager.str());
      EXPECT_EQ(got, c.detached) << c.name;
      EXPECT_EQ(VManagedResource::GetLiveCount(), liveBefore + g_iAlive) << c.name;
    }
    EXPECT_EQ(g_iAlive, 0) << c.name;
    EXPECT_EQ(VManagedResource::GetDetachedCount(), 0) << c.name << ": the last holder let go";
    EXPECT_EQ(VManagedResource::GetLiveCount(), liveBefore) << c.name;
  }
}

// The census names the first few detached resources in the order they were made and counts
// them all; asked for none, it names none.
TEST_F(ResourceManagerTest, TheCensusNamesTheFirstDetachedResourcesMade) {
  CTestManager m;
  std::vector<VManagedResourcePtr> kept;
  for (const char* name : {"e.dat", "d.dat", "c.dat", "b.dat", "a.dat"}) kept.push_back(m.LoadResource(name));
  m.DeleteAllResources();
  std::vector<VManagedResource::DetachedEntry> named;
  EXPECT_EQ(VManagedResource::GetDetached(named, 3), 5);
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0].m_sFilename, "e.dat");
  EXPECT_EQ(named[1].m_sFilename, "d.dat");
  EXPECT_EQ(named[2].m_sFilename, "c.dat");
  EXPECT_EQ(VManagedResource::GetDetached(named, 0), 5);
  EXPECT_TRUE(named.empty());
  kept.clear();
  EXPECT_EQ(VManagedResource::GetDetached(named, 3), 0);
  EXPECT_TRUE(named.empty());
}

// The check every test program runs around each test sees a resource that lives on without
// a manager: its count and its name, with the manager it left.
TEST_F(ResourceManagerTest, TheEngineStateShowsAResourceThatLivesOnWithoutAManager) {
  ASSERT_EQ(VManagedResource::GetDetachedCount(), 0) << "the program begins with none";
  const std::vector<std::string> before = TakeEngineState();
  EXPECT_NE(std::find(before.begin(), before.end(), "detached resources: 0"), before.end());
  {
    CTestManager m;
    VManagedResourcePtr held = m.LoadResource("Models\\held.model");
    m.DeleteAllResources();
    const std::vector<std::string> state = TakeEngineState();
    EXPECT_NE(std::find(state.begin(), state.end(), "detached resources: 1"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "detached resource 'Models\\held.model' (was in TestResourceManager)"), state.end());
    EXPECT_NE(state, before);
  }
  EXPECT_EQ(TakeEngineState(), before);
}

// A resource's unload (the manager class's own code) throws. Deleting all resources passes
// the exception on: the resource that threw is out of the manager and let go of (nothing
// leaks), those the deletion had not reached stay in the manager and go with the next
// deletion, or with the manager itself, whose destruction cannot pass an exception on: an
// unload that throws there is reported and the other resources go as usual.
TEST_F(ResourceManagerTest, AnUnloadThatThrowsLetsGoOfItsResourceAndLeavesTheRestToTheManager) {
  struct Case {
    const char* name;
    bool destroyManager;  // the manager itself goes after the throw
  } cases[] = {{"deleted again", false}, {"the manager destroyed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = std::make_unique<CTestManager>();
    for (const char* n : {"a.dat", "b.dat", "c.dat"}) ASSERT_NE(m->LoadResource(n), nullptr);
    std::string unloads;
    g_pUnloadLog = &unloads;
    g_sUnloadAt = "a.dat";
    g_OnUnload = [] { throw std::runtime_error("unload failed"); };
    EXPECT_THROW(m->DeleteAllResources(), std::runtime_error);
    EXPECT_EQ(unloads, "a.dat");
    EXPECT_EQ(g_iAlive, 2);  // a.dat went
    EXPECT_EQ(m->GetResourceCount(), 2);
    EXPECT_EQ(m->GetResourceByName("b.dat") != nullptr && m->GetResourceByName("c.dat") != nullptr, true);
    g_sUnloadAt = "c.dat";
    g_OnUnload = [] { throw std::runtime_error("unload failed again"); };
    if (c.destroyManager) {
      Vision::Error.ClearRecords();
      m.reset();
      EXPECT_EQ(unloads, "a.datb.datc.dat");
      ASSERT_EQ(Vision::Error.GetWarnings().size(), 1u);
      EXPECT_NE(Vision::Error.GetWarnings()[0].find("unload failed again"), std::string::npos);
    } else {
      EXPECT_THROW(m->DeleteAllResources(), std::runtime_error);
      EXPECT_EQ(unloads, "a.datb.datc.dat");
      EXPECT_EQ(m->GetResourceCount(), 0);
    }
    g_pUnloadLog = nullptr;
    EXPECT_EQ(g_iAlive, 0);
  }
}

namespace {
// A resource made for a file by the manager's CreateLoaded, whose load runs the manager's
// action once (the class's own code: a call out of EnsureLoaded).
class CMadeResource : public CTestResource {
 public:
  CMadeResource(const char* name, VResourceManager* m) : CTestResource(m) { SetFilename(name); }

 protected:
  bool Reload() override;
};

class CMakingManager : public CAskingManager {
 public:
  std::function<void()> m_LoadAction;

 protected:
  VManagedResource* CreateResource(const char* name) override { return CreateLoaded<CMadeResource>(name); }
};

bool CMadeResource::Reload() {
  auto* m = static_cast<CMakingManager*>(GetParentManager());
  if (auto once = std::exchange(m->m_LoadAction, nullptr)) once();
  return CTestResource::Reload();
}
}  // namespace

// The host throws while the manager makes a new resource: at its load, or as it joins the
// manager (the question for an equal one), by name or by path. The exception goes on, and the
// new resource goes with it: nothing lives on without a manager, and the next request makes
// it again.
TEST_F(ResourceManagerTest, ANewResourceWhoseLoadOrJoiningThrowsGoesWithTheException) {
  struct Case {
    const char* name;
    bool atLoad;  // else as it joins
    bool byPath;
  } cases[] = {{"load, by name", true, false},
               {"load, by path", true, true},
               {"joining, by name", false, false},
               {"joining, by path", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int detachedBefore = VManagedResource::GetDetachedCount();
    CMakingManager m;
    auto fail = [] { throw std::runtime_error("host failure"); };
    if (c.atLoad)
      m.m_LoadAction = fail;
    else
      m.m_Action = fail;
    auto load = [&] { return c.byPath ? m.LoadResourceByPath("Models\\a.dat") : m.LoadResource("Models\\a.dat"); };
    EXPECT_THROW(load(), std::runtime_error);
    EXPECT_EQ(g_iAlive, 0);
    EXPECT_EQ(m.GetResourceCount(), 0);
    EXPECT_EQ(VManagedResource::GetDetachedCount(), detachedBefore);
    VManagedResource* again = load();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRefCount(), 1);  // the manager's
    EXPECT_EQ(m.GetResourceCount(), 1);
    m.DeleteAllResources();
  }
}

// Deleting all resources a.dat, b.dat, c.dat: the unload of a.dat does something to the
// resources after it, and throws or not. Those not reached are in the manager all along:
// the unload finds c.dat by name (loading it again answers the one there, and no second
// resource of its name comes in), takes it out (nobody else holding it, it is unloaded and
// goes at once), destroys it outright, brings a new one in or deletes them all. The deletion
// goes on with the resources as the manager holds them at their turn (it answers how many it
// took out itself); after a throw what is left is in the manager as the unload left it, in
// the order the resources joined, and goes with the next deletion.
TEST_F(ResourceManagerTest, DeletingAllGoesOnWithTheResourcesAsTheManagerHoldsThem) {
  enum Act { LOAD_AGAIN, TAKE_OUT, DESTROY, BRING_IN, DELETE_ALL };
  struct Case {
    const char* name;
    Act act;
    bool throws;
    int count;                   // the deletion's answer, when it does not throw
    const char* unloads;         // expected: the unloads, in order
    std::vector<std::string> left;  // expected: in the manager afterwards, in order
  } cases[] = {
      {"loads c.dat again and holds it", LOAD_AGAIN, true, 0, "a.dat", {"b.dat", "c.dat"}},
      {"loads c.dat again and holds it", LOAD_AGAIN, false, 3, "a.datb.dat", {}},
      {"takes c.dat out", TAKE_OUT, true, 0, "a.datc.dat", {"b.dat"}},
      {"takes c.dat out", TAKE_OUT, false, 2, "a.datc.datb.dat", {}},
      {"destroys c.dat outright", DESTROY, true, 0, "a.dat", {"b.dat"}},
      {"destroys c.dat outright", DESTROY, false, 2, "a.datb.dat", {}},
      {"brings d.dat in", BRING_IN, true, 0, "a.dat", {"b.dat", "c.dat", "d.dat"}},
      {"brings d.dat in", BRING_IN, false, 4, "a.datb.datc.datd.dat", {}},
      {"deletes every resource", DELETE_ALL, true, 0, "a.datb.datc.dat", {}},
      {"deletes every resource", DELETE_ALL, false, 1, "a.datb.datc.dat", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.throws ? ", and throws" : ""));
    std::string unloads;
    g_pUnloadLog = &unloads;
    {
      CTestManager m;
      for (const char* n : {"a.dat", "b.dat", "c.dat"}) ASSERT_NE(m.LoadResource(n), nullptr);
      VManagedResource* const third = m.GetResourceByName("c.dat");
      VManagedResourcePtr kept;
      g_sUnloadAt = "a.dat";
      g_OnUnload = [&m, &kept, &c, third] {
        switch (c.act) {
          case LOAD_AGAIN:
            kept = m.LoadResource("c.dat");
            EXPECT_EQ(kept.GetPtr(), third);
            break;
          case TAKE_OUT: EXPECT_TRUE(m.RemoveResource(m.GetResourceByName("c.dat"))); break;
          case DESTROY: delete m.GetResourceByName("c.dat"); break;
          case BRING_IN: EXPECT_NE(m.LoadResource("d.dat"), nullptr); break;
          case DELETE_ALL: m.DeleteAllResources(); break;
        }
        if (c.throws) throw std::runtime_error("unload failed");
      };
      if (c.throws) EXPECT_THROW(m.DeleteAllResources(), std::runtime_error);
      else EXPECT_EQ(m.DeleteAllResources(), c.count);
      EXPECT_TRUE(g_sUnloadAt.empty()) << "the action did not run";
      g_sUnloadAt.clear();
      g_OnUnload = nullptr;
      EXPECT_EQ(unloads, c.unloads);
      std::vector<std::string> left;
      for (int i = 0; i < m.GetResourceCount(); ++i) {
        left.push_back(m.GetResourceByIndex(i)->GetFilename());
        EXPECT_EQ(m.GetResourceByIndex(i)->GetParentManager(), &m) << i;
        EXPECT_TRUE(m.GetResourceByIndex(i)->IsLoaded()) << i;
      }
      EXPECT_EQ(left, c.left);
      // What is in the manager and what lives on: one resource of a name at most.
      int live = (int)left.size() + (kept && !kept->GetParentManager());
      EXPECT_EQ(g_iAlive, live);
      if (kept) {
        EXPECT_EQ(m.GetResourceByName("c.dat") == nullptr, kept->GetParentManager() == nullptr);
        EXPECT_TRUE(kept->IsLoaded());
      }
      kept = nullptr;
      unloads.clear();
      m.DeleteAllResources();
      EXPECT_EQ(m.GetResourceCount(), 0);
    }
    g_pUnloadLog = nullptr;
    EXPECT_EQ(g_iAlive, 0);
  }
}
