// Type records, the is-of-type test and the factory by class name.
#pragma once

#include <vector>

#include "Base/VBase.h"
#include "Base/VLiveObjects.h"

class VTypedObject;
class VModule;
class VArchive;
class VisVariableList_cl;
class IVariableOwner;

typedef VTypedObject* (*VCreateObjectFunc)();

// One static record per engine-visible class ("classCMover"). Records register
// themselves in the engine's type registry when they are built (library load)
// and leave it when they are destroyed (library unload).
class VBASE_IMPEXP VType {
 public:
  VType(const char* className, VType* baseClass, VCreateObjectFunc create, VModule* module, int objectSize = 0);
  ~VType();
  VType(const VType&) = delete;
  VType& operator=(const VType&) = delete;

  const char* m_lpszClassName;
  VType* m_pBaseClass;
  VCreateObjectFunc m_pfnCreateObject;
  VModule* m_pModule;
  int m_iObjectSize;
  // The class's editor property list, or null (set up by its VVarTableRegistrar).
  VisVariableList_cl* m_pVarList = nullptr;

  const char* GetName() const { return m_lpszClassName; }
  // True when this type is `other` or derives from it.
  bool IsDerivedFrom(const VType* other) const;
  // Builds an instance through the factory; null for abstract classes.
  VTypedObject* CreateInstance() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

  // Registry: every record alive in the process.
  static VType* FindType(const char* className);  // case-insensitive, as the engine matches class names
  static const std::vector<VType*>& GetAllTypes();
  static VTypedObject* CreateObjectByName(const char* className);
  // A module was registered or unregistered (VModuleManager): names are looked up again.
  static void ModulesChanged();
};

// Every live one is listed (Base/VLiveObjects.h).
class VBASE_IMPEXP VTypedObject : public VLiveLink<VTypedObject> {
 public:
  VTypedObject() = default;
  virtual ~VTypedObject() = default;
  virtual VType* GetTypeId() const { return &classVTypedObject; }
  bool IsOfType(const VType* type) const;
  bool IsOfType(const char* className) const;
  virtual void Serialize(VArchive& ar) {}
  virtual bool IsSerializable() const { return false; }
  // The hook that takes part in changes of the object's editor properties:
  // the object itself when it is an IVariableOwner, else none. Classes that
  // keep their own property hooks under other signatures answer a bridge.
  virtual IVariableOwner* GetVariableOwner();

  static VType classVTypedObject;
  static VType* GetClassTypeId() { return &classVTypedObject; }
  // Root of the property-list builders (see VisVariableTable.h): adds nothing.
  static void VTypedObject_BuildVarList(VisVariableList_cl* pList) {}
};

#define V_RUNTIME_CLASS(C) (&C::class##C)

// Declares the type record, GetTypeId and the factory.
#define V_DECLARE_DYNAMIC(C)                                         \
 public:                                                             \
  static VType class##C;                                             \
  static VType* GetClassTypeId() { return &class##C; }               \
  VType* GetTypeId() const override { return &class##C; }

#define V_DECLARE_DYNCREATE(C)  \
  V_DECLARE_DYNAMIC(C)          \
  static VTypedObject* CreateObject();

// Adds the archive reader; the class implements Serialize.
#define V_DECLARE_SERIAL(C, IMPEXP)                     \
  V_DECLARE_DYNCREATE(C)                                \
  bool IsSerializable() const override { return true; } \
  friend VArchive& operator>>(VArchive& ar, C*& pObj);

#define V_IMPLEMENT_DYNAMIC(C, Base, Module) VType C::class##C(#C, &Base::class##Base, nullptr, Module, (int)sizeof(C));

#define V_IMPLEMENT_DYNCREATE(C, Base, Module)                              \
  VTypedObject* C::CreateObject() { return new C; }                         \
  VType C::class##C(#C, &Base::class##Base, &C::CreateObject, Module, (int)sizeof(C));

#define V_IMPLEMENT_SERIAL(C, Base, Flags, Module)                                   \
  V_IMPLEMENT_DYNCREATE(C, Base, Module)                                             \
  VArchive& operator>>(VArchive& ar, C*& pObj) {                                     \
    pObj = static_cast<C*>(ar.ReadObject(V_RUNTIME_CLASS(C)));                       \
    return ar;                                                                       \
  }

template <class T>
T* vdynamic_cast(VTypedObject* obj) {
  return (obj && obj->IsOfType(T::GetClassTypeId())) ? static_cast<T*>(obj) : nullptr;
}
