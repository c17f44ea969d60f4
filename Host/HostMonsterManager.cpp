/*
 * Creates monsters by class name through the base class, gives each its own name as key and then
 * places it. The constructor publishes the manager as the instance, and a failed creation returns
 * null.
 */
#include "HostMonsterManager.h"

#include "HostMonster.h"
#include "HostTimeline.h"

HostMonsterManager::HostMonsterManager() { SetInstance(this); }

HostMonsterManager::~HostMonsterManager() = default;

HostMonster* HostMonsterManager::CreateMonster(const hkvVec3& position) {
  auto* monster = static_cast<HostMonster*>(CreateObject("HostMonster", HostMonster::MODEL));
  if (!monster) return nullptr;
  monster->SetEntityKey(monster->GetName());
  monster->SetPosition_ForLua(position);
  HostTimeline::Event("monster manager creates %s at (%.0f, %.0f, %.0f): %d managed", monster->GetName(), position.x, position.y,
                      position.z, GetEntityOfAll()->GetNumEntries());
  return monster;
}
