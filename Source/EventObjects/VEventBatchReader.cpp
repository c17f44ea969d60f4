#include "EventObjects/VEventBatchReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchParser.h"
#include "EventObjects/VEventInfoXMLReader.h"
#include "Plugin/CDebugLog.h"

namespace {
const char* FileLabel(const char* szFileName) { return szFileName ? szFileName : "(memory)"; }

int FindTypeName(const char* szText, const char* szPrefix, int iCount, const char* (*pfnName)(int)) {
  if (!szText) return -1;
  const size_t prefixLength = strlen(szPrefix);
  if (strncmp(szText, szPrefix, prefixLength) != 0) return -1;
  const char* rest = szText + prefixLength;
  for (int i = 0; i < iCount; ++i) {
    const char* name = pfnName(i);
    if (name && name[0] == rest[0] && strcmp(rest, name) == 0) return i;
  }
  return -1;
}
}  // namespace

int VEventBatchReader::FindEventBoxType(const char* szBoxType) {
  const int type = FindTypeName(szBoxType, "eEventBoxType_", eEventBoxType_Max + 1, GetEventBoxTypeShortName);
  return type < 0 ? eEventBoxType_Max : type;
}

int VEventBatchReader::FindEventPointType(const char* szPointType) {
  const int type = FindTypeName(szPointType, "eEventPointType_", eEventPointType_Count + 1, GetEventPointTypeShortName);
  return type < 0 ? eEventPointType_Count : type;
}

int VEventBatchReader::ReadEventBoxType(const TiXmlElement* pObject) {
  return FindEventBoxType(pObject ? pObject->Attribute("boxtype") : nullptr);
}

int VEventBatchReader::ExchangeEventBoxType(TiXmlElement* pObject, bool bSave, int iBoxType) {
  if (!bSave) return ReadEventBoxType(pObject);
  if (!pObject) return iBoxType;
  if (!GetEventBoxTypeShortName(iBoxType)) iBoxType = eEventBoxType_Max;
  pObject->SetAttribute("boxtype", EventBoxTypeText(iBoxType).c_str());
  return iBoxType;
}

std::string VEventBatchReader::EventBoxTypeText(int iBoxType) {
  const char* name = GetEventBoxTypeShortName(iBoxType);
  return std::string("eEventBoxType_") + (name ? name : GetEventBoxTypeShortName(eEventBoxType_Max));
}

int VEventBatchReader::ReadEventPointType(const TiXmlElement* pObject) {
  return FindEventPointType(pObject ? pObject->Attribute("pointtype") : nullptr);
}

VEventBatchReader::VEventBatchReader(VEventInfoTable& table, const char* szFileName)
    : m_Table(table), m_szFileName(FileLabel(szFileName)) {}

VEventBatchReader::~VEventBatchReader() { Finish(); }

const char* VEventBatchReader::BeginBatch(const char* szEventType) {
  m_szEventType = szEventType;
  m_iKind = !szEventType ? 0 : strcmp(szEventType, "EventBox") == 0 ? 1 : strcmp(szEventType, "EventPoint") == 0 ? 2 : 0;
  return m_iKind == 1 ? "boxtype" : m_iKind == 2 ? "pointtype" : nullptr;
}

std::unique_ptr<VEventObjectInfo> VEventBatchReader::CreateRecord(const char* szTypeText, int& iType) const {
  iType = m_iKind == 1 ? FindEventBoxType(szTypeText) : m_iKind == 2 ? FindEventPointType(szTypeText) : -1;
  return std::unique_ptr<VEventObjectInfo>(m_iKind ? CreateEventObjectInfo(m_szEventType, iType) : nullptr);
}

void VEventBatchReader::SkipObject(const char* szElement, int iType, const VEventInfoXMLReader& fields) const {
  CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: object <%s> of kind \"%s\" and type %d is skipped",
                                    m_szFileName, fields.GetLine(), szElement, m_szEventType ? m_szEventType : "", iType);
}

void VEventBatchReader::AddObject(const char* szElement, const char* szTypeText, VEventInfoXMLReader& fields) {
  int type = -1;
  std::unique_ptr<VEventObjectInfo> info = CreateRecord(szTypeText, type);
  if (!info) return SkipObject(szElement, type, fields);
  if (!info->ReadFields(fields)) return;  // the refused value is logged
  Enter(std::move(info), fields);
}

namespace {
uint32_t KeySlot(int32_t key, uint32_t mask) { return (uint32_t)(((uint64_t)(uint32_t)key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
}  // namespace

void VEventBatchReader::Enter(std::unique_ptr<VEventObjectInfo> pInfo, const VEventInfoXMLReader& fields) {
  const int32_t key = pInfo->m_iGenerateID;
  if ((m_Entered.size() + 1) * 2 > m_Index.size()) {
    // A larger index, refilled from the entries.
    m_Index.assign(std::max<size_t>(64, m_Index.size() * 2), 0);
    const uint32_t mask = (uint32_t)m_Index.size() - 1;
    for (size_t i = 0; i < m_Entered.size(); ++i) {
      uint32_t s = KeySlot(m_Entered[i].first, mask);
      while (m_Index[s]) s = (s + 1) & mask;
      m_Index[s] = (uint32_t)i + 1;
    }
  }
  const uint32_t mask = (uint32_t)m_Index.size() - 1;
  uint32_t s = KeySlot(key, mask);
  while (m_Index[s] && m_Entered[m_Index[s] - 1].first != key) s = (s + 1) & mask;
  const bool entered = m_Index[s] != 0;
  if (entered || m_Table.count(key))
    CDebugLog::GetInstance()->ShowLog(1, "Event batch %s: line %d: identifier %d appears again; the later object is kept",
                                      m_szFileName, fields.GetLine(), key);
  if (entered) {
    m_Entered[m_Index[s] - 1].second = std::move(pInfo);
    return;
  }
  m_Index[s] = (uint32_t)m_Entered.size() + 1;
  m_Entered.emplace_back(key, std::move(pInfo));
}

void VEventBatchReader::Finish() {
  if (m_Entered.empty()) return;
  // Files list their objects mostly in identifier order: a sorted run is left as it is.
  const auto byKey = [](const VEventInfoTable::value_type& a, const VEventInfoTable::value_type& b) { return a.first < b.first; };
  if (!std::is_sorted(m_Entered.begin(), m_Entered.end(), byKey)) std::sort(m_Entered.begin(), m_Entered.end(), byKey);
  m_Table.Merge(m_Entered);
  m_Index.clear();
}

bool VEventBatchReader::ReadDocument(const TiXmlDocument& doc, VEventInfoTable& table, const char* szFileName) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) {
    CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: no root element", FileLabel(szFileName));
    return false;
  }
  VEventBatchReader reader(table, szFileName);
  for (const TiXmlElement* batch = root->FirstChildElement("Batchs"); batch;
       batch = batch->NextSiblingElement("Batchs")) {
    const char* typeAttribute = reader.BeginBatch(batch->Attribute("eventtype"));
    for (const TiXmlElement* object = batch->FirstChildElement(); object; object = object->NextSiblingElement()) {
      VEventInfoXMLReader fields(object);
      reader.AddObject(object->Value(), typeAttribute ? object->Attribute(typeAttribute) : nullptr, fields);
    }
  }
  reader.Finish();
  return true;
}

bool VEventBatchReader::ParseText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName,
                                  bool bTinyXmlOnly) {
  if (!pData) {
    if (iSize) return false;
    pData = "";
  }
  // The text ends at its first NUL, as the XML layer reads it.
  if (!bTinyXmlOnly) {
    const size_t length = strnlen(pData, iSize);
    if (VEventBatchParser::Scan(pData, length, table, FileLabel(szFileName)) == VEventBatchParser::RESULT_READ ||
        VEventBatchParser::Read(pData, length, table, FileLabel(szFileName)) == VEventBatchParser::RESULT_READ)
      return true;
  }
  TiXmlDocument doc;
  return XMLHelper::ParseDocument(doc, pData, iSize, FileLabel(szFileName)) && ReadDocument(doc, table, szFileName);
}

bool VEventBatchReader::ReadText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName) {
  if (!pData && iSize) return false;
  if (ParseText(pData, iSize, table, szFileName)) return true;
  CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: not well-formed XML", FileLabel(szFileName));
  return false;
}
