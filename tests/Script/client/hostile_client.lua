-- A script whose own finalizers run inside the module's calls, loaded into a Lua that knows
-- nothing of the engine (the stock interpreter, or the C program on the C build of Lua, whose
-- errors jump over C++ frames). The chunk's arguments: the library path, the path of
-- finalizers.lua (Arm, Disarm) and the road to take:
--   timer   a timer's handle collected while its text argument converts;
--   concat  a door's handle collected inside another door's __concat;
--   keeper  a plain handle that a finalizer brings back to life after its keeper went;
--   raise   finalizers that raise inside calls, then the state closes.
-- Each road runs to its end without a sanitizer report and prints "hostile client: ok".
local path, finalizers, road = ...
assert(path and finalizers and road, "usage: hostile_client.lua <library> <finalizers.lua> <road>")
dofile(finalizers)
assert(package.loadlib(path, "luaopen_Quenvarel"))()

local function collector(h)
  return function() getmetatable(h).__gc(h) end
end

local roads = {}

function roads.timer()
  local t = Quenvarel.LogicTimer()
  local set = t.SetUserString
  Arm(collector(t))
  local ok, err = pcall(set, t, 12345)
  Disarm()
  assert(ok, err)
  assert(swig_type(t) == "nil")
end

function roads.concat()
  local d1, d2 = Quenvarel.VGateEntity_cl(), Quenvarel.VGateEntity_cl()
  d1:SetKey("left")
  local function cat() return d1 .. d2 end
  Arm(collector(d2))
  local ok, text = pcall(cat)
  Disarm()
  assert(ok, text)
  assert(text == "[0.00,0.00,0.00][0.00,0.00,0.00]", text)
  assert(swig_type(d2) == "nil" and d1:GetKey() == "left")
end

function roads.keeper()
  local door = Quenvarel.VGateEntity_cl()
  -- The finalizer that brings the handle back is made before the handle, so the collector
  -- finalizes the handle's keeper first.
  local function prepare()
    local saver = newproxy(true)
    local plain = door:AddComponentOfType("VDestructionComponent")
    assert(swig_type(plain) == "IVObjectComponent *" and getmetatable(plain) == nil)
    getmetatable(saver).__gc = function() Saved = plain end
  end
  prepare()
  -- The component goes: the keeper's reference is the last on its link.
  door:RemoveAllComponents()
  collectgarbage()
  collectgarbage()
  assert(type(Saved) == "userdata")
  assert(swig_type(Saved) == "nil")
  -- As an argument it is a null pointer.
  assert(door:RemoveComponent(Saved) == false)
  assert(swig_equals(Saved, Saved) and not swig_equals(Saved, door))
  Saved = nil
  collectgarbage()
end

function roads.raise()
  -- Errors raised by finalizers inside calls jump over the calls' C++ frames here: what
  -- they held is given back by later calls and when the state closes.
  local v = Quenvarel.hkvVec3(1, 2, 3)
  local door = Quenvarel.VGateEntity_cl()
  local normalized, key = v.getNormalized, door.SetKey
  for i = 1, 5 do
    Arm(function() error("from a finalizer") end, 20)
    local ok, err = pcall(normalized, v)
    assert(not ok and err:find("from a finalizer"), err)
    Arm(function() error("from a finalizer") end, 20)
    ok, err = pcall(key, door, 12345)
    assert(not ok and err:find("from a finalizer"), err)
  end
  Disarm()
  assert(v:getLength() > 3.7 and door:GetKey() == "")
end

assert(roads[road], "no road " .. road)()
print("hostile client: ok")
