-- A level script that removes the player when it enters: the engine disposes of the
-- player at the end of the next frame, and the host's phases that drive the player
-- find it gone.
function OnPlayerEnter(player, door, directing, actor)
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  mover:Remove()
  HostPrint("the player is removed")
  return true
end
