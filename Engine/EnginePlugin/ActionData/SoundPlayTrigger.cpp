/*
 * Reads the optional project name; a missing attribute leaves it unchanged.
 */
#include "EnginePlugin/ActionData/SoundPlayTrigger.h"

#include "EnginePlugin/ActionData/VActionValueReader.h"

bool SoundPlayTrigger::ReadKindValues(VActionValueReader& r) { return r.Text("project", m_sProjectName).IsOk(); }
