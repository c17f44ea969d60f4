// Where event objects register: the scene manager's event-object lists. The
// scene manager installs itself with VEventObject::SetRegistry while it runs.
#pragma once

class VEventObject;

class IVEventObjectRegistry {
 public:
  virtual ~IVEventObjectRegistry() = default;
  // An object enters the lists (inside the editor, from the object's init).
  virtual void AddEventObject(VEventObject* pObject) = 0;
  // An object leaves the lists (inside the editor, from the object's de-init).
  virtual void RemoveEventObject(VEventObject* pObject) = 0;
  // An object goes away: it leaves every list, in the editor and in the game.
  virtual void ForgetEventObject(VEventObject* pObject) = 0;
};
