// The module's classes of game objects and characters: CGameObject (the identity
// every character carries; scripts may make plain ones, owned by their handles) and
// CMover (characters, never owned by handles). A CMover handle also answers every
// CGameObject method (on the game-object part of the character) and the engine's
// entity methods; its own texts replace those of CGameObject.
#include <cerrno>
#include <climits>
#include <cstring>

#include "Characters/CMover.h"
#include "Script/QuenvarelLuaBind.h"

using namespace QuenvarelLua;

namespace {
// ---- CGameObject ----
#define GO CGameObject
// The self check is the first entry of each argument list and takes index 0, so the script's first
// real argument is a[1] in the bodies below.
#define GOSELF Q_SELF(CGameObject)

// "[name:id]", the identifier shown as a signed number (written whole before it is pushed).
void GOText(char* text, size_t size, void* p) {
  // A cast from a void pointer adjusts nothing, so p must already point at the CGameObject part.
  // For a character that is the pointer after the conversion in CGameObject's cast list, not the
  // start of the CMover.
  auto* o = static_cast<GO*>(p);
  // An object named Box with the identifier 4294967295 gives "[Box:-1]".
  VLuaVision::FormatC(text, size, "[%s:%d]", o->GetName(), (int)o->GetID());
}
int GO_tostring(lua_State* L) {
  // The self is checked against CGameObject before any text is built. The result is the prefix and
  // what GOText writes.
  VLuaVision::PushNativeText(L, "CGameObject: ", GOText, VLuaVision::CheckNativeSelf(L, 1, QTYPE(CGameObject), "CGameObject"));
  return 1;
}
// Joining uses the same GOText as the string conversion, so both show the object alike.
int GO_concat(lua_State* L) { return VLuaVision::ConcatNative(L, QTYPE(CGameObject), "CGameObject", GOText); }

// A body returns the number of results it leaves for Lua: the getters push one value, the setters
// return 0. QM only defines a method; scripts can call it once a QE entry puts it into the class's
// method table.
QM(CGameObject, GetName, (GOSELF), return VLua::PushText(L, QTHIS(GO)->GetName());)
QM(CGameObject, GetStatus, (GOSELF), return VLua::PushNumber(L, QTHIS(GO)->GetStatus());)
QM(CGameObject, IsStatus, (GOSELF, Q_DWORD), return VLua::PushNumber(L, QTHIS(GO)->IsStatus((uint32_t)a[1].u));)
QM(CGameObject, GetType, (GOSELF), return VLua::PushNumber(L, QTHIS(GO)->GetType());)
QM(CGameObject, GetID, (GOSELF), return VLua::PushNumber(L, QTHIS(GO)->GetID());)
QM(CGameObject, GetSector, (GOSELF), return VLua::PushNumber(L, QTHIS(GO)->GetSector());)
// The name keeps at most the 40 characters the object holds (a longer one is cut and logged).
QM(CGameObject, SetName, (GOSELF, Q_TCHAR), QTHIS(GO)->SetName(a[1].s); return 0;)
QM(CGameObject, SetID, (GOSELF, Q_DWORD), QTHIS(GO)->SetID((uint32_t)a[1].u); return 0;)
QM(CGameObject, SetSector, (GOSELF, Q_SHORT), QTHIS(GO)->SetSector((short)a[1].i); return 0;)
QM(CGameObject, ResetStatus, (GOSELF), QTHIS(GO)->ResetStatus(); return 0;)
QM(CGameObject, SetStatus, (GOSELF, Q_DWORD), QTHIS(GO)->SetStatus((uint32_t)a[1].u); return 0;)
QM(CGameObject, ClearStatus, (GOSELF, Q_DWORD), QTHIS(GO)->ClearStatus((uint32_t)a[1].u); return 0;)

VLUA_FUNCTION(CGameObject_new, "CGameObject::CGameObject", "new_CGameObject", (),
              VLua::PushPointer(L, new CGameObject(), QTYPE(CGameObject), 1); return 1;)

const VLuaMethod GO_methods[] = {
    {"__tostring", GO_tostring}, {"__concat", GO_concat}, QE(CGameObject, GetName), QE(CGameObject, GetStatus),
    QE(CGameObject, IsStatus), QE(CGameObject, GetType), QE(CGameObject, GetID), QE(CGameObject, GetSector),
    QE(CGameObject, SetName), QE(CGameObject, SetID), QE(CGameObject, SetSector), QE(CGameObject, ResetStatus),
    QE(CGameObject, SetStatus), QE(CGameObject, ClearStatus), {nullptr, nullptr}};

// ---- CMover ----
#define MV CMover
#define MVSELF Q_SELF(CMover)

int MV_tostring(lua_State* L) {
  // The pointer is made a CMover first and becomes an entity pointer in the next call, where the
  // compiler can adjust the address. Casting the void pointer straight to the entity class would
  // skip that step.
  auto* m = static_cast<MV*>(VLuaVision::CheckNativeSelf(L, 1, QTYPE(CMover), "CMover"));
  PushEntityText(L, "CMover: ", m);
  return 1;
}
// Goes through CMover for the same reason as the string conversion, then writes the position
// alone.
void MVText(char* text, size_t size, void* p) { EntityText(text, size, static_cast<MV*>(p)); }
int MV_concat(lua_State* L) { return VLuaVision::ConcatNative(L, QTYPE(CMover), "CMover", MVText); }

// The text read as a decimal integer as the standard conversion reads it (blanks
// skipped, an optional sign, digits up to the first other character, 0 when there are
// none), in 64 bits and saturating at their limits, so that no digit string overflows.
int64_t ReadDecimal(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  // At most one sign is taken, so "+-5" stops at the second sign and reads as 0. The text must not
  // be null, because the loop above reads its first character at once.
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one: 9223372036854775808 against
  // 9223372036854775807.
  const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
  for (; *s >= '0' && *s <= '9'; ++s) {
    const unsigned digit = (unsigned)(*s - '0');
    // The test is made before multiplying, so the product cannot overflow. With 922337203685477580
    // read and a positive limit, a next digit 7 still fits and gives exactly the limit; for 8 the
    // bound is 922337203685477579, so the value is set to the limit. Further digits then leave it
    // there.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  // The lowest value is returned directly, since its magnitude has no positive counterpart in 64
  // signed bits that could be negated.
  if (negative) return magnitude == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)magnitude;
  return (int64_t)magnitude;
}

// Default for the last argument of CreateLinkEffect. The argument list keeps its address, so it
// must outlive the calls and cannot be a local.
const hkvVec3 g_ZeroVector(0.0f, 0.0f, 0.0f);

// GetTableID and GetObjectIndex below give the same number, and IsTableID compares a text with it
// through ReadDecimal: "12abc" matches index 12, and a text without digits matches index 0.
// Methods that take a writable char pointer get a copy from WritableText, not Lua's own string.
QM(CMover, ProcessExtraMoving, (MVSELF), QTHIS(MV)->ProcessExtraMoving(); return 0;)
QM(CMover, AddExtraMoving, (MVSELF, Q_FLOATU, Q_FLOATU, Q_FLOATU), QTHIS(MV)->AddExtraMoving(a[1].f, a[2].f, a[3].f); return 0;)
QM(CMover, SetExtraMoving, (MVSELF, Q_FLOATU, Q_FLOATU, Q_FLOATU, Q_BYTE),
   QTHIS(MV)->SetExtraMoving(a[1].f, a[2].f, a[3].f, (unsigned char)a[4].u); return 0;)
// Two texts, then a flag, a number, two values and a vector, each optional in turn.
QM(CMover, CreateLinkEffect,
   (MVSELF, Q_TCHAR, Q_TCHAR, Q_DEF(Q_BOOLI, 1), Q_DEF(Q_INT, 7), Q_DEF(Q_FLOATU, 0.0), Q_DEF(Q_FLOATU, 0.0),
    Q_DEFPTR(Q_VAL(hkvVec3), &g_ZeroVector)),
   char* effect = WritableText(L, a[1].s); char* bone = WritableText(L, a[2].s);
   const unsigned int id = QTHIS(MV)->CreateLinkEffect(effect, bone, (int)a[3].i, (int)a[4].i, a[5].f, a[6].f, QARG(hkvVec3, 7));
   return VLua::PushNumber(L, id);)
QM(CMover, RemoveLinkEffect, (MVSELF, Q_UINT), QTHIS(MV)->RemoveLinkEffect((unsigned int)a[1].u); return 0;)
QM(CMover, InitialObjectInfo, (MVSELF, Q_DWORD, Q_DWORD, Q_TCHAR),
   QTHIS(MV)->InitialObjectInfo((uint32_t)a[1].u, (uint32_t)a[2].u, WritableText(L, a[3].s)); return 0;)
QM(CMover, SetMovePosition, (MVSELF, Q_FLOATU, Q_FLOATU), QTHIS(MV)->SetMovePosition(a[1].f, a[2].f); return 0;)
QM(CMover, SetDirectionTo, (MVSELF, Q_CREF(hkvVec3)), QTHIS(MV)->SetDirectionTo(QARG(hkvVec3, 1)); return 0;)
QM(CMover, CheckMoveTick, (MVSELF, Q_SHORT), return VLua::PushNumber(L, QTHIS(MV)->CheckMoveTick((short)a[1].i));)
QM(CMover, MoveingClientStop, (MVSELF), QTHIS(MV)->MoveingClientStop(); return 0;)
QM(CMover, SetSlowTime, (MVSELF, Q_FLOATU, Q_DEF(Q_FLOATU, 1.0)), QTHIS(MV)->SetSlowTime(a[1].f, a[2].f); return 0;)
QM(CMover, IsFlying, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->IsFlying());)
QM(CMover, GetTableIDString, (MVSELF), return VLua::PushText(L, QTHIS(MV)->GetTableIDString());)
QM(CMover, ChangeSequence, (MVSELF, Q_TEXT, Q_DEF(Q_BOOLI, 1)), QTHIS(MV)->ChangeSequence(a[1].s, (int)a[2].i); return 0;)
QM(CMover, SetDieFadeTime, (MVSELF, Q_FLOATU), QTHIS(MV)->SetDieFadeTime(a[1].f); return 0;)
QM(CMover, GetChatPosX, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetChatPosX());)
QM(CMover, GetChatPosY, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetChatPosY());)
QM(CMover, GetNamePosX, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetNamePosX());)
QM(CMover, GetNamePosY, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetNamePosY());)
QM(CMover, GetLevel, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetLevel());)
// The 64-bit value in a handle of the plain type "__int64 *" (owned by the handle).
QM(CMover, GetHP, (MVSELF), return VLua::PushPlain<int64_t>(L, QTHIS(MV)->GetHP(), QTYPE(__int64));)
QM(CMover, GetHitID, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetHitID());)
QM(CMover, GetTargetID, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetTargetID());)
QM(CMover, GetObjectIndex, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetObjectIndex());)
QM(CMover, GetMoveSpeed, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetMoveSpeed());)
QM(CMover, IsMoving, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->IsMoving());)
QM(CMover, GetPosition, (MVSELF), return PushVec(L, QTHIS(MV)->GetPosition());)
QM(CMover, SetPosition, (MVSELF, Q_FLOAT, Q_FLOAT, Q_FLOAT), QTHIS(MV)->SetPosition_ForLua(hkvVec3(a[1].f, a[2].f, a[3].f)); return 0;)
QM(CMover, GetObjectID, (MVSELF), return VLua::PushNumber(L, static_cast<CGameObject*>(QTHIS(MV))->GetID());)
QM(CMover, GetObjectName, (MVSELF), return VLua::PushText(L, static_cast<CGameObject*>(QTHIS(MV))->GetName());)
QM(CMover, GetTableID, (MVSELF), return VLua::PushNumber(L, QTHIS(MV)->GetObjectIndex());)
QM(CMover, IsTableID, (MVSELF, Q_TEXT), return VLua::PushNumber(L, ReadDecimal(a[1].s) == (int64_t)QTHIS(MV)->GetObjectIndex() ? 1 : 0);)

const VLuaMethod MV_methods[] = {
    {"__tostring", MV_tostring}, {"__concat", MV_concat}, QE(CMover, ProcessExtraMoving), QE(CMover, AddExtraMoving),
    QE(CMover, SetExtraMoving), QE(CMover, CreateLinkEffect), QE(CMover, RemoveLinkEffect), QE(CMover, InitialObjectInfo),
    QE(CMover, SetMovePosition), QE(CMover, SetDirectionTo), QE(CMover, CheckMoveTick), QE(CMover, MoveingClientStop),
    QE(CMover, SetSlowTime), QE(CMover, IsFlying), QE(CMover, GetTableIDString), QE(CMover, ChangeSequence),
    QE(CMover, SetDieFadeTime), QE(CMover, GetChatPosX), QE(CMover, GetChatPosY), QE(CMover, GetNamePosX),
    QE(CMover, GetNamePosY), QE(CMover, GetLevel), QE(CMover, GetHP), QE(CMover, GetHitID), QE(CMover, GetTargetID),
    QE(CMover, GetObjectIndex), QE(CMover, GetMoveSpeed), QE(CMover, IsMoving), QE(CMover, GetPosition),
    QE(CMover, SetPosition), QE(CMover, GetObjectID), QE(CMover, GetObjectName), QE(CMover, GetTableID),
    QE(CMover, IsTableID), {nullptr, nullptr}};

const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
const char* const g_NoBases[] = {nullptr};
// The names must match the readable spellings in the type records, with the space and the star.
// The null closes the list.
const char* const g_MoverBases[] = {"VisBaseEntity_cl *", "CGameObject *", nullptr};
// One slot for each name in g_MoverBases; a further base needs a further slot here.
VLuaClass* g_MoverResolved[2] = {nullptr, nullptr};
}  // namespace

namespace QuenvarelLua {
char* WritableText(lua_State* L, const char* szText) {
  // A null text counts as empty and yields a copy with just the closing zero. For "arm" n is 3 and
  // four bytes are allocated.
  const size_t n = szText ? strlen(szText) : 0;
  // The copy is a Lua userdata left on the stack: the stack keeps it alive during the call and the
  // collector frees it later, so a callee must not keep the pointer. A result pushed afterwards
  // lies above it, which is why CreateLinkEffect can make two copies and still return just its
  // number.
  auto* copy = static_cast<char*>(lua_newuserdata(L, n + 1));
  // Copying is skipped for length 0 because the source may then be null, which memcpy does not
  // allow.
  if (n) memcpy(copy, szText, n);
  copy[n] = '\0';
  return copy;
}

void PushEntityText(lua_State* L, const char* szPrefix, VisBaseEntity_cl* pEntity) {
  // The pointer from data() is used only inside this call, so it stays valid even if the position
  // is a temporary. The entity must not be null.
  VLuaVision::PushPositionText(L, szPrefix, pEntity->GetObjectKey(), pEntity->GetPosition().data(), true);
}

void EntityText(char* szBuffer, size_t iSize, VisBaseEntity_cl* pEntity) {
  // Unlike PushEntityText this takes no prefix and no object key, just the position, and writes
  // into the caller's buffer.
  VLuaVision::FormatPosition(szBuffer, iSize, pEntity->GetPosition().data());
}

// Scripts can create this class, and the delete function is the counterpart that destroys objects
// owned by their handles. With no bases there is no array to resolve them into, hence the null
// before g_NoBases.
VLuaClass Class_CGameObject = {"CGameObject", &Types[T_CGameObject], VLua::Call<CGameObject_new>, VLua::Delete<CGameObject>,
                               GO_methods, g_NoAttributes, nullptr, g_NoBases};
// Both the constructor and the delete function are null: scripts can neither make a character nor
// destroy one through its handle.
VLuaClass Class_CMover = {"CMover", &Types[T_CMover], nullptr, nullptr, MV_methods, g_NoAttributes, g_MoverResolved, g_MoverBases};
}  // namespace QuenvarelLua
