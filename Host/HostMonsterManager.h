// The host's monster manager: the object manager base of the library, published
// as its instance, so that the library's effects reach every monster.
#pragma once

#include "Plugin/VObjectManagerBase_cl.h"

class HostMonster;

class HostMonsterManager : public VObjectManagerBase_cl {
 public:
  HostMonsterManager();
  ~HostMonsterManager() override;
  // A monster at a place, in the manager's collection; its name and key are
  // "Monster" and its number.
  HostMonster* CreateMonster(const hkvVec3& position);

};
