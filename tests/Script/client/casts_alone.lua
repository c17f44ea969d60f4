-- Every cast and conversion between the bound engine and game types with one module alone in a
-- Lua that knows nothing of the engine (the stock interpreter, or the C program on the C build of
-- Lua): the game's module (luaopen_Quenvarel) or the engine's (luaopen_Vision). Whatever converts
-- with both modules open converts with either alone.
--   lua5.1 casts_alone.lua <libQuenvarel.so> luaopen_Quenvarel <objects library>
--   lua5.1 casts_alone.lua <libVisionEngine.so> luaopen_Vision <objects library>
-- The objects library (Script/client/CastObjects.cpp) makes engine objects and hands them over as
-- the engine hands objects to scripts: typed as their most derived engine class with a type
-- record. Each handle is given to a function that takes each bound engine type (and, with the
-- game's module, "CGameObject *") as its first argument: it converts when the handle's type is
-- that type or one of its bound subclasses, and the function then answers of the same object (its
-- class name, key or place); otherwise it refuses the handle. With the game's module, each of
-- its casts takes every handle too: a handle on an object of the cast's class (a handle that
-- converts to "VTypedObject *") is answered with a handle of the class on the same object, any
-- other object with nil.
-- Prints "casts alone: <module>: <n> conversions and <m> casts, ok", or a line for each case that
-- failed ("casts alone: FAILED: ...") and raises.
local path, entry, objectsPath = ...
assert(path and entry and objectsPath, "usage: casts_alone.lua <library> <entry> <objects library>")
assert(package.loadlib(path, entry))()
local game = entry == "luaopen_Quenvarel"
local moduleName = game and "Quenvarel" or "Vision"
local M = assert(_G[moduleName], "no module table " .. moduleName)
local objects = assert(package.loadlib(objectsPath, "luaopen_qv_cast_objects"))()

local failures = {}
local function fail(text)
  failures[#failures + 1] = text
  print("casts alone: FAILED: " .. text)
end

-- The bound bases of each handle type (every type it converts to besides itself).
local bases = {
  ["VTypedObject *"] = {},
  ["VisTypedEngineObject_cl *"] = { "VTypedObject *" },
  ["IVObjectComponent *"] = { "VisTypedEngineObject_cl *", "VTypedObject *" },
  ["VisObject3D_cl *"] = { "VisTypedEngineObject_cl *", "VisObjectKey_cl *", "VTypedObject *" },
  ["VisBaseEntity_cl *"] = { "VisObject3D_cl *", "VisTypedEngineObject_cl *", "VisObjectKey_cl *", "VTypedObject *" },
  ["CGameObject *"] = {},
  ["SystemOption *"] = { "VisTypedEngineObject_cl *", "VTypedObject *" },
}
local entityBases = { "VisBaseEntity_cl *", "VisObject3D_cl *", "VisTypedEngineObject_cl *", "VisObjectKey_cl *", "VTypedObject *" }
for _, class in ipairs({ "GameParticle_cl", "VCinematicActor_cl", "VGateEntity_cl" }) do bases[class .. " *"] = entityBases end
bases["CMover *"] = { "CGameObject *", unpack(entityBases) }
local function converts(handleType, wanted)
  if handleType == wanted then return true end
  for _, b in ipairs(bases[handleType] or {}) do
    if b == wanted then return true end
  end
  return false
end

-- The objects: the class made, its key and place, and the handle the engine hands over.
local made = {}
local function make(class, withPlace)
  local n = #made + 1
  local o = { class = class, key = "object " .. n, place = withPlace and { n, n + 0.5, -n } or { 0, 0, 0 } }
  o.engine = objects.make(class, o.key, o.place[1], o.place[2], o.place[3])
  if o.engine == nil then error("the objects library made no " .. class) end
  made[n] = o
  return o
end
local entity = make("VisBaseEntity_cl", true)
local placed = make("VisPath_cl", true)
local component = make("VSimpleAnimationComponent")
local engineObject = make("VisTypedEngineObject_cl")
local typed = make("VTypedObject")

-- The handles of the table: each with its object and the type it should have.
local handles = {
  { "an entity", entity.engine, "VisBaseEntity_cl *", entity },
  { "an object in the world", placed.engine, "VisObject3D_cl *", placed },
  { "a component", component.engine, "IVObjectComponent *", component },
  { "a typed engine object", engineObject.engine, "VisTypedEngineObject_cl *", engineObject },
  { "a typed object", typed.engine, "VTypedObject *", typed },
}

-- The functions that take each type, from the class metatables ("getmetatable" answers a view
-- through which ".fn" reads): each answers of the object, or raises when the handle does not convert.
local function functions(h) return getmetatable(h)[".fn"] end
local typedFn, engineFn, placedFn, entityFn = functions(typed.engine), functions(engineObject.engine),
                                                  functions(placed.engine), functions(entity.engine)
local function placeText(o) return ("[%.2f,%.2f,%.2f]"):format(o.place[1], o.place[2], o.place[3]) end
local probes = {
  { "VTypedObject *", function(h) return typedFn.GetType(h) end, function(o) return o.class end },
  { "VisTypedEngineObject_cl *", function(h) return engineFn.__tostring(h) end,
    function(o) return "VisTypedEngineObject_cl: [" .. o.class .. "]" end },
  { "VisObjectKey_cl *", function(h) return placedFn.GetKey(h) end, function(o) return o.key end },
  { "VisObject3D_cl *", function(h) local v = placedFn.GetPosition(h) return ("[%.2f,%.2f,%.2f]"):format(v.x, v.y, v.z) end,
    placeText },
  { "VisBaseEntity_cl *", function(h) return entityFn.__tostring(h) end,
    function(o) return "VisBaseEntity_cl: '" .. o.key .. "' " .. placeText(o) end },
}

local casts = {}
if game then
  -- The game's entities and components, by the engine's handles and by the casts' handles.
  local gameObjectFn = functions(M.CGameObject())
  for _, c in ipairs({ { "a character", "CMover", "CMover" }, { "a game particle", "GameParticleEffect_cl", "GameParticle_cl" },
                       { "a cinematic actor", "VCinematicActor_cl", "VCinematicActor_cl" },
                       { "a door", "VGateEntity_cl", "VGateEntity_cl" } }) do
    local o = make(c[2], true)
    o.is = c[3]
    o.typed = M[c[3] .. "_Cast"](o.engine)
    handles[#handles + 1] = { c[1] .. " (the engine's handle)", o.engine, "VisBaseEntity_cl *", o }
    handles[#handles + 1] = { c[1] .. " (its class's handle)", o.typed, c[3] .. " *", o }
  end
  local componentClasses = { "VDestructionComponent", "VChangeMaterialController", "VDirectingOfEntityComponent",
                             "VDirectingOfPrefabComponent" }
  for _, class in ipairs(componentClasses) do
    local o = make(class)
    o.is = class
    handles[#handles + 1] = { "a " .. class .. " (the engine's handle)", o.engine, "IVObjectComponent *", o }
  end
  -- A component put on a door the module made, as a script puts it there.
  local door = M.VGateEntity_cl()
  local put = { class = "VDestructionComponent", is = "VDestructionComponent", door = door }
  put.engine = door:AddComponentOfType("VDestructionComponent")
  handles[#handles + 1] = { "a component put on a door", put.engine, "IVObjectComponent *", put }
  -- The options object has no engine type of its own: the engine names its class as its base's.
  local options = { class = "VisTypedEngineObject_cl", is = "SystemOption", engine = M.GetSystemOption() }
  handles[#handles + 1] = { "the options", options.engine, "SystemOption *", options }
  local character
  for _, h in ipairs(handles) do
    if h[3] == "CMover *" then character = h[4] end
  end
  -- "CGameObject *": the object's identifier set through the conversion, read back through the
  -- character's own operation (or the game object's own).
  probes[#probes + 1] = { "CGameObject *", function(h, o)
    gameObjectFn.SetID(h, 4711 + #made)
    return o == character and character.typed:GetObjectID() or gameObjectFn.GetID(o.typed)
  end, function() return 4711 + #made end }
  local gameObject = { class = "CGameObject" }
  gameObject.typed = M.CGameObject()
  handles[#handles + 1] = { "a game object", gameObject.typed, "CGameObject *", gameObject }
  casts = { "CMover", "GameParticle_cl", "VCinematicActor_cl", "VGateEntity_cl", "VDestructionComponent",
            "VChangeMaterialController", "VDirectingOfEntityComponent", "VDirectingOfPrefabComponent" }
end

-- Every handle into every function.
local conversions = 0
for _, h in ipairs(handles) do
  local label, handle, handleType, o = h[1], h[2], h[3], h[4]
  if swig_type(handle) ~= handleType then fail(label .. " is a " .. swig_type(handle) .. ", not a " .. handleType) end
  for _, p in ipairs(probes) do
    local wanted, call, answer = p[1], p[2], p[3]
    local ok, got = pcall(call, handle, o)
    local case = ("%s into %s"):format(label, wanted)
    if converts(handleType, wanted) then
      if not ok then fail(case .. " raised " .. tostring(got))
      elseif got ~= answer(o) then fail(("%s answered %s, not %s"):format(case, tostring(got), tostring(answer(o)))) end
    elseif ok then
      fail(case .. " converted (answered " .. tostring(got) .. ")")
    end
    conversions = conversions + 1
  end
end

-- Every handle of a bound class into its own class: a value stored on a handle is written and read
-- through the class's metamethods, which convert the handle to the class first (a class with an
-- index operator of its own takes numbers there: its element, attribute or bit is read instead);
-- an entity's text (its class's own) names its key and place. A component's plain handle into the
-- functions that take a component.
local own = {
  { "an entity", entity.engine }, { "an object in the world", placed.engine }, { "a typed engine object", engineObject.engine },
  { "a typed object", typed.engine }, { "a box", M.hkvAlignedBBox() }, { "a colour", M.VColorRef(1, 2, 3) },
  { "a vector", M.hkvVec3(1, 2, 3), function(v) return v.y == 2 and v[2] == 3 end },
  { "a matrix", M.hkvMat3(), function(m) return m[0] == 1 and m[1] == 0 end },
  { "a bit mask", M.VBitmask(8), function(m) m:Set(3) return m:IsSet(3) and not m:IsSet(2) end },
}
if game then
  for _, h in ipairs(handles) do
    if h[3] ~= "VisBaseEntity_cl *" and h[3] ~= "IVObjectComponent *" then own[#own + 1] = { h[1], h[2] } end
    local o = h[4]
    if h[3] == "IVObjectComponent *" and o.is and not o.door then
      own[#own + 1] = { "a " .. o.is .. " (its class's handle)", M[o.is .. "_Cast"](h[2]) }
    end
  end
  own[#own + 1] = { "a timer", M.LogicTimer() }
  own[#own + 1] = { "the scene manager", M.GetPlugInManager() }
end
for _, h in ipairs(own) do
  local label, handle, read = h[1], h[2], h[3]
  local ok, err = pcall(function()
    if read then
      assert(read(handle), "its own operations answered otherwise")
    else
      handle.castsAloneNote = label
      assert(handle.castsAloneNote == label, "the value stored on the handle reads " .. tostring(handle.castsAloneNote))
    end
  end)
  if not ok then fail(label .. " into its own class (" .. swig_type(handle) .. "): " .. tostring(err)) end
  conversions = conversions + 1
end
for _, h in ipairs(handles) do
  local class = h[3]:match("^(%S+) %*$")
  local o = h[4]
  if o.key and o.is and class == o.is then
    local want = class .. ": '" .. o.key .. "' " .. placeText(o)
    local ok, got = pcall(tostring, h[2])
    if not ok or got ~= want then fail(("%s's own text is %s, not %s"):format(h[1], tostring(got), want)) end
    conversions = conversions + 1
  end
end
local added = entityFn.AddComponent(entity.engine, component.engine)
local removed = entityFn.RemoveComponent(entity.engine, component.engine)
if added ~= true or removed ~= true then
  fail(("a component put on an entity and taken off answered %s and %s"):format(tostring(added), tostring(removed)))
end
conversions = conversions + 2

-- Every handle into every cast of the game's module.
local castCount = 0
for _, class in ipairs(casts) do
  local cast = M[class .. "_Cast"]
  for _, h in ipairs(handles) do
    local label, handle, handleType, o = h[1], h[2], h[3], h[4]
    local case = ("%s cast to %s"):format(label, class)
    local ok, got = pcall(cast, handle)
    if not converts(handleType, "VTypedObject *") then
      local refusal = "expected 'VTypedObject *' got '" .. handleType .. "'"
      if ok or not tostring(got):find(refusal, 1, true) then fail(case .. " answered " .. tostring(got) .. ", not " .. refusal) end
    elseif not ok then
      fail(case .. " raised " .. tostring(got))
    elseif o.is == class then
      if swig_type(got) ~= class .. " *" or not swig_equals(got, handle) then
        fail(case .. " answered " .. swig_type(got) .. ", not a handle of the class on the object")
      end
    elseif got ~= nil then
      fail(case .. " answered " .. swig_type(got) .. ", not nil")
    end
    castCount = castCount + 1
  end
  if cast(nil) ~= nil then fail("nil cast to " .. class .. " is not nil") end
end
if game then
  for _, name in ipairs({ "SystemOption_Cast", "CGameObject_Cast", "LogicTimer_Cast", "VQuenvarelSceneManager_Cast" }) do
    if M[name](nil) ~= nil then fail("nil through " .. name .. " is not nil") end
  end
  local options = M.GetSystemOption()
  if not swig_equals(M.SystemOption_Cast(options), options) then fail("the options cast to SystemOption") end
  if M.SystemOption_Cast(entity.engine) ~= nil then fail("an entity cast to SystemOption is not nil") end
end

objects.release()
if #failures > 0 then error(("casts alone: %s: %d cases failed"):format(moduleName, #failures), 0) end
print(("casts alone: %s: %d conversions and %d casts, ok"):format(moduleName, conversions, castCount))
