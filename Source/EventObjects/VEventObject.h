// The engine entity every level event marker derives from: the boxes
// (VEventBox and its kinds) and the points (VEventPoint, VWayPoint,
// VEscortPoint). It carries the designer identifier, the unique identifier of
// the placed object, the layer bits, run-time state bits and the stored
// placement (centre x, centre y, bottom z; size; yaw) that the record twin
// (VEventObjectInfo) holds. In the game an event object is invisible and never
// thinks.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "EventObjects/VEventObjectInfo.h"
#include "Vision/VisBaseEntity_cl.h"

class IVEventObjectRegistry;
class VChunkFile;
class VEventObject;

// Run-time state bits of an event object.
typedef int mEventObjectState;

// An identifier field of an event object (m_ID, m_iGenerateID). It reads as an int;
// every write tells the object, so the scene manager's searches by identifier follow
// the field however it was written.
class VEventObjectID {
 public:
  VEventObjectID(VEventObject* pOwner, int32_t iValue) : m_iValue(iValue), m_pOwner(pOwner) {}
  VEventObjectID(const VEventObjectID&) = delete;
  VEventObjectID& operator=(const VEventObjectID& other) { return *this = other.m_iValue; }
  VEventObjectID& operator=(int32_t iValue);
  operator int32_t() const { return m_iValue; }

 private:
  int32_t m_iValue;  // first: the property system reads and writes it in place
  VEventObject* m_pOwner;
};

// The property system keeps the identifiers as ints.
template <>
struct VVarStorageOf<VEventObjectID> {
  static constexpr VisVariableStorage_e value = VVARSTORE_INT;
  static constexpr int size = 4;
};

class VEventObject : public VisBaseEntity_cl {
 public:
  explicit VEventObject(int eObjectType = eEventObjectType_None, const char* szUnused = nullptr);
  ~VEventObject() override;

  int GetID() const { return m_ID; }
  int GetGenerateID() const { return m_iGenerateID; }
  void SetGenerateID(int iID);
  // 1 box, 2 point, 0 for a plain event object.
  int GetObjectType() const { return m_eObjectType; }
  int GetType() const { return m_eObjectType; }
  const hkvVec3& GetPos() const { return m_vPos; }
  const hkvVec3& GetSize() const { return m_vSize; }
  void SetSize(const hkvVec3& vSize) { m_vSize = vSize; }
  const hkvVec3& GetRotate() const { return m_vRotate; }
  BOOL GetShowCustomEntity() const { return m_bShowCustomEntity; }
  VColorRef GetColor() const { return m_ColorLDR; }
  const hkvVec3& GetTopLeft() const { return m_vPosTopLeft; }
  void SetTopLeft(const hkvVec3& v) { m_vPosTopLeft = v; }
  const hkvVec3& GetBottomRight() const { return m_vPosBottomRight; }
  void SetBottomRight(const hkvVec3& v) { m_vPosBottomRight = v; }
  int GetLayerBitmask() const { return m_iLayerBitmask; }
  mEventObjectState GetState() const { return m_iState; }

  // State bits. AddState and DeleteState call OnStateChanged, even when no bit changes;
  // SetState replaces the whole word without it.
  void AddState(mEventObjectState bits);
  void DeleteState(mEventObjectState bits);
  mEventObjectState CheckState(mEventObjectState bits) const { return m_iState & bits; }
  void SetState(mEventObjectState state) { m_iState = state; }

  // Layer bits: SetLayerBitmask adds bits, it does not replace them.
  void SetLayerBitmask(int bits) { m_iLayerBitmask |= bits; }
  void RemoveLayerBitmask(int bits) { m_iLayerBitmask &= ~bits; }
  bool IsLayerBitmask(int bits) const { return (m_iLayerBitmask & bits) != 0; }

  // Visibility. Inside the editor the last mask set is remembered; hiding with
  // SetIgnoreRender keeps the remembered mask.
  void SetVisibleBitmask(unsigned int mask) override;
  void SetIgnoreRender(int iIgnore);
  int IsIgnoreRender(int iUnused = 0) const { return m_iIgnoreRender; }
  unsigned int GetRememberedVisibleBitmask() const { return m_iRememberedVisibleBitmask; }

  // Refreshes the stored position, rotation and corners from the entity's placement.
  void UpdateBasePropertyValue();
  // Places the entity for a level: stored placement, unique identifier
  // m_ID + (level + 1) * 100000, no traces, hidden. False (the identifier left
  // as it was, with a log line) when that identifier does not fit 32 bits.
  virtual bool PlaceForLevel(int iLevel);
  // Writes the object's record into an open chunk: the stored image of its record class
  // (one Write of the record's full size), filled from the object as it stands now.
  // Classes without a record of their own (VEventObject, VEventBox, VEventPoint) write
  // nothing.
  virtual void Save(VChunkFile& file);
  // A zeroed record of the object's class, or null for a class without one.
  virtual VEventObjectInfo* CreateRecord() const { return nullptr; }
  // Fills a record of the object's class: the common part (FillBaseInfo), then every
  // field of the record from the property of the same name.
  virtual void FillRecord(VEventObjectInfo& info);
  // Whether a character that moved from vPrev to vCur has entered the object: 0 here.
  virtual int CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) { return 0; }
  // Called after AddState and DeleteState.
  virtual void OnStateChanged() {}

  // Copies a record into the entity: the common part, then the class's own
  // fields. False when the record is not of the class's record kind.
  virtual bool ApplyInfo(const VEventObjectInfo& info);
  void ApplyBaseInfo(const VEventObjectInfo& info);
  // A kind's ApplyInfo starts here: false, changing nothing, unless the record is of
  // that object type and type number; otherwise the common fields are applied.
  bool ApplyBaseInfoOfKind(const VEventObjectInfo& info, int objectType, int typeNumber);
  void FillBaseInfo(VEventObjectInfo& info);

  // Engine entry points: inside the editor the object enters the scene
  // manager's event lists on init; on de-init it leaves them in the game too.
  void InitFunction() override;
  void DeInitFunction() override;

  // Editor property grid.
  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;

  V_DECLARE_SERIAL(VEventObject, )
  V_DECLARE_VARTABLE(VEventObject)

  VEventObjectID m_iGenerateID{this, -1};
  int m_eObjectType;
  VEventObjectID m_ID{this, 0};
  mEventObjectState m_iState = 0;
  hkvVec3 m_vPos;
  hkvVec3 m_vSize{100.0f, 100.0f, 100.0f};
  hkvVec3 m_vRotate;
  BOOL m_bShowCustomEntity = FALSE;
  VColorRef m_ColorLDR{0, 0, 0, 0};
  hkvVec3 m_vPosTopLeft;
  hkvVec3 m_vPosBottomRight;
  float m_fRotation = 0.0f;
  int iLayerBitmask = 0;  // the layer index the editor shows
  int m_iLayerBitmask = 0;
  int m_iIgnoreRender = 0;
  unsigned int m_iRememberedVisibleBitmask = 0xFFFFFFFFu;

  // The lists the objects register in (the scene manager's), or none.
  static void SetRegistry(IVEventObjectRegistry* pRegistry) { s_pRegistry = pRegistry; }
  static IVEventObjectRegistry* GetRegistry() { return s_pRegistry; }

  // How the registry listed the object, kept by the registry while its lists hold the
  // object (an object leaving from its destructor can no longer tell its class).
  struct Listing {
    bool m_bListed = false;
    bool m_bBox = false;
    int m_iType = 0;
    int32_t m_iIndexedID = 0;          // the identifiers the searches know it by
    int32_t m_iIndexedGenerateID = 0;
    uint64_t m_iOrder = 0;             // its place in the lists: smaller is earlier
  };
  Listing& GetListing() { return m_Listing; }
  const Listing& GetListing() const { return m_Listing; }
  bool IsInSceneLists() const { return m_Listing.m_bListed; }

 private:
  friend class VEventObjectID;
  // Tells the registry that holds the object that an identifier changed.
  void NotifyIDChanged();

  static IVEventObjectRegistry* s_pRegistry;
  Listing m_Listing;
};

// A property of an event object class under its own name (array elements carry
// names like "m_iMonsterID1"): class, member, name, type code, description,
// default, enumeration items (or null), display hint, maximum text length (0:
// none) and display name (or null).
#define DEFINE_EVENT_VAR(C, member, name, type, desc, def, items, hint, maxLen, displayName)                                   \
  {                                                                                                                          \
    typedef V_VAR_MEMBER_TYPE(C, member) VVarMemberType;                                                                     \
    static_assert(VVarStorageFits(type, VVarStorageOf<VVarMemberType>::value), "member type does not fit the variable type"); \
    VisVariable_cl* pNewVar = VisVariable_cl::NewVariable(                                                                    \
        name, desc, type, [](VTypedObject* pObj) -> void* { return (void*)&(static_cast<C*>(pObj)->member); },                \
        VVarStorageOf<VVarMemberType>::value, VVarStorageOf<VVarMemberType>::size, def, hint, nullptr, items);                 \
    if ((maxLen) > 0) pNewVar->SetMaxLength(maxLen);                                                                         \
    const char* pszDisplayName = (displayName);                                                                              \
    if (pszDisplayName) pNewVar->SetDisplayName(pszDisplayName);                                                             \
    pList->Add(pNewVar);                                                                                                     \
  }
