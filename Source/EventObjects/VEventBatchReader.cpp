#include "EventObjects/VEventBatchReader.h"

#include <cstring>
#include <string>

#include <tinyxml.h>

#include "Base/XMLHelper.h"
#include "Plugin/CDebugLog.h"

namespace {
const char* FileLabel(const char* szFileName) { return szFileName ? szFileName : "(memory)"; }

int FindTypeName(const char* szText, const char* szPrefix, int iCount, const char* (*pfnName)(int)) {
  if (!szText) return -1;
  const size_t prefixLength = strlen(szPrefix);
  if (strncmp(szText, szPrefix, prefixLength) != 0) return -1;
  for (int i = 0; i < iCount; ++i)
    if (strcmp(szText + prefixLength, pfnName(i)) == 0) return i;
  return -1;
}
}  // namespace

int VEventBatchReader::ReadEventBoxType(const TiXmlElement* pObject) {
  if (!pObject) return eEventBoxType_Max;
  int type = FindTypeName(pObject->Attribute("boxtype"), "eEventBoxType_", eEventBoxType_Max + 1, GetEventBoxTypeShortName);
  return type < 0 ? eEventBoxType_Max : type;
}

int VEventBatchReader::ExchangeEventBoxType(TiXmlElement* pObject, bool bSave, int iBoxType) {
  if (!bSave) return ReadEventBoxType(pObject);
  if (!pObject) return iBoxType;
  const char* name = GetEventBoxTypeShortName(iBoxType);
  if (!name) {
    name = GetEventBoxTypeShortName(eEventBoxType_Max);
    iBoxType = eEventBoxType_Max;
  }
  pObject->SetAttribute("boxtype", (std::string("eEventBoxType_") + name).c_str());
  return iBoxType;
}

int VEventBatchReader::ReadEventPointType(const TiXmlElement* pObject) {
  if (!pObject) return eEventPointType_Count;
  int type = FindTypeName(pObject->Attribute("pointtype"), "eEventPointType_", eEventPointType_Count + 1,
                          GetEventPointTypeShortName);
  return type < 0 ? eEventPointType_Count : type;
}

bool VEventBatchReader::ReadDocument(const TiXmlDocument& doc, VEventInfoTable& table, const char* szFileName) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: no root element", FileLabel(szFileName));
    return false;
  }
  for (const TiXmlElement* batch = root->FirstChildElement("Batchs"); batch;
       batch = batch->NextSiblingElement("Batchs")) {
    const char* eventType = batch->Attribute("eventtype");
    const bool boxes = eventType && strcmp(eventType, "EventBox") == 0;
    const bool points = eventType && strcmp(eventType, "EventPoint") == 0;
    for (const TiXmlElement* object = batch->FirstChildElement(); object; object = object->NextSiblingElement()) {
      const int type = boxes ? ReadEventBoxType(object) : (points ? ReadEventPointType(object) : -1);
      std::unique_ptr<VEventObjectInfo> info(CreateEventObjectInfo(eventType, type));
      if (!info) {
        CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: object <%s> of kind \"%s\" and type %d is skipped",
                                          FileLabel(szFileName), object->Row(), object->Value(),
                                          eventType ? eventType : "", type);
        continue;
      }
      if (!info->ReadXML(object)) continue;  // the refused value is logged
      const int32_t key = info->m_iGenerateID;
      auto placed = table.try_emplace(key);
      if (!placed.second)
        CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: identifier %d appears again; the later object is kept",
                                          FileLabel(szFileName), object->Row(), key);
      placed.first->second = std::move(info);
    }
  }
  return true;
}

bool VEventBatchReader::ReadText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName) {
  if (!pData && iSize) return false;
  TiXmlDocument doc;
  if (!XMLHelper::ParseDocument(doc, pData ? pData : "", iSize, FileLabel(szFileName))) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: not well-formed XML", FileLabel(szFileName));
    return false;
  }
  return ReadDocument(doc, table, szFileName);
}
