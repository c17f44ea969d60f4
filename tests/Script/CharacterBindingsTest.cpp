// The bindings of game objects and characters, driven from Lua: every method's
// arguments and defaults reaching the object, results, texts and the overload texts
// of every overloaded method of the module.
#include <lua.hpp>

#include <string>
#include <vector>

#include "Characters/CMover.h"
#include "Script/QuenvarelLuaModule.h"
#include "Script/ScriptTestSupport.h"
#include "Vision/Animation/VTransitionStateMachine.h"
#include "Vision/Animation/VisSkeletalAnimControl_cl.h"
#include "Vision/IVObjectComponent.h"
#include "Vision/Scripting/VLuaVisionModule.h"

// The rows share one object and run from top to bottom, so a row may rest on what an earlier one
// left. SetStatus(5) leaves bits 1 and 4 set: IsStatus(4) answers 1, IsStatus(2) answers 0, and
// IsStatus(6) answers 1 because one shared bit is enough. ClearStatus(1) then leaves 4. Moving or
// dropping a row changes what the rows after it must expect.
TEST_F(QuenvarelModule, GameObjectMethodsReachTheObject) {
  // go is a Lua global because each Run and each row is a chunk of its own; a local would be gone
  // when its chunk ends.
  ASSERT_EQ(Run("go = Quenvarel.CGameObject()"), "");
  // Sectors wrap at 16 bits: 70000 - 65536 = 4464, and 32768 turns into -32768, while -2.9 loses
  // its fraction towards zero and gives -2. Argument counts include the object before the colon,
  // so go:GetName(1) reports 2 and go.GetName() reports 0. A plain Lua value of the wrong kind is
  // reported under the short name (GetName), a handle of another class under the name with the
  // class in front (CGameObject_GetName). The pointer taken from std::string(40, 'b') is good
  // until this statement ends, which covers the whole Check call.
  Check({
      // a new object: type 255, the rest 0 and empty
      {"go:GetType()", "255"},
      {"go:GetID()", "0"},
      {"go:GetSector()", "0"},
      {"go:GetStatus()", "0"},
      {"go:GetName()", ""},
      {"swig_type(go)", "CGameObject *"},
      // identifiers are unsigned 32-bit: the whole range, negative numbers refused
      {"(function() go:SetID(4294967295) return go:GetID() end)()", "4294967295"},
      {"go:SetID(-1)", "error: number must not be negative"},
      {"(function() go:SetID('12') return go:GetID() end)()", "12"},
      {"go:SetID('x')", "error: Error in SetID (arg 2), expected 'DWORD' got 'string'"},
      // sectors are 16-bit: the low bits kept
      {"(function() go:SetSector(70000) return go:GetSector() end)()", "4464"},
      {"(function() go:SetSector(-2.9) return go:GetSector() end)()", "-2"},
      {"(function() go:SetSector(32768) return go:GetSector() end)()", "-32768"},
      // status bits
      {"(function() go:SetStatus(5) return go:GetStatus() end)()", "5"},
      {"go:IsStatus(0)", "0"},
      {"go:IsStatus(4)", "1"},
      {"go:IsStatus(2)", "0"},
      {"go:IsStatus(6)", "1"},
      {"(function() go:ClearStatus(1) return go:GetStatus() end)()", "4"},
      {"(function() go:SetStatus(4294967295) return go:GetStatus() end)()", "4294967295"},
      {"(function() go:ResetStatus() return go:GetStatus() end)()", "0"},
      {"go:SetStatus(-4)", "error: number must not be negative"},
      // names: at most the 40 characters the object holds, nil empties it
      {"(function() go:SetName('Hero') return go:GetName() end)()", "Hero"},
      {"(function() go:SetName(string.rep('a', 41)) return #go:GetName() end)()", "40"},
      {"(function() go:SetName(string.rep('b', 300)) return go:GetName() end)()", std::string(40, 'b').c_str()},
      {"(function() go:SetName(nil) return go:GetName() end)()", ""},
      {"(function() go:SetName(12.5) return go:GetName() end)()", "12.5"},
      // counts, kinds and conversions
      {"go.GetName()", "error: Error in GetName expected 1..1 args, got 0"},
      {"go:GetName(1)", "error: Error in GetName expected 1..1 args, got 2"},
      {"go.GetName(5)", "error: Error in GetName (arg 1), expected 'CGameObject *' got 'number'"},
      {"go.GetName(nil)", "error: Error in GetName (arg 1), expected 'CGameObject *' got 'nil'"},
      {"go.GetName(Quenvarel.hkvVec3())", "error: Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got 'hkvVec3 *'"},
      {"go:SetName({})", "error: Error in SetName (arg 2), expected 'TCHAR *' got 'table'"},
      {"go:SetSector(true)", "error: Error in SetSector (arg 2), expected 'SHORT' got 'boolean'"},
      {"go:SetStatus(0/0)", "error: Error in SetStatus (arg 2), expected 'DWORD' got 'number'"},
      {"Quenvarel.CGameObject(1)", "error: Error in CGameObject::CGameObject expected 0..0 args, got 1"},
  });
  // Objects made by the constructor belong to their handles: collecting them frees
  // them (the leak checker of the sanitizer build watches the rest).
  ASSERT_EQ(Run("go = nil for i = 1, 200 do local o = Quenvarel.CGameObject() o:SetName('x') end collectgarbage()"), "");
}

// Two texts are told apart here: tostring puts the class name in front, while concatenation gives
// the bracketed part alone, so a change to one format must not leak into the other.
TEST_F(QuenvarelModule, GameObjectTextsAndConcatenation) {
  // Name and identifier show up in the expected texts of go. One row sets the identifier to
  // 4294967295, which reads as -1 when taken as a signed 32-bit number, so the last row expects
  // [Hero:-1] and no longer [Hero:7].
  ASSERT_EQ(Run("go = Quenvarel.CGameObject() go:SetName('Hero') go:SetID(7)"), "");
  // The three coordinates have exact binary values, so two decimals print them without rounding:
  // 1.00, 2.50 and -3.00. The length checks at the end of the test count on this same place.
  LuaMover* m = Mover(hkvVec3(1, 2.5f, -3));
  Global("mover", m);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  // Lua asks the left operand for its concatenation handler first and the right one if the left
  // has none. So go .. m runs the handler of go and shows m as a game object, [:0], since SetKey
  // gave it neither a name nor an identifier, while {} .. go still reaches the handler of go. The
  // numbers in the errors are stack positions: -2 is the left operand, -1 the right one.
  Check({
      {"tostring(go)", "CGameObject: [Hero:7]"},
      {"go .. '!'", "[Hero:7]!"},
      {"'<' .. go", "<[Hero:7]"},
      {"go .. 5", "[Hero:7]5"},
      {"1e300 .. go", "1e+300[Hero:7]"},
      {"go .. go", "[Hero:7][Hero:7]"},
      // the identifier is shown as a signed number
      {"(function() go:SetID(4294967295) return tostring(go) end)()", "CGameObject: [Hero:-1]"},
      // operands that are neither text, a number nor an object of the class raise the error
      {"go .. {}", "error: test:1: Expected CGameObject* as parameter -1"},
      {"{} .. go", "error: test:1: Expected CGameObject* as parameter -2"},
      {"go .. true", "error: test:1: Expected CGameObject* as parameter -1"},
      {"go .. Quenvarel.hkvVec3()", "error: test:1: Unable to convert self to CGameObject*"},
      {"getmetatable(go).__tostring(5)", "error: test:1: Expected CGameObject* as parameter 1"},
      // a character's own texts replace those of CGameObject: key and place
      {"tostring(m)", "CMover: '' [1.00,2.50,-3.00]"},
      {"(function() m:SetKey('Hero') return tostring(m) end)()", "CMover: 'Hero' [1.00,2.50,-3.00]"},
      {"m .. '|'", "[1.00,2.50,-3.00]|"},
      {"'|' .. m", "|[1.00,2.50,-3.00]"},
      {"m .. m", "[1.00,2.50,-3.00][1.00,2.50,-3.00]"},
      {"m .. {}", "error: test:1: Expected CMover* as parameter -1"},
      // a character converts to the game object of the text's left operand
      {"go .. m", "[Hero:-1][:0]"},
  });
  // The whole text of a long key (no fixed buffer).
  ASSERT_EQ(Run("m:SetKey(string.rep('k', 5000))"), "");
  // The text without a key has 28 characters, and the key adds 5000 between the quotes, so the
  // length must be 5028; a cut or a fixed limit would give less.
  EXPECT_EQ(Eval("#tostring(m)"), std::to_string(std::string("CMover: '' [1.00,2.50,-3.00]").size() + 5000));
  // Concatenation shows the place and leaves the key out, so the 5000 characters set above do not
  // count here: 100000 + 17 = 100017.
  EXPECT_EQ(Eval("#(string.rep('z', 100000) .. m)"), std::to_string(100000 + std::string("[1.00,2.50,-3.00]").size()));
}

// The object writes a line into m_Calls for each operation it receives, and the rows compare that
// line with what the script passed. The order of the rows matters: four recorded calls come before
// the first CreateLinkEffect, whose own line is the fifth, hence the handle 4000000005. A recorded
// row added above it would shift the handles below by one. The last argument of SetExtraMoving
// keeps 8 bits: 300 - 256 = 44, and 255.9 loses its fraction.
TEST_F(QuenvarelModule, CharacterOperationsAHostReplacesGetTheirArguments) {
  LuaMover* m = Mover();
  Global("mover", m);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  struct Row {
    const char* call;
    const char* recorded;  // the line the operation wrote, or null
    const char* result;    // the call's first result through tostring
  } rows[] = {
      {"m:ProcessExtraMoving()", "ProcessExtraMoving", "nil"},
      {"m:AddExtraMoving(1.5, -2, '3')", "AddExtraMoving 1.5 -2 3", "nil"},
      {"m:SetExtraMoving(1, 2, 3, 300)", "SetExtraMoving 1 2 3 44", "nil"},
      {"m:SetExtraMoving(1, 2, 3, 255.9)", "SetExtraMoving 1 2 3 255", "nil"},
      // every later argument optional in turn, with its value when left out
      {"m:CreateLinkEffect('fx', 'bone')", "CreateLinkEffect fx bone 1 7 0 0 (0,0,0)", "4000000005"},
      {"m:CreateLinkEffect('fx', 'bone', 0)", "CreateLinkEffect fx bone 0 7 0 0 (0,0,0)", "4000000006"},
      {"m:CreateLinkEffect('fx', 'bone', 0, 3)", "CreateLinkEffect fx bone 0 3 0 0 (0,0,0)", "4000000007"},
      {"m:CreateLinkEffect('fx', 'bone', 0, 3, 1.5)", "CreateLinkEffect fx bone 0 3 1.5 0 (0,0,0)", "4000000008"},
      {"m:CreateLinkEffect('fx', 'bone', 0, 3, 1.5, 2.5)", "CreateLinkEffect fx bone 0 3 1.5 2.5 (0,0,0)", "4000000009"},
      {"m:CreateLinkEffect('fx', 'bone', 0, 3, 1.5, 2.5, Quenvarel.hkvVec3(1, 2, 3))", "CreateLinkEffect fx bone 0 3 1.5 2.5 (1,2,3)",
       "4000000010"},
      {"m:CreateLinkEffect(nil, 5)", "CreateLinkEffect  5 1 7 0 0 (0,0,0)", "4000000011"},
      {"m:RemoveLinkEffect(4000000000)", "RemoveLinkEffect 4000000000", "nil"},
      {"m:InitialObjectInfo(1, 2, 'Bob')", "InitialObjectInfo 1 2 Bob", "nil"},
      {"m:SetMovePosition(1, -2.25)", "SetMovePosition 1 -2.25", "nil"},
      {"m:SetDirectionTo(Quenvarel.hkvVec3(1, 0, 0.5))", "SetDirectionTo (1,0,0.5)", "nil"},
      // argument faults: nothing is called
      {"m:RemoveLinkEffect(-1)", nullptr, "error: number must not be negative"},
      {"m:InitialObjectInfo(-1, 2, 'Bob')", nullptr, "error: number must not be negative"},
      {"m:AddExtraMoving(1, 2)", nullptr, "error: Error in AddExtraMoving expected 4..4 args, got 3"},
      {"m:SetDirectionTo(nil)", nullptr, "error: Error in SetDirectionTo (arg 2), expected 'hkvVec3 const &' got 'nil'"},
      {"m:SetDirectionTo(Quenvarel.VColorRef())", nullptr,
       "error: Error in CMover_SetDirectionTo (arg 2), expected 'hkvVec3 *' got 'VColorRef *'"},
  };
  // The link effects' handles count the lines written before them.
  for (const Row& r : rows) {
    // Taken anew for each row, since the lines of earlier rows stay in the list.
    const size_t before = m->m_Calls.size();
    // The parentheses around the call matter in Lua: they cut its results to exactly one value, so
    // an operation that returns nothing yields nil, which is what such rows expect.
    EXPECT_EQ(Eval(std::string("(") + r.call + ")"), r.result) << r.call;
    if (r.recorded) {
      // This must stop the test rather than just note a failure: the next line reads the last
      // element, and back() on an empty vector is undefined.
      ASSERT_EQ(m->m_Calls.size(), before + 1) << r.call;
      EXPECT_EQ(m->m_Calls.back(), r.recorded) << r.call;
    } else {
      // A refused argument must be found before the operation is reached, so the list keeps its
      // length even when the other arguments were good.
      EXPECT_EQ(m->m_Calls.size(), before) << r.call;
    }
  }
  // The operation may write into the texts it is given: the script's strings stay as they were.
  ASSERT_EQ(Run("name = 'fx' m:CreateLinkEffect(name, 'bone')"), "");
  // Lua keeps equal short strings as one shared copy. Had the operation been handed Lua's own
  // bytes and written into them, the variable here and the literal 'fx' below would both have
  // changed.
  EXPECT_EQ(Eval("name"), "fx");
  EXPECT_EQ(Eval("'fx'"), "fx");

  // GetHP: the 64-bit value in a handle of the plain type "__int64 *".
  m->m_iHP = 1234567890123LL;
  // The handle is kept in a global so that the same one can be read again after the character's
  // value has changed. The number is above 32 bits, so a narrowed copy would show.
  ASSERT_EQ(Run("hp = m:GetHP()"), "");
  EXPECT_EQ(Eval("swig_type(hp)"), "__int64 *");
  // Without a metatable the handle has no methods, no arithmetic and no collection handler: a
  // script can pass it on but cannot calculate with it.
  EXPECT_EQ(Eval("getmetatable(hp)"), "nil");
  lua_getglobal(L, "hp");
  void* p = nullptr;
  // ConvertPtr answers 0 on success. Giving the descriptor of the type checks that the handle
  // carries that type as well as a pointer. The test has to stop on failure because p is read
  // straight after.
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, QuenvarelLua::Types[QuenvarelLua::T___int64]), 0);
  EXPECT_EQ(*static_cast<int64_t*>(p), 1234567890123LL);
  // The value pushed by lua_getglobal is taken off once the number has been read; the global hp
  // still holds the handle, so it is not collected.
  lua_pop(L, 1);
  // go is never set in this test, so m.GetHP(go) passes nil, and the error names nil rather than a
  // game object.
  Check({{"m:GetHP(1)", "error: Error in GetHP expected 1..1 args, got 2"},
         {"m.GetHP(go)", "error: Error in GetHP (arg 1), expected 'CMover *' got 'nil'"},
         {"m.GetHP(Quenvarel.CGameObject())", "error: Error in CMover_GetHP (arg 1), expected 'CMover *' got 'CGameObject *'"}});
  // A later read is a new copy.
  m->m_iHP = -5;
  // The old handle is fetched again after m_iHP became -5. If it pointed into the character it
  // would now read -5; it must still hold 1234567890123, the value at the time of the GetHP call.
  lua_getglobal(L, "hp");
  ASSERT_EQ(VLua::ConvertPtr(L, -1, &p, nullptr), 0);
  EXPECT_EQ(*static_cast<int64_t*>(p), 1234567890123LL);
  lua_pop(L, 1);
}

TEST_F(QuenvarelModule, CharacterMethodsAndTheirDefaults) {
  LuaMover* m = Mover(hkvVec3(1, 2, 3), true);
  // The sequence checks further down go through the state machine and its active control, so a
  // character without one ends the test here.
  ASSERT_NE(m->GetStateMachine(), nullptr);
  // GetTableIDString, GetTableID and GetObjectIndex are all expected to answer this one number.
  m->SetObjectIndex(12);
  m->SetLevel(200);
  // Above 2147483647, so the getter gives the right answer only if the value reaches Lua as
  // unsigned.
  m->SetHitID(4000000000u);
  m->SetMoveSpeed(2.5f);
  m->SetChatPosX(-3);
  m->SetChatPosY(4);
  m->SetNamePosX(5);
  m->SetNamePosY(-6);
  Global("mover", m);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  // The expected CheckMoveTick answer is computed in C++ while the rows are being built, before
  // the script makes its call; 70000 reaches the method as 70000 - 65536 = 4464, so both must
  // agree. In the SetPosition rows 0/0 is not a number, and 1e39 is beyond the largest float
  // (about 3.4e38), so both calls leave 4, 5, 6 in place. Setting p.x to 9 changes the copy alone,
  // and the next GetPosition still gives 1.
  Check({
      {"m:GetTableIDString()", "12"},
      {"m:GetTableID()", "12"},
      {"m:GetObjectIndex()", "12"},
      {"m:GetLevel()", "200"},
      {"m:GetHitID()", "4000000000"},
      {"m:GetTargetID()", "4294967295"},
      {"m:GetMoveSpeed()", "2.5"},
      {"m:IsMoving()", "0"},
      {"m:IsFlying()", "0"},
      {"m:GetChatPosX()", "-3"},
      {"m:GetChatPosY()", "4"},
      {"m:GetNamePosX()", "5"},
      {"m:GetNamePosY()", "-6"},
      {"m:CheckMoveTick(70000)", std::to_string(m->CheckMoveTick(4464)).c_str()},
      // the position: a new vector owned by its handle, a copy
      {"tostring(m:GetPosition())", "hkvVec3: [1.00,2.00,3.00]"},
      {"(function() local p = m:GetPosition() p.x = 9 return m:GetPosition().x end)()", "1"},
      {"(function() m:SetPosition(4, 5, 6) return tostring(m:GetPosition()) end)()", "hkvVec3: [4.00,5.00,6.00]"},
      // a place that is not made of finite numbers is refused
      {"(function() m:SetPosition(0/0, 1, 2) return tostring(m:GetPosition()) end)()", "hkvVec3: [4.00,5.00,6.00]"},
      {"(function() m:SetPosition(1e39, 1, 2) return tostring(m:GetPosition()) end)()", "hkvVec3: [4.00,5.00,6.00]"},
      {"m:SetPosition(Quenvarel.hkvVec3())", "error: Error in SetPosition expected 4..4 args, got 2"},
      // the game-object part of the character, its methods on the same handle
      {"(function() m:SetName('Hero') m:SetID(77) return m:GetName() .. m:GetObjectName() end)()", "HeroHero"},
      {"m:GetObjectID()", "77"},
      {"m:GetID()", "77"},
      {"(function() m:SetSector(70000) return m:GetSector() end)()", "4464"},
  });
  // Read from the C++ object, to show that the script's calls changed the character itself and
  // that the refused places left no trace in it.
  EXPECT_EQ(m->GetPosition(), hkvVec3(4, 5, 6));
  // The cast picks the GetName of the CGameObject part, which is where the script's SetName must
  // have written.
  EXPECT_STREQ(static_cast<CGameObject*>(m)->GetName(), "Hero");
  EXPECT_EQ(m->GetSector(), 4464);

  // A slow motion: the speed is 1.0 when left out.
  ASSERT_EQ(Run("m:SetSlowTime(2)"), "");
  EXPECT_EQ(m->GetSlowTime(), 2.0f);
  // The call gave just the time, so this value comes from the default of the shorter form.
  EXPECT_EQ(m->GetSlowSpeed(), 1.0f);
  ASSERT_EQ(Run("m:SetSlowTime(0.5, 0.25)"), "");
  EXPECT_EQ(m->GetSlowTime(), 0.5f);
  // 0.5 and 0.25 are exact both as Lua numbers and as floats, so an exact comparison is right
  // here.
  EXPECT_EQ(m->GetSlowSpeed(), 0.25f);
  ASSERT_EQ(Run("m:SetSlowTime(0)"), "");
  // A sequence change plays from the start when the flag is left out; with 0 the
  // sequence that plays already goes on from where it is.
  ASSERT_EQ(Run("m:ChangeSequence('B_Run')"), "");
  // The index is looked up by name on the same model, so the test does not depend on where the
  // sequence stands in it.
  EXPECT_EQ(m->GetAnimationIdx(), (int)m->GetAnimIndex(VString("B_Run")));
  VisSkeletalAnimControl_cl* control = m->GetStateMachine()->GetActiveControl();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(m->IsAnimPlay());
  // A mark to tell the two behaviours apart: a sequence that starts again goes back to 0, one that
  // goes on still stands at 0.3. Nothing here advances the animation between the mark and the
  // checks.
  control->SetCurrentSequenceTime(0.3f);
  ASSERT_EQ(Run("m:ChangeSequence('B_Run', 0)"), "");
  // The active control is asked for again after the change instead of using the pointer from
  // before, so the check reads whichever control the change left active.
  EXPECT_FLOAT_EQ(m->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.3f);
  ASSERT_EQ(Run("m:ChangeSequence('B_Run')"), "");
  EXPECT_EQ(m->GetStateMachine()->GetActiveControl()->GetCurrentSequenceTime(), 0.0f);
  ASSERT_EQ(Run("m:SetDieFadeTime(2.5)"), "");
  EXPECT_EQ(m->GetDieFadeTime(), 2.5f);
  ASSERT_EQ(Run("m:MoveingClientStop()"), "");
  EXPECT_EQ(Eval("m:IsMoving()"), "0");
}

// IsTableID reads the text as the standard conversion does, in 64 bits that saturate.
TEST_F(QuenvarelModule, IsTableIdReadsDecimalText) {
  LuaMover* m = Mover();
  Global("mover", m);
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover)"), "");
  struct Row {
    uint32_t index;
    // Lua source pasted into the call, not the text itself: strings carry their own inner quotes,
    // while 12, 12.9 and nil go in as a number or as nil.
    const char* text;
    const char* answer;
  } rows[] = {
      {12, "'12abc'", "1"},   {12, "' \\t\\n12'", "1"}, {12, "'+12'", "1"},     {12, "'012'", "1"},
      {12, "12", "1"},        {12, "12.9", "1"},        {12, "'13'", "0"},      {12, "'1 2'", "0"},
      {12, "''", "0"},        {0, "''", "1"},           {0, "'abc'", "1"},      {0, "nil", "1"},
      {0, "'-0'", "1"},       {12, "'-12'", "0"},
      // long digit strings saturate instead of wrapping round
      {12, "'99999999999999999999999999999999'", "0"},
      {0, "'18446744073709551616'", "0"},
      {4294967295u, "'4294967295'", "1"},
      {4294967295u, "'-1'", "0"},
      {4294967295u, "'-9999999999999999999999999'", "0"},
      {4294967295u, "'4294967295' .. string.rep('0', 4000)", "0"},
  };
  // Reading stops at the first character that is not part of the number, so '12abc' and 12.9 give
  // 12, and a text without leading digits gives 0, which matches index 0 and not 12.
  // 18446744073709551616 is 2 to the 64th and would wrap to 0. A saturated positive value has its
  // low 32 bits all set, which is 4294967295, so the long text in the last row would match if the
  // result were narrowed before the comparison. For the same reason '-1' must not match that
  // index.
  for (const Row& r : rows) {
    m->SetObjectIndex(r.index);
    // The index goes into the failure message too, because the same text appears with different
    // indices: '' matches 0 but not 12.
    EXPECT_EQ(Eval(std::string("m:IsTableID(") + r.text + ")"), r.answer) << r.index << " " << r.text;
  }
  // nil and numbers are taken as text, but a table is refused before any comparison is made.
  EXPECT_EQ(Eval("m:IsTableID({})"), "error: Error in IsTableID (arg 2), expected 'char const *' got 'table'");
}

// Every overloaded method of the module and the text it raises when no form fits.
TEST_F(QuenvarelModule, EveryOverloadText) {
  LuaMover* m = Mover();
  Global("mover", m);
  // Serves twice: cast to its own class as p for the particle methods, and passed uncast as an
  // entity argument to AddScreenFocusing.
  Global("particle", Vision::Game.CreateEntity("GameParticleEffect_cl", hkvVec3()));
  // Held until its owner has it (a host's exception as it joins takes it along).
  const IVObjectComponentPtr directing = static_cast<IVObjectComponent*>(VType::CreateObjectByName("VDirectingOfEntityComponent"));
  ASSERT_TRUE(m->AddComponent(directing));
  Global("directing", directing);
  // One global for each class whose overloaded methods are called below; the rows refer to them by
  // these short names, so they must exist before the first row runs.
  ASSERT_EQ(Run("m = Quenvarel.CMover_Cast(mover) p = Quenvarel.GameParticle_cl_Cast(particle) t = Quenvarel.LogicTimer() "
                "d = Quenvarel.VDirectingOfEntityComponent_Cast(directing) sm = Quenvarel.GetPlugInManager() "
                "o = Quenvarel.GetSystemOption()"),
            "");
  // Builds the two opening lines that the overload errors share. The name passed in has the class
  // in front (CMover_SetSlowTime), while the prototypes listed after it use the short name
  // (SetSlowTime).
  auto head = [](const char* name) {
    return std::string("error: Wrong arguments for overloaded function '") + name + "'\n  Possible C/C++ prototypes are:\n";
  };
  struct Row {
    // Each call misses every form in its own way. AttachToEntity gets 3 arguments counting the
    // object, between its forms of 2 and 4; CreateLinkEffect gets 9, one more than its longest
    // form; Disable(1) and Play('a', 'b') have a fitting count but a wrong kind, since a number is
    // not taken as bool, nor the text 'b' as int.
    const char* call;
    // A std::string and not a pointer: the texts are put together from temporaries that end with
    // the initializer of the table, while the loop reads them later.
    std::string text;
  } rows[] = {
      {"m:SetSlowTime()", head("CMover_SetSlowTime") + "    SetSlowTime(CMover *,FLOAT,FLOAT)\n    SetSlowTime(CMover *,FLOAT)\n"},
      {"m:ChangeSequence()",
       head("CMover_ChangeSequence") + "    ChangeSequence(CMover *,char const *,BOOL)\n    ChangeSequence(CMover *,char const *)\n"},
      {"m:CreateLinkEffect('a', 'b', 1, 7, 0, 0, Quenvarel.hkvVec3(), 8)",
       head("CMover_CreateLinkEffect") +
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *,BOOL,int,FLOAT,FLOAT,hkvVec3)\n"
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *,BOOL,int,FLOAT,FLOAT)\n"
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *,BOOL,int,FLOAT)\n"
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *,BOOL,int)\n"
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *,BOOL)\n"
           "    CreateLinkEffect(CMover *,TCHAR *,TCHAR *)\n"},
      {"p:SetParticleObjectFile('x', 1)",
       head("GameParticle_cl_SetParticleObjectFile") +
           "    SetParticleObjectFile(GameParticle_cl *,char const *,bool)\n    SetParticleObjectFile(GameParticle_cl *,char const *)\n"},
      {"p:AttachToEntity(mover, Quenvarel.hkvVec3())",
       head("GameParticle_cl_AttachToEntity") +
           "    AttachToEntity(GameParticle_cl *,VisBaseEntity_cl *,hkvVec3 const &,hkvQuat const &)\n"
           "    AttachToEntity(GameParticle_cl *,VisBaseEntity_cl *)\n"},
      {"p:AttachToBone(mover)",
       head("GameParticle_cl_AttachToBone") +
           "    AttachToBone(GameParticle_cl *,VisBaseEntity_cl *,char const *,hkvVec3 const &,hkvQuat const &)\n"
           "    AttachToBone(GameParticle_cl *,VisBaseEntity_cl *,char const *)\n"},
      {"t:Disable(1)", head("LogicTimer_Disable") + "    Disable(LogicTimer *,bool)\n    Disable(LogicTimer *)\n"},
      {"t:SetTimer()", head("LogicTimer_SetTimer") + "    SetTimer(LogicTimer *,float,bool)\n    SetTimer(LogicTimer *,float)\n"},
      {"d:PlayDirect()",
       head("VDirectingOfEntityComponent_PlayDirect") +
           "    PlayDirect(VDirectingOfEntityComponent *,char const *,int)\n    PlayDirect(VDirectingOfEntityComponent *,char const *)\n"},
      {"d:Play('a', 'b')",
       head("VDirectingOfEntityComponent_Play") +
           "    Play(VDirectingOfEntityComponent *,char const *,int)\n    Play(VDirectingOfEntityComponent *,char const *)\n"},
      {"d:CreateParticle('a', 1, 5)",
       head("VDirectingOfEntityComponent_CreateParticle") +
           "    CreateParticle(VDirectingOfEntityComponent *,char const *,float,hkvVec3 &,float)\n"
           "    CreateParticle(VDirectingOfEntityComponent *,char const *,float,hkvVec3 &)\n"
           "    CreateParticle(VDirectingOfEntityComponent *,char const *,float)\n"},
      {"sm:ShowScreenBlur()",
       head("VQuenvarelSceneManager_ShowScreenBlur") +
           "    ShowScreenBlur(VQuenvarelSceneManager *,eScreenBlurAnimationType,float)\n"
           "    ShowScreenBlur(VQuenvarelSceneManager *,eScreenBlurAnimationType)\n"},
      {"sm:ShowScreenFocusing('x')",
       head("VQuenvarelSceneManager_ShowScreenFocusing") +
           "    ShowScreenFocusing(VQuenvarelSceneManager *,eScreenFocusingState,float)\n"
           "    ShowScreenFocusing(VQuenvarelSceneManager *,eScreenFocusingState)\n"},
      {"sm:AddScreenFocusing(particle, 1, Quenvarel.V_RGBA_RED, 4)",
       head("VQuenvarelSceneManager_AddScreenFocusing") +
           "    AddScreenFocusing(VQuenvarelSceneManager *,VisBaseEntity_cl *,float,VColorRef &)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,VisBaseEntity_cl *,float)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,VisBaseEntity_cl *)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,CMover *,float,VColorRef &)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,CMover *,float)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,CMover *)\n"
           "    AddScreenFocusing(VQuenvarelSceneManager *,VisParticleEffect_cl *)\n"},
      {"sm:DeleteScreenFocusing(t)",
       head("VQuenvarelSceneManager_DeleteScreenFocusing") +
           "    DeleteScreenFocusing(VQuenvarelSceneManager *,VisBaseEntity_cl *)\n"
           "    DeleteScreenFocusing(VQuenvarelSceneManager *,CMover *)\n"
           "    DeleteScreenFocusing(VQuenvarelSceneManager *,VisParticleEffect_cl *)\n"},
      {"o:SetSelectScreenMode(true)",
       head("SystemOption_SetSelectScreenMode") +
           "    SetSelectScreenMode(SystemOption *,int)\n    SetSelectScreenMode(SystemOption *,graphicsScreenmode)\n"},
      {"o:SetShadowExpression()",
       head("SystemOption_SetShadowExpression") +
           "    SetShadowExpression(SystemOption *,int)\n    SetShadowExpression(SystemOption *,graphicsShadowExpression)\n"},
      {"o:SetShadowQuality(Quenvarel.V_RGBA_RED)",
       head("SystemOption_SetShadowQuality") +
           "    SetShadowQuality(SystemOption *,int)\n    SetShadowQuality(SystemOption *,graphicsShadowQuality)\n"},
  };
  // Eval hands a raised error back as text starting with 'error: '. The whole text is compared, so
  // the order of the prototypes, their indentation and the line break at the end are all part of
  // what must stay the same.
  for (const Row& r : rows) EXPECT_EQ(Eval(r.call), r.text) << r.call;
  // No form is called when none fits.
  EXPECT_TRUE(m->m_Calls.empty());
}
