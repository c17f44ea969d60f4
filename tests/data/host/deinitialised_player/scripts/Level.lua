-- A level script that de-initialises the player when it enters: the player stays in
-- the world without its equipment, its state machine and its animation data.
function OnPlayerEnter(player, door, directing, actor)
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  mover:DeInitFunction()
  HostPrint("the player is de-initialised")
  return true
end
