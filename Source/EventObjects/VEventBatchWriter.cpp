/*
 * Builds the batch document by appending to one string. A start tag stays without its ">" until
 * the first child arrives, and flags record which tags are open and which have children, so an
 * element ends as " />" or with an end tag. BeginBatch, BeginObject and AddProperty are called in
 * that order, and AddObject does the last two for a live object. GetText and SaveFile close a
 * copy, so more can be added afterwards.
 */
#include "EventObjects/VEventBatchWriter.h"

#include <cstring>

#include "Base/VFileAccessManager.h"
#include "Base/VisVariableList_cl.h"
#include "Base/VisVariable_cl.h"
#include "Base/XMLHelper.h"
#include "EventObjects/VEventBatchReader.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventPoint.h"
#include "Plugin/CDebugLog.h"
#include "Plugin/VQuenvarelSceneManager.h"

namespace {
constexpr const char* kIndent[] = {"", "    ", "        ", "            "};
}  // namespace

// The unfinished "<root" also marks an empty document: BeginBatch adds the ">" once, and CloseInto
// tests for the same text.
VEventBatchWriter::VEventBatchWriter() : m_sText("<root") {}

VEventBatchWriter::~VEventBatchWriter() = default;

void VEventBatchWriter::AppendAttribute(std::string& out, const char* szName, const std::string& value) {
  // Quotes inside the value are escaped as well, so either delimiter is unambiguous: a"b is
  // written as 'a&quot;b'.
  const char quote = value.find('"') == std::string::npos ? '"' : '\'';
  out += ' ';
  out += szName;
  out += '=';
  out += quote;
  const size_t n = value.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = (unsigned char)value[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // c is unsigned, so UTF-8 bytes from 0x80 up pass through unchanged; a tab becomes
        // "&#x09;".
        if (c < 32) {
          static const char kHex[] = "0123456789ABCDEF";
          out += "&#x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
          out += ';';
        } else {
          out += (char)c;
        }
    }
  }
  out += quote;
}

void VEventBatchWriter::AppendTextAttribute(std::string& out, const char* szElement, const char* szAttribute, const char* szText,
                                            const char* szObject) {
  const size_t dropped = XMLHelper::MakeWritableText(szText, m_sScratch);
  if (dropped && szObject)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: <%s> %s: %d bytes that XML cannot hold are left out", szObject, szElement,
                                      (int)dropped);
  else if (dropped)
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: %s: %d bytes that XML cannot hold are left out", szAttribute, (int)dropped);
  AppendAttribute(out, szAttribute, m_sScratch);
}

void VEventBatchWriter::EndObject() {
  // An empty name means no object is open, which lets BeginObject and EndBatch call this
  // unconditionally.
  if (m_sObjectName.empty()) return;
  if (m_bObjectHasChild) {
    m_sText += kIndent[2];
    m_sText += "</";
    m_sText += m_sObjectName;
    m_sText += ">\n";
  } else {
    m_sText += " />\n";
  }
  m_sObjectName.clear();
  m_bObjectHasChild = false;
}

void VEventBatchWriter::EndBatch() {
  EndObject();
  if (!m_bBatchOpen) return;
  m_sText += m_bBatchHasChild ? "    </Batchs>\n" : " />\n";
  m_bBatchOpen = m_bBatchHasChild = false;
}

// Does on a copy what EndObject and EndBatch do on the document, so a change to their closing text
// has to be made here too.
void VEventBatchWriter::CloseInto(std::string& out) const {
  out = m_sText;
  if (!m_sObjectName.empty()) {
    if (m_bObjectHasChild) {
      out += kIndent[2];
      out += "</";
      out += m_sObjectName;
      out += ">\n";
    } else {
      out += " />\n";
    }
  }
  if (m_bBatchOpen) out += m_bBatchHasChild ? "    </Batchs>\n" : " />\n";
  // Tests m_sText, not out: with no batch begun, the result is just "<root />" and a line break.
  out += m_sText == "<root" ? " />\n" : "</root>\n";
}

void VEventBatchWriter::BeginBatch(const char* szEventType, int iCount) {
  EndBatch();
  if (m_sText == "<root") m_sText += ">\n";
  m_sText += kIndent[1];
  m_sText += "<Batchs";
  AppendTextAttribute(m_sText, "Batchs", "eventtype", szEventType ? szEventType : "", nullptr);
  // The count is written before the objects and is not adjusted to how many follow.
  AppendAttribute(m_sText, "eventcount", std::to_string(iCount));
  m_bBatchOpen = true;
  // Chooses the attribute names for the whole batch; null or any other kind counts as boxes.
  m_bPoints = szEventType && strcmp(szEventType, "EventPoint") == 0;
}

void VEventBatchWriter::BeginObject(const char* szClassName, int iType) {
  if (!m_bBatchOpen) BeginBatch("EventBox", 0);
  EndObject();
  const char* name = szClassName ? szClassName : "";
  if (!XMLHelper::IsXmlName(name)) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: an object of class \"%s\" is written as <Object>", name);
    name = "Object";
  }
  // The first object completes the batch's start tag; later ones find it completed.
  if (!m_bBatchHasChild) {
    m_sText += ">\n";
    m_bBatchHasChild = true;
  }
  m_sObjectName = name;
  m_sText += kIndent[2];
  m_sText += '<';
  m_sText += name;
  if (m_bPoints) {
    const char* type = GetEventPointTypeShortName(iType);
    AppendAttribute(m_sText, "pointtype", std::string("eEventPointType_") + (type ? type : "Count"));
  } else {
    AppendAttribute(m_sText, "boxtype", VEventBatchReader::EventBoxTypeText(iType));
  }
}

void VEventBatchWriter::AddProperty(const char* szName, int iType, const char* szPropertyText) {
  if (m_sObjectName.empty() || !szName) return;
  const std::string element = GetElementName(szName);
  if (!XMLHelper::IsXmlName(element.c_str())) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: <%s>: the property \"%s\" has no XML name and is left out", m_sObjectName.c_str(),
                                      szName);
    return;
  }
  // Done after the name check, so an object whose properties are all left out still ends as " />".
  if (!m_bObjectHasChild) {
    m_sText += ">\n";
    m_bObjectHasChild = true;
  }
  m_sText += kIndent[3];
  m_sText += '<';
  m_sText += element;
  AppendAttribute(m_sText, m_bPoints ? "valuetype" : "type", std::to_string(iType));
  if (!szPropertyText || !*szPropertyText) {
    AppendAttribute(m_sText, "value", std::string());
  } else {
    // The temporary from GetValueText lives until the call returns, so its c_str() stays valid
    // throughout.
    const bool separated = iType == VULPTYPE_VECTOR_FLOAT || iType == VULPTYPE_COLOR;
    AppendTextAttribute(m_sText, element.c_str(), "value", separated ? GetValueText(iType, szPropertyText).c_str() : szPropertyText,
                        m_sObjectName.c_str());
  }
  m_sText += " />\n";
}

bool VEventBatchWriter::AddObject(VEventObject* pObject) {
  if (!pObject) return false;
  const char* className = pObject->GetTypeId()->GetName();
  const VisVariableList_cl* list = pObject->GetTypeId()->m_pVarList;
  // This refusal and the one for the wrong kind come before BeginObject, so an object left out
  // adds nothing to the text.
  if (!list) {
    CDebugLog::GetInstance()->ShowLog(1, "Event batch: %s(%d) has no property list and is left out", className, pObject->GetID());
    return false;
  }
  int type = 0;
  // The class is checked before the cast, since the batch's kind alone does not prove what the
  // object is.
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
    // Cleared each time so that no text of the previous property can remain.
    value.Reset();
    var->GetValue(pObject, value);
    AddProperty(var->GetName(), var->GetType(), value);
  }
  return true;
}

std::string VEventBatchWriter::GetText() const {
  std::string text;
  CloseInto(text);
  return text;
}

bool VEventBatchWriter::SaveFile(const char* szPath, VFileAccessManager* pFileManager) const {
  VFileAccessManager& files = pFileManager ? *pFileManager : VFileAccessManager::GetInstance();
  bool ok = false;
  // A null or empty path skips the write and ends in the same log line and false as a failed
  // write.
  if (szPath && *szPath) {
    std::string text;
    CloseInto(text);
    ok = files.WriteAll(szPath, text.c_str(), text.size());
  }
  if (!ok) CDebugLog::GetInstance()->ShowLog(0, "Event batch %s: cannot be written", szPath ? szPath : "");
  return ok;
}

void VEventBatchWriter::AddObjects(const std::vector<VEventObject*>& boxes, const std::vector<VEventObject*>& points) {
  // An empty list still gives its "Batchs" element, with a count of 0. The second BeginBatch ends
  // the first batch; the points' batch stays open for CloseInto to end.
  BeginBatch("EventBox", (int)boxes.size());
  for (VEventObject* box : boxes) AddObject(box);
  BeginBatch("EventPoint", (int)points.size());
  for (VEventObject* point : points) AddObject(point);
}

std::string VEventBatchWriter::GetElementName(const char* szPropertyName) {
  std::string name = szPropertyName ? szPropertyName : "";
  // "Pos[1]" becomes "Pos_1"; only the first of each bracket changes, so "Pos[1][2]" becomes
  // "Pos_1[2]".
  const size_t open = name.find('[');
  if (open != std::string::npos) name[open] = '_';
  const size_t close = name.find(']');
  if (close != std::string::npos) name.erase(close, 1);
  return name;
}

std::string VEventBatchWriter::GetValueText(int iType, const char* szPropertyText) {
  std::string text = szPropertyText ? szPropertyText : "";
  // A vector text "1/2/3" becomes "1,2,3"; in other types a "/" can belong to the text itself and
  // is kept.
  if (iType == VULPTYPE_VECTOR_FLOAT || iType == VULPTYPE_COLOR)
    for (char& c : text)
      if (c == '/') c = ',';
  return text;
}

bool WriteBatchFile(const char* szPath, VFileAccessManager* pFileManager) {
  const VQuenvarelSceneManager* sm = VQuenvarelSceneManager::GetInstance();
  VEventBatchWriter writer;
  // Objects that AddObjects leaves out do not make the result false; only the write decides it.
  writer.AddObjects(sm->GetEventBoxList(), sm->GetEventPointList());
  return writer.SaveFile(szPath, pFileManager);
}
