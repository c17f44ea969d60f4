// Editor property tables of engine classes.
//
// In the class:
//   class CMyEntity : public VTypedObject {
//     V_DECLARE_DYNCREATE(CMyEntity)
//     V_DECLARE_VARTABLE(CMyEntity)
//     float m_fSpeed; int m_iMode; VString m_sFile; ...
//   };
// In its source file, after V_IMPLEMENT_DYNCREATE / V_IMPLEMENT_SERIAL:
//   START_VAR_TABLE(CMyEntity, VTypedObject, "My entity", 0, "MyEntity")
//     DEFINE_CATEGORY(CMyEntity, "Movement")
//     DEFINE_VAR_FLOAT(CMyEntity, m_fSpeed, "Speed", "1.0", 0, "Slider(0,10)")
//     DEFINE_VAR_ENUM(CMyEntity, m_iMode, "Mode", "Walk", "Walk,Run", 0, 0)
//     DEFINE_VAR_VSTRING(CMyEntity, m_sFile, "File", "", 512, DISPLAY_HINT_FILEPATH, "FilePicker(.lua)")
//   END_VAR_TABLE
//
// This defines CMyEntity::CMyEntity_BuildVarList (runs the base's builder, clears
// the active category, then adds the variables in order) and
// CMyEntity::CMyEntity_DeInitVarList, and a load-time registrar that creates the
// list (title, flags, short name), fills it and stores it in classCMyEntity; at
// unload it is emptied, destroyed and cleared from the type record. The base class
// must have a builder too (VTypedObject has an empty one).
//
// Arguments of DEFINE_VAR_*: class, member, description, default as text, [extra],
// display hint, editor hint (0 for none). The name is the member's text
// ("m_iCheckBox[3]" for an array element). DEFINE_VAR_*_AND_NAME variants add a
// display name as the last argument.
#pragma once

#include <utility>
#include <vector>

#include "Base/VTypedObject.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"

typedef void (*VVarListBuilderFunc)(VisVariableList_cl* pList);

class VBASE_IMPEXP VVarTableRegistrar {
 public:
  VVarTableRegistrar(VType* pType, const char* title, int flags, const char* shortName, VVarListBuilderFunc builder);
  ~VVarTableRegistrar();
  VVarTableRegistrar(const VVarTableRegistrar&) = delete;
  VVarTableRegistrar& operator=(const VVarTableRegistrar&) = delete;

  // The de-initialiser's body: with a list, deletes its variables and empties it;
  // with none, does the same to the type's own list, destroys it and clears the
  // record's reference (nothing when the record holds no list).
  static void DeInit(VType* pType, VisVariableList_cl* pList);

  // The types whose lists are registered, in the order they were registered.
  static const std::vector<VType*>& GetRegisteredTypes();

 private:
  VType* m_pType;
};

#define V_DECLARE_VARTABLE(C)                                   \
 public:                                                        \
  static void C##_BuildVarList(VisVariableList_cl* pList);      \
  static void C##_DeInitVarList(VisVariableList_cl* pList = nullptr);

#define START_VAR_TABLE(C, Base, title, flags, shortName) \
  V_REGISTER_VAR_TABLE(C, title, flags, shortName)      \
  START_VAR_TABLE_BUILDER(C, Base)

// The two halves of START_VAR_TABLE, for a module that registers the lists of a
// family of classes in one place, in a fixed order: the load-time registration of
// a class's list (after its type record, in the same source file) ...
#define V_REGISTER_VAR_TABLE(C, title, flags, shortName) \
  static VVarTableRegistrar g_VarTableRegistrar_##C(&C::class##C, title, flags, shortName, &C::C##_BuildVarList);

// ... and its builder and de-initialiser, in the class's own source file.
#define START_VAR_TABLE_BUILDER(C, Base)                                                                     \
  void C::C##_DeInitVarList(VisVariableList_cl* pList) { VVarTableRegistrar::DeInit(&C::class##C, pList); } \
  void C::C##_BuildVarList(VisVariableList_cl* pList) {                                                     \
    typedef C VVarTableClass;                                                                              \
    (void)sizeof(VVarTableClass);                                                                          \
    Base::Base##_BuildVarList(pList);                                                                      \
    VisVariable_cl::s_szActiveCategory = nullptr;

#define END_VAR_TABLE }

// Sets the category of the variables that follow (null or "" for none).
#define DEFINE_CATEGORY(C, name) VisVariable_cl::s_szActiveCategory = (name);

#define V_VAR_MEMBER_TYPE(C, member) std::remove_cv_t<std::remove_reference_t<decltype(std::declval<C&>().member)>>

#define DEFINE_VAR_GENERIC(C, member, type, desc, def, extra, displayHint, editorHint, displayName)                         \
  {                                                                                                                       \
    typedef V_VAR_MEMBER_TYPE(C, member) VVarMemberType;                                                                  \
    static_assert(VVarStorageFits(type, VVarStorageOf<VVarMemberType>::value), "member type does not fit the variable type"); \
    VisVariable_cl* pNewVar = VisVariable_cl::NewVariable(                                                                 \
        #member, desc, type, [](VTypedObject* pObj) -> void* { return (void*)&(static_cast<C*>(pObj)->member); },          \
        VVarStorageOf<VVarMemberType>::value, VVarStorageOf<VVarMemberType>::size, def, displayHint, editorHint, extra);     \
    const char* pszDisplayName = (displayName);                                                                           \
    if (pszDisplayName) pNewVar->SetDisplayName(pszDisplayName);                                                          \
    pList->Add(pNewVar);                                                                                                  \
  }

#define DEFINE_VAR_INT(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_INT, desc, def, nullptr, displayHint, editorHint, nullptr)
#define DEFINE_VAR_FLOAT(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_FLOAT, desc, def, nullptr, displayHint, editorHint, nullptr)
#define DEFINE_VAR_BOOL(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_BOOL, desc, def, nullptr, displayHint, editorHint, nullptr)
#define DEFINE_VAR_VECTOR_FLOAT(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_VECTOR_FLOAT, desc, def, nullptr, displayHint, editorHint, nullptr)
#define DEFINE_VAR_COLORREF(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_COLOR, desc, def, nullptr, displayHint, editorHint, nullptr)
#define DEFINE_VAR_ENUM(C, member, desc, def, items, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_ENUM, desc, def, items, displayHint, editorHint, nullptr)
// A char buffer member: the maximum length is the buffer size - 1.
#define DEFINE_VAR_STRING(C, member, desc, def, displayHint, editorHint) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_VSTRING, desc, def, nullptr, displayHint, editorHint, nullptr)
// A VString member with a maximum length (0: none).
#define DEFINE_VAR_VSTRING(C, member, desc, def, maxLen, displayHint, editorHint)                         \
  {                                                                                                     \
    DEFINE_VAR_GENERIC(C, member, VULPTYPE_VSTRING, desc, def, nullptr, displayHint, editorHint, nullptr) \
    pList->GetAt(pList->GetCount() - 1)->SetMaxLength(maxLen);                                          \
  }

#define DEFINE_VAR_INT_AND_NAME(C, member, desc, def, displayHint, editorHint, displayName) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_INT, desc, def, nullptr, displayHint, editorHint, displayName)
#define DEFINE_VAR_FLOAT_AND_NAME(C, member, desc, def, displayHint, editorHint, displayName) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_FLOAT, desc, def, nullptr, displayHint, editorHint, displayName)
#define DEFINE_VAR_ENUM_AND_NAME(C, member, desc, def, items, displayHint, editorHint, displayName) \
  DEFINE_VAR_GENERIC(C, member, VULPTYPE_ENUM, desc, def, items, displayHint, editorHint, displayName)
#define DEFINE_VAR_VSTRING_AND_NAME(C, member, desc, def, maxLen, displayHint, editorHint, displayName)       \
  {                                                                                                        \
    DEFINE_VAR_GENERIC(C, member, VULPTYPE_VSTRING, desc, def, nullptr, displayHint, editorHint, displayName) \
    pList->GetAt(pList->GetCount() - 1)->SetMaxLength(maxLen);                                             \
  }

// A file name the editor edits without a member (the class reacts in OnVariableValueChanged).
#define DEFINE_VAR_FILENAME_UNBOUND(name, desc, def, editorHint) \
  pList->Add(VisVariable_cl::NewVariable(name, desc, VULPTYPE_FILENAME, -1, VVARSTORE_NONE, 0, def, DISPLAY_HINT_FILEPATH, editorHint));
