/*
 * Passes the portal record's fields one by one to an exchange object, base box fields first, each
 * under a fixed element name. The numbered clear sector fields take their names from two tables
 * that run parallel to the arrays.
 */
#include "EventObjects/VPortalBoxInfo.h"

#include "EventObjects/IVEventInfoExchange.h"

namespace {
// Element names of the numbered fields.
const char* const kClearSectorIDNames[] = {
    "m_iClearSectorID1", "m_iClearSectorID2", "m_iClearSectorID3", "m_iClearSectorID4", "m_iClearSectorID5"};
// Entry i names slot i of m_fClearSectorChance, so the table needs five entries in slot order.
const char* const kClearSectorChanceNames[] = {
    "m_fClearSectorChance1", "m_fClearSectorChance2", "m_fClearSectorChance3", "m_fClearSectorChance4",
    "m_fClearSectorChance5"};
}  // namespace

void VPortalBoxInfo::Exchange(IVEventInfoExchange& ex) {
  VEventBoxInfo::Exchange(ex);
  ex.Bool("m_bShowGUI", m_bShowGUI);
  ex.Int("m_iGUI", m_iGUI);
  ex.Enum("m_eJumpType", m_eJumpType, s_szJumpTypeItems);
  ex.Int("m_iJumpMap", m_iJumpMap);
  ex.Int("m_iJump", m_iJump);
  ex.Enum("m_eEffectType", m_eEffectType, s_szEffectTypeItems);
  // sizeof gives the full 128 bytes because the member is an array; with a pointer it would give
  // the pointer's size.
  ex.Text("m_szDisableEffect", m_szDisableEffect, (int)sizeof(m_szDisableEffect));
  ex.Text("m_szEnableEffect", m_szEnableEffect, (int)sizeof(m_szEnableEffect));
  ex.Int("m_iUIString", m_iUIString);
  ex.Int("m_iNextSectorID", m_iNextSectorID);
  ex.Bool("m_bCallScript", m_bCallScript);
  ex.UInt("m_uiOpenEpisode", m_uiOpenEpisode);
  ex.UInt("m_uiCompleteEpisode", m_uiCompleteEpisode);
  ex.Float("m_fStringOffsetX", m_fStringOffsetX);
  ex.Float("m_fStringOffsetY", m_fStringOffsetY);
  ex.Float("m_fStringOffsetZ", m_fStringOffsetZ);
  // Names count from 1, slots from 0: i = 0 goes out as m_iClearSectorID1, i = 4 as
  // m_iClearSectorID5.
  for (int i = 0; i < 5; ++i) {
    ex.Int(kClearSectorIDNames[i], m_iClearSectorID[i]);
  }
  for (int i = 0; i < 5; ++i) {
    ex.Float(kClearSectorChanceNames[i], m_fClearSectorChance[i]);
  }
  ex.Int("m_iMaxUserCount", m_iMaxUserCount);
  ex.Int("m_iMaxTimeCount", m_iMaxTimeCount);
}
