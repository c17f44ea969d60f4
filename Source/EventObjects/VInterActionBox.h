// An interaction box: an object the player can use, found by its object key.
#pragma once

#include "EventObjects/VEventBox.h"

class VInterActionBox : public VEventBox {
 public:
  explicit VInterActionBox(const char* szUnused = nullptr);
  ~VInterActionBox() override;

  // The common part, then every field of the record (VInterActionBoxInfo); false for another record kind.
  bool ApplyInfo(const VEventObjectInfo& info) override;

  // The record's m_sObjectKey is the entity's object key.
  void FillRecord(VEventObjectInfo& info) override;

  int GetInterActionID() const { return m_iInteractionID; }
  // Advances the box by one frame; the scene manager calls it every frame in the game.
  void Tick(float dt);
  // Frames the box has been advanced since it was created.
  int GetTickCount() const { return m_iTickCount; }

  void GetVariableAttributes(VisVariable_cl* pVariable, VVariableAttributeInfo& destInfo) override;
  // The property m_sObjectKey edits the entity's object key (the key batch loading searches).
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;
  void InitFunction() override;

  V_DECLARE_SERIAL(VInterActionBox, )
  V_DECLARE_VARTABLE(VInterActionBox)

  int m_iInteractionID = 0;
  VString m_sObjectKey;

 private:
  int m_iTickCount = 0;
};
