// The editor property list of an event object class: title, flag value and
// short name of the list, and its properties in list order (the base class's
// first). Batch files hold one element per property in this order.
#pragma once

#include <string>
#include <vector>

#include "EventObjects/VEventObjectProperty.h"

class VEventObjectInfo;

class VEventObjectPropertyList {
 public:
  const char* GetClassName() const { return m_szClassName; }
  const char* GetTitle() const { return m_szTitle; }
  int GetFlag() const { return m_iFlag; }
  const char* GetShortName() const { return m_szShortName; }  // null where the list has none
  const VEventObjectPropertyList* GetBaseList() const { return m_pBase; }

  // The class's own properties.
  const std::vector<VEventObjectProperty>& GetOwnProperties() const { return m_Properties; }
  // All properties in list order: the base list's first, then the class's own.
  std::vector<const VEventObjectProperty*> GetProperties() const;
  // A property of the whole list by name, null when there is none.
  const VEventObjectProperty* FindProperty(const char* szName) const;

  // The lists of VEventObject, VEventBox, the 21 box classes, VEventPoint,
  // VWayPoint and VEscortPoint, by entity class name; null for any other name.
  static const VEventObjectPropertyList* FindList(const char* szClassName);
  // The list of the entity class of a box type 0..20 or a point type 0..1; null otherwise.
  static const VEventObjectPropertyList* GetBoxList(int iBoxType);
  static const VEventObjectPropertyList* GetPointList(int iPointType);
  // The list of the entity class a record belongs to; null for a Count point.
  static const VEventObjectPropertyList* GetListForRecord(const VEventObjectInfo& info);
  // The entity class of a box or point type ("VMonsterSpawnBox", "VWayPoint"), null outside the tables.
  static const char* GetBoxClassName(int iBoxType);
  static const char* GetPointClassName(int iPointType);

  VEventObjectPropertyList(const char* szClassName, const char* szTitle, int iFlag, const char* szShortName,
                           const VEventObjectPropertyList* pBase)
      : m_szClassName(szClassName), m_szTitle(szTitle), m_iFlag(iFlag), m_szShortName(szShortName), m_pBase(pBase) {}
  std::vector<VEventObjectProperty> m_Properties;

 private:
  const char* m_szClassName;
  const char* m_szTitle;
  int m_iFlag;
  const char* m_szShortName;
  const VEventObjectPropertyList* m_pBase;
};
