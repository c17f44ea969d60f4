// The Lua module's tests: a started engine whose script manager opened both modules
// through the library's script manager (as the plug-in's start-up arranges it), with
// the test models at hand; a character class that records what reaches the
// operations a host may replace.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Characters/CMover.h"
#include "Effects/GameParticle_cl.h"
#include "Script/QuenvarelScriptManager.h"
#include "Support/TestHandle.h"
#include "Vision/VScriptResourceManager.h"
#include "Vision/Vision.h"

// A host's character: the replaceable operations the bindings call write one line each.
class LuaMover : public CMover {
 public:
  void ProcessExtraMoving() override;
  void AddExtraMoving(float x, float y, float duration) override;
  void SetExtraMoving(float x, float y, float duration, unsigned char flag) override;
  unsigned int CreateLinkEffect(char* a, char* b, int c, int d, float e, float f, hkvVec3 g) override;
  void RemoveLinkEffect(unsigned int id) override;
  void InitialObjectInfo(uint32_t id, uint32_t objectIndex, char* name) override;
  void SetMovePosition(float x, float y) override;
  void SetDirectionTo(const hkvVec3& target) override;
  int64_t GetHP() override { return m_iHP; }

  std::vector<std::string> m_Calls;
  int64_t m_iHP = 1;
  V_DECLARE_DYNCREATE(LuaMover)
};

// A game particle whose replaceable operations write one line each.
class LuaParticle : public GameParticle_cl {
 public:
  void Show() override;
  bool Hide() override;
  void DoFadeOut() override;
  void DoFadeIn() override;
  void SetParticleObjectFile(const char* szFile, bool bLoadNow) override;
  void SetRemoveWhenFinished(bool bRemove) override;
  bool GetRemoveWhenFinished() override { return m_bRemove; }
  bool IsDead() override { return m_bDeadNow; }

  std::vector<std::string> m_Calls;
  bool m_bRemove = false;
  bool m_bDeadNow = false;
  V_DECLARE_DYNCREATE(LuaParticle)
};

// A new component of the class on the owner, held until the owner has it (a host's exception
// as it joins takes it along); the test reaches it by a handle (null when the owner refused
// it), as a callee may take it off.
template <class T>
VTestHandle<T> AttachNew(VisTypedEngineObject_cl* owner) {
  const VSmartPtr<T> c = new T();
  return owner->AddComponent(c) ? VTestHandle<T>(c.GetPtr()) : VTestHandle<T>();
}

struct LuaCase {
  const char* expr;
  const char* expected;
};

class QuenvarelModule : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a chunk: "" when it ran, else the error as text.
  std::string Run(const std::string& code);
  // The value of an expression through tostring, or "error: <message>".
  std::string Eval(const std::string& expr);
  // Every expression of the table gives its text.
  void Check(const std::vector<LuaCase>& cases);
  // The object as the engine hands it to scripts: a typed engine handle in a global.
  void Global(const char* name, VTypedObject* object);
  // A handle of the module's type on the object, in a global.
  void GlobalOfType(const char* name, void* object, int type);
  std::vector<std::string> Warnings() { return Vision::Error.GetWarnings(); }
  // A character of the recording class in the game (with the test model "Hero" when asked).
  LuaMover* Mover(const hkvVec3& pos = hkvVec3(), bool withModel = false);
  // Handles of plain types the module never makes, for the tests (a copy in the handle).
  void PushQuat(const hkvQuat& q);
  static void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Vision::RunFrame(dt));
  }

  VScriptResourceManager scripts;
  lua_State* L = nullptr;
};
