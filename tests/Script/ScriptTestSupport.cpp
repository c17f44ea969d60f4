/*
 * Fixture and recording classes for the Lua module's tests. Each test gets a started engine and a
 * Lua state; it places objects in globals, runs script text against them and compares the answers
 * as text. When a binding reaches a replaceable operation of the character or particle, the
 * override appends a line to m_Calls, so a test can check which operation ran, in what order and
 * with which arguments.
 */
#include "Script/ScriptTestSupport.h"

#include <cstdio>

#include "Base/VFileAccessManager.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Script/QuenvarelLuaModule.h"
#include "Support/TestSupport.h"
#include "Vision/Animation/VisAnimFileIO.h"

// Registration by name is what lets Mover() create its character through CreateEntity("LuaMover").
V_IMPLEMENT_DYNCREATE(LuaMover, CMover, &Vision::GetEngineModule())
V_IMPLEMENT_DYNCREATE(LuaParticle, GameParticle_cl, &Vision::GetEngineModule())

namespace {
// %g drops trailing zeros, so 2.0f is recorded as "2" and 0.5f as "0.5"; expected texts must use
// that form.
std::string Num(float f) {
  char b[32];
  snprintf(b, sizeof(b), "%g", (double)f);
  return b;
}
}  // namespace

void LuaMover::ProcessExtraMoving() { m_Calls.push_back("ProcessExtraMoving"); }
void LuaMover::AddExtraMoving(float x, float y, float duration) {
  m_Calls.push_back("AddExtraMoving " + Num(x) + " " + Num(y) + " " + Num(duration));
}
void LuaMover::SetExtraMoving(float x, float y, float duration, unsigned char flag) {
  m_Calls.push_back("SetExtraMoving " + Num(x) + " " + Num(y) + " " + Num(duration) + " " + std::to_string(flag));
}
unsigned int LuaMover::CreateLinkEffect(char* a, char* b, int c, int d, float e, float f, hkvVec3 g) {
  m_Calls.push_back("CreateLinkEffect " + std::string(a) + " " + b + " " + std::to_string(c) + " " + std::to_string(d) + " " +
                    Num(e) + " " + Num(f) + " (" + Num(g.x) + "," + Num(g.y) + "," + Num(g.z) + ")");
  // The texts are the operation's own to write into.
  a[0] = '#';
  // The id lies above the signed 32-bit range, so a binding that passed it as an int would show a
  // negative number. The line is already recorded, so the first call on a fresh object gives
  // 4000000001.
  return 4000000000u + (unsigned int)m_Calls.size();
}
void LuaMover::RemoveLinkEffect(unsigned int id) { m_Calls.push_back("RemoveLinkEffect " + std::to_string(id)); }
void LuaMover::InitialObjectInfo(uint32_t id, uint32_t objectIndex, char* name) {
  m_Calls.push_back("InitialObjectInfo " + std::to_string(id) + " " + std::to_string(objectIndex) + " " + name);
}
void LuaMover::SetMovePosition(float x, float y) { m_Calls.push_back("SetMovePosition " + Num(x) + " " + Num(y)); }
void LuaMover::SetDirectionTo(const hkvVec3& t) {
  m_Calls.push_back("SetDirectionTo (" + Num(t.x) + "," + Num(t.y) + "," + Num(t.z) + ")");
}

void LuaParticle::Show() {
  m_Calls.push_back("Show");
  GameParticle_cl::Show();
}
// Unlike Show and the fades, this doesn't go on to the base class: the particle's own state stays
// as it was.
bool LuaParticle::Hide() {
  m_Calls.push_back("Hide");
  return true;
}
void LuaParticle::DoFadeOut() {
  m_Calls.push_back("DoFadeOut");
  GameParticle_cl::DoFadeOut();
}
void LuaParticle::DoFadeIn() {
  m_Calls.push_back("DoFadeIn");
  GameParticle_cl::DoFadeIn();
}
void LuaParticle::SetParticleObjectFile(const char* szFile, bool bLoadNow) {
  m_Calls.push_back(std::string("SetParticleObjectFile ") + szFile + (bLoadNow ? " true" : " false"));
  GameParticle_cl::SetParticleObjectFile(szFile, bLoadNow);
}
void LuaParticle::SetRemoveWhenFinished(bool bRemove) {
  m_Calls.push_back(std::string("SetRemoveWhenFinished ") + (bRemove ? "true" : "false"));
  m_bRemove = bRemove;
}

void QuenvarelModule::PushQuat(const hkvQuat& q) { VLua::PushPlainCopy(L, &q, sizeof(q), QuenvarelLua::Types[QuenvarelLua::T_hkvQuat]); }

// The data roots come before the engine's start, and the script callback before InitScripting. A
// failed assertion returns early and leaves L null.
void QuenvarelModule::SetUp() {
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("").c_str(), false);
  VFileAccessManager::GetInstance().AddDataRoot(TestDataPath("mover").c_str(), false);
  VisAnimFileIO::AddDataRoot(TestDataPath("mover").c_str());
  ASSERT_TRUE(Vision::Init());
  QuenvarelScriptManager::GlobalManager().InitScriptCallback();
  ASSERT_TRUE(scripts.InitScripting());
  L = scripts.GetMasterState();
  // Drops what start-up recorded, so Warnings() reports only what the test causes.
  Vision::Error.ClearRecords();
}

void QuenvarelModule::TearDown() {
  QuenvarelScriptManager::GlobalManager().DeInitScriptCallback();
  scripts.DeInitScripting();
  Vision::DeInit();
  VisParticleGroupManager_cl::GlobalManager().RemoveAll();
  VFileAccessManager::GetInstance().ClearDataRoots();
}

// A failed load or call leaves one error value on the stack, which is copied before the pop;
// either way the stack ends as it began.
std::string QuenvarelModule::Run(const std::string& code) {
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0 && lua_pcall(L, 0, 0, 0) == 0) return "";
  std::string e = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a text)";
  lua_pop(L, 1);
  return e;
}

// Nil comes back as "nil" and 1 + 1 as "2". The expression becomes an argument of tostring, so a
// statement yields a syntax error.
std::string QuenvarelModule::Eval(const std::string& expr) {
  std::string e = Run("__answer = tostring(" + expr + ")");
  if (!e.empty()) return "error: " + e;
  lua_getglobal(L, "__answer");
  std::string r = lua_tostring(L, -1);
  lua_pop(L, 1);
  return r;
}

void QuenvarelModule::Check(const std::vector<LuaCase>& cases) {
  for (const LuaCase& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

void QuenvarelModule::Global(const char* name, VTypedObject* object) {
  VScriptResourceManager::PushEngineHandle(L, object);
  lua_setglobal(L, name);
}

// The void pointer carries no type, so the caller must pass the index in QuenvarelLua::Types that
// matches the object.
void QuenvarelModule::GlobalOfType(const char* name, void* object, int type) {
  VLua::PushPointer(L, object, QuenvarelLua::Types[type], 0);
  lua_setglobal(L, name);
}

LuaMover* QuenvarelModule::Mover(const hkvVec3& pos, bool withModel) {
  auto* m = static_cast<LuaMover*>(Vision::Game.CreateEntity("LuaMover", pos));
  EXPECT_NE(m, nullptr);
  // EXPECT_NE doesn't stop the test, hence the null check; the caller may still receive null.
  if (m && withModel) m->SetMeshData("Hero", nullptr, 0);
  return m;
}
