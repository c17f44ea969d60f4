/*
 * Makes the operation talk entity known to the engine's type system and lists its properties for
 * the editor. It holds no playback logic: the table ties property names, labels and default texts
 * to members. The three mouth times are the class's own members, while the other properties named
 * here are inherited.
 */
#include "CutScene/Talk/VOperationTalk.h"

#include "Base/VArchive.h"
#include "Plugin/DawnReaverQuenvarel.h"

// The parent named here and in the table is VCinemaTalk, although the class derives directly from
// VCinemaTalkLine, so the inherited line properties are listed in this table.
V_IMPLEMENT_SERIAL(VOperationTalk, VCinemaTalk, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VOperationTalk, VCinemaTalk, "Operation talk", 0, "DawnReaver OperationTalk")
  DEFINE_CATEGORY(VOperationTalk, "2. VOperationTalk Properties")
  DEFINE_VAR_ENUM(VOperationTalk, Entity_Type, "select entity type", "Character", "Character,Monster,Npc,DawnSpirit", 0, 0)
  DEFINE_VAR_INT(VOperationTalk, ObjectTable_ID, "input object table id(Character : 0, Monster : 'tb_Monster ID', Npc : 'tb_Npc ID')", "0", 0, 0)
  DEFINE_VAR_INT(VOperationTalk, SituationStringStep01_ID, "input a table ID 'tb_Cinema_String'", "0", 0, 0)
  DEFINE_VAR_FLOAT(VOperationTalk, MouthDelayTime, "mouth delay time", "0.0", 0, 0)
  DEFINE_VAR_FLOAT(VOperationTalk, MouthStopTime, "mouth delay time", "0.0", 0, 0)
  DEFINE_VAR_FLOAT(VOperationTalk, MouthResumeTime, "mouth delay time", "0.0", 0, 0)
  DEFINE_VAR_FLOAT(VOperationTalk, UITotalTime, "mouth delay time", "0.0", 0, 0)
  DEFINE_VAR_INT(VOperationTalk, Quest_ID, "input quest table id", "0", 0, 0)
  DEFINE_VAR_INT(VOperationTalk, Maze_EpisodeNumber, "input OperationTalk Sound Load Maze Episode Number", "0", 0, 0)
  DEFINE_CINEMA_TALK_LINE_FACES_AND_VOICES(VOperationTalk)
END_VAR_TABLE
