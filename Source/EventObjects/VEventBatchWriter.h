// Writes an event batch file: a root "root" with a "Batchs" of boxes
// ("eventtype" "EventBox") and one of points ("EventPoint"), each with its
// "eventcount"; one element per object named after its class with the
// "boxtype" or "pointtype" attribute; under it one element per property, in
// property-list order, with the type code ("type" for boxes, "valuetype" for
// points) and the value text. Vector and colour values have their components
// separated by ","; every other text is written as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class VEventObjectInfo;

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
  // One object from a record: its entity class and the properties of that class's list.
  // False for records without a property list (Count points).
  bool AddRecord(const VEventObjectInfo& info);

  // The document as text.
  std::string GetText() const;
  // Saves the document; false when the file cannot be written.
  bool SaveFile(const char* szPath) const;

  // Adds a "Batchs" of the box records and then one of the point records, each
  // in list order; records without a property list (Count points) are left out.
  void AddRecords(const std::vector<const VEventObjectInfo*>& records);

  // The element name of a property: the first "[" becomes "_", the first "]" goes.
  static std::string GetElementName(const char* szPropertyName);
  // The value text of a property text: "/" becomes "," in vectors (7) and colours (132) only.
  static std::string GetValueText(int iType, const char* szPropertyText);

 private:
  std::unique_ptr<TiXmlDocument> m_pDoc;
  TiXmlElement* m_pRoot = nullptr;
  TiXmlElement* m_pBatch = nullptr;
  TiXmlElement* m_pObject = nullptr;
  bool m_bPoints = false;
};
