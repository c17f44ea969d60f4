-- A level script that takes the player's model away when the player enters: the
-- player stays in the world without a mesh to animate, draw or dress.
function OnPlayerEnter(player, door, directing, actor)
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  mover:SetMesh("")
  HostPrint("the player's model is taken away: " .. tostring(mover:HasMesh()))
  return true
end
