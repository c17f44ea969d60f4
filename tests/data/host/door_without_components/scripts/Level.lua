-- A level script that takes every component off the level's door when the player
-- enters: its directing component (and its rigid body) are gone when the host opens
-- the door.
function OnPlayerEnter(player, door, directing, actor)
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  if not door then
    HostPrint("the level has no door")
    return false
  end
  door:RemoveAllComponents()
  HostPrint("the door's components are taken off")
  return true
end
