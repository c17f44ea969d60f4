-- A level script that de-initialises the level's door when the player enters: the
-- door stays in the world but has left the scene manager's gate collection.
function OnPlayerEnter(player, door, directing, actor)
  if not door then
    HostPrint("the level has no door")
    return false
  end
  door:DeInitFunction()
  HostPrint("the door is de-initialised")
  return true
end
