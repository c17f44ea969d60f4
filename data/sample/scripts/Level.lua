-- The sample level's script. The host calls OnPlayerEnter with the script proxies of
-- the player, the level's door, the door's directing component and the cut scene's
-- actor when the player enters the level: the script reads the game's constants, takes
-- the player as a character and drives it, a particle, a timer, the door, the directing
-- component, the actor and a screen effect through the module, and prints what each
-- answers through HostPrint.
local function Say(format, ...)
  HostPrint(string.format(format, ...))
end

local function Player(mover)
  -- A sequence change: the stand from the start, then the run the player was playing.
  mover:ChangeSequence("B_Stand")
  Say("player: sequence changed to B_Stand, table id %s, moving %d, flying %d", mover:GetTableIDString(), mover:IsMoving(),
    mover:IsFlying())
  mover:ChangeSequence("B_Run", 1)
  -- A slow motion of half a second at half speed, ended again before the frames run.
  mover:SetSlowTime(0.5, 0.5)
  Say("player: slow motion of 0.5 s at half speed set")
  mover:SetSlowTime(0)
  Say("player: slow motion ended (speed 1.0 when left out)")
  -- A link effect: the host shows it and answers its handle; the optional values are left out.
  local link = mover:CreateLinkEffect("Particles\\HandGlow.xml", "Bip01 R Hand")
  Say("player: link effect handle %d", link)
  mover:RemoveLinkEffect(link)
  mover:SetName("Hero")
  Say("player: named %s, its hit points come as a %s, table id %d matches '%sabc': %d", mover:GetName(), swig_type(mover:GetHP()),
    mover:GetTableID(), mover:GetTableIDString(), mover:IsTableID(mover:GetTableIDString() .. "abc"))
end

local function Particle(player)
  local p = Quenvarel.CreateGameParticle(1)
  p:SetParticleObjectFile("Particles\\HandGlow.xml")
  local attached = p:AttachToEntity(player)
  p:SetFadeOutTime(0.5)
  p:Show()
  Say("particle: %s, file %s, attached %s, parent is the player %s, fade-out %.1f s, dead %s", tostring(p),
    p:GetParticleObjectFile(), tostring(attached), tostring(p:GetParent() == player), p:GetFadeOutTime(), tostring(p:IsDead()))
  local detached = p:Detach()
  Say("particle: detached %s, parent now %s; removed", tostring(detached), tostring(p:GetParent()))
  p:Remove()
end

local function Timer()
  local t = Quenvarel.LogicTimer()
  t:SetID(7)
  t:SetUserString("door timer")
  t:SetTimer(1.0)
  local first, second, third = t:Update(0.6), t:Update(0.6), t:Update(0.6)
  Say("timer %d '%s': updates give %d, %d, %d (COMPLETE is %d), enabled %s, elapsed %.1f of %.1f s", t:GetID(),
    t:GetUserString(), first, second, third, Quenvarel.COMPLETE, tostring(t:IsEnable()), t:GetTimer(), t:GetMaxTimer())
end

local function Door(door, directing)
  if not door then
    Say("the level has no door")
    return
  end
  door:Open()
  Say("door: %s opened", tostring(door))
  door:Close()
  Say("door: closed again")
  if directing then
    Say("door's directing component: %s, death directing %s", tostring(directing), tostring(directing:GetDeathDirecting()))
  end
end

local function Actor(actor)
  if not actor then
    Say("the level has no cinematic actor")
    return
  end
  -- An animation it lacks changes nothing; its own wave starts looping.
  local missing = actor:StartAnimation("Dance", 0, 1)
  local waving = actor:StartAnimation("Wave", 0, 1)
  Say("actor: %s, Dance started %s, Wave started %s", tostring(actor), tostring(missing), tostring(waving))
  -- A glow on its hand (the rotation is the host's: the module makes none), given back again.
  local glow = actor:AttachParticle("Particles\\HandGlow", "Hand", Quenvarel.hkvVec3(0, 0, 5), HostRotation())
  Say("actor: glow attached to its hand, handle %s", glow > 0 and "given" or "none")
  actor:DeattachParticle(glow)
  Say("actor: glow given back")
end

local function ScreenEffect()
  local sm = Quenvarel.GetPlugInManager()
  sm:ShowCriticalShotedBlur(true)
  local shown = sm:GetCriticalShotedBlurVisible()
  sm:ShowCriticalShotedBlur(false)
  Say("screen: critical-shot blur shown %s, then hidden %s", tostring(shown), tostring(not sm:GetCriticalShotedBlurVisible()))
  local options = Quenvarel.GetSystemOption()
  Say("options: object visibility %d, terrain visibility %d, brightness %d", options:GetObjectVisibility(),
    options:GetTerrainVisibility(), options:GetBrightness())
end

function OnPlayerEnter(player, door, directing, actor)
  Say("constants: TYPE_OBJ_PLAYER %d, COLLISION_LAYER_CUSTOM0 %d, BS_MAX %d, eScreenFocusingState_AniFull %d",
    Quenvarel.TYPE_OBJ_PLAYER, Quenvarel.COLLISION_LAYER_CUSTOM0, Quenvarel.BS_MAX, Quenvarel.eScreenFocusingState_AniFull)
  HostPrint("the player's proxy is a " .. swig_type(player))
  local mover = Quenvarel.CMover_Cast(player)
  if not mover then
    HostPrint("the player is no character")
    return false
  end
  local pos = mover:GetPosition()
  Say("cast to %s: key '%s' at %.0f, %.0f, %.0f, visible %s, %d children", swig_type(mover), mover:GetKey(), pos.x, pos.y, pos.z,
    tostring(mover:IsVisible()), mover:GetNumChildren())
  HostPrint("the same object: " .. tostring(swig_equals(mover, player)) .. ", its text: " .. tostring(mover))
  HostPrint("as a game particle: " .. tostring(Quenvarel.GameParticle_cl_Cast(player)))
  HostPrint("options object: " .. swig_type(Quenvarel.GetSystemOption()) .. ", red is " .. tostring(Quenvarel.V_RGBA_RED))
  local ok, message = pcall(Quenvarel.CMover_Cast, 42)
  HostPrint("a number where a character is wanted: " .. message)
  HostPrint("the door's proxy is a " .. swig_type(door) .. ", its directing component's a " .. swig_type(directing))
  Player(mover)
  Particle(mover)
  Timer()
  Door(door, directing)
  Actor(Quenvarel.VCinematicActor_cl_Cast(actor))
  ScreenEffect()
  return true
end
