#include "EventObjects/VEventBatchWriter.h"

#include <cstring>

#include <tinyxml.h>

#include "EventObjects/VEventBatchReader.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Base/XMLHelper.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventPoint.h"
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

bool VEventBatchWriter::AddObject(VEventObject* pObject) {
  if (!pObject) return false;
  const VisVariableList_cl* list = pObject->GetTypeId()->m_pVarList;
  if (!list) return false;
  int type = pObject->GetObjectType() == eEventObjectType_Point ? static_cast<VEventPoint*>(pObject)->GetType()
                                                                 : static_cast<VEventBox*>(pObject)->GetType();
  BeginObject(pObject->GetTypeId()->GetName(), type);
  for (int i = 0; i < list->GetCount(); ++i) {
    VisVariable_cl* var = list->GetAt(i);
    VString value;
    var->GetValue(pObject, value);
    AddProperty(var->GetName(), var->GetType(), value);
  }
  return true;
}

std::string VEventBatchWriter::GetText() const {
  TiXmlPrinter printer;
  m_pDoc->Accept(&printer);
  return printer.CStr();
}

bool VEventBatchWriter::SaveFile(const char* szPath) const {
  const bool ok = szPath && *szPath && XMLHelper::SaveDocument(*m_pDoc, szPath);
  if (!ok) CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: cannot be written", szPath ? szPath : "");
  return ok;
}

void VEventBatchWriter::AddObjects(const std::vector<VEventObject*>& boxes, const std::vector<VEventObject*>& points) {
  BeginBatch("EventBox", (int)boxes.size());
  for (VEventObject* box : boxes) AddObject(box);
  BeginBatch("EventPoint", (int)points.size());
  for (VEventObject* point : points) AddObject(point);
}

std::string VEventBatchWriter::GetElementName(const char* szPropertyName) {
  std::string name = szPropertyName ? szPropertyName : "";
  const size_t open = name.find('[');
  if (open != std::string::npos) name[open] = '_';
  const size_t close = name.find(']');
  if (close != std::string::npos) name.erase(close, 1);
  return name;
}

std::string VEventBatchWriter::GetValueText(int iType, const char* szPropertyText) {
  std::string text = szPropertyText ? szPropertyText : "";
  if (iType == VULPTYPE_VECTOR_FLOAT || iType == VULPTYPE_COLOR)
    for (char& c : text)
      if (c == '/') c = ',';
  return text;
}
