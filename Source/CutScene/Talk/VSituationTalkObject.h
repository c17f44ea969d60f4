// A situation talk line (talk kind 2 once loaded or set): shown in the left or the
// right situation box of the dialogue user interface.
#pragma once

#include "CutScene/Talk/VCinemaTalkObject.h"

class V_EXPORT VSituationTalkObject : public VCinemaTalkObject {
 public:
  VSituationTalkObject() = default;
  bool SaveXML(TiXmlElement* pElement) override;
  bool LoadXML(int groupID, int type, TiXmlElement* pElement) override;
  // 0 left, 1 right.
  virtual int GetPosition() { return m_iPosition; }
  virtual void SetPosition(int v) { m_iPosition = v; }

 protected:
  int32_t m_iPosition = 0;
};
