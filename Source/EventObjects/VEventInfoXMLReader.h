// Reads the fields of an event object record from the child elements of its
// object element in an event batch file: each field from the element of the
// same name, its value in the attribute "value". A missing element, or one
// without a value, leaves the field zero; an unreadable value also leaves zero
// and is logged; a number that is not finite refuses the whole record.
//
// The reader knows no parser: whoever parsed the file enters the object's child
// elements with AddField (the constructor from a TinyXML element does so itself).
// The texts entered must stay alive while the reader is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "EventObjects/IVEventInfoExchange.h"

class TiXmlElement;
class VEventObjectInfo;
class VTextLineCounter;

class VEventInfoXMLReader : public IVEventInfoExchange {
 public:
  // No fields yet.
  VEventInfoXMLReader();
  // The child elements of a TinyXML object element.
  explicit VEventInfoXMLReader(const TiXmlElement* pObject);
  ~VEventInfoXMLReader() override;
  VEventInfoXMLReader(const VEventInfoXMLReader&) = delete;
  VEventInfoXMLReader& operator=(const VEventInfoXMLReader&) = delete;

  // Forgets the fields entered, the layout and what reading them found: the reader is as a
  // new one (on the same table), for the next record.
  void Restart();

  // Enters a child element of the object, in document order: its name and the text of
  // its "value" attribute (null when it has none). The first element of a name is the field.
  void AddField(const char* szName, const char* szValue);
  // The same with the name's length known (szName is still terminated).
  void AddField(const char* szName, size_t iNameLength, const char* szValue);
  // Reads the fields of a record of that class by a table of the class's field names,
  // made once in the order its Exchange asks for them: a field entered finds its place
  // without a search, and reading the record takes the values in turn. Before AddField.
  void UseLayoutOf(const VEventObjectInfo& info);
  // With a layout: the layout in use (an identity only, the same for every record of one
  // class), the layout's field of a name (-1 when the record does not read it) and the
  // entry of a field whose layout field is known (what AddField enters for its name). A
  // caller that meets one name again and again keeps its field per layout and enters it
  // without the name being looked for (szName is read only when iField is none of the
  // layout's fields).
  const void* GetLayoutKey() const { return m_pLayout; }
  int FindLayoutField(const char* szName, size_t iNameLength) const;
  void AddLayoutField(int iField, const char* szName, const char* szValue) {
    if (iField >= 0 && (uint32_t)iField < m_iLayoutFields) EnterLayoutField((uint32_t)iField, szValue);
    else AddOtherField(iField, szName, szValue);
  }
  // With a layout: reads a record of the layout's class as its Exchange would (the same
  // names in the same order, the same values and log lines), by the list the layout keeps
  // of what Exchange asks for and the fields it fills, without the calls. False, with
  // nothing read, without a layout or for a record of another class (then Exchange reads it).
  bool ReadByLayout(VEventObjectInfo& info);
  // Quiet: the values are read alike but nothing is logged; HasHeldBackLog tells
  // whether a log line was held back (reading the same fields again logs it).
  void SetQuiet(bool bQuiet) { m_bQuiet = bQuiet; }
  bool HasHeldBackLog() const { return m_bHeldBack; }
  // The line of the object element that log lines name: a known line, or one that a
  // line counter tells for a byte position only when a log line needs it.
  void SetLine(int iLine);
  void SetLine(const VTextLineCounter* pLines, size_t iPosition);
  int GetLine() const;

  // True when a value refused the record.
  bool IsRefused() const { return m_bRefused; }
  // True when the object has a child element of that name.
  bool HasField(const char* name) const;
  // The slots of the name table looked at so far (without a layout): never more than a
  // few per name entered or looked for, whatever the names.
  size_t GetSlotVisits() const { return m_iSlotVisits; }
  // A name is entered and looked for within this many slots from its hash's slot; the
  // names that find their window taken go to the table's overflow.
  static constexpr uint32_t kWindow = 16;
  // The hash that places a field name in that table (every byte of the name counts).
  static uint32_t Hash(const char* name);
  static uint32_t Hash(const char* name, size_t length);

  void Int(const char* name, int32_t& value) override;
  void UInt(const char* name, uint32_t& value) override;
  void Float(const char* name, float& value) override;
  void Bool(const char* name, int32_t& value) override;
  void Enum(const char* name, int32_t& value, const char* items) override;
  void Text(const char* name, char* text, int size) override;
  void Vec3(const char* name, hkvVec3& value) override;
  void Layer(const char* name, int32_t& bit) override;
  void Bytes(uint8_t* data, int size) override {}

 private:
  // The value text of a field element; null when the element or its value is missing.
  const char* FindValue(const char* name) const;
  // What Int, UInt, .. do with the value text of their field (null when missing).
  void IntFrom(const char* name, const char* text, int32_t& value);
  void UIntFrom(const char* name, const char* text, uint32_t& value);
  void FloatFrom(const char* name, const char* text, float& value);
  void BoolFrom(const char* name, const char* text, int32_t& value);
  void EnumFrom(const char* name, const char* text, int32_t& value, const char* items);
  void TextFrom(const char* name, const char* text, char* field, int size);
  void Vec3From(const char* name, const char* text, hkvVec3& value);
  void LayerFrom(const char* name, const char* text, int32_t& bit);
  void Unreadable(const char* name, const char* value, const char* kind);
  // False, holding the line back, when quiet.
  bool Loud();
  void Refuse(const char* name, const char* value);

  // The object's child elements by name, the first of each name in document order: an
  // open-addressing table, kept per thread and reused (a slot is taken when it carries the
  // reader's generation), so reading a record allocates nothing. A name is only ever
  // placed within its window of slots; the few whose window is taken (names made to
  // share hashes) go to an ordered overflow, so a look-up stays short whatever the names.
  struct Slot {
    const char* m_szName;
    const char* m_szValue;  // its "value" attribute, null when it has none
    uint32_t m_iHash;
    uint32_t m_iGeneration;
  };
  // A field of the layout: its value (null without one) once it was entered.
  struct LayoutField {
    const char* m_szValue;
    uint32_t m_iGeneration;
  };
  // A field outside the layout of the record read.
  struct Other {
    const char* m_szName;
    const char* m_szValue;
  };
  struct Table {
    std::vector<Slot> m_Slots;
    std::map<std::string_view, Slot> m_Overflow;  // of the reader that uses the table
    std::vector<LayoutField> m_LayoutFields;
    std::vector<Other> m_Others;  // of the reader that uses the table, when it reads by a layout
    uint32_t m_iGeneration = 0;
  };
  // The tables readers leave for the next reader (VEventInfoXMLReader.cpp).
  static Table* TakeTable();
  static void GiveBackTable(Table* pTable);
  void Enter(const Slot& entry);
  // The next reader's generation on the table (a slot or field of another is not taken).
  void NextGeneration();
  // A field of the layout entered (the first one of a name is the field).
  void EnterLayoutField(uint32_t iField, const char* szValue) {
    m_iNextField = iField + 1;
    LayoutField& entry = m_pTable->m_LayoutFields[iField];
    if (entry.m_iGeneration != m_pTable->m_iGeneration) entry = {szValue, m_pTable->m_iGeneration};
  }
  // AddLayoutField for a field the record does not read (-1), or one outside the layout.
  void AddOtherField(int iField, const char* szName, const char* szValue);
  void Grow(size_t size);
  const Slot* Find(const char* name) const;
  // Whether a field of that name was entered, and its value.
  bool Lookup(const char* name, const char*& value) const;

  // The field names of a record class (made once per class, kept for the process).
  struct Layout;
  struct Step;
  struct EnumItems;
  // A name its Exchange asks for, in turn, and its field.
  struct Ask {
    const char* m_szName;
    uint32_t m_iField;
  };
  static const Layout* LayoutOf(const VEventObjectInfo& info);

  Table* m_pTable = nullptr;  // the reader's own until it goes (TakeTable)
  uint32_t m_iMask = 0;
  uint32_t m_iCount = 0;
  const Layout* m_pLayout = nullptr;
  uint32_t m_iLayoutFields = 0;  // the fields of m_pLayout
  const Ask* m_pAsks = nullptr;  // its asks
  uint32_t m_iAsks = 0;
  mutable uint32_t m_iNextCall = 0;  // the layout's next field asked for
  uint32_t m_iNextField = 0;         // 1 + the layout's field entered last (0 for none yet)
  bool m_bRefused = false;
  bool m_bQuiet = false;
  bool m_bHeldBack = false;
  mutable size_t m_iSlotVisits = 0;
  mutable int m_iLine = 0;
  mutable const VTextLineCounter* m_pLines = nullptr;  // tells m_iLine when it is first asked
  size_t m_iPosition = 0;
};
