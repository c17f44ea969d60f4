// Base of every engine object that lives in a scene: a reference-counted typed
// object that owns a list of components and receives engine messages.
#pragma once

#include <vector>

#include "Base/IVariableOwner.h"
#include "Base/VRefCounter.h"
#include "Base/VTypedObject.h"
#include "Vision/VUserDataObj.h"
#include "Vision/VWeakRefLink.h"

class IVObjectComponent;
class VisVariable_cl;
class VString;

// Answer of OnVariableValueChanging: whether the editor may apply a new property value.
enum VChangeResult_e { VCHANGE_IS_NOT_ALLOWED = 1, VCHANGE_IS_ALLOWED = 2 };

// Editor attributes of one property (GetVariableAttributes fills them).
struct VISION_APIFUNC VVariableAttributeInfo {
  bool m_bHidden = false;
  bool m_bReadOnly = false;
};

typedef VSmartPtr<IVObjectComponent> IVObjectComponentPtr;

// What is being read when the engine tells an object that its reading is complete.
struct VISION_APIFUNC VSerializationContext {
  enum Type_e { VSERIALIZATION_ARCHIVE = 1, VSERIALIZATION_SCENE = 2 };
  explicit VSerializationContext(Type_e type = VSERIALIZATION_ARCHIVE) : m_eType(type) {}
  Type_e m_eType;
};

class VISION_APIFUNC VisTypedEngineObject_cl : public VTypedObject, public VRefCounter, public VUserDataObj {
 public:
  VisTypedEngineObject_cl();
  ~VisTypedEngineObject_cl() override;

  // Engine messages (Vision::Game.SendMsg / PostMsg). The default handling does nothing.
  virtual void MessageFunction(int iID, intptr_t iParamA, intptr_t iParamB) {}

  // Editor property hooks. Changing: asked before a new value is applied (the
  // editor refuses it with VCHANGE_IS_NOT_ALLOWED). Changed: told after.
  virtual VChangeResult_e OnVariableValueChanging(VisVariable_cl* pVar, const char* value) { return VCHANGE_IS_ALLOWED; }
  virtual void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) {}
  // Hidden and read-only flags of one property as the editor shows it.
  virtual void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) {}

  // The deserialization callback: after an object read from an archive has entered
  // the game (Vision::Game.LoadEntity), the engine asks whether it wants to be told,
  // and when it answers true calls OnDeserializationCallback with the same context.
  virtual bool WantsDeserializationCallback(const VSerializationContext& context) { return false; }
  virtual void OnDeserializationCallback(const VSerializationContext& context) {}
  // The base library's property hook of this object: forwards to the two hooks above,
  // so VisVariableList_cl::SetVariable asks OnVariableValueChanging before a change.
  IVariableOwner* GetVariableOwner() override { return &m_VariableOwner; }

  // Components. AddComponent asks the component whether it accepts this owner
  // (CanAttachToObject); a refused or already owned component is not added and a
  // warning names the reason. The object holds a reference to each component.
  bool AddComponent(IVObjectComponent* pComponent);
  // Detaches the component (SetOwner(nullptr)) and drops the reference; false when it is not ours.
  bool RemoveComponent(IVObjectComponent* pComponent);
  int RemoveComponentsOfType(const VType* pType);  // returns how many went
  void RemoveAllComponents();
  const std::vector<IVObjectComponentPtr>& Components() const { return m_Components; }
  int GetComponentCount() const { return (int)m_Components.size(); }
  IVObjectComponent* GetComponent(int i) const;
  // First component of exactly this type / of this type or a derived one.
  IVObjectComponent* GetComponentOfType(const VType* pType) const;
  IVObjectComponent* GetComponentOfBaseType(const VType* pType) const;
  IVObjectComponent* GetComponentByName(const char* szName) const;
  template <class T>
  T* GetComponentOfType() const { return static_cast<T*>(GetComponentOfType(T::GetClassTypeId())); }
  template <class T>
  T* GetComponentOfBaseType() const { return static_cast<T*>(GetComponentOfBaseType(T::GetClassTypeId())); }

  // Object flags: VIS_OBJECTFLAG_DISPOSING while the object waits for its disposal,
  // VIS_OBJECTFLAG_DISPOSED from the moment the engine tears it down.
  enum { VIS_OBJECTFLAG_DISPOSING = 0x40, VIS_OBJECTFLAG_DISPOSED = 0x80 };
  unsigned int GetObjectFlags() const { return m_iObjectFlags; }
  void SetObjectFlag(unsigned int flag) { m_iObjectFlags |= flag; }
  void RemoveObjectFlag(unsigned int flag) { m_iObjectFlags &= ~flag; }
  bool IsObjectFlagSet(unsigned int flag) const { return (m_iObjectFlags & flag) != 0; }

  // Weak references (Vision/VWeakRef.h). The link they share with this object is
  // made on the first call; null once the references were cleared, so a reference
  // taken after that is empty from the start.
  VWeakRefLink* GetWeakRefLink();
  // Makes every weak reference to this object answer null from now on. The engine
  // calls it when it disposes of the object and when the object is destroyed.
  void ClearWeakReferences();
  bool AreWeakReferencesCleared() const { return m_WeakRefs.m_bCleared; }

  // The last reference went: the weak references are cleared before any destructor runs.
  void DeleteThis() override;

  V_DECLARE_DYNAMIC(VisTypedEngineObject_cl)

 protected:
  // Bridges the base library's property hook (int answers) to the engine's (VChangeResult_e).
  class VISION_APIFUNC VariableOwnerBridge : public IVariableOwner {
   public:
    explicit VariableOwnerBridge(VisTypedEngineObject_cl* pObject) : m_pObject(pObject) {}
    // A copied object keeps its own bridge.
    VariableOwnerBridge(const VariableOwnerBridge&) = delete;
    VariableOwnerBridge& operator=(const VariableOwnerBridge&) { return *this; }
    int OnVariableValueChanging(VisVariable_cl* pVar, const char* value) override;
    void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;

   private:
    VisTypedEngineObject_cl* m_pObject;
  };

  // RemoveAllComponents for a destructor: a component that throws as it hears that it lost
  // its owner cannot pass the exception on from there (it would end the program). The
  // exception is reported as a warning and the other components come off all the same.
  void RemoveAllComponentsAtEnd() noexcept;

  std::vector<IVObjectComponentPtr> m_Components;
  unsigned int m_iObjectFlags = 0;

 private:
  // A copied or assigned object keeps its own weak references.
  struct WeakRefState {
    WeakRefState() = default;
    WeakRefState(const WeakRefState&) {}
    WeakRefState& operator=(const WeakRefState&) { return *this; }
    VWeakRefLink* m_pLink = nullptr;
    bool m_bCleared = false;
  };

  VariableOwnerBridge m_VariableOwner{this};
  WeakRefState m_WeakRefs;
};
