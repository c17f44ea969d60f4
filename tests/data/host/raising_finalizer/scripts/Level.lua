-- A level script whose finalizer raises once the player has entered: it takes the
-- player as a character, as the sample level's script does, then leaves behind a
-- userdata whose __gc (a Lua function) raises an error. The collector is held until
-- the host collects after the script, so the finalizer runs there and nowhere else.
function OnPlayerEnter(player, door, directing, actor)
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  HostPrint("the player's proxy is a " .. swig_type(mover))
  collectgarbage("stop")
  local trap = newproxy(true)
  getmetatable(trap).__gc = function()
    error("the level's finalizer raised after the player entered")
  end
  trap = nil
  return true
end
