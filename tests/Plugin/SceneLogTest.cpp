#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "Base/VFileAccessManager.h"
#include "Base/VManagedResource.h"
#include "Base/VResourceManager.h"
#include "Base/VResourceSystem.h"
#include "Plugin/VSceneLog.h"
#include "Support/TempDir.h"
#include "Support/TestHandle.h"
#include "Support/XmlLint.h"
#include "Vision/Vision.h"

namespace {
struct LogResource : VManagedResource {
  LogResource(const char* name, VResourceManager* m) : VManagedResource(m) { SetFilename(name); }
};

struct SceneLogFixture : ::testing::Test {
  void SetUp() override {
    VFileAccessManager::GetInstance().AddDataRoot(m_Dir.Path().c_str(), true);
    ASSERT_TRUE(Vision::Init());
  }
  void TearDown() override {
    for (auto* m : m_Managers) {
      VResourceSystem::DeregisterManager(m);
      m->DeleteAllResources();
      delete m;
    }
    Vision::DeInit();
    VFileAccessManager::GetInstance().ClearDataRoots();
  }
  VResourceManager* Manager(const char* name, VColorRef color, int limit) {
    auto* m = new VResourceManager(name, 0, limit);
    VResourceSystem::RegisterManager(m, color);
    m_Managers.push_back(m);
    return m;
  }
  // Held from its making on: a host's exception as the manager takes it lets it go.
  static VTestHandle<LogResource> Add(VResourceManager* m, const char* name) {
    VTestHandle<LogResource> r = new LogResource(name, m);
    m->AddResource(r);
    return r;
  }
  // The saved document, read back; the manager element of that name.
  const TiXmlElement* Saved(const char* manager) {
    m_Text = TempDir::Read(m_Dir.File("scenelog.xml"));
    std::string complaint;
    EXPECT_TRUE(XmllintAccepts(m_Text, &complaint)) << complaint;
    m_Doc.Clear();
    m_Doc.Parse(m_Text.c_str());
    const TiXmlElement* root = m_Doc.RootElement();
    EXPECT_NE(root, nullptr);
    if (!root) return nullptr;
    EXPECT_STREQ(root->Value(), "root");
    for (const TiXmlElement* e = root->FirstChildElement("ResourceManager"); e; e = e->NextSiblingElement("ResourceManager"))
      if (e->Attribute("Name") && std::string(e->Attribute("Name")) == manager) return e;
    return nullptr;
  }
  static std::vector<std::string> Names(const TiXmlElement* e, const char* child) {
    std::vector<std::string> out;
    for (const TiXmlElement* c = e->FirstChildElement(child); c; c = c->NextSiblingElement(child)) out.push_back(c->Attribute("Name"));
    return out;
  }
  TempDir m_Dir;
  std::vector<VResourceManager*> m_Managers;
  std::string m_Text;
  TiXmlDocument m_Doc;
};
}  // namespace

// The tree of managers, resources and dependencies, read back: a manager without
// resources has no children, a resource that depends only on itself has no entry,
// a cycle stops at the resource already on the path.
TEST_F(SceneLogFixture, TreeReadBack) {
  Manager("Empty", VColorRef(1, 2, 3, 4), 0);
  VResourceManager* m = Manager("Textures", VColorRef(255, 0, 0, 255), 1024);
  // Held while they are made (each addition calls out: a host's purge may come), let go of
  // before the log is saved, which reports their references.
  VTestHandle<LogResource> a = Add(m, "a.dds");
  VTestHandle<LogResource> b = Add(m, "b.dds");
  VTestHandle<LogResource> c = Add(m, "c.dds");
  VTestHandle<LogResource> self = Add(m, "self.dds");
  a->SetMemoryFigures(10, 20, 30, 40);
  a->AddDependency(b);
  b->AddDependency(c);
  c->AddDependency(a);  // a cycle
  self->AddDependency(self);
  VSmartPtr<VManagedResource> user1 = a, user2 = a;
  {
    VSmartPtr<LogResource> gone = new LogResource("gone.dds", nullptr);
    a->AddDependency(gone);
  }
  for (VTestHandle<LogResource>* held : {&a, &b, &c, &self}) held->Reset();
  ASSERT_TRUE(VSceneLog().SaveToXML("scenelog.xml"));
  const TiXmlElement* empty = Saved("Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FirstChildElement(), nullptr);
  EXPECT_STREQ(empty->Attribute("MemoryLimit"), "0");
  const TiXmlElement* textures = Saved("Textures");
  ASSERT_NE(textures, nullptr);
  EXPECT_STREQ(textures->Attribute("MemoryLimit"), "1024");
  EXPECT_NE(textures->Attribute("DisplayColor"), nullptr);
  EXPECT_EQ(Names(textures, "Resource"), (std::vector<std::string>{"a.dds", "b.dds", "c.dds", "self.dds"}));
  const TiXmlElement* ra = textures->FirstChildElement("Resource");
  ASSERT_NE(ra, nullptr);
  EXPECT_STREQ(ra->Attribute("RefCount"), "2");
  EXPECT_STREQ(ra->Attribute("SysMemSize"), "10");
  EXPECT_STREQ(ra->Attribute("GPUMemSize"), "20");
  EXPECT_STREQ(ra->Attribute("DependentSysMemSize"), "30");
  EXPECT_STREQ(ra->Attribute("DependentGPUMemSize"), "40");
  // a -> b -> c -> a (named, not descended); the resource that went is not listed.
  EXPECT_EQ(Names(ra, "Entry"), std::vector<std::string>{"b.dds"});
  const TiXmlElement* eb = ra->FirstChildElement("Entry");
  ASSERT_NE(eb, nullptr);
  const TiXmlElement* ec = eb->FirstChildElement("Entry");
  ASSERT_NE(ec, nullptr);
  EXPECT_STREQ(ec->Attribute("Name"), "c.dds");
  const TiXmlElement* ea = ec->FirstChildElement("Entry");
  ASSERT_NE(ea, nullptr);
  EXPECT_STREQ(ea->Attribute("Name"), "a.dds");
  EXPECT_EQ(ea->FirstChildElement(), nullptr);
  // b's own tree goes round to b.
  const TiXmlElement* rb = ra->NextSiblingElement("Resource");
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(Names(rb, "Entry"), std::vector<std::string>{"c.dds"});
  const TiXmlElement* rc = rb->NextSiblingElement("Resource");
  ASSERT_NE(rc, nullptr);
  const TiXmlElement* rself = rc->NextSiblingElement("Resource");
  ASSERT_NE(rself, nullptr);
  EXPECT_EQ(rself->FirstChildElement(), nullptr);
  EXPECT_STREQ(rself->Attribute("RefCount"), "0");
  EXPECT_FALSE(VSceneLog().SaveToXML(""));
}

TEST(SceneLog, StatusFromTheStateFlags) {
  struct Case {
    unsigned int flags;
    int status;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {15, 4}, {16, 0}, {0x18, 4}};
  for (const Case& k : cases) EXPECT_EQ(VSceneLog::GetStatus(k.flags), k.status) << k.flags;
  // A loaded resource reports bit 1 beside what its driver set.
  LogResource r("r", nullptr);
  r.SetStateFlags(4);
  r.SetLoaded(true);
  EXPECT_EQ(r.GetStateFlags(), 5u);
  EXPECT_EQ(VSceneLog::GetStatus(r.GetStateFlags()), 3);
}

// A dependency that went is never taken for a resource made later at the same address.
TEST(SceneLog, DependenciesAreWeak) {
  LogResource owner("owner", nullptr);
  auto* dep = new LogResource("dep", nullptr);
  dep->AddRef();
  owner.AddDependency(dep);
  owner.AddDependency(dep);
  EXPECT_EQ(owner.GetDependencyCount(), 1);
  std::vector<VSmartPtr<VManagedResource>> snap;
  owner.GetDependencySnapshot(snap);
  EXPECT_EQ(snap.size(), 1u);
  snap.clear();
  dep->Release();
  auto* later = new LogResource("later", nullptr);
  later->AddRef();
  owner.GetDependencySnapshot(snap);
  EXPECT_TRUE(snap.empty());
  later->Release();
}
