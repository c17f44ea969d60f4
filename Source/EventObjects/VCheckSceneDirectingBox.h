// A scene-directing check box: entering it runs the script m_szLua.
#pragma once

#include "EventObjects/VEventBox.h"

class VCheckSceneDirectingBox : public VEventBox {
 public:
  explicit VCheckSceneDirectingBox(const char* szUnused = nullptr);
  ~VCheckSceneDirectingBox() override;

  // The common part, then every field of the record (VCheckSceneDirectingInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  int GetType() const { return m_eType; }
  void SetType(int v) { m_eType = v; }
  int GetLoopCount() const { return m_iLoopCount; }
  void SetLoopCount(int v) { m_iLoopCount = v; }
  int GetCheckID() const { return m_iCheckID; }
  void SetCheckID(int v) { m_iCheckID = v; }
  const char* GetLua() const { return m_szLua.AsChar(); }
  void SetLua(const char* v) { m_szLua = v; }
  int GetCurrentCount() const { return m_iCurrentCount; }
  void SetCurrentCount(int v) { m_iCurrentCount = v; }

  // The box test while m_iLoopCount is 0 or the current count is above 0; else 0.
  // Whoever handles the hits lowers the current count.
  int CheckCollision(const hkvVec3& vPrev, const hkvVec3& vCur) override;

  V_DECLARE_SERIAL(VCheckSceneDirectingBox, )
  V_DECLARE_VARTABLE(VCheckSceneDirectingBox)

  int m_eType = 0;
  int m_iLoopCount = 1;
  int m_iCheckID = 0;
  VString m_szLua;
  int m_iCurrentCount = 1;
};
