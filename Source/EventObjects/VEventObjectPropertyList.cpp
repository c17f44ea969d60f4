/*
 * Builds the property tables of the event object classes once and answers lookups on them by class
 * name, type number or record. Small helpers make the single properties, most of them tied to a
 * record member by an accessor function. The Lists constructor joins them into lists chained by
 * base pointers, from VEventObject through VEventBox or VEventPoint to the concrete classes.
 * GetLists runs that constructor on first use and hands the tables out as const, so pointers to
 * lists and properties stay valid as long as the tables live.
 */
#include "EventObjects/VEventObjectPropertyList.h"

#include <cstring>
#include <deque>
#include <strings.h>

#include "EventObjects/VCheckEventSpawnBoxInfo.h"
#include "EventObjects/VCheckMonsterSpawnInfo.h"
#include "EventObjects/VCheckSceneDirectingInfo.h"
#include "EventObjects/VCheckSectorBoxInfo.h"
#include "EventObjects/VCommonPositionBoxInfo.h"
#include "EventObjects/VCutSceneEventBoxInfo.h"
#include "EventObjects/VEscortPointInfo.h"
#include "EventObjects/VInterActionBoxInfo.h"
#include "EventObjects/VLuaFunctionBoxInfo.h"
#include "EventObjects/VMazeEscapeBoxInfo.h"
#include "EventObjects/VMonsterSpawnInfo.h"
#include "EventObjects/VOpenMazeBoxInfo.h"
#include "EventObjects/VPortalBoxInfo.h"
#include "EventObjects/VPortalExitBoxInfo.h"
#include "EventObjects/VQuestMoveCheckBoxInfo.h"
#include "EventObjects/VSectorBoxInfo.h"
#include "EventObjects/VSectorStartBoxInfo.h"
#include "EventObjects/VServerGateBoxInfo.h"
#include "EventObjects/VStartEventBoxInfo.h"
#include "EventObjects/VWayPointInfo.h"

namespace {

typedef VEventObjectProperty P;

// A lambda without captures converts to the plain function pointer FieldFunc. The downcast is
// unchecked: a property may only be used on a record that really is a C, which holds when its list
// was chosen with GetListForRecord.
#define EV_FIELD(C, m) [](VEventObjectInfo& r, int) -> void* { return &static_cast<C&>(r).m; }
// The index comes from m_iFieldIndex and is zero-based and unchecked, so each loop below must stay
// within the member's array size.
#define EV_ELEMENT(C, m) [](VEventObjectInfo& r, int i) -> void* { return &static_cast<C&>(r).m[i]; }
// Expands to two arguments, the accessor and the field size, which fill the field and fieldSize
// parameters of Text. The member must be a char array; for a pointer, sizeof would give the
// pointer's size and texts would be cut to that.
#define EV_TEXT(C, m) EV_FIELD(C, m), (int)sizeof(C::m)

// Common base of the helpers below. Item list, hint, lengths and display name keep their empty
// defaults here and are filled in by the helper that needs them.
P Make(std::string name, int type, std::string def, std::string help, P::eFieldKind kind, P::FieldFunc field, int index = 0) {
  P p;
  p.m_sName = std::move(name);
  p.m_iType = type;
  p.m_sDefault = std::move(def);
  p.m_sHelp = std::move(help);
  p.m_eField = kind;
  p.m_pfnField = field;
  p.m_iFieldIndex = index;
  return p;
}

// FIELD_INT reads and writes the member as int32_t, so it must be a signed 32-bit integer.
P Int(std::string name, std::string def, std::string help, P::FieldFunc field, int index = 0) {
  return Make(std::move(name), P::TYPE_INT, std::move(def), std::move(help), P::FIELD_INT, field, index);
}
// The editor sees the same TYPE_INT as for Int; only the field kind differs, which makes GetValue
// and SetValue use the unsigned conversions.
P UInt(std::string name, std::string def, std::string help, P::FieldFunc field) {
  return Make(std::move(name), P::TYPE_INT, std::move(def), std::move(help), P::FIELD_UINT, field);
}
P Float(std::string name, std::string def, std::string help, P::FieldFunc field, int index = 0) {
  return Make(std::move(name), P::TYPE_FLOAT, std::move(def), std::move(help), P::FIELD_FLOAT, field, index);
}
// A null accessor marks a switch that only the entity has: the kind becomes FIELD_NONE, GetValue
// returns the default and SetValue refuses. With an accessor the member must be an int32_t, not a
// C++ bool, because four bytes are read and written.
P Bool(std::string name, std::string def, std::string help, P::FieldFunc field) {
  return Make(std::move(name), P::TYPE_BOOL, std::move(def), std::move(help), field ? P::FIELD_BOOL : P::FIELD_NONE, field);
}
// The record stores the item's index as int32_t while the property text is the item itself. Only
// the pointer to the list is kept, so the item text must outlive the tables. Reordering a list
// changes what stored indices mean.
P Enum(std::string name, const char* items, std::string def, std::string help, P::FieldFunc field, int index = 0) {
  P p = Make(std::move(name), P::TYPE_ENUM, std::move(def), std::move(help), P::FIELD_ENUM, field, index);
  p.m_szItems = items;
  return p;
}
// Two separate limits are set: fieldSize bounds what SetValue copies into the record, maxLength is
// what the editor accepts. The second may be larger, in which case SetValue cuts the text and logs
// it.
P Text(std::string name, std::string help, P::FieldFunc field, int fieldSize, int hint = 0,
       int maxLength = P::DEFAULT_TEXT_LENGTH) {
  P p = Make(std::move(name), P::TYPE_TEXT, "", std::move(help), P::FIELD_TEXT, field);
  p.m_iFieldSize = fieldSize;
  p.m_iHint = hint;
  p.m_iMaxLength = maxLength;
  return p;
}
// Takes the property by value and returns it, so it can wrap any of the helpers. The name, and
// with it the batch-file element, stays as it was.
P Display(P p, std::string display) {
  p.m_sDisplayName = std::move(display);
  return p;
}

// The format must hold exactly one int conversion. Results over 63 characters would be cut, so
// long names or help texts need a larger buffer.
std::string N(const char* format, int n) {
  char buffer[64];
  snprintf(buffer, sizeof(buffer), format, n);
  return buffer;
}

// Owns the lists and the two index tables that point into them. A copy would still point into the
// original's lists, so GetLists keeps one instance and returns it by reference.
struct Lists {
  // A deque, because adding at its end leaves existing elements in place. The references returned
  // by Add, the base pointers and the index tables rely on this; a vector would move its elements
  // when it grows.
  std::deque<VEventObjectPropertyList> m_All;
  // Indexed by box type number; a type without a list stays null, and GetBoxList then returns null
  // for it.
  const VEventObjectPropertyList* m_pBoxes[eEventBoxType_Max] = {};
  // Indexed by point type number: 0 is VWayPoint, 1 is VEscortPoint.
  const VEventObjectPropertyList* m_pPoints[2] = {};

  // Creates a list and returns a reference that stays good during later calls, so it can serve as
  // the base of the next list. The base must already have been added; null marks the root.
  // shortName may be null.
  VEventObjectPropertyList& Add(const char* cls, const char* title, int flag, const char* shortName,
                                const VEventObjectPropertyList* base, std::vector<P> props) {
    m_All.emplace_back(cls, title, flag, shortName, base);
    m_All.back().m_Properties = std::move(props);
    return m_All.back();
  }

  // The order of the properties in each list is the order GetProperties reports. The order of the
  // Add calls matters only in that a base comes before its derived lists; the slot number on the
  // left decides which type a list belongs to.
  Lists() {
    // The root of the chain: these nine properties come first for boxes and points alike. The
    // defaults here do not initialise a record; GetValue reads a bound integer, float or vector
    // from the record, whatever the default says.
    const VEventObjectPropertyList& object = Add("VEventObject", "CommonProperty", 0, "ObjectBox", nullptr, {
        Int("m_ID", "", "Event Object ID", EV_FIELD(VEventObjectInfo, m_ID)),
        Int("m_iGenerateID", "", "Event Object Unique ID", EV_FIELD(VEventObjectInfo, m_iGenerateID)),
        [] {
          // Built by hand because Enum would use FIELD_ENUM and store the item's index. The editor
          // shows a list here too, but FIELD_LAYER makes SetValue store a bit mask: layer index 2
          // is stored as 4.
          P p = Make("iLayerBitmask", P::TYPE_ENUM, "Common", "Event Object Layer", P::FIELD_LAYER,
                     EV_FIELD(VEventObjectInfo, iLayerBitmask));
          // Fetched once, while the tables are being built; the pointer is kept for good.
          p.m_szItems = GetEventLayerItems();
          return p;
        }(),
        Make("m_vPosTopLeft", P::TYPE_VEC3, "0.0/0.0/0.0",
             "Position of the top-left event object(The value is automatically assigned.)", P::FIELD_VEC3,
             EV_FIELD(VEventObjectInfo, m_vPosTopLeft)),
        Make("m_vPosBottomRight", P::TYPE_VEC3, "0.0/0.0/0.0",
             "Position of the bottom-right event object(The value is automatically assigned.)", P::FIELD_VEC3,
             EV_FIELD(VEventObjectInfo, m_vPosBottomRight)),
        Float("m_fRotation", "0.0", "Rotation of event object(The value is automatically assigned.)",
              EV_FIELD(VEventObjectInfo, m_fRotation)),
        Make("m_vSize", P::TYPE_VEC3, "100.0/100.0/100.0", "Scale of event object", P::FIELD_VEC3,
             EV_FIELD(VEventObjectInfo, m_vSize)),
        Bool("m_bShowCustomEntity", "TRUE", "Visibile of event boject(true or false)", nullptr),
        Make("m_ColorLDR", P::TYPE_COLOR, "0/0/0/255", "Color of event object", P::FIELD_NONE, nullptr),
    });
    // Boxes and points add nothing of their own to the root. The two levels exist as bases for the
    // concrete lists and can be found by name through FindList, but no type number leads to them.
    const VEventObjectPropertyList& box = Add("VEventBox", "", 1, "", &object, {});
    const VEventObjectPropertyList& point = Add("VEventPoint", "", 1, "", &object, {});

    typedef VStartEventBoxInfo Start;
    // Slot numbers must agree with the box type numbers in the records and with the order of
    // s_BoxClassNames, which repeats the class names.
    m_pBoxes[0] = &Add("VStartEventBox", "StartEventBox Property", 4, "StartEventBox", &box, {
        Enum("m_eSpawnType", Start::s_szSpawnTypeItems, "Center", "Select how to spawn event object",
             EV_FIELD(Start, m_eSpawnType)),
    });

    typedef VMonsterSpawnInfo Spawn;
    // Assembled in pieces to keep a fixed order: 30 numbered entries, 17 single ones, 5 script
    // thresholds, then 8 more, 60 in all on top of the nine inherited ones.
    std::vector<P> spawn;
    // Names count from 1 and array elements from 0, hence n - 1: m_iMonsterID1 is element 0 and
    // m_iMonsterID10 is element 9. Type, ID and chance of one number stay next to each other.
    for (int n = 1; n <= 10; ++n) {
      spawn.push_back(Enum(N("m_eType%d", n), Spawn::s_szSpawnTypeItems, "Monster", "Monster Spawn Type",
                           EV_ELEMENT(Spawn, m_eType), n - 1));
      spawn.push_back(Int(N("m_iMonsterID%d", n), "0", "Monster ID", EV_ELEMENT(Spawn, m_iMonsterID), n - 1));
      // The first entry of each group of three defaults to the full chance: n = 1, 4, 7 and 10
      // give \"10000\", the others \"0\".
      spawn.push_back(Int(N("m_iChance%d", n), (n % 3 == 1) ? "10000" : "0", "Monster Chance(0~10000)",
                          EV_ELEMENT(Spawn, m_iChance), n - 1));
    }
    // The vector is filled, appended to spawn and then reused for the last block, so each insert
    // must come before the next assignment.
    std::vector<P> spawnRest = {
        Enum("m_eCreationPositionType", Spawn::s_szCreationPositionTypeItems, "Center", "Creation Position Type",
             EV_FIELD(Spawn, m_eCreationPositionType)),
        Enum("m_eMoveType", Spawn::s_szMoveTypeItems, "Static", "Move Type", EV_FIELD(Spawn, m_eMoveType)),
        Enum("m_eCreationCondition", Spawn::s_szCreationConditionItems, "Immediate", "Condition of Creation",
             EV_FIELD(Spawn, m_eCreationCondition)),
        Text("m_CreationEffectFile", "EffectFile", EV_TEXT(Spawn, m_CreationEffectFile), P::HINT_FILEPATH),
        Float("m_fWaitCreationDelayTime", "0.0",
              "If Condition of Creation is 'WaitSignal', Determine whether the signal being generated in a few seconds",
              EV_FIELD(Spawn, m_fWaitCreationDelayTime)),
        Float("m_fWaitCreationSequenceTime", "0.0",
              "If Condition of Creation is 'WaitSignal', Determines whether every few seconds sequentially generated",
              EV_FIELD(Spawn, m_fWaitCreationSequenceTime)),
        Int("m_iWaitCreationMaxWave", "0",
            "If Condition of Creation is 'WaitSignal', Not waiting for the signal to determine the maximum of times.",
            EV_FIELD(Spawn, m_iWaitCreationMaxWave)),
        Int("m_iMaxEntityCount", "0",
            "The maximum number of objects that can be created. If Condition of Creation is 'WaitSignal', And let not "
            "exceed more than the maximum number of objects when creating objects.",
            EV_FIELD(Spawn, m_iMaxEntityCount)),
        Enum("m_eWaitCreationSequenceType", Spawn::s_szWaitCreationSequenceTypeItems, "All",
             "Whether the spins in order from 1 to 3 monsters that spawn at a time set when you create a sequence "
             "generated.",
             EV_FIELD(Spawn, m_eWaitCreationSequenceType)),
        Int("m_iWaypoint", "0", "Waypoint ID", EV_FIELD(Spawn, m_iWaypoint)),
        Int("m_iAggroGroupID", "0", "AggroGroupID", EV_FIELD(Spawn, m_iAggroGroupID)),
        Int("m_iAggroDistance", "0", "AggroDistance", EV_FIELD(Spawn, m_iAggroDistance)),
        Int("m_iAggroMaxCount", "0", "AggroMaxCount", EV_FIELD(Spawn, m_iAggroMaxCount)),
        Float("m_fLookRatio", "1.0", "Multiplying the value of Sight", EV_FIELD(Spawn, m_fLookRatio)),
        Bool("m_bShowSight", "FALSE", "View the sight will be displayed?", nullptr),
        Text("m_szObjectKey", "ObjectKey", EV_TEXT(Spawn, m_szObjectKey)),
        Enum("m_eScriptType", Spawn::s_szScriptTypeItems, "None", "Scene script call type", EV_FIELD(Spawn, m_eScriptType)),
    };
    spawn.insert(spawn.end(), spawnRest.begin(), spawnRest.end());
    // The five thresholds follow m_eScriptType, whose HP setting they belong to; m_iCheckScriptHP1
    // is element 0.
    for (int n = 1; n <= 5; ++n)
      spawn.push_back(Int(N("m_iCheckScriptHP%d", n), "0",
                          "if Scene script call type is HP, the event box being run. HP(100 = 100%)",
                          EV_ELEMENT(Spawn, m_iCheckScriptHP), n - 1));
    // Assignment replaces the 17 entries already copied into spawn; appending here instead would
    // list them twice.
    spawnRest = {
        Int("m_iSectorID", "0", "ID of the associated sectors(auto editable)", EV_FIELD(Spawn, m_iSectorID)),
        Text("m_ChangeSpawnAction", "Enter the name you used when creating the spawn action.",
             EV_TEXT(Spawn, m_ChangeSpawnAction)),
        Int("m_ProtectionTarget", "0", "Specifies the ID of the destination specified by the box spawn protected.",
            EV_FIELD(Spawn, m_ProtectionTarget)),
        Float("m_RespawnTime", "1.0",
              "Unit [ms] (Specifies whether to create a monster, who died after a few seconds. Value of 0 is not used "
              "for the responder.)",
              EV_FIELD(Spawn, m_RespawnTime)),
        Int("m_iStep", "1", "Step index of monster spawn", EV_FIELD(Spawn, m_iStep)),
        Enum("m_eRespawnType", Spawn::s_szRespawnTypeItems, "None", "Monster Respawn Type", EV_FIELD(Spawn, m_eRespawnType)),
        Int("m_iRespawnCondition", "0", "Respawn Condition ID", EV_FIELD(Spawn, m_iRespawnCondition)),
        Int("m_iGroupID", "0", "GroupID", EV_FIELD(Spawn, m_iGroupID)),
    };
    spawn.insert(spawn.end(), spawnRest.begin(), spawnRest.end());
    // spawn is moved into the list and must not be read afterwards.
    m_pBoxes[1] = &Add("VMonsterSpawnBox", "MonsterSpawnBox Property", 4, "MonsterSpawnBox", &box, std::move(spawn));

    typedef VCheckMonsterSpawnInfo CheckSpawn;
    // Three single properties, then the ten box IDs from the loop below.
    std::vector<P> checkSpawn = {
        Enum("m_eType", CheckSpawn::s_szTypeItems, "PC", "CheckType", EV_FIELD(CheckSpawn, m_eType)),
        Int("m_iLoopCount", "0", "LoopCount", EV_FIELD(CheckSpawn, m_iLoopCount)),
        Int("m_iEntityID", "0",
            "Target ID to work with this box to collide (as CheckType and find the target in combination)",
            EV_FIELD(CheckSpawn, m_iEntityID)),
    };
    // These names carry the zero-based index in brackets, so no shift is needed: m_iCheckBox[9] is
    // element 9. In a batch file the brackets go and it becomes m_iCheckBox_9, so the spelling
    // here also fixes the file format.
    for (int i = 0; i < 10; ++i)
      checkSpawn.push_back(Int(N("m_iCheckBox[%d]", i), "0", N("CheckBoxID%d", i), EV_ELEMENT(CheckSpawn, m_iCheckBox), i));
    m_pBoxes[2] = &Add("VCheckMonsterSpawnBox", "CheckMonsterSpawnBox Property", 4, "CheckMonsterSpawnBox", &box,
                       std::move(checkSpawn));

    typedef VOpenMazeBoxInfo Maze;
    // Lists whose properties are all single entries are written in place; only those with numbered
    // runs are put together in a vector first.
    m_pBoxes[3] = &Add("VOpenMazeBox", "OpenMaze Property", 4, "OpenMazeBox", &box, {
        Int("m_iGUI", "0", "GUI", EV_FIELD(Maze, m_iGUI)),
        Float("m_fCloseWidth", "100.0", "CloseWidth", EV_FIELD(Maze, m_fCloseWidth)),
        Float("m_fCloseLength", "100.0", "CloseLength", EV_FIELD(Maze, m_fCloseLength)),
    });

    typedef VCheckSceneDirectingInfo Directing;
    // The Lua text carries the file-path hint, unlike the function name of VLuaFunctionBox, which
    // is a plain text.
    m_pBoxes[4] = &Add("VCheckSceneDirectingBox", "CheckSceneDirectingBox Property", 4, "CheckSceneDirectingBox", &box, {
        Enum("m_eType", Directing::s_szTypeItems, "PC", "CheckType", EV_FIELD(Directing, m_eType)),
        Int("m_iLoopCount", "0", "LoopCount", EV_FIELD(Directing, m_iLoopCount)),
        Int("m_iCheckID", "0", "CheckID", EV_FIELD(Directing, m_iCheckID)),
        Text("m_szLua", "Lua", EV_TEXT(Directing, m_szLua), P::HINT_FILEPATH),
    });

    typedef VPortalBoxInfo Portal;
    // The single entries come first; the loops then append the numbered sectors, and two counters
    // close the list.
    std::vector<P> portal = {
        Bool("m_bShowGUI", "FALSE", "Visible of GUI(True or False)", EV_FIELD(Portal, m_bShowGUI)),
        Int("m_iGUI", "0", "ID of 'tb_Maze_Entry_Gui'", EV_FIELD(Portal, m_iGUI)),
        Enum("m_eJumpType", Portal::s_szJumpTypeItems, "Field", "moving type", EV_FIELD(Portal, m_eJumpType)),
        Int("m_iJumpMap", "0", "Jump map ID", EV_FIELD(Portal, m_iJumpMap)),
        Int("m_iJump", "0", "m_ID of VStartEventBox be moved", EV_FIELD(Portal, m_iJump)),
        Enum("m_eEffectType", Portal::s_szEffectTypeItems, "Enable",
             "An initial activation state of the portal(Enable of Disable)", EV_FIELD(Portal, m_eEffectType)),
        Text("m_szDisableEffect", "Output of the non-active state VFX resource path", EV_TEXT(Portal, m_szDisableEffect),
             P::HINT_FILEPATH),
        Text("m_szEnableEffect", "Output of the active state VFX resource path", EV_TEXT(Portal, m_szEnableEffect),
             P::HINT_FILEPATH),
        Int("m_iUIString", "0", "UI String", EV_FIELD(Portal, m_iUIString)),
        Int("m_iNextSectorID", "0", "ID of next sector", EV_FIELD(Portal, m_iNextSectorID)),
        Bool("m_bCallScript", "FALSE", "Will you call the script?", EV_FIELD(Portal, m_bCallScript)),
        UInt("m_uiOpenEpisode", "0", "Hold or break the episode activation", EV_FIELD(Portal, m_uiOpenEpisode)),
        UInt("m_uiCompleteEpisode", "0", "Deactivated upon completion of the episode", EV_FIELD(Portal, m_uiCompleteEpisode)),
        Float("m_fStringOffsetX", "0.0", "UI String Offset X", EV_FIELD(Portal, m_fStringOffsetX)),
        Float("m_fStringOffsetY", "0.0", "UI String Offset Y", EV_FIELD(Portal, m_fStringOffsetY)),
        Float("m_fStringOffsetZ", "0.0", "UI String Offset Z", EV_FIELD(Portal, m_fStringOffsetZ)),
    };
    // All five IDs come before the five chances, rather than in pairs as with the monster entries.
    // The same number joins them: m_iClearSectorID2 and m_fClearSectorChance2 are both element 1
    // of their arrays.
    for (int n = 1; n <= 5; ++n)
      portal.push_back(Int(N("m_iClearSectorID%d", n), "0", N("ClearSectorID %d", n), EV_ELEMENT(Portal, m_iClearSectorID), n - 1));
    for (int n = 1; n <= 5; ++n)
      portal.push_back(Float(N("m_fClearSectorChance%d", n), "0.0", N("ClearSector Chance %d", n),
                             EV_ELEMENT(Portal, m_fClearSectorChance), n - 1));
    // Added after the loops so that they follow the numbered entries in the reported order.
    portal.push_back(Int("m_iMaxUserCount", "0", "MaxUserCount", EV_FIELD(Portal, m_iMaxUserCount)));
    portal.push_back(Int("m_iMaxTimeCount", "0", "MaxTimeCount", EV_FIELD(Portal, m_iMaxTimeCount)));
    m_pBoxes[5] = &Add("VPortalBox", "PortalBox Property", 4, "PortalBox", &box, std::move(portal));

    // Slot 16 although it is added here, beside the portal it refers to by ID. The position in the
    // source has no effect on the type number.
    m_pBoxes[16] = &Add("VPortalExitBox", "PortalExitBox Property", 4, "PortalExitBox", &box, {
        Int("m_iParentPortalBoxID", "0", "PortalBox ID of connected.", EV_FIELD(VPortalExitBoxInfo, m_iParentPortalBoxID)),
    });

    typedef VCommonPositionBoxInfo Common;
    // The accessors cast to the record class of this slot. When a block is copied for a new type,
    // the class in each EV_FIELD has to change too, since the compiler accepts any record class
    // that has a member of that name.
    m_pBoxes[6] = &Add("VCommonPositionBox", "CommonPositionBox Property", 4, "CommonPositionBox", &box, {
        Enum("m_eEntityType", Common::s_szEntityTypeItems, "PC", "EntityType", EV_FIELD(Common, m_eEntityType)),
        Int("m_iEntityID", "0", "0", EV_FIELD(Common, m_iEntityID)),
        Int("m_iGroup", "0", "0", EV_FIELD(Common, m_iGroup)),
    });

    typedef VSectorBoxInfo Sector;
    // m_iSectorExitType is an enumeration despite its prefix, so its text is an item such as
    // \"Portal\" and not a number.
    std::vector<P> sector = {
        Enum("m_eType", Sector::s_szTypeItems, "General", "Type", EV_FIELD(Sector, m_eType)),
        Text("m_szEnterLua", "EnterLua", EV_TEXT(Sector, m_szEnterLua), P::HINT_FILEPATH),
        Enum("m_eClearType", Sector::s_szClearTypeItems, "Kill", "ClearType", EV_FIELD(Sector, m_eClearType)),
        Int("m_iClearKillRatio", "0", "0", EV_FIELD(Sector, m_iClearKillRatio)),
        Text("m_szClearLua", "ClearLua", EV_TEXT(Sector, m_szClearLua), P::HINT_FILEPATH),
        Int("m_iSectorTitle", "0", "Title to be displayed on the screen when entering the sector",
            EV_FIELD(Sector, m_iSectorTitle)),
        Enum("m_iSectorExitType", Sector::s_szSectorExitTypeItems, "Portal", "Type of exit sector",
             EV_FIELD(Sector, m_iSectorExitType)),
        Int("m_iSectorExitID", "0", "ID of exit sector", EV_FIELD(Sector, m_iSectorExitID)),
        Int("m_iRelativeSectorID", "0", "ID of ralative sector(for monster spwan)", EV_FIELD(Sector, m_iRelativeSectorID)),
    };
    // The number sits inside the name: n = 3 gives m_iConditionKillRatio_3Step, bound to element
    // 2.
    for (int n = 1; n <= 5; ++n)
      sector.push_back(Int(N("m_iConditionKillRatio_%dStep", n), "0", N("Sectors within the monster kill ratio(%dStep)", n),
                           EV_ELEMENT(Sector, m_iConditionKillRatio), n - 1));
    m_pBoxes[7] = &Add("VSectorBox", "SectorBox Property", 4, "SectorBox", &box, std::move(sector));

    typedef VCheckSectorBoxInfo CheckSector;
    m_pBoxes[8] = &Add("VCheckSectorBox", "CheckSectorBox Property", 4, "CheckSectorBox", &box, {
        Int("m_iCheckSector", "0", "0", EV_FIELD(CheckSector, m_iCheckSector)),
        Text("m_szLua", "Lua", EV_TEXT(CheckSector, m_szLua), P::HINT_FILEPATH),
        Int("m_iCheckGate", "0", "0", EV_FIELD(CheckSector, m_iCheckGate)),
    });

    typedef VServerGateBoxInfo Gate;
    m_pBoxes[9] = &Add("VServerGateBox", "ServerGateBox Property", 4, "ServerGateBox", &box, {
        Enum("m_eType", Gate::s_szTypeItems, "Open", "Type", EV_FIELD(Gate, m_eType)),
        Int("m_iNextSectorID", "0", "ID of next sector", EV_FIELD(Gate, m_iNextSectorID)),
        Int("m_iSectorID", "0", "ID of the associated sectors(auto editable)", EV_FIELD(Gate, m_iSectorID)),
    });

    m_pBoxes[10] = &Add("VMazeEscapeBox", "MazeEscapeBox Property", 4, "MazeEscapeBox", &box, {
        Int("m_iField", "0", "Field ID", EV_FIELD(VMazeEscapeBoxInfo, m_iField)),
        Int("m_iEventObject", "0", "ID of Event Object.", EV_FIELD(VMazeEscapeBoxInfo, m_iEventObject)),
    });

    typedef VLuaFunctionBoxInfo Lua;
    m_pBoxes[11] = &Add("VLuaFunctionBox", "LuaFunctionBox Property", 4, "LuaFunctionBox", &box, {
        Enum("m_eType", Lua::s_szTypeItems, "Self", "Type of Target", EV_FIELD(Lua, m_eType)),
        Text("m_szFunction", "LuaFunction", EV_TEXT(Lua, m_szFunction)),
        Int("m_iCheckID", "0", "ID of Monster or NPC for check.", EV_FIELD(Lua, m_iCheckID)),
    });

    typedef VInterActionBoxInfo Interaction;
    // Display changes only the shown name to \"Interaction Key\"; lookups and files still use
    // m_sObjectKey.
    m_pBoxes[12] = &Add("VInterActionBox", "InterActionBox Property", 4, "InterActionBox", &box, {
        Int("m_iInteractionID", "0", "Interactive table ID", EV_FIELD(Interaction, m_iInteractionID)),
        Display(Text("m_sObjectKey", "Interactive ObjectKey", EV_TEXT(Interaction, m_sObjectKey)), "Interaction Key"),
    });

    m_pBoxes[13] = &Add("VQuestMoveCheckBox", "QuestMoveCheckBox Property", 4, "QuestMoveCheckBox", &box, {
        UInt("m_uiEpisodeCondition", "0", "Episode complete condition",
             EV_FIELD(VQuestMoveCheckBoxInfo, m_uiEpisodeCondition)),
    });

    // The editor limit is 128 instead of the usual 512, and the 0 before it is the hint, which has
    // to be written out to reach maxLength. The record field's own size still comes from EV_TEXT.
    m_pBoxes[14] = &Add("VCutSceneEventBox", "CutScene Property", 0, nullptr, &box, {
        Text("m_strPath", "File path to the keotsin event", EV_TEXT(VCutSceneEventBoxInfo, m_strPath), 0, 128),
    });

    typedef VCheckEventSpawnBoxInfo EventSpawn;
    // Each property here has a display name of its own, while FindProperty goes on matching the m_
    // names.
    std::vector<P> eventSpawn = {
        Display(Enum("m_eEvent_Type", EventSpawn::s_szEvent_TypeItems, "Equilibrium", "Object Type",
                     EV_FIELD(EventSpawn, m_eEvent_Type)), "Event_Type"),
        Display(Float("m_fEvent_Rate", "0.0", "Generated event probability, ten thousand minutes rate(10000=100%)",
                      EV_FIELD(EventSpawn, m_fEvent_Rate)), "Event_Rate"),
        Display(Float("m_fEvent_Delay_Time", "1.0", "Until the event occurs after the delay time",
                      EV_FIELD(EventSpawn, m_fEvent_Delay_Time)), "Event_Delay_Time"),
        Display(Int("m_iEvent_Operation_ID", "0", "Operation of the event file", EV_FIELD(EventSpawn, m_iEvent_Operation_ID)),
                "Event_Operation_ID"),
        Display(Float("m_fEvent_Time", "1000.0", "The event timeout, ms(1seconds = 1000ms)", EV_FIELD(EventSpawn, m_fEvent_Time)),
                "Event_Time"),
    };
    // The two numberings differ on purpose of use: m_iSpawn_Box_ID[0] is element 0 but is shown as
    // Spawn_Box_ID_01, and the last, [4], as Spawn_Box_ID_05.
    for (int i = 0; i < 5; ++i)
      eventSpawn.push_back(Display(Int(N("m_iSpawn_Box_ID[%d]", i), "0", "Spawn_Box ID", EV_ELEMENT(EventSpawn, m_iSpawn_Box_ID), i),
                                   N("Spawn_Box_ID_%02d", i + 1)));
    m_pBoxes[15] = &Add("VCheckEventSpawnBox", "CheckEventSpawnBox Property", 4, "CheckEventSpawnBox", &box,
                        std::move(eventSpawn));

    // A type without properties of its own still needs a list. With it GetBoxList gives a result
    // other than null, and GetProperties returns the nine common properties.
    m_pBoxes[17] = &Add("VPersonalShopAreaBox", "VPersonalShopAreaBox Property", 0, nullptr, &box, {});
    m_pBoxes[18] = &Add("VSafeAreaBox", "SafeAreaBox Property", 4, "SafeAreaBox", &box, {});
    m_pBoxes[19] = &Add("VSectorStartBox", "SectorStartBox Property", 4, "SectorStartBox", &box, {
        Display(Int("m_nSectorID", "0", "SectorID", EV_FIELD(VSectorStartBoxInfo, m_nSectorID)), "SectorID"),
    });
    m_pBoxes[20] = &Add("VSocialItemExcludeBox", "VSocialItemExcludeBox Property", 0, nullptr, &box, {});

    typedef VWayPointInfo Way;
    // Kept as a reference because the escort point below uses this list as its base.
    const VEventObjectPropertyList& way = Add("VWayPoint", "WayPointProperty", 4, "WayPoint", &point, {
        Enum("m_eType", Way::s_szTypeItems, "None", "Type", EV_FIELD(Way, m_eType)),
        Enum("m_eBattleType", Way::s_szBattleTypeItems, "None", "BattleType", EV_FIELD(Way, m_eBattleType)),
        Int("m_iBeforePoint", "0", "BeforeWayPoint", EV_FIELD(Way, m_iBeforePoint)),
        Int("m_iNextPoint", "0", "NextWayPoint", EV_FIELD(Way, m_iNextPoint)),
        Int("m_iNextPoint2", "0", "NextWayPoint2", EV_FIELD(Way, m_iNextPoint2)),
        Int("m_iNextPoint3", "0", "NextWayPoint3", EV_FIELD(Way, m_iNextPoint3)),
        Int("m_iNextPoint4", "0", "NextWayPoint4", EV_FIELD(Way, m_iNextPoint4)),
        Text("m_szIdleAction", "IdleAction", EV_TEXT(Way, m_szIdleAction)),
        UInt("m_uiIdleActionRatio", "0", "IdleActionRatio", EV_FIELD(Way, m_uiIdleActionRatio)),
        UInt("m_uiDelayTime", "0", "unit[ms]", EV_FIELD(Way, m_uiDelayTime)),
        Int("m_RepeatCount", "0", "0 : endlessloop, 1 ~ 100 : oder to move by input count.", EV_FIELD(Way, m_RepeatCount)),
    });
    m_pPoints[0] = &way;
    typedef VEscortPointInfo Escort;
    // Its base is the waypoint list, not VEventPoint, so an escort point has 9 + 0 + 11 + 3 = 23
    // properties. The inherited accessors cast the record to VWayPointInfo, so VEscortPointInfo
    // has to derive from it.
    m_pPoints[1] = &Add("VEscortPoint", "EscortPointProperty", 4, "EscortPoint", &way, {
        Text("m_szFunction", "LuaFunction", EV_TEXT(Escort, m_szFunction)),
        Text("m_sEnableEffectPath", "OnEffect", EV_TEXT(Escort, m_sEnableEffectPath)),
        Text("m_sDisableEffectPath", "OffEffect", EV_TEXT(Escort, m_sDisableEffectPath)),
    });
  }
};

// A function-local static is built on the first call, and the language makes that initialisation
// happen once even when threads arrive together.
const Lists& GetLists() {
  static const Lists s_lists;
  return s_lists;
}

// Names by box type number, readable without building the tables. A new box type needs an entry
// here and a slot in Lists at the same index.
const char* const s_BoxClassNames[eEventBoxType_Max] = {
    "VStartEventBox",     "VMonsterSpawnBox",    "VCheckMonsterSpawnBox", "VOpenMazeBox",         "VCheckSceneDirectingBox",
    "VPortalBox",         "VCommonPositionBox",  "VSectorBox",            "VCheckSectorBox",      "VServerGateBox",
    "VMazeEscapeBox",     "VLuaFunctionBox",     "VInterActionBox",       "VQuestMoveCheckBox",   "VCutSceneEventBox",
    "VCheckEventSpawnBox", "VPortalExitBox",     "VPersonalShopAreaBox",  "VSafeAreaBox",         "VSectorStartBox",
    "VSocialItemExcludeBox"};

}  // namespace

// Collects the properties from the root down, so the common ones precede those of the concrete
// class. The vector is new on each call, but its pointers refer to the lists themselves.
std::vector<const VEventObjectProperty*> VEventObjectPropertyList::GetProperties() const {
  std::vector<const VEventObjectProperty*> out;
  if (m_pBase) out = m_pBase->GetProperties();
  for (const VEventObjectProperty& p : m_Properties) out.push_back(&p);
  return out;
}

// Searches from the concrete class up to the root, so a property of a derived class would win over
// a base one of the same name. The match is case-sensitive and uses the property name:
// m_iCheckBox[0] is found, its element name m_iCheckBox_0 is not.
const VEventObjectProperty* VEventObjectPropertyList::FindProperty(const char* szName) const {
  if (!szName) return nullptr;
  for (const VEventObjectProperty& p : m_Properties)
    if (p.m_sName == szName) return &p;
  return m_pBase ? m_pBase->FindProperty(szName) : nullptr;
}

// Ignores case, unlike FindProperty. The base lists VEventObject, VEventBox and VEventPoint are
// found as well, so a result need not stand for a type that a record can have.
const VEventObjectPropertyList* VEventObjectPropertyList::FindList(const char* szClassName) {
  if (!szClassName) return nullptr;
  for (const VEventObjectPropertyList& list : GetLists().m_All)
    if (strcasecmp(list.GetClassName(), szClassName) == 0) return &list;
  return nullptr;
}

// The range check comes before the tables are touched, so a negative or too large type number from
// a record gives null.
const VEventObjectPropertyList* VEventObjectPropertyList::GetBoxList(int iBoxType) {
  return (iBoxType >= 0 && iBoxType < eEventBoxType_Max) ? GetLists().m_pBoxes[iBoxType] : nullptr;
}

const VEventObjectPropertyList* VEventObjectPropertyList::GetPointList(int iPointType) {
  return (iPointType >= 0 && iPointType < 2) ? GetLists().m_pPoints[iPointType] : nullptr;
}

// Picks the table by object type, since box and point numbers both start at 0: number 1 is
// VMonsterSpawnBox for a box and VEscortPoint for a point. Any other object type gives null, which
// callers must expect.
const VEventObjectPropertyList* VEventObjectPropertyList::GetListForRecord(const VEventObjectInfo& info) {
  if (info.m_eObjectType == eEventObjectType_Box) return GetBoxList(info.GetTypeNumber());
  if (info.m_eObjectType == eEventObjectType_Point) return GetPointList(info.GetTypeNumber());
  return nullptr;
}

const char* VEventObjectPropertyList::GetBoxClassName(int iBoxType) {
  return (iBoxType >= 0 && iBoxType < eEventBoxType_Max) ? s_BoxClassNames[iBoxType] : nullptr;
}

// Must agree with the slots of m_pPoints; numbers other than 0 and 1 give null.
const char* VEventObjectPropertyList::GetPointClassName(int iPointType) {
  return iPointType == 0 ? "VWayPoint" : (iPointType == 1 ? "VEscortPoint" : nullptr);
}
