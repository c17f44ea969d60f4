/*
 * Registers the situation talk entity and describes its editable properties, again as declarations
 * without playback logic. The second string ID, the position and the change time are declared by
 * the class itself; the other properties named here are inherited. A renamed member must be
 * renamed in the table too, because the entries refer to members by name.
 */
#include "CutScene/Talk/VSituationTalk.h"

#include "Base/VArchive.h"
#include "Plugin/DawnReaverQuenvarel.h"

// Type checks at run time follow the parent named here, VCinemaTalk, and not the direct C++ base
// VCinemaTalkLine.
V_IMPLEMENT_SERIAL(VSituationTalk, VCinemaTalk, 0, &g_DawnReaverGameModule)

START_VAR_TABLE(VSituationTalk, VCinemaTalk, "Situation talk", 0, "DawnReaver SituationTalk")
  DEFINE_CATEGORY(VSituationTalk, "2. VSituationTalk Properties")
  DEFINE_VAR_ENUM(VSituationTalk, Entity_Type, "select entity type", "Character", "Character,Monster,Npc,DawnSpirit", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, ObjectTable_ID, "input object table id(Character : 0, Monster : 'tb_Monster ID', Npc : 'tb_Npc ID')", "0", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, SituationStringStep01_ID, "input a table ID 'tb_Cinema_String'", "0", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, SituationStringStep02_ID, "input a table ID 'tb_Cinema_String'", "0", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, SituationPosition, "left(0) or right(1)", "0", 0, 0)
  DEFINE_VAR_FLOAT(VSituationTalk, UIChangeTime, "the time that change face and conversation", "0.0", 0, 0)
  DEFINE_VAR_FLOAT(VSituationTalk, UITotalTime, "the time that total showable time(auto appear&disappear)", "0.0", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, Quest_ID, "input quest table id", "0", 0, 0)
  DEFINE_VAR_INT(VSituationTalk, Maze_EpisodeNumber, "input SituationTalk Sound Load Maze Episode Number", "0", 0, 0)
  DEFINE_CINEMA_TALK_LINE_FACES_AND_VOICES(VSituationTalk)
END_VAR_TABLE
