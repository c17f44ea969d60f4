-- The sample level's script. The host calls OnPlayerEnter with the player's script
-- proxy when the player enters the level: the script reads the game's constants,
-- takes the player as a character and prints what it finds through HostPrint.
function OnPlayerEnter(player)
  HostPrint(string.format("constants: TYPE_OBJ_PLAYER %d, COLLISION_LAYER_CUSTOM0 %d, BS_MAX %d, eScreenFocusingState_AniFull %d",
    Quenvarel.TYPE_OBJ_PLAYER, Quenvarel.COLLISION_LAYER_CUSTOM0, Quenvarel.BS_MAX, Quenvarel.eScreenFocusingState_AniFull))
  HostPrint("the player's proxy is a " .. swig_type(player))
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  local pos = mover:GetPosition()
  HostPrint(string.format("cast to %s: key '%s' at %.0f, %.0f, %.0f, visible %s, %d children",
    swig_type(mover), mover:GetKey(), pos.x, pos.y, pos.z, tostring(mover:IsVisible()), mover:GetNumChildren()))
  HostPrint("the same object: " .. tostring(swig_equals(mover, player)) .. ", its text: " .. tostring(mover))
  HostPrint("as a game particle: " .. tostring(Quenvarel.GameParticle_cl_Cast(player)))
  HostPrint("options object: " .. swig_type(Quenvarel.GetSystemOption()) .. ", red is " .. tostring(Quenvarel.V_RGBA_RED))
  local ok, message = pcall(Quenvarel.CMover_Cast, 42)
  HostPrint("a number where a character is wanted: " .. message)
  return true
end
