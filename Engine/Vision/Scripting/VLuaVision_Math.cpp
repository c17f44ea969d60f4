// The engine's value classes in Lua: hkvVec3, hkvMat3, hkvAlignedBBox, VColorRef,
// VBitmask. Components, rows, columns, elements and bits count from 0.
#include <cstdio>

#include "Base/VBitmask.h"
#include "Base/hkvMathOps.h"
#include "Vision/Scripting/VLuaVisionMacros.h"

namespace {
// These helpers hand the script an object of its own. A copy is needed because many sources are
// temporaries, such as the result of getTransposed, and because a later change to the result must
// not reach the source. VT gives the address of a type slot, so the star reads the record that the
// slot holds at the time of the call.
int PushMat(lua_State* L, const hkvMat3& m) { return VLua::PushCopy(L, m, *VT(hkvMat3)); }
int PushBox(lua_State* L, const hkvAlignedBBox& b) { return VLua::PushCopy(L, b, *VT(hkvAlignedBBox)); }
int PushColor(lua_State* L, const VColorRef& c) { return VLua::PushCopy(L, c, *VT(VColorRef)); }

// The natives write an object's whole text before they push it (VLuaVisionModule.h).
void FormatFloats(char* text, size_t size, const char* fmt, const float* v, int n) {
  // Only 3 selects the short form. Any other n reads nine floats, so the array must hold nine and
  // the format must have nine conversions. The format and the count have to be changed together,
  // since nothing checks one against the other here.
  switch (n) {
    case 3:
      VLuaVision::FormatC(text, size, fmt, v[0], v[1], v[2]);
      break;
    default:
      VLuaVision::FormatC(text, size, fmt, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
      break;
  }
}

// ---- hkvVec3 ----
void Vec3Text(char* text, size_t size, void* p) { FormatFloats(text, size, "[%1.2f,%1.2f,%1.2f]", static_cast<hkvVec3*>(p)->data(), 3); }
// CheckNativeSelf runs while the arguments are being evaluated, so a wrong self raises its error
// before any text is written. The vector (1, 2.5, -3) gives "hkvVec3: [1.00,2.50,-3.00]". The
// other classes build their text in the same way, each with its own writer.
int hkvVec3_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "hkvVec3: ", Vec3Text, VLuaVision::CheckNativeSelf(L, 1, *VT(hkvVec3), "hkvVec3"));
  return 1;
}
// Uses the bare text without the class name in front: "at " .. v gives "at [1.00,2.50,-3.00]".
int hkvVec3_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(hkvVec3), "hkvVec3", Vec3Text); }

// A constructor has no self, so its parameters start at a[0]. The final 1 passed to PushPointer
// makes Lua the owner of the new object, which is later freed through the Delete function in the
// class record; a handle pushed with 0 is not owned. The comma operator then makes the body return
// 1, the number of results.
VLUA_FUNCTION(hkvVec3_new0, "hkvVec3", "hkvVec3", (), return VLua::PushPointer(L, new hkvVec3(), *VT(hkvVec3), 1), 1;)
VLUA_FUNCTION(hkvVec3_new3, "hkvVec3", "hkvVec3", (FLT, FLT, FLT),
              return VLua::PushPointer(L, new hkvVec3(a[0].f, a[1].f, a[2].f), *VT(hkvVec3), 1), 1;)
VLUA_FUNCTION(hkvVec3_newCopy, "hkvVec3", "hkvVec3", (CREF(hkvVec3)),
              return VLua::PushPointer(L, new hkvVec3(ARG(hkvVec3, 0)), *VT(hkvVec3), 1), 1;)
const VLuaFunction* const hkvVec3_newForms[] = {&hkvVec3_new0, &hkvVec3_new3, &hkvVec3_newCopy, nullptr};
// The three forms take 0, 3 and 1 arguments, so the count alone tells them apart. The list of
// forms must end in a null pointer.
constexpr VLuaOverload hkvVec3_new = {"hkvVec3", hkvVec3_newForms, nullptr};

// In the methods a[0] is self and the script's own arguments start at a[1]. A body returns the
// number of Lua results, so methods that change the object in place return 0 and cannot be chained
// in a script.
M(hkvVec3, setZero, (SELF(hkvVec3)), THIS(hkvVec3)->setZero(); return 0;)
M(hkvVec3, set3, (SELF(hkvVec3), FLT, FLT, FLT), THIS(hkvVec3)->set(a[1].f, a[2].f, a[3].f); return 0;)
M(hkvVec3, set1, (SELF(hkvVec3), FLT), THIS(hkvVec3)->set(a[1].f, a[1].f, a[1].f); return 0;)
constexpr VLuaFunction hkvVec3_set3f = {"set", "hkvVec3_set", hkvVec3_set3_args.data(), 4, 4, hkvVec3_set3.m_pfnBody};
// The forms of an overload reuse the argument list and body of a function made by M, but carry the
// name scripts know. Without this, messages would speak of set1 or set3. The counts include self,
// hence 2 for one number and 4 for three.
constexpr VLuaFunction hkvVec3_set1f = {"set", "hkvVec3_set", hkvVec3_set1_args.data(), 2, 2, hkvVec3_set1.m_pfnBody};
const VLuaFunction* const hkvVec3_setForms[] = {&hkvVec3_set3f, &hkvVec3_set1f, nullptr};
// The number of arguments picks the form: v:set(1, 2, 3) sets the components one by one, and
// v:set(2) gives (2, 2, 2).
constexpr VLuaOverload hkvVec3_set = {"hkvVec3_set", hkvVec3_setForms, nullptr};
// Tolerances left out by the script are filled in from the argument list: 0 for isZero, 1e-5 for
// isEqual and 1e-3 for isNormalized. Methods named get, as well as cross, clone, compMul and
// compDiv, push a result and leave self alone, while normalize, reflect, negate and the set
// methods write to self. Lua passes the operand of a unary operator twice, so __unm accepts a
// second pointer that its body does not read. clampTo takes the lower bound's argument first and
// the upper one second only as far as it hands them on in that order.
M(hkvVec3, isZero, (SELF(hkvVec3), VLua::Default(FLT, 0.0)), return VLua::PushBool(L, THIS(hkvVec3)->isZero(a[1].f));)
M(hkvVec3, isIdentical, (SELF(hkvVec3), CREF(hkvVec3)), return VLua::PushBool(L, hkvMathOps::isIdentical(*THIS(hkvVec3), ARG(hkvVec3, 1)));)
M(hkvVec3, isEqual, (SELF(hkvVec3), CREF(hkvVec3), VLua::Default(FLT, 1e-5)),
  return VLua::PushBool(L, THIS(hkvVec3)->isEqual(ARG(hkvVec3, 1), a[2].f));)
M(hkvVec3, isValid, (SELF(hkvVec3)), return VLua::PushBool(L, THIS(hkvVec3)->isValid());)
M(hkvVec3, isNormalized, (SELF(hkvVec3), VLua::Default(FLT, 1e-3)), return VLua::PushBool(L, THIS(hkvVec3)->isNormalized(a[1].f));)
M(hkvVec3, dot, (SELF(hkvVec3), CREF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->dot(ARG(hkvVec3, 1)));)
M(hkvVec3, getLength, (SELF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->getLength());)
M(hkvVec3, getLengthSquared, (SELF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->getLengthSquared());)
M(hkvVec3, getLengthInverse, (SELF(hkvVec3)), return VLua::PushNumber(L, hkvMathOps::getLengthInverse(*THIS(hkvVec3)));)
M(hkvVec3, normalize, (SELF(hkvVec3)), THIS(hkvVec3)->normalize(); return 0;)
M(hkvVec3, getNormalized, (SELF(hkvVec3)), return PushVec(L, THIS(hkvVec3)->getNormalized());)
M(hkvVec3, normalizeIfNotZero, (SELF(hkvVec3)), return VLua::PushBool(L, THIS(hkvVec3)->normalizeIfNotZero() > 0.0f);)
M(hkvVec3, normalizedEnsureUnitLength, (SELF(hkvVec3)), return VLua::PushNumber(L, hkvMathOps::normalizedEnsureUnitLength(*THIS(hkvVec3)));)
M(hkvVec3, getDistanceTo, (SELF(hkvVec3), CREF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->getDistanceTo(ARG(hkvVec3, 1)));)
M(hkvVec3, getDistanceToSquared, (SELF(hkvVec3), CREF(hkvVec3)),
  return VLua::PushNumber(L, THIS(hkvVec3)->getDistanceToSquared(ARG(hkvVec3, 1)));)
M(hkvVec3, setLength, (SELF(hkvVec3), FLT), return VLua::PushBool(L, hkvMathOps::setLength(*THIS(hkvVec3), a[1].f));)
M(hkvVec3, negate, (SELF(hkvVec3)), *THIS(hkvVec3) = -*THIS(hkvVec3); return 0;)
M(hkvVec3, setMin, (SELF(hkvVec3), CREF(hkvVec3)), hkvMathOps::setMin(*THIS(hkvVec3), ARG(hkvVec3, 1)); return 0;)
M(hkvVec3, setMax, (SELF(hkvVec3), CREF(hkvVec3)), hkvMathOps::setMax(*THIS(hkvVec3), ARG(hkvVec3, 1)); return 0;)
M(hkvVec3, clampTo, (SELF(hkvVec3), CREF(hkvVec3), CREF(hkvVec3)), hkvMathOps::clampTo(*THIS(hkvVec3), ARG(hkvVec3, 1), ARG(hkvVec3, 2)); return 0;)
M(hkvVec3, setAbs, (SELF(hkvVec3)), hkvMathOps::setAbs(*THIS(hkvVec3)); return 0;)
M(hkvVec3, __unm, (SELF(hkvVec3), VLua::DefaultPtr(PTR(hkvVec3), nullptr)), return PushVec(L, -*THIS(hkvVec3));)
M(hkvVec3, cross, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, THIS(hkvVec3)->cross(ARG(hkvVec3, 1)));)
M(hkvVec3, setInterpolate, (SELF(hkvVec3), CREF(hkvVec3), CREF(hkvVec3), FLT),
  THIS(hkvVec3)->setInterpolate(ARG(hkvVec3, 1), ARG(hkvVec3, 2), a[3].f); return 0;)
M(hkvVec3, getOrthogonalVector, (SELF(hkvVec3)), return PushVec(L, hkvMathOps::getOrthogonalVector(*THIS(hkvVec3)));)
M(hkvVec3, reflect, (SELF(hkvVec3), CREF(hkvVec3)), *THIS(hkvVec3) = hkvMathOps::getReflected(*THIS(hkvVec3), ARG(hkvVec3, 1)); return 0;)
M(hkvVec3, getReflected, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, hkvMathOps::getReflected(*THIS(hkvVec3), ARG(hkvVec3, 1)));)
M(hkvVec3, makeOrthogonalTo, (SELF(hkvVec3), CREF(hkvVec3)), hkvMathOps::makeOrthogonalTo(*THIS(hkvVec3), ARG(hkvVec3, 1)); return 0;)
M(hkvVec3, clone, (SELF(hkvVec3)), return PushVec(L, *THIS(hkvVec3));)
M(hkvVec3, compMul, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, hkvMathOps::compMul(*THIS(hkvVec3), ARG(hkvVec3, 1)));)
M(hkvVec3, compDiv, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, hkvMathOps::compDiv(*THIS(hkvVec3), ARG(hkvVec3, 1)));)
// The operand Lua passes to __len is the object twice; the length of the vector.
M(hkvVec3, __len, (SELF(hkvVec3), VLua::DefaultPtr(VLUA_PTR_T("hkvVec3 *", VT(hkvVec3)), nullptr)),
  return VLua::PushNumber(L, THIS(hkvVec3)->getLength());)
M(hkvVec3, __eq, (SELF(hkvVec3), CREF(hkvVec3)), return VLua::PushBool(L, *THIS(hkvVec3) == ARG(hkvVec3, 1));)
M(hkvVec3, __add, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, *THIS(hkvVec3) + ARG(hkvVec3, 1));)
M(hkvVec3, __sub, (SELF(hkvVec3), CREF(hkvVec3)), return PushVec(L, *THIS(hkvVec3) - ARG(hkvVec3, 1));)
M(hkvVec3, __mulf, (SELF(hkvVec3), FLT), return PushVec(L, *THIS(hkvVec3) * a[1].f);)
M(hkvVec3, __mulv, (SELF(hkvVec3), CREF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->dot(ARG(hkvVec3, 1)));)
constexpr VLuaFunction hkvVec3_mulf = {"__mul", "hkvVec3___mul", hkvVec3___mulf_args.data(), 2, 2, hkvVec3___mulf.m_pfnBody};
// Both forms take the vector as first operand and differ in the second, so they share the name and
// the count of 2.
constexpr VLuaFunction hkvVec3_mulv = {"__mul", "hkvVec3___mul", hkvVec3___mulv_args.data(), 2, 2, hkvVec3___mulv.m_pfnBody};
const VLuaFunction* const hkvVec3_mulForms[] = {&hkvVec3_mulf, &hkvVec3_mulv, nullptr};
// With equal counts, the kind of the second operand decides. A number scales the vector and gives
// a new one; a vector gives the dot product as a number, so (1,2,3) * (4,5,6) is 32. The cross
// product has only its named method.
constexpr VLuaOverload hkvVec3___mul = {"hkvVec3___mul", hkvVec3_mulForms, nullptr};
// The index operators below accept 0 to 2. Reading outside that range gives nil and writing there
// does nothing, with no error in either case. The range is tested on the full integer before the
// cast to int, so a very large index cannot be cut down to a valid one.
M(hkvVec3, __div, (SELF(hkvVec3), FLT), return PushVec(L, *THIS(hkvVec3) / a[1].f);)
M(hkvVec3, __getitem, (SELF(hkvVec3), INT),
  if (a[1].i < 0 || a[1].i > 2) { lua_pushnil(L); return 1; } return VLua::PushNumber(L, (*THIS(hkvVec3))[(int)a[1].i]);)
M(hkvVec3, __setitem, (SELF(hkvVec3), INT, FLT), if (a[1].i >= 0 && a[1].i <= 2)(*THIS(hkvVec3))[(int)a[1].i] = a[2].f; return 0;)
A(hkvVec3, x, get, (SELF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->x);)
A(hkvVec3, x, set, (SELF(hkvVec3), FLT), THIS(hkvVec3)->x = a[1].f; return 0;)
A(hkvVec3, y, get, (SELF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->y);)
A(hkvVec3, y, set, (SELF(hkvVec3), FLT), THIS(hkvVec3)->y = a[1].f; return 0;)
A(hkvVec3, z, get, (SELF(hkvVec3)), return VLua::PushNumber(L, THIS(hkvVec3)->z);)
A(hkvVec3, z, set, (SELF(hkvVec3), FLT), THIS(hkvVec3)->z = a[1].f; return 0;)

const VLuaMethod hkvVec3_methods[] = {
    {"__tostring", hkvVec3_tostring}, {"__concat", hkvVec3_concat}, E(hkvVec3, setZero), EO(hkvVec3, set),
    E(hkvVec3, isZero), E(hkvVec3, isIdentical), E(hkvVec3, isEqual), E(hkvVec3, isValid), E(hkvVec3, isNormalized),
    E(hkvVec3, dot), E(hkvVec3, getLength), E(hkvVec3, getLengthSquared), E(hkvVec3, getLengthInverse),
    E(hkvVec3, normalize), E(hkvVec3, getNormalized), E(hkvVec3, normalizeIfNotZero), E(hkvVec3, normalizedEnsureUnitLength),
    E(hkvVec3, getDistanceTo), E(hkvVec3, getDistanceToSquared), E(hkvVec3, setLength), E(hkvVec3, negate),
    E(hkvVec3, setMin), E(hkvVec3, setMax), E(hkvVec3, clampTo), E(hkvVec3, setAbs), E(hkvVec3, __unm), E(hkvVec3, cross),
    E(hkvVec3, setInterpolate), E(hkvVec3, getOrthogonalVector), E(hkvVec3, reflect), E(hkvVec3, getReflected),
    E(hkvVec3, makeOrthogonalTo), E(hkvVec3, clone), E(hkvVec3, compMul), E(hkvVec3, compDiv), E(hkvVec3, __len),
    E(hkvVec3, __eq), E(hkvVec3, __add), E(hkvVec3, __sub), EO(hkvVec3, __mul), E(hkvVec3, __div), E(hkvVec3, __getitem),
    E(hkvVec3, __setitem), {nullptr, nullptr}};
// Attributes are read and written like fields: v.x calls the getter and v.x = 3 the setter, which
// changes the vector in place. Each entry holds the name, the getter and the setter, and the entry
// of nulls ends the list.
const VLuaAttribute hkvVec3_attributes[] = {{"x", VLua::Call<hkvVec3_x_get>, VLua::Call<hkvVec3_x_set>},
                                            {"y", VLua::Call<hkvVec3_y_get>, VLua::Call<hkvVec3_y_set>},
                                            {"z", VLua::Call<hkvVec3_z_get>, VLua::Call<hkvVec3_z_set>},
                                            {nullptr, nullptr, nullptr}};

// ---- hkvMat3 ----
void Mat3Text(char* text, size_t size, void* p) {
  const hkvMat3& m = *static_cast<hkvMat3*>(p);
  // Elements are read by row and column, so the text shows rows although the matrix stores
  // columns. Element (0,1) is the second number in the text, but has index 3 in storage and in
  // __getitem.
  const float rows[9] = {m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)};
  FormatFloats(text, size, "[[%1.2f,%1.2f,%1.2f],[%1.2f,%1.2f,%1.2f],[%1.2f,%1.2f,%1.2f]]", rows, 9);
}
int hkvMat3_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "hkvMat3: ", Mat3Text, VLuaVision::CheckNativeSelf(L, 1, *VT(hkvMat3), "hkvMat3"));
  return 1;
}
int hkvMat3_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(hkvMat3), "hkvMat3", Mat3Text); }
// Takes 64-bit values so that the test comes before the callers' cast to int; 4294967296 would
// become 0 after it and pass. Callers with only a row or only a column give 0 for the other, so
// getRow(3) asks for (3, 0) and is refused.
bool RowColOk(int64_t r, int64_t c) { return r >= 0 && r <= 2 && c >= 0 && c <= 2; }

// As with the vectors, the new matrix belongs to Lua. The form with nine numbers hands them to
// hkvMathOps::set in argument order, just as the set method does, so both give the same matrix for
// the same numbers.
VLUA_FUNCTION(hkvMat3_new0, "hkvMat3", "hkvMat3", (), return VLua::PushPointer(L, new hkvMat3(), *VT(hkvMat3), 1), 1;)
VLUA_FUNCTION(hkvMat3_new9, "hkvMat3", "hkvMat3", (FLT, FLT, FLT, FLT, FLT, FLT, FLT, FLT, FLT),
              auto* m = new hkvMat3(); const float rows[9] = {a[0].f, a[1].f, a[2].f, a[3].f, a[4].f, a[5].f, a[6].f, a[7].f, a[8].f};
              hkvMathOps::set(*m, rows);
              return VLua::PushPointer(L, m, *VT(hkvMat3), 1), 1;)
VLUA_FUNCTION(hkvMat3_newCopy, "hkvMat3", "hkvMat3", (CREF(hkvMat3)),
              return VLua::PushPointer(L, new hkvMat3(ARG(hkvMat3, 0)), *VT(hkvMat3), 1), 1;)
const VLuaFunction* const hkvMat3_newForms[] = {&hkvMat3_new0, &hkvMat3_new9, &hkvMat3_newCopy, nullptr};
// Told apart by count: no argument, nine numbers, or one matrix to copy.
constexpr VLuaOverload hkvMat3_new = {"hkvMat3", hkvMat3_newForms, nullptr};

// A row, column or element outside 0 to 2 gives nil when read and is ignored when written. getAxis
// and setAxis work on columns, exactly like getColumn and setColumn. isIdentity compares with a
// default-constructed matrix, by default with no tolerance. setLookInDirectionMatrix uses (0, 0,
// 1) when its second vector is left out. The order matters in the products: multiply stores self *
// other and multiplyReverse stores other * self. Addition and subtraction share one function, with
// a factor of 1 or -1 for the second matrix.
M(hkvMat3, setIdentity, (SELF(hkvMat3)), THIS(hkvMat3)->setIdentity(); return 0;)
M(hkvMat3, setZero, (SELF(hkvMat3)), THIS(hkvMat3)->setZero(); return 0;)
M(hkvMat3, isZero, (SELF(hkvMat3), VLua::Default(FLT, 0.0)), return VLua::PushBool(L, hkvMathOps::isZero(*THIS(hkvMat3), a[1].f));)
M(hkvMat3, isIdentity, (SELF(hkvMat3), VLua::Default(FLT, 0.0)), return VLua::PushBool(L, THIS(hkvMat3)->isEqual(hkvMat3(), a[1].f));)
M(hkvMat3, getRow, (SELF(hkvMat3), INT), if (!RowColOk(a[1].i, 0)) { lua_pushnil(L); return 1; }
  return PushVec(L, THIS(hkvMat3)->getRow((int)a[1].i));)
M(hkvMat3, getColumn, (SELF(hkvMat3), INT), if (!RowColOk(0, a[1].i)) { lua_pushnil(L); return 1; }
  return PushVec(L, THIS(hkvMat3)->getColumn((int)a[1].i));)
M(hkvMat3, getScalingFactors, (SELF(hkvMat3)), return PushVec(L, hkvMathOps::getScalingFactors(*THIS(hkvMat3)));)
M(hkvMat3, transpose, (SELF(hkvMat3)), THIS(hkvMat3)->transpose(); return 0;)
M(hkvMat3, getTransposed, (SELF(hkvMat3)), return PushMat(L, THIS(hkvMat3)->getTransposed());)
M(hkvMat3, invert, (SELF(hkvMat3)), return VLua::PushBool(L, hkvMathOps::invert(*THIS(hkvMat3)));)
M(hkvMat3, setScalingFactors, (SELF(hkvMat3), CREF(hkvVec3)), hkvMathOps::setScalingFactors(*THIS(hkvMat3), ARG(hkvVec3, 1)); return 0;)
M(hkvMat3, getElement, (SELF(hkvMat3), INT, INT), if (!RowColOk(a[1].i, a[2].i)) { lua_pushnil(L); return 1; }
  return VLua::PushNumber(L, (*THIS(hkvMat3))((int)a[1].i, (int)a[2].i));)
M(hkvMat3, setElement, (SELF(hkvMat3), INT, INT, FLT),
  if (RowColOk(a[1].i, a[2].i)) (*THIS(hkvMat3))((int)a[1].i, (int)a[2].i) = a[3].f; return 0;)
M(hkvMat3, setRow, (SELF(hkvMat3), INT, CREF(hkvVec3)), if (RowColOk(a[1].i, 0)) hkvMathOps::setRow(*THIS(hkvMat3), (int)a[1].i, ARG(hkvVec3, 2));
  return 0;)
M(hkvMat3, setColumn, (SELF(hkvMat3), INT, CREF(hkvVec3)),
  if (RowColOk(0, a[1].i)) THIS(hkvMat3)->setColumn((int)a[1].i, ARG(hkvVec3, 2)); return 0;)
M(hkvMat3, setRotationMatrix, (SELF(hkvMat3), CREF(hkvVec3), FLT), THIS(hkvMat3)->setRotationMatrix(ARG(hkvVec3, 1), a[2].f); return 0;)
M(hkvMat3, setLookInDirectionMatrix, (SELF(hkvMat3), CREF(hkvVec3), VLua::DefaultPtr(CREF(hkvVec3), nullptr)),
  THIS(hkvMat3)->setLookInDirectionMatrix(ARG(hkvVec3, 1), a[2].p ? ARG(hkvVec3, 2) : hkvVec3(0, 0, 1)); return 0;)
M(hkvMat3, getAxis, (SELF(hkvMat3), INT), if (!RowColOk(0, a[1].i)) { lua_pushnil(L); return 1; }
  return PushVec(L, THIS(hkvMat3)->getColumn((int)a[1].i));)
M(hkvMat3, setAxis, (SELF(hkvMat3), INT, CREF(hkvVec3)), if (RowColOk(0, a[1].i)) THIS(hkvMat3)->setColumn((int)a[1].i, ARG(hkvVec3, 2));
  return 0;)
M(hkvMat3, setScalingMatrix, (SELF(hkvMat3), CREF(hkvVec3)), hkvMathOps::setScalingMatrix(*THIS(hkvMat3), ARG(hkvVec3, 1)); return 0;)
M(hkvMat3, setRotationMatrixX, (SELF(hkvMat3), FLT), THIS(hkvMat3)->setRotationMatrixX(a[1].f); return 0;)
M(hkvMat3, setRotationMatrixY, (SELF(hkvMat3), FLT), THIS(hkvMat3)->setRotationMatrixY(a[1].f); return 0;)
M(hkvMat3, setRotationMatrixZ, (SELF(hkvMat3), FLT), THIS(hkvMat3)->setRotationMatrixZ(a[1].f); return 0;)
M(hkvMat3, isIdentical, (SELF(hkvMat3), CREF(hkvMat3)), return VLua::PushBool(L, hkvMathOps::isIdentical(*THIS(hkvMat3), ARG(hkvMat3, 1)));)
M(hkvMat3, isEqual, (SELF(hkvMat3), CREF(hkvMat3), VLua::Default(FLT, 1e-5)),
  return VLua::PushBool(L, THIS(hkvMat3)->isEqual(ARG(hkvMat3, 1), a[2].f));)
M(hkvMat3, transformDirection, (SELF(hkvMat3), CREF(hkvVec3)), return PushVec(L, THIS(hkvMat3)->transform(ARG(hkvVec3, 1)));)
M(hkvMat3, multiply, (SELF(hkvMat3), CREF(hkvMat3)), *THIS(hkvMat3) = *THIS(hkvMat3) * ARG(hkvMat3, 1); return 0;)
M(hkvMat3, multiplyReverse, (SELF(hkvMat3), CREF(hkvMat3)), *THIS(hkvMat3) = ARG(hkvMat3, 1) * *THIS(hkvMat3); return 0;)
M(hkvMat3, set, (SELF(hkvMat3), FLT, FLT, FLT, FLT, FLT, FLT, FLT, FLT, FLT),
  const float rows[9] = {a[1].f, a[2].f, a[3].f, a[4].f, a[5].f, a[6].f, a[7].f, a[8].f, a[9].f};
  hkvMathOps::set(*THIS(hkvMat3), rows); return 0;)
M(hkvMat3, clone, (SELF(hkvMat3)), return PushMat(L, *THIS(hkvMat3));)
M(hkvMat3, __eq, (SELF(hkvMat3), CREF(hkvMat3)), return VLua::PushBool(L, hkvMathOps::isIdentical(*THIS(hkvMat3), ARG(hkvMat3, 1)));)
M(hkvMat3, __add, (SELF(hkvMat3), CREF(hkvMat3)), return PushMat(L, hkvMathOps::add(*THIS(hkvMat3), ARG(hkvMat3, 1), 1.0f));)
M(hkvMat3, __sub, (SELF(hkvMat3), CREF(hkvMat3)), return PushMat(L, hkvMathOps::add(*THIS(hkvMat3), ARG(hkvMat3, 1), -1.0f));)
M(hkvMat3, __mulm, (SELF(hkvMat3), CREF(hkvMat3)), return PushMat(L, *THIS(hkvMat3) * ARG(hkvMat3, 1));)
M(hkvMat3, __mulv, (SELF(hkvMat3), CREF(hkvVec3)), return PushVec(L, *THIS(hkvMat3) * ARG(hkvVec3, 1));)
M(hkvMat3, __mulf, (SELF(hkvMat3), FLT), return PushMat(L, hkvMathOps::scale(*THIS(hkvMat3), a[1].f));)
constexpr VLuaFunction hkvMat3_mulm = {"__mul", "hkvMat3___mul", hkvMat3___mulm_args.data(), 2, 2, hkvMat3___mulm.m_pfnBody};
// The matrix stands on the left and the vector on the right, and the result is a vector, not a
// matrix.
constexpr VLuaFunction hkvMat3_mulv = {"__mul", "hkvMat3___mul", hkvMat3___mulv_args.data(), 2, 2, hkvMat3___mulv.m_pfnBody};
constexpr VLuaFunction hkvMat3_mulf = {"__mul", "hkvMat3___mul", hkvMat3___mulf_args.data(), 2, 2, hkvMat3___mulf.m_pfnBody};
const VLuaFunction* const hkvMat3_mulForms[] = {&hkvMat3_mulm, &hkvMat3_mulv, &hkvMat3_mulf, nullptr};
// All three forms take two operands, so the kind of the right one decides: a matrix gives the
// matrix product, a vector the transformed vector, a number the scaled matrix. Each result is a
// new object and both operands stay as they were.
constexpr VLuaOverload hkvMat3___mul = {"hkvMat3___mul", hkvMat3_mulForms, nullptr};
// Pushes a new matrix. In the index operators below, the index is three times the column plus the
// row: m[5] is column 1, row 2, the same element as getElement(2, 1). Indices outside 0 to 8 read
// as nil and are ignored when written.
M(hkvMat3, __div, (SELF(hkvMat3), FLT), return PushMat(L, hkvMathOps::divide(*THIS(hkvMat3), a[1].f));)
// Elements by their column-major index 0 to 8.
M(hkvMat3, __getitem, (SELF(hkvMat3), INT), if (a[1].i < 0 || a[1].i > 8) { lua_pushnil(L); return 1; }
  return VLua::PushNumber(L, THIS(hkvMat3)->m_ElementsCM[a[1].i]);)
M(hkvMat3, __setitem, (SELF(hkvMat3), INT, FLT), if (a[1].i >= 0 && a[1].i <= 8) THIS(hkvMat3)->m_ElementsCM[a[1].i] = a[2].f;
  return 0;)

const VLuaMethod hkvMat3_methods[] = {
    {"__tostring", hkvMat3_tostring}, {"__concat", hkvMat3_concat}, E(hkvMat3, setIdentity), E(hkvMat3, setZero),
    E(hkvMat3, isZero), E(hkvMat3, isIdentity), E(hkvMat3, getRow), E(hkvMat3, getColumn), E(hkvMat3, getScalingFactors),
    E(hkvMat3, transpose), E(hkvMat3, getTransposed), E(hkvMat3, invert), E(hkvMat3, setScalingFactors),
    E(hkvMat3, getElement), E(hkvMat3, setElement), E(hkvMat3, setRow), E(hkvMat3, setColumn), E(hkvMat3, setRotationMatrix),
    E(hkvMat3, setLookInDirectionMatrix), E(hkvMat3, getAxis), E(hkvMat3, setAxis), E(hkvMat3, setScalingMatrix),
    E(hkvMat3, setRotationMatrixX), E(hkvMat3, setRotationMatrixY), E(hkvMat3, setRotationMatrixZ), E(hkvMat3, isIdentical),
    E(hkvMat3, isEqual), E(hkvMat3, transformDirection), E(hkvMat3, multiply), E(hkvMat3, multiplyReverse), E(hkvMat3, set),
    E(hkvMat3, clone), E(hkvMat3, __eq), E(hkvMat3, __add), E(hkvMat3, __sub), EO(hkvMat3, __mul), E(hkvMat3, __div),
    E(hkvMat3, __getitem), E(hkvMat3, __setitem), {nullptr, nullptr}};

// ---- hkvAlignedBBox ----
void BoxText(char* text, size_t size, void* p) {
  const hkvAlignedBBox& b = *static_cast<hkvAlignedBBox*>(p);
  // The minimum corner comes first, so a box from the origin to (1, 2, 3) reads
  // "[0.00,0.00,0.00]-[1.00,2.00,3.00]". Six values fit neither case of FormatFloats, so FormatC
  // is called directly.
  const float v[6] = {b.m_vMin.x, b.m_vMin.y, b.m_vMin.z, b.m_vMax.x, b.m_vMax.y, b.m_vMax.z};
  VLuaVision::FormatC(text, size, "[%1.2f,%1.2f,%1.2f]-[%1.2f,%1.2f,%1.2f]", v[0], v[1], v[2], v[3], v[4], v[5]);
}
int hkvAlignedBBox_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "hkvAlignedBBox: ", BoxText, VLuaVision::CheckNativeSelf(L, 1, *VT(hkvAlignedBBox), "hkvAlignedBBox"));
  return 1;
}
int hkvAlignedBBox_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(hkvAlignedBBox), "hkvAlignedBBox", BoxText); }
// The eight corners as eight vectors (corner i at the maximum on x for bit 0, y bit 1, z bit 2).
int hkvAlignedBBox_corners(lua_State* L, VLuaValue* a) {
  // All corners are worked out into local storage before the first push. A push allocates, which
  // may run a finalizer that changes or releases the box, so the box must not be read again after
  // that.
  hkvVec3 corners[8];
  hkvMathOps::getCorners(*VLua::Obj<hkvAlignedBBox>(a[0]), corners);
  // The vectors come out as eight separate results, not as a table, and the return value has to
  // match the number pushed. Corner 5 has bits 0 and 2 set, so it lies at the maximum on x and z
  // and at the minimum on y.
  for (const hkvVec3& c : corners) PushVec(L, c);
  return 8;
}

VLUA_FUNCTION(hkvAlignedBBox_new0, "hkvAlignedBBox", "hkvAlignedBBox", (),
              return VLua::PushPointer(L, new hkvAlignedBBox(), *VT(hkvAlignedBBox), 1), 1;)
VLUA_FUNCTION(hkvAlignedBBox_new2, "hkvAlignedBBox", "hkvAlignedBBox", (CREF(hkvVec3), CREF(hkvVec3)),
              return VLua::PushPointer(L, new hkvAlignedBBox(ARG(hkvVec3, 0), ARG(hkvVec3, 1)), *VT(hkvAlignedBBox), 1), 1;)
VLUA_FUNCTION(hkvAlignedBBox_newCopy, "hkvAlignedBBox", "hkvAlignedBBox", (CREF(hkvAlignedBBox)),
              return VLua::PushPointer(L, new hkvAlignedBBox(ARG(hkvAlignedBBox, 0)), *VT(hkvAlignedBBox), 1), 1;)
const VLuaFunction* const hkvAlignedBBox_newForms[] = {&hkvAlignedBBox_new0, &hkvAlignedBBox_new2, &hkvAlignedBBox_newCopy, nullptr};
// The count decides again: nothing, two vectors, or one box to copy.
constexpr VLuaOverload hkvAlignedBBox_new = {"hkvAlignedBBox", hkvAlignedBBox_newForms, nullptr};

// M and E paste this short name into the C++ identifiers, giving BOX_getCorners, but expand it for
// the message text, giving hkvAlignedBBox_getCorners. SELF and CREF still get the full class name,
// because they turn their argument into text unexpanded and would otherwise put "BOX" into the
// type names.
#define BOX hkvAlignedBBox
// The methods that change the box work in place. setZero moves both corners to the origin, and
// isZero asks for both corners to be within the tolerance, which is 0 unless the script gives one.
M(BOX, getCorners, (SELF(hkvAlignedBBox)), return hkvAlignedBBox_corners(L, a);)
M(BOX, setZero, (SELF(hkvAlignedBBox)), THIS(BOX)->m_vMin.setZero(); THIS(BOX)->m_vMax.setZero(); return 0;)
M(BOX, isZero, (SELF(hkvAlignedBBox), VLua::Default(FLT, 0.0)), return VLua::PushBool(L, THIS(BOX)->m_vMin.isZero(a[1].f) && THIS(BOX)->m_vMax.isZero(a[1].f));)
M(BOX, setCenterAndSize, (SELF(hkvAlignedBBox), CREF(hkvVec3), CREF(hkvVec3)),
  hkvMathOps::setCenterAndSize(*THIS(BOX), ARG(hkvVec3, 1), ARG(hkvVec3, 2)); return 0;)
M(BOX, setInvalid, (SELF(hkvAlignedBBox)), THIS(BOX)->setInvalid(); return 0;)
M(BOX, isValid, (SELF(hkvAlignedBBox)), return VLua::PushBool(L, THIS(BOX)->isValid());)
M(BOX, expandToIncludeV, (SELF(hkvAlignedBBox), CREF(hkvVec3)), THIS(BOX)->expandToInclude(ARG(hkvVec3, 1)); return 0;)
M(BOX, expandToIncludeB, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox)), hkvMathOps::expandToInclude(*THIS(BOX), ARG(BOX, 1)); return 0;)
constexpr VLuaFunction BOX_expandV = {"expandToInclude", "hkvAlignedBBox_expandToInclude", BOX_expandToIncludeV_args.data(), 2, 2,
                                      BOX_expandToIncludeV.m_pfnBody};
// As with the vector's set, the two forms get a common name here, so scripts and messages see
// expandToInclude without the final V or B.
constexpr VLuaFunction BOX_expandB = {"expandToInclude", "hkvAlignedBBox_expandToInclude", BOX_expandToIncludeB_args.data(), 2, 2,
                                      BOX_expandToIncludeB.m_pfnBody};
const VLuaFunction* const BOX_expandForms[] = {&BOX_expandV, &BOX_expandB, nullptr};
// Both forms have self and one argument, so the count cannot choose: a vector grows the box to
// take in a point, a box grows it to take in another box.
constexpr VLuaOverload BOX_expandToInclude = {"hkvAlignedBBox_expandToInclude", BOX_expandForms, nullptr};
// translate adds to both corners and so keeps the size. addBoundary moves the corners apart by the
// given amount on each side: a box from 0 to 2 on x with a boundary of 1 runs from -1 to 3, and
// getSizeX goes from 2 to 4. isEqual compares corner with corner, so each component of both
// corners has to lie within the tolerance.
M(BOX, translate, (SELF(hkvAlignedBBox), CREF(hkvVec3)), THIS(BOX)->m_vMin += ARG(hkvVec3, 1); THIS(BOX)->m_vMax += ARG(hkvVec3, 1); return 0;)
M(BOX, scaleFromCenter, (SELF(hkvAlignedBBox), FLT), hkvMathOps::scaleFromCenter(*THIS(BOX), a[1].f); return 0;)
M(BOX, scaleFromOrigin, (SELF(hkvAlignedBBox), FLT), hkvMathOps::scaleFromOrigin(*THIS(BOX), a[1].f); return 0;)
M(BOX, addBoundary, (SELF(hkvAlignedBBox), CREF(hkvVec3)), THIS(BOX)->m_vMin -= ARG(hkvVec3, 1); THIS(BOX)->m_vMax += ARG(hkvVec3, 1); return 0;)
M(BOX, expandToCube, (SELF(hkvAlignedBBox)), hkvMathOps::expandToCube(*THIS(BOX)); return 0;)
M(BOX, isIdentical, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox)), return VLua::PushBool(L, hkvMathOps::isIdentical(THIS(BOX)->m_vMin, ARG(BOX, 1).m_vMin) && hkvMathOps::isIdentical(THIS(BOX)->m_vMax, ARG(BOX, 1).m_vMax));)
M(BOX, isEqual, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox), VLua::Default(FLT, 1e-5)),
  return VLua::PushBool(L, THIS(BOX)->m_vMin.isEqual(ARG(BOX, 1).m_vMin, a[2].f) && THIS(BOX)->m_vMax.isEqual(ARG(BOX, 1).m_vMax, a[2].f));)
M(BOX, getCenter, (SELF(hkvAlignedBBox)), return PushVec(L, THIS(BOX)->getCenter());)
M(BOX, getSizeX, (SELF(hkvAlignedBBox)), return VLua::PushNumber(L, THIS(BOX)->m_vMax.x - THIS(BOX)->m_vMin.x);)
M(BOX, getSizeY, (SELF(hkvAlignedBBox)), return VLua::PushNumber(L, THIS(BOX)->m_vMax.y - THIS(BOX)->m_vMin.y);)
M(BOX, getSizeZ, (SELF(hkvAlignedBBox)), return VLua::PushNumber(L, THIS(BOX)->m_vMax.z - THIS(BOX)->m_vMin.z);)
M(BOX, containsV, (SELF(hkvAlignedBBox), CREF(hkvVec3)), return VLua::PushBool(L, THIS(BOX)->contains(ARG(hkvVec3, 1)));)
M(BOX, containsB, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox)), return VLua::PushBool(L, hkvMathOps::contains(*THIS(BOX), ARG(BOX, 1)));)
constexpr VLuaFunction BOX_containsVf = {"contains", "hkvAlignedBBox_contains", BOX_containsV_args.data(), 2, 2, BOX_containsV.m_pfnBody};
constexpr VLuaFunction BOX_containsBf = {"contains", "hkvAlignedBBox_contains", BOX_containsB_args.data(), 2, 2, BOX_containsB.m_pfnBody};
const VLuaFunction* const BOX_containsForms[] = {&BOX_containsVf, &BOX_containsBf, nullptr};
// Chosen by the kind of the argument, as in expandToInclude: a point or a whole box.
constexpr VLuaOverload BOX_contains = {"hkvAlignedBBox_contains", BOX_containsForms, nullptr};
// getDistanceTo is the square root of getDistanceToSquared, so comparing squared distances in a
// script saves the root. set stores its corners as given, without sorting them, so the minimum has
// to come first. The == operator makes the same comparison as isIdentical and has no tolerance.
M(BOX, overlaps, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox)), return VLua::PushBool(L, THIS(BOX)->overlaps(ARG(BOX, 1)));)
M(BOX, getDistanceToSquared, (SELF(hkvAlignedBBox), CREF(hkvVec3)), return VLua::PushNumber(L, hkvMathOps::getDistanceToSquared(*THIS(BOX), ARG(hkvVec3, 1)));)
M(BOX, getDistanceTo, (SELF(hkvAlignedBBox), CREF(hkvVec3)), return VLua::PushNumber(L, std::sqrt(hkvMathOps::getDistanceToSquared(*THIS(BOX), ARG(hkvVec3, 1))));)
M(BOX, getClampedPosition, (SELF(hkvAlignedBBox), CREF(hkvVec3)), return PushVec(L, hkvMathOps::getClampedPosition(*THIS(BOX), ARG(hkvVec3, 1)));)
M(BOX, set, (SELF(hkvAlignedBBox), CREF(hkvVec3), CREF(hkvVec3)), THIS(BOX)->m_vMin = ARG(hkvVec3, 1); THIS(BOX)->m_vMax = ARG(hkvVec3, 2); return 0;)
M(BOX, clone, (SELF(hkvAlignedBBox)), return PushBox(L, *THIS(BOX));)
M(BOX, __eq, (SELF(hkvAlignedBBox), CREF(hkvAlignedBBox)), return VLua::PushBool(L, hkvMathOps::isIdentical(THIS(BOX)->m_vMin, ARG(BOX, 1).m_vMin) && hkvMathOps::isIdentical(THIS(BOX)->m_vMax, ARG(BOX, 1).m_vMax));)
// The two corners are the box's own vectors: changing them changes the box.
int BoxMin(lua_State* L, VLuaValue* a) { VLua::PushMember(L, 1, &THIS(BOX)->m_vMin, *VT(hkvVec3)); return 1; }
int BoxMax(lua_State* L, VLuaValue* a) { VLua::PushMember(L, 1, &THIS(BOX)->m_vMax, *VT(hkvVec3)); return 1; }
// Reading and assigning differ. The getter hands out the box's own vector, so box.m_vMin.x = 5
// changes the box. The setter copies the values, so a later change to the vector that was assigned
// does not reach the box. Assigning nil arrives as a null pointer and leaves the corner as it was.
A(BOX, m_vMin, get, (SELF(hkvAlignedBBox)), return BoxMin(L, a);)
A(BOX, m_vMin, set, (SELF(hkvAlignedBBox), PTR(hkvVec3)), if (a[1].p) THIS(BOX)->m_vMin = ARG(hkvVec3, 1); return 0;)
A(BOX, m_vMax, get, (SELF(hkvAlignedBBox)), return BoxMax(L, a);)
A(BOX, m_vMax, set, (SELF(hkvAlignedBBox), PTR(hkvVec3)), if (a[1].p) THIS(BOX)->m_vMax = ARG(hkvVec3, 1); return 0;)

const VLuaMethod hkvAlignedBBox_methods[] = {
    E(BOX, getCorners), {"__tostring", hkvAlignedBBox_tostring}, {"__concat", hkvAlignedBBox_concat}, E(BOX, setZero),
    E(BOX, isZero), E(BOX, setCenterAndSize), E(BOX, setInvalid), E(BOX, isValid), EO(BOX, expandToInclude), E(BOX, translate),
    E(BOX, scaleFromCenter), E(BOX, scaleFromOrigin), E(BOX, addBoundary), E(BOX, expandToCube), E(BOX, isIdentical),
    E(BOX, isEqual), E(BOX, getCenter), E(BOX, getSizeX), E(BOX, getSizeY), E(BOX, getSizeZ), EO(BOX, contains),
    E(BOX, overlaps), E(BOX, getDistanceToSquared), E(BOX, getDistanceTo), E(BOX, getClampedPosition), E(BOX, set),
    E(BOX, clone), E(BOX, __eq), {nullptr, nullptr}};
// Both corners can be read and written; the sizes and the centre are available through methods
// only, as they are worked out from the corners at each call.
const VLuaAttribute hkvAlignedBBox_attributes[] = {{"m_vMin", VLua::Call<BOX_m_vMin_get>, VLua::Call<BOX_m_vMin_set>},
                                                   {"m_vMax", VLua::Call<BOX_m_vMax_get>, VLua::Call<BOX_m_vMax_set>},
                                                   {nullptr, nullptr, nullptr}};
#undef BOX

// ---- VColorRef ----
#define BYTEARG VLUA_UBYTE("UBYTE")
void ColorText(char* text, size_t size, void* p) {
  const VColorRef& c = *static_cast<VColorRef*>(p);
  // The channels are widened to int to match the %d conversions. Opaque red reads "[255,0,0,255]",
  // in the order red, green, blue, alpha.
  VLuaVision::FormatC(text, size, "[%d,%d,%d,%d]", (int)c.r, (int)c.g, (int)c.b, (int)c.a);
}
int VColorRef_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "VColorRef: ", ColorText, VLuaVision::CheckNativeSelf(L, 1, *VT(VColorRef), "VColorRef"));
  return 1;
}
int VColorRef_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VColorRef), "VColorRef", ColorText); }

// The channels pass through BYTEARG and are then narrowed to 8 bits. Alpha may be left out and
// becomes 255, so VColorRef(255, 0, 0) and VColorRef(255, 0, 0, 255) give the same colour.
VLUA_FUNCTION(VColorRef_new0, "VColorRef", "VColorRef", (), return VLua::PushPointer(L, new VColorRef(), *VT(VColorRef), 1), 1;)
VLUA_FUNCTION(VColorRef_newRGBA, "VColorRef", "VColorRef", (BYTEARG, BYTEARG, BYTEARG, VLua::Default(BYTEARG, 255)),
              return VLua::PushPointer(L, new VColorRef((uint8_t)a[0].u, (uint8_t)a[1].u, (uint8_t)a[2].u, (uint8_t)a[3].u),
                                       *VT(VColorRef), 1), 1;)
VLUA_FUNCTION(VColorRef_newCopy, "VColorRef", "VColorRef", (CREF(VColorRef)),
              return VLua::PushPointer(L, new VColorRef(ARG(VColorRef, 0)), *VT(VColorRef), 1), 1;)
const VLuaFunction* const VColorRef_newForms[] = {&VColorRef_new0, &VColorRef_newRGBA, &VColorRef_newCopy, nullptr};
// No argument, three or four channels, or one colour to copy; no two forms share a count.
constexpr VLuaOverload VColorRef_new = {"VColorRef", VColorRef_newForms, nullptr};

// Clear sets alpha to 0 along with the colour channels. SetRGBA needs all four channels, unlike
// the constructor, which fills in alpha. SetRGB builds a new colour around the alpha that self
// already has, so transparency survives a change of colour. Addition and subtraction push a new
// colour and leave both operands alone.
M(VColorRef, Clear, (SELF(VColorRef)), *THIS(VColorRef) = VColorRef(0, 0, 0, 0); return 0;)
M(VColorRef, SetRGBA, (SELF(VColorRef), BYTEARG, BYTEARG, BYTEARG, BYTEARG),
  *THIS(VColorRef) = VColorRef((uint8_t)a[1].u, (uint8_t)a[2].u, (uint8_t)a[3].u, (uint8_t)a[4].u); return 0;)
M(VColorRef, SetRGB, (SELF(VColorRef), BYTEARG, BYTEARG, BYTEARG),
  *THIS(VColorRef) = VColorRef((uint8_t)a[1].u, (uint8_t)a[2].u, (uint8_t)a[3].u, THIS(VColorRef)->a); return 0;)
M(VColorRef, __eq, (SELF(VColorRef), CREF(VColorRef)), return VLua::PushBool(L, *THIS(VColorRef) == ARG(VColorRef, 1));)
M(VColorRef, __add, (SELF(VColorRef), CREF(VColorRef)), return PushColor(L, hkvMathOps::add(*THIS(VColorRef), ARG(VColorRef, 1)));)
M(VColorRef, __sub, (SELF(VColorRef), CREF(VColorRef)), return PushColor(L, hkvMathOps::sub(*THIS(VColorRef), ARG(VColorRef, 1)));)
M(VColorRef, __mulc, (SELF(VColorRef), CREF(VColorRef)), return PushColor(L, hkvMathOps::modulate(*THIS(VColorRef), ARG(VColorRef, 1)));)
M(VColorRef, __mulf, (SELF(VColorRef), FLT), return PushColor(L, hkvMathOps::scale(*THIS(VColorRef), a[1].f));)
constexpr VLuaFunction VColorRef_mulc = {"__mul", "VColorRef___mul", VColorRef___mulc_args.data(), 2, 2, VColorRef___mulc.m_pfnBody};
// Takes a number where the other form takes a colour; both are called with the colour as first
// operand.
constexpr VLuaFunction VColorRef_mulf = {"__mul", "VColorRef___mul", VColorRef___mulf_args.data(), 2, 2, VColorRef___mulf.m_pfnBody};
const VLuaFunction* const VColorRef_mulForms[] = {&VColorRef_mulc, &VColorRef_mulf, nullptr};
// The right operand decides: a colour goes to modulate, a number to scale. Either way the result
// is a new colour.
constexpr VLuaOverload VColorRef___mul = {"VColorRef___mul", VColorRef_mulForms, nullptr};
// IsZero wants all 32 bits of the packed value to be zero, while IsBlack masks out the top byte
// first: 0xFF000000 is black but not zero. Lerp writes the blend of its two arguments into self,
// whose old value plays no part unless self is also passed as an argument. Clone, in contrast,
// pushes a new colour.
M(VColorRef, IsZero, (SELF(VColorRef)), return VLua::PushBool(L, THIS(VColorRef)->GetRGBA() == 0);)
M(VColorRef, IsBlack, (SELF(VColorRef)), return VLua::PushBool(L, (THIS(VColorRef)->GetRGBA() & 0x00FFFFFFu) == 0);)
M(VColorRef, GetIntensity, (SELF(VColorRef)), return VLua::PushNumber(L, hkvMathOps::getIntensity(*THIS(VColorRef)));)
M(VColorRef, Lerp, (SELF(VColorRef), CREF(VColorRef), CREF(VColorRef), FLT),
  *THIS(VColorRef) = hkvMathOps::lerp(ARG(VColorRef, 1), ARG(VColorRef, 2), a[3].f); return 0;)
M(VColorRef, Clone, (SELF(VColorRef)), return PushColor(L, *THIS(VColorRef));)
A(VColorRef, r, get, (SELF(VColorRef)), return VLua::PushNumber(L, THIS(VColorRef)->r);)
A(VColorRef, r, set, (SELF(VColorRef), BYTEARG), THIS(VColorRef)->r = (uint8_t)a[1].u; return 0;)
A(VColorRef, g, get, (SELF(VColorRef)), return VLua::PushNumber(L, THIS(VColorRef)->g);)
A(VColorRef, g, set, (SELF(VColorRef), BYTEARG), THIS(VColorRef)->g = (uint8_t)a[1].u; return 0;)
A(VColorRef, b, get, (SELF(VColorRef)), return VLua::PushNumber(L, THIS(VColorRef)->b);)
A(VColorRef, b, set, (SELF(VColorRef), BYTEARG), THIS(VColorRef)->b = (uint8_t)a[1].u; return 0;)
A(VColorRef, a, get, (SELF(VColorRef)), return VLua::PushNumber(L, THIS(VColorRef)->a);)
A(VColorRef, a, set, (SELF(VColorRef), BYTEARG), THIS(VColorRef)->a = (uint8_t)a[1].u; return 0;)

const VLuaMethod VColorRef_methods[] = {
    {"__tostring", VColorRef_tostring}, {"__concat", VColorRef_concat}, E(VColorRef, Clear), E(VColorRef, SetRGBA),
    E(VColorRef, SetRGB), E(VColorRef, __eq), E(VColorRef, __add), E(VColorRef, __sub), EO(VColorRef, __mul),
    E(VColorRef, IsZero), E(VColorRef, IsBlack), E(VColorRef, GetIntensity), E(VColorRef, Lerp), E(VColorRef, Clone),
    {nullptr, nullptr}};
// Each channel is an attribute of its own, so c.a = 128 changes alpha and leaves the other three
// alone. The getters push plain Lua numbers.
const VLuaAttribute VColorRef_attributes[] = {{"r", VLua::Call<VColorRef_r_get>, VLua::Call<VColorRef_r_set>},
                                              {"g", VLua::Call<VColorRef_g_get>, VLua::Call<VColorRef_g_set>},
                                              {"b", VLua::Call<VColorRef_b_get>, VLua::Call<VColorRef_b_set>},
                                              {"a", VLua::Call<VColorRef_a_get>, VLua::Call<VColorRef_a_set>},
                                              {nullptr, nullptr, nullptr}};

// ---- VBitmask ----
void BitmaskText(char* text, size_t size, void* p) {
  const VBitmask& m = *static_cast<VBitmask*>(p);
  // Bit 0 first; long masks are cut after 256 bits.
  const int n = m.GetBitCount() < 256 ? m.GetBitCount() : 256;
  // One more byte than the longest run of bits, for the closing zero.
  char bits[256 + 1];
  // Writes the lowest bit leftmost, the reverse of how binary numbers are written: four bits with
  // 0 and 2 set give "1010".
  for (int i = 0; i < n; ++i) bits[i] = m.IsSet(i) ? '1' : '0';
  bits[n] = '\0';
  // The dots appear only when bits were left out. A mask of 300 bits shows its first 256 and then
  // "...", 261 characters with the brackets, which fits the text buffer along with the class name.
  // A mask without bits gives "[]".
  VLuaVision::FormatC(text, size, "[%s%s]", bits, n < m.GetBitCount() ? "..." : "");
}
int VBitmask_tostring(lua_State* L) {
  VLuaVision::PushNativeText(L, "VBitmask: ", BitmaskText, VLuaVision::CheckNativeSelf(L, 1, *VT(VBitmask), "VBitmask"));
  return 1;
}
int VBitmask_concat(lua_State* L) { return VLuaVision::ConcatNative(L, *VT(VBitmask), "VBitmask", BitmaskText); }

// The defaults let this form serve none, one or two arguments: VBitmask() has 32 bits, VBitmask(8)
// has 8, and the second argument is false unless given.
VLUA_FUNCTION(VBitmask_newN, "VBitmask", "VBitmask", (VLua::Default(INT, 32), VLua::Default(BOOLV, 0)),
              return VLua::PushPointer(L, new VBitmask((int)a[0].i, a[1].b), *VT(VBitmask), 1), 1;)
VLUA_FUNCTION(VBitmask_newCopy, "VBitmask", "VBitmask", (CREF(VBitmask)),
              return VLua::PushPointer(L, new VBitmask(ARG(VBitmask, 0)), *VT(VBitmask), 1), 1;)
const VLuaFunction* const VBitmask_newForms[] = {&VBitmask_newN, &VBitmask_newCopy, nullptr};
// A single argument suits both forms by count, so its kind decides between a number of bits and a
// mask to copy. In Set and Clear below, -1 is only the default: any negative bit number means
// every bit.
constexpr VLuaOverload VBitmask_new = {"VBitmask", VBitmask_newForms, nullptr};

// Set and Clear with a bit change that bit, without one every bit.
M(VBitmask, Set, (SELF(VBitmask), VLua::Default(INT, -1)), if (a[1].i < 0) THIS(VBitmask)->SetAll(); else THIS(VBitmask)->Set((int)a[1].i);
  return 0;)
M(VBitmask, Clear, (SELF(VBitmask), VLua::Default(INT, -1)),
  if (a[1].i < 0) THIS(VBitmask)->ClearAll(); else THIS(VBitmask)->Clear((int)a[1].i); return 0;)
M(VBitmask, IsSet, (SELF(VBitmask), INT), return VLua::PushBool(L, THIS(VBitmask)->IsSet((int)a[1].i));)
M(VBitmask, Get, (SELF(VBitmask), INT), return VLua::PushNumber(L, THIS(VBitmask)->Get((int)a[1].i));)
M(VBitmask, __setitem, (SELF(VBitmask), INT, BOOLV),
  if (a[2].b) THIS(VBitmask)->Set((int)a[1].i); else THIS(VBitmask)->Clear((int)a[1].i); return 0;)
M(VBitmask, __getitem, (SELF(VBitmask), INT), return VLua::PushBool(L, THIS(VBitmask)->IsSet((int)a[1].i));)
M(VBitmask, __eq, (SELF(VBitmask), CREF(VBitmask)), return VLua::PushBool(L, *THIS(VBitmask) == ARG(VBitmask, 1));)
M(VBitmask, Clone, (SELF(VBitmask)), return VLua::PushCopy(L, *THIS(VBitmask), *VT(VBitmask));)

const VLuaMethod VBitmask_methods[] = {{"__tostring", VBitmask_tostring}, {"__concat", VBitmask_concat}, E(VBitmask, Set),
                                       E(VBitmask, Clear), E(VBitmask, IsSet), E(VBitmask, Get), E(VBitmask, __setitem),
                                       E(VBitmask, __getitem), E(VBitmask, __eq), E(VBitmask, Clone), {nullptr, nullptr}};

// An empty list is the end marker alone. hkvMat3 and VBitmask use it because their contents are
// reached through methods and the index operators, not through named fields.
const VLuaAttribute g_NoAttributes[] = {{nullptr, nullptr, nullptr}};
// None of the value classes names a base class, so they share this empty list.
const char* const g_NoBases[] = {nullptr};
}  // namespace

namespace VLuaVision {
// A class record joins what the sections above define: the script name, the type slot, the
// constructor, the function that frees an object Lua owns, and the method and attribute tables. It
// takes the address of the slot, not the record in it, so it follows the slot. These records stand
// outside the unnamed namespace because the type records in the module's own file, and plug-in
// modules, refer to them by name.
VLuaClass Class_hkvVec3 = {"hkvVec3", &Types[T_hkvVec3], VLua::CallOverload<hkvVec3_new>, VLua::Delete<hkvVec3>,
                           hkvVec3_methods, hkvVec3_attributes, nullptr, g_NoBases};
// A method must be entered in hkvMat3_methods to be reachable from a script; defining it with M is
// not enough.
VLuaClass Class_hkvMat3 = {"hkvMat3", &Types[T_hkvMat3], VLua::CallOverload<hkvMat3_new>, VLua::Delete<hkvMat3>,
                           hkvMat3_methods, g_NoAttributes, nullptr, g_NoBases};
// The tables carry the full class name, while most of the functions in them have the short BOX
// prefix.
VLuaClass Class_hkvAlignedBBox = {"hkvAlignedBBox", &Types[T_hkvAlignedBBox], VLua::CallOverload<hkvAlignedBBox_new>,
                                  VLua::Delete<hkvAlignedBBox>, hkvAlignedBBox_methods, hkvAlignedBBox_attributes, nullptr, g_NoBases};
VLuaClass Class_VColorRef = {"VColorRef", &Types[T_VColorRef], VLua::CallOverload<VColorRef_new>, VLua::Delete<VColorRef>,
                             VColorRef_methods, VColorRef_attributes, nullptr, g_NoBases};
// The constructor and the Delete function belong together in each record: objects made with new by
// the one are released by the other, for the same class.
VLuaClass Class_VBitmask = {"VBitmask", &Types[T_VBitmask], VLua::CallOverload<VBitmask_new>, VLua::Delete<VBitmask>,
                            VBitmask_methods, g_NoAttributes, nullptr, g_NoBases};
}  // namespace VLuaVision
