#include "EventObjects/VCheckEventSpawnBox.h"

#include "EventObjects/VCheckEventSpawnBoxInfo.h"
#include "Plugin/DawnReaverQuenvarel.h"

START_VAR_TABLE_BUILDER(VCheckEventSpawnBox, VEventBox)
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_eEvent_Type, "m_eEvent_Type", VULPTYPE_ENUM, "Object Type", "Equilibrium", "Equilibrium,Hidden", 0, 0, "Event_Type")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_fEvent_Rate, "m_fEvent_Rate", VULPTYPE_FLOAT, "Generated event probability, ten thousand minutes rate(10000=100%)", "0.0", nullptr, 0, 0, "Event_Rate")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_fEvent_Delay_Time, "m_fEvent_Delay_Time", VULPTYPE_FLOAT, "Until the event occurs after the delay time", "1.0", nullptr, 0, 0, "Event_Delay_Time")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iEvent_Operation_ID, "m_iEvent_Operation_ID", VULPTYPE_INT, "Operation of the event file", "0", nullptr, 0, 0, "Event_Operation_ID")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_fEvent_Time, "m_fEvent_Time", VULPTYPE_FLOAT, "The event timeout, ms(1seconds = 1000ms)", "1000.0", nullptr, 0, 0, "Event_Time")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iSpawn_Box_ID[0], "m_iSpawn_Box_ID[0]", VULPTYPE_INT, "Spawn_Box ID", "0", nullptr, 0, 0, "Spawn_Box_ID_01")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iSpawn_Box_ID[1], "m_iSpawn_Box_ID[1]", VULPTYPE_INT, "Spawn_Box ID", "0", nullptr, 0, 0, "Spawn_Box_ID_02")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iSpawn_Box_ID[2], "m_iSpawn_Box_ID[2]", VULPTYPE_INT, "Spawn_Box ID", "0", nullptr, 0, 0, "Spawn_Box_ID_03")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iSpawn_Box_ID[3], "m_iSpawn_Box_ID[3]", VULPTYPE_INT, "Spawn_Box ID", "0", nullptr, 0, 0, "Spawn_Box_ID_04")
  DEFINE_EVENT_VAR(VCheckEventSpawnBox, m_iSpawn_Box_ID[4], "m_iSpawn_Box_ID[4]", VULPTYPE_INT, "Spawn_Box ID", "0", nullptr, 0, 0, "Spawn_Box_ID_05")
END_VAR_TABLE

VCheckEventSpawnBox::VCheckEventSpawnBox(const char* szUnused) : VEventBox(15, szUnused) {}

VCheckEventSpawnBox::~VCheckEventSpawnBox() = default;

bool VCheckEventSpawnBox::ApplyInfo(const VEventObjectInfo& info) {
  if (!ApplyBaseInfoOfKind(info, eEventObjectType_Box, 15)) return false;
  const VCheckEventSpawnBoxInfo& r = static_cast<const VCheckEventSpawnBoxInfo&>(info);
  m_eEvent_Type = r.m_eEvent_Type;
  m_fEvent_Rate = r.m_fEvent_Rate;
  m_fEvent_Delay_Time = r.m_fEvent_Delay_Time;
  m_iEvent_Operation_ID = r.m_iEvent_Operation_ID;
  m_fEvent_Time = r.m_fEvent_Time;
  for (int i = 0; i < 5; ++i) m_iSpawn_Box_ID[i] = r.m_iSpawn_Box_ID[i];
  return true;
}
