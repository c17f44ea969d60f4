// The editor's talk entities: designers place one per line of dialogue in a level.
// VCinemaTalk is the base of the three kinds (VOperationTalk, VSituationTalk,
// VInfoDisplayTalk); it is never drawn. Only the identifier and the group are
// archived; the other properties live in the editor's scene file.
#pragma once

#include "Base/VVarTableRegistrar.h"
#include "Vision/VisBaseEntity_cl.h"

class V_EXPORT VCinemaTalk : public VisBaseEntity_cl {
 public:
  // The largest talk identifier the editor accepts.
  static constexpr int MAX_TALK_ID = 10000000;
  // The entity flags the talk clears at init.
  static constexpr unsigned int CLEARED_OBJECT_FLAGS = 0x02 | 0x10;

  VCinemaTalk() = default;

  void Serialize(VArchive& ar) override;
  void InitFunction() override;
  VChangeResult_e OnVariableValueChanging(VisVariable_cl* pVar, const char* value) override;
  void OnVariableValueChanged(VisVariable_cl* pVar, const char* value) override;

  virtual int GetQuestID() { return 0; }
  virtual int GetEntityType() { return 1; }
  virtual int GetEntityObjTableID() { return 0; }
  int GetGroupID() const { return CinemaTalk_GroupID; }

  int CinemaTalk_ID = 0;
  int CinemaTalk_GroupID = 0;

  V_DECLARE_SERIAL(VCinemaTalk, V_EXPORT)
  V_DECLARE_VARTABLE(VCinemaTalk)

 protected:
  // Every text property of the object whose value is "<<empty>>" becomes empty.
  void ClearEmptyTexts(VString* texts[], int count);
};
