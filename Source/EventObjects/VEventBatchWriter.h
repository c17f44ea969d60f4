// Writes an event batch file: a root "root" with a "Batchs" of boxes
// ("eventtype" "EventBox") and one of points ("EventPoint"), each with its
// "eventcount"; one element per object named after its class with the
// "boxtype" or "pointtype" attribute; under it one element per property, in
// property-list order, with the type code ("type" for boxes, "valuetype" for
// points) and the value text. Vector and colour values have their components
// separated by ","; every other text is written as it is.
//
// The document is always well-formed XML: what XML cannot hold (bytes that are
// not UTF-8, control characters other than tab and line breaks) is left out of a
// value with a log line, and a name that is no XML name is not written.
#pragma once

#include <string>
#include <vector>

class VEventObject;
class VFileAccessManager;

class VEventBatchWriter {
 public:
  VEventBatchWriter();
  ~VEventBatchWriter();
  VEventBatchWriter(const VEventBatchWriter&) = delete;
  VEventBatchWriter& operator=(const VEventBatchWriter&) = delete;

  // Starts a "Batchs" element: "EventBox" or "EventPoint" with the object count.
  void BeginBatch(const char* szEventType, int iCount);
  // Starts an object element of the current batch: the class name and the box or point type.
  void BeginObject(const char* szClassName, int iType);
  // One property of the current object, its value as the property system gives it.
  void AddProperty(const char* szName, int iType, const char* szPropertyText);
  // One object: its class name, its box or point type and one element per
  // property of its class's list. False, with a log line, for an object whose
  // class has no list and for one that is not of the current batch's kind (a box
  // among the boxes, a point among the points).
  bool AddObject(VEventObject* pObject);

  // The document as text.
  std::string GetText() const;
  // Saves the document through the file layer (the given one, else the engine's);
  // false when the file cannot be written.
  bool SaveFile(const char* szPath, VFileAccessManager* pFileManager = nullptr) const;

  // Adds a "Batchs" of the boxes and then one of the points, each in list order;
  // the counts include objects that are left out.
  void AddObjects(const std::vector<VEventObject*>& boxes, const std::vector<VEventObject*>& points);

  // The element name of a property: the first "[" becomes "_", the first "]" goes.
  static std::string GetElementName(const char* szPropertyName);
  // The value text of a property text: "/" becomes "," in vectors (7) and colours (132) only.
  static std::string GetValueText(int iType, const char* szPropertyText);

 private:
  // Appends an attribute as the XML library's printer writes one: the name, then the
  // value escaped, in double quotes unless the value holds one (then in single quotes).
  static void AppendAttribute(std::string& out, const char* szName, const std::string& value);
  // Sets an attribute to a text that XML can hold (what it cannot is left out, with a log
  // line naming the object element, when given, and the element).
  void AppendTextAttribute(std::string& out, const char* szElement, const char* szAttribute, const char* szText, const char* szObject);
  // Ends the open object and batch elements ("/>" when they got no child).
  void EndObject();
  void EndBatch();
  // The text with the elements still open closed.
  void CloseInto(std::string& out) const;

  // The document is written as it is built, in the layout of the XML library's printer
  // (four spaces a level, "\n" after each line): a batch of ten thousand objects is
  // several hundred thousand elements, too many to build as nodes first.
  std::string m_sText;
  std::string m_sObjectName;  // the open object element ("" when none)
  bool m_bBatchOpen = false, m_bBatchHasChild = false, m_bObjectHasChild = false;
  bool m_bPoints = false;
  std::string m_sScratch;
};

// Writes the scene manager's current boxes and points as an event batch file at the
// path as given, through the file layer (the given one, else the engine's). False
// when the file cannot be written.
bool WriteBatchFile(const char* szPath, VFileAccessManager* pFileManager = nullptr);
