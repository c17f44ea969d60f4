// An event batch file held in memory: every record of the file by its unique
// identifier (the ID table), and per level 0..27 a lazily built table of
// copies of the records that belong to that level.
#pragma once

#include "EventObjects/VBaseResourceLump.h"
#include "EventObjects/VEventInfoTable.h"

class VEventObjectResource : public VBaseResourceLump {
 public:
  explicit VEventObjectResource(VResourceManager* pParentManager = nullptr);
  ~VEventObjectResource() override;
  VEventObjectResource(const VEventObjectResource&) = delete;
  VEventObjectResource& operator=(const VEventObjectResource&) = delete;

  // Reads the file afresh into empty tables. A name that begins with one "\" or
  // "/" is read without it. False, with every table empty, when the file cannot
  // be read. (The manager calls it through DoReload, which keeps the loaded flag.)
  // The reading's warnings and log lines are calls out: the resource holds itself
  // across them, so a host that lets go of it there frees it once the reload is over.
  bool Reload() override;
  // Releases every record and every copy; all tables are empty afterwards.
  bool Unload() override;

  // Reads a batch file, found through the file layer, into the table (records
  // read so far stay when it fails half-way). False when the file is missing or
  // is not well-formed XML.
  static bool ReadBatchFile(const char* szFileName, VEventInfoTable& table);

  // The records of a level: the Common records and those of the layers in the
  // mask, one per m_ID (the higher layer bit wins), each a copy whose unique
  // identifier is (level + 1) * 100000 + m_ID. The table is built on the first
  // call that finds it empty and answered unchanged afterwards, whatever the
  // mask. A negative mask answers the ID table itself. A level outside 0..27
  // answers an empty table and logs. With bRemember the level becomes the
  // current level. A record whose identifier does not fit the level is left out
  // and logged once the table is made: log lines are calls out, where a host may
  // let go of the resource, so the caller holds it while it uses the answer.
  const VEventInfoTable& GetLevelInfoTable(int iLevel, bool bRemember, int iLayerMask);
  const VEventInfoTable& GetIDTable() const { return m_IDTable; }
  // The level last asked for with bRemember; -1 before.
  int GetCurrentLevel() const { return m_iCurrentLevel; }

 private:
  void ClearTables();

  VEventInfoTable m_IDTable;
  int m_iCurrentLevel = -1;
  VEventInfoTable m_LevelTables[EVENT_LEVEL_COUNT];
  const VEventInfoTable m_EmptyTable;
};

typedef VSmartPtr<VEventObjectResource> VEventObjectResourcePtr;
