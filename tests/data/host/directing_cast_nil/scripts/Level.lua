-- A level script that replaces the module's cast of the door's directing component with
-- one that takes every component off the door and answers nil. It finds the door through
-- the module's cast of the door, which it wraps to keep what that answers (the door's
-- proxy is made before its directing component's). The engine makes script proxies with
-- the module's own casts: neither replacement is called, the directing component's proxy
-- is the game module's, and the door keeps its components.
local keptDoor
local calls = 0
local castDoor = Quenvarel.VGateEntity_cl_Cast
Quenvarel.VGateEntity_cl_Cast = function(object)
  calls = calls + 1
  keptDoor = castDoor(object)
  return keptDoor
end
Quenvarel.VDirectingOfEntityComponent_Cast = function(component)
  calls = calls + 1
  if keptDoor then
    keptDoor:RemoveAllComponents()
    HostPrint("the replaced cast took every component off the door")
  end
  return nil
end

function OnPlayerEnter(player, door, directing, actor)
  HostPrint(string.format("the replaced casts were called %d times", calls))
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  HostPrint("the door's directing component's proxy is a " .. swig_type(directing))
  return true
end
