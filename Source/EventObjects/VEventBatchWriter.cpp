#include "EventObjects/VEventBatchWriter.h"

#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventObjectInfo.h"
#include "EventObjects/VEventObjectProperty.h"
#include "EventObjects/VEventObjectPropertyList.h"
#include "Plugin/CDebugLog.h"

VEventBatchWriter::VEventBatchWriter() : m_pDoc(new TiXmlDocument) {
  m_pRoot = static_cast<TiXmlElement*>(m_pDoc->LinkEndChild(new TiXmlElement("root")));
}

VEventBatchWriter::~VEventBatchWriter() = default;

void VEventBatchWriter::BeginBatch(const char* szEventType, int iCount) {
  m_pBatch = static_cast<TiXmlElement*>(m_pRoot->LinkEndChild(new TiXmlElement("Batchs")));
  m_pBatch->SetAttribute("eventtype", szEventType ? szEventType : "");
  m_pBatch->SetAttribute("eventcount", iCount);
  m_bPoints = szEventType && strcmp(szEventType, "EventPoint") == 0;
  m_pObject = nullptr;
}

void VEventBatchWriter::BeginObject(const char* szClassName, int iType) {
  if (!m_pBatch) BeginBatch("EventBox", 0);
  m_pObject = static_cast<TiXmlElement*>(m_pBatch->LinkEndChild(new TiXmlElement(szClassName ? szClassName : "Object")));
  if (m_bPoints) {
    const char* name = GetEventPointTypeShortName(iType);
    m_pObject->SetAttribute("pointtype", (std::string("eEventPointType_") + (name ? name : "Count")).c_str());
  } else {
    VEventBatchReader::ExchangeEventBoxType(m_pObject, true, iType);
  }
}

void VEventBatchWriter::AddProperty(const char* szName, int iType, const char* szPropertyText) {
  if (!m_pObject || !szName) return;
  TiXmlElement* e = static_cast<TiXmlElement*>(m_pObject->LinkEndChild(new TiXmlElement(GetElementName(szName).c_str())));
  e->SetAttribute(m_bPoints ? "valuetype" : "type", iType);
  e->SetAttribute("value", GetValueText(iType, szPropertyText).c_str());
}

bool VEventBatchWriter::AddRecord(const VEventObjectInfo& info) {
  const VEventObjectPropertyList* list = VEventObjectPropertyList::GetListForRecord(info);
  if (!list) return false;
  BeginObject(list->GetClassName(), info.GetTypeNumber());
  for (const VEventObjectProperty* p : list->GetProperties())
    AddProperty(p->m_sName.c_str(), p->m_iType, p->GetValue(info).c_str());
  return true;
}

std::string VEventBatchWriter::GetText() const {
  TiXmlPrinter printer;
  m_pDoc->Accept(&printer);
  return printer.CStr();
}

bool VEventBatchWriter::SaveFile(const char* szPath) const {
  const std::string text = GetText();
  FILE* file = szPath ? fopen(szPath, "wb") : nullptr;
  bool ok = file && fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && fclose(file) != 0) ok = false;
  if (!ok) CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: cannot be written", szPath ? szPath : "");
  return ok;
}

void VEventBatchWriter::AddRecords(const std::vector<const VEventObjectInfo*>& records) {
  for (int kind : {(int)eEventObjectType_Box, (int)eEventObjectType_Point}) {
    std::vector<const VEventObjectInfo*> objects;
    for (const VEventObjectInfo* info : records)
      if (info && info->m_eObjectType == kind && VEventObjectPropertyList::GetListForRecord(*info)) objects.push_back(info);
    BeginBatch(kind == eEventObjectType_Box ? "EventBox" : "EventPoint", (int)objects.size());
    for (const VEventObjectInfo* info : objects) AddRecord(*info);
  }
}

std::string VEventBatchWriter::GetElementName(const char* szPropertyName) {
  VEventObjectProperty p;
  p.m_sName = szPropertyName ? szPropertyName : "";
  return p.GetElementName();
}

std::string VEventBatchWriter::GetValueText(int iType, const char* szPropertyText) {
  std::string text = szPropertyText ? szPropertyText : "";
  if (iType == VEventObjectProperty::TYPE_VEC3 || iType == VEventObjectProperty::TYPE_COLOR)
    for (char& c : text)
      if (c == '/') c = ',';
  return text;
}
