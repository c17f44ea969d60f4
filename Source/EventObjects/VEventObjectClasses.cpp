// The engine-visible classes of the level event objects, registered when the
// library loads in this order and taken back in the reverse order when it
// unloads: the type records of the event object, the box and the 21 box kinds,
// then their property lists; then the type records of the points, then theirs.
// Each class carries the serial-class set (type record, factory, archive
// reader); its property list's builder lives in the class's own source file.
// Keeping them in one file fixes that order, which the run-time does not fix
// across files.

#include "EventObjects/VCheckEventSpawnBox.h"
#include "EventObjects/VCheckMonsterSpawnBox.h"
#include "EventObjects/VCheckSceneDirectingBox.h"
#include "EventObjects/VCheckSectorBox.h"
#include "EventObjects/VCommonPositionBox.h"
#include "EventObjects/VCutSceneEventBox.h"
#include "EventObjects/VEscortPoint.h"
#include "EventObjects/VEventBox.h"
#include "EventObjects/VEventObject.h"
#include "EventObjects/VEventPoint.h"
#include "EventObjects/VInterActionBox.h"
#include "EventObjects/VLuaFunctionBox.h"
#include "EventObjects/VMazeEscapeBox.h"
#include "EventObjects/VMonsterSpawnBox.h"
#include "EventObjects/VOpenMazeBox.h"
#include "EventObjects/VPersonalShopAreaBox.h"
#include "EventObjects/VPortalBox.h"
#include "EventObjects/VPortalExitBox.h"
#include "EventObjects/VQuestMoveCheckBox.h"
#include "EventObjects/VSafeAreaBox.h"
#include "EventObjects/VSectorBox.h"
#include "EventObjects/VSectorStartBox.h"
#include "EventObjects/VServerGateBox.h"
#include "EventObjects/VSocialItemExcludeBox.h"
#include "EventObjects/VStartEventBox.h"
#include "EventObjects/VWayPoint.h"
#include "Base/VArchive.h"
#include "Plugin/DawnReaverQuenvarel.h"

// 1. The event object (its base, the engine entity, lives in the engine), the box and its kinds.
V_IMPLEMENT_SERIAL(VEventObject, VisBaseEntity_cl, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VEventBox, VEventObject, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VStartEventBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VMonsterSpawnBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCheckMonsterSpawnBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VOpenMazeBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCheckSceneDirectingBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPortalBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPortalExitBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCommonPositionBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VSectorBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCheckSectorBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VServerGateBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VMazeEscapeBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VLuaFunctionBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VInterActionBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VQuestMoveCheckBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCutSceneEventBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VCheckEventSpawnBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VPersonalShopAreaBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VSafeAreaBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VSectorStartBox, VEventBox, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VSocialItemExcludeBox, VEventBox, 0, &g_DawnReaverGameModule)

// 2. Their property lists: title, flags and short name.
V_REGISTER_VAR_TABLE(VEventObject, "CommonProperty", 0, "ObjectBox")
V_REGISTER_VAR_TABLE(VEventBox, "", 1, "")
V_REGISTER_VAR_TABLE(VStartEventBox, "StartEventBox Property", 4, "StartEventBox")
V_REGISTER_VAR_TABLE(VMonsterSpawnBox, "MonsterSpawnBox Property", 4, "MonsterSpawnBox")
V_REGISTER_VAR_TABLE(VCheckMonsterSpawnBox, "CheckMonsterSpawnBox Property", 4, "CheckMonsterSpawnBox")
V_REGISTER_VAR_TABLE(VOpenMazeBox, "OpenMaze Property", 4, "OpenMazeBox")
V_REGISTER_VAR_TABLE(VCheckSceneDirectingBox, "CheckSceneDirectingBox Property", 4, "CheckSceneDirectingBox")
V_REGISTER_VAR_TABLE(VPortalBox, "PortalBox Property", 4, "PortalBox")
V_REGISTER_VAR_TABLE(VPortalExitBox, "PortalExitBox Property", 4, "PortalExitBox")
V_REGISTER_VAR_TABLE(VCommonPositionBox, "CommonPositionBox Property", 4, "CommonPositionBox")
V_REGISTER_VAR_TABLE(VSectorBox, "SectorBox Property", 4, "SectorBox")
V_REGISTER_VAR_TABLE(VCheckSectorBox, "CheckSectorBox Property", 4, "CheckSectorBox")
V_REGISTER_VAR_TABLE(VServerGateBox, "ServerGateBox Property", 4, "ServerGateBox")
V_REGISTER_VAR_TABLE(VMazeEscapeBox, "MazeEscapeBox Property", 4, "MazeEscapeBox")
V_REGISTER_VAR_TABLE(VLuaFunctionBox, "LuaFunctionBox Property", 4, "LuaFunctionBox")
V_REGISTER_VAR_TABLE(VInterActionBox, "InterActionBox Property", 4, "InterActionBox")
V_REGISTER_VAR_TABLE(VQuestMoveCheckBox, "QuestMoveCheckBox Property", 4, "QuestMoveCheckBox")
V_REGISTER_VAR_TABLE(VCutSceneEventBox, "CutScene Property", 0, nullptr)
V_REGISTER_VAR_TABLE(VCheckEventSpawnBox, "CheckEventSpawnBox Property", 4, "CheckEventSpawnBox")
V_REGISTER_VAR_TABLE(VPersonalShopAreaBox, "VPersonalShopAreaBox Property", 0, nullptr)
V_REGISTER_VAR_TABLE(VSafeAreaBox, "SafeAreaBox Property", 4, "SafeAreaBox")
V_REGISTER_VAR_TABLE(VSectorStartBox, "SectorStartBox Property", 4, "SectorStartBox")
V_REGISTER_VAR_TABLE(VSocialItemExcludeBox, "VSocialItemExcludeBox Property", 0, nullptr)

// 3. The points.
V_IMPLEMENT_SERIAL(VEventPoint, VEventObject, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VWayPoint, VEventPoint, 0, &g_DawnReaverGameModule)
V_IMPLEMENT_SERIAL(VEscortPoint, VWayPoint, 0, &g_DawnReaverGameModule)

// 4. Their property lists.
V_REGISTER_VAR_TABLE(VEventPoint, "", 1, "")
V_REGISTER_VAR_TABLE(VWayPoint, "WayPointProperty", 4, "WayPoint")
V_REGISTER_VAR_TABLE(VEscortPoint, "EscortPointProperty", 4, "EscortPoint")
