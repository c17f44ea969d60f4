// Reads an event batch file (XML, extension "vbatch") into a table of records
// keyed by their unique identifier as read.
//
// Under the root (of any name), each "Batchs" element names its objects' kind in
// "eventtype" ("EventBox" or "EventPoint"); every child element of a "Batchs" is
// one object whose type is its "boxtype" ("eEventBoxType_Start" ..) or
// "pointtype" ("eEventPointType_Way" ..) attribute.
//
// A batch text gives the records the engine's XML layer (TinyXML) gives for the same
// bytes: the one-pass reader (VEventBatchParser::Scan) reads the common forms of a batch
// text from its bytes (what the editor writes always goes there); TinyXML itself reads
// every text the one-pass reader is unsure of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EventObjects/VEventInfoTable.h"

class TiXmlDocument;
class TiXmlElement;
class VEventInfoXMLReader;

class VEventBatchReader {
 public:
  // Reads every object of the document into the table. False when the document
  // has no root element. Objects of unknown kind or type, and objects with a
  // refused value, are skipped with a log line; a later object with the same
  // identifier replaces the earlier one.
  static bool ReadDocument(const TiXmlDocument& doc, VEventInfoTable& table, const char* szFileName = nullptr);
  // Parses the text of a batch file (not necessarily NUL-terminated; it ends at its
  // first NUL) and reads its objects; false, with a log line, when it is not
  // well-formed XML.
  static bool ReadText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName = nullptr);
  // ReadText without its own log line: false, with the XML layer's warning, when the
  // text is not well-formed XML. bTinyXmlOnly reads through TinyXML alone (the same
  // results at TinyXML's speed).
  static bool ParseText(const char* pData, size_t iSize, VEventInfoTable& table, const char* szFileName,
                        bool bTinyXmlOnly = false);

  // The "boxtype" attribute: 0..20 for the box types, 21 (eEventBoxType_Max)
  // when it is missing or names none of them.
  static int ReadEventBoxType(const TiXmlElement* pObject);
  // Reads (bSave false) or writes (bSave true) the "boxtype" attribute; answers the box type.
  static int ExchangeEventBoxType(TiXmlElement* pObject, bool bSave, int iBoxType);
  // The stored text of a box type ("eEventBoxType_" and its short name; the last type's for one out of range).
  static std::string EventBoxTypeText(int iBoxType);
  // The "pointtype" attribute: 0..2, 2 (Count) when it is missing or names none of them.
  static int ReadEventPointType(const TiXmlElement* pObject);
  // The same from the attribute's text (null when it is missing).
  static int FindEventBoxType(const char* szBoxType);
  static int FindEventPointType(const char* szPointType);

  // The records of one text as a parser hands over its elements in document order:
  // each "Batchs" child of the root, then each object element under it. The records go
  // into the table, in key order, with Finish (or when the reader goes).
  VEventBatchReader(VEventInfoTable& table, const char* szFileName);
  ~VEventBatchReader();
  VEventBatchReader(const VEventBatchReader&) = delete;
  VEventBatchReader& operator=(const VEventBatchReader&) = delete;
  // A "Batchs" element with its "eventtype" text (null when missing). Answers the
  // attribute that holds its objects' type ("boxtype", "pointtype"), null for a kind
  // whose objects are all skipped.
  const char* BeginBatch(const char* szEventType);
  // An object element of the current batch: its name, the text of its type attribute
  // and its fields. The record is made, read and entered, or skipped with a log line.
  void AddObject(const char* szElement, const char* szTypeText, VEventInfoXMLReader& fields);
  // AddObject in its steps, for a parser that reads the fields itself. The record of
  // the object's type text in the current batch, with its type number (null when the
  // kind and type have no record class: then SkipObject logs it).
  std::unique_ptr<VEventObjectInfo> CreateRecord(const char* szTypeText, int& iType) const;
  // The same for a type number CreateRecord gave before in a batch of the same kind (the
  // same type attribute), without its text being read again.
  std::unique_ptr<VEventObjectInfo> CreateRecordOfType(int iType) const;
  void SkipObject(const char* szElement, int iType, const VEventInfoXMLReader& fields) const;
  // Enters a record that was read (a later record of the same identifier replaces the
  // earlier one, with a log line naming the fields' line).
  void Enter(std::unique_ptr<VEventObjectInfo> pInfo, const VEventInfoXMLReader& fields);
  // The same with the record's identifier (its m_iGenerateID) known.
  void Enter(int32_t iKey, std::unique_ptr<VEventObjectInfo> pInfo, const VEventInfoXMLReader& fields);
  // Room for that many more records entered (an index that needs not grow on the way).
  void Reserve(size_t iCount);
  // Hands the records entered so far to the table.
  void Finish();

  // Orders entries whose keys differ by key (the order std::sort gives them).
  static void SortByKey(std::vector<VEventInfoTable::value_type>& entries);
  // A key and a position in one word whose unsigned order is the key's order, then the
  // position's (the key's sign bit turned).
  static uint64_t KeyedPosition(int32_t iKey, uint32_t iPosition) {
    return ((uint64_t)((uint32_t)iKey ^ 0x80000000u) << 32) | iPosition;
  }
  // Sorts such words, made in the order of their positions, by key and words of one key
  // by position: a stable sort of the positions by key.
  static void SortKeyedPositions(std::vector<uint64_t>& order);

  // The hash that places an identifier in the index of the records entered.
  static uint32_t KeyHash(int32_t iKey) { return (uint32_t)(((uint64_t)(uint32_t)iKey * 0x9E3779B97F4A7C15ull) >> 32); }
  // The slots of that index looked at so far: never more than kIndexWindow per identifier
  // entered (and per entry moved when the index grows), whatever the identifiers.
  size_t GetIndexVisits() const { return m_iIndexVisits; }
  static constexpr uint32_t kIndexWindow = 16;

 private:
  VEventInfoTable& m_Table;
  const char* m_szFileName;
  const char* m_szEventType = nullptr;
  int m_iKind = 0;  // 1 boxes, 2 points, 0 neither
  // The records entered, each identifier once, found by identifier through an
  // open-addressing index (slot: the identifier in the upper half, entry position + 1 in
  // the lower; 0 for free), which a look-up reads alone. An identifier is only ever placed
  // within its window of slots; the few whose window is full (identifiers made to share a
  // hash) are held in an ordered overflow.
  std::vector<VEventInfoTable::value_type> m_Entered;
  std::vector<uint64_t> m_Index;
  std::map<int32_t, uint32_t> m_Overflow;
  size_t m_iIndexVisits = 0;
  // The entry position of an identifier, UINT32_MAX when it was not entered; freeSlot
  // is then the slot it takes (UINT32_MAX: its window is full).
  inline uint32_t FindEntered(int32_t iKey, uint32_t& freeSlot);
  inline void IndexEntry(uint32_t iPosition, uint32_t freeSlot);
  // Makes the index iSize slots (a power of two, more than twice the entries).
  void Reindex(size_t iSize);
};
