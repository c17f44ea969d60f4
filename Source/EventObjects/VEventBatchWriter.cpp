#include "EventObjects/VEventBatchWriter.h"

#include <cstring>

#include <tinyxml.h>

#include "Base/VFileAccessManager.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventPoint.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"

VEventBatchWriter::VEventBatchWriter() : m_pDoc(new TiXmlDocument) {
  m_pRoot = static_cast<TiXmlElement*>(m_pDoc->LinkEndChild(new TiXmlElement("root")));
}

VEventBatchWriter::~VEventBatchWriter() = default;

void VEventBatchWriter::SetTextAttribute(TiXmlElement* pElement, const char* szAttribute, const char* szText, const char* szObject) {
  const size_t dropped = XMLHelper::MakeWritableText(szText, m_sScratch);
  if (dropped && szObject)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: <%s> %s: %d bytes that XML cannot hold are left out", szObject,
                                      pElement->Value(), (int)dropped);
  else if (dropped)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: %s: %d bytes that XML cannot hold are left out", szAttribute, (int)dropped);
  pElement->SetAttribute(szAttribute, m_sScratch.c_str());
}

void VEventBatchWriter::BeginBatch(const char* szEventType, int iCount) {
  m_pBatch = static_cast<TiXmlElement*>(m_pRoot->LinkEndChild(new TiXmlElement("Batchs")));
  SetTextAttribute(m_pBatch, "eventtype", szEventType ? szEventType : "", nullptr);
  m_pBatch->SetAttribute("eventcount", iCount);
  m_bPoints = szEventType && strcmp(szEventType, "EventPoint") == 0;
  m_pObject = nullptr;
}

void VEventBatchWriter::BeginObject(const char* szClassName, int iType) {
  if (!m_pBatch) BeginBatch("EventBox", 0);
  const char* name = szClassName ? szClassName : "";
  if (!XMLHelper::IsXmlName(name)) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: an object of class \"%s\" is written as <Object>", name);
    name = "Object";
  }
  m_pObject = static_cast<TiXmlElement*>(m_pBatch->LinkEndChild(new TiXmlElement(name)));
  if (m_bPoints) {
    const char* type = GetEventPointTypeShortName(iType);
    m_pObject->SetAttribute("pointtype", (std::string("eEventPointType_") + (type ? type : "Count")).c_str());
  } else {
    VEventBatchReader::ExchangeEventBoxType(m_pObject, true, iType);
  }
}

void VEventBatchWriter::AddProperty(const char* szName, int iType, const char* szPropertyText) {
  if (!m_pObject || !szName) return;
  const std::string element = GetElementName(szName);
  if (!XMLHelper::IsXmlName(element.c_str())) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: <%s>: the property \"%s\" has no XML name and is left out", m_pObject->Value(), szName);
    return;
  }
  TiXmlElement* e = static_cast<TiXmlElement*>(m_pObject->LinkEndChild(new TiXmlElement(element.c_str())));
  e->SetAttribute(m_bPoints ? "valuetype" : "type", iType);
  if (!szPropertyText || !*szPropertyText) {
    e->SetAttribute("value", "");
    return;
  }
  const bool separated = iType == VULPTYPE_VECTOR_FLOAT || iType == VULPTYPE_COLOR;
  SetTextAttribute(e, "value", separated ? GetValueText(iType, szPropertyText).c_str() : szPropertyText, m_pObject->Value());
}

bool VEventBatchWriter::AddObject(VEventObject* pObject) {
  if (!pObject) return false;
  const char* className = pObject->GetTypeId()->GetName();
  const VisVariableList_cl* list = pObject->GetTypeId()->m_pVarList;
  if (!list) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: %s(%d) has no property list and is left out", className, pObject->GetID());
    return false;
  }
  int type = 0;
  if (m_bPoints && pObject->IsOfType(V_RUNTIME_CLASS(VEventPoint))) {
    type = static_cast<VEventPoint*>(pObject)->GetType();
  } else if (!m_bPoints && pObject->IsOfType(V_RUNTIME_CLASS(VEventBox))) {
    type = static_cast<VEventBox*>(pObject)->GetType();
  } else {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: %s(%d) is no event %s and is left out", className, pObject->GetID(),
                                      m_bPoints ? "point" : "box");
    return false;
  }
  BeginObject(className, type);
  VString value;
  for (int i = 0; i < list->GetCount(); ++i) {
    VisVariable_cl* var = list->GetAt(i);
    value.Reset();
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

bool VEventBatchWriter::SaveFile(const char* szPath, VFileAccessManager* pFileManager) const {
  VFileAccessManager& files = pFileManager ? *pFileManager : VFileAccessManager::GetInstance();
  bool ok = false;
  if (szPath && *szPath) {
    TiXmlPrinter printer;
    m_pDoc->Accept(&printer);
    ok = files.WriteAll(szPath, printer.CStr(), printer.Size());
  }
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

bool WriteBatchFile(const char* szPath, VFileAccessManager* pFileManager) {
  const VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  VEventBatchWriter writer;
  writer.AddObjects(sm->GetEventBoxList(), sm->GetEventPointList());
  return writer.SaveFile(szPath, pFileManager);
}
