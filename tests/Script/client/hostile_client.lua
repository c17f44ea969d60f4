-- A script whose own finalizers run inside the module's calls, loaded into a Lua that knows
-- nothing of the engine (the stock interpreter, or the C program on the C build of Lua, whose
-- errors jump over C++ frames). The chunk's arguments: the library path, the path of
-- finalizers.lua (Arm, Disarm) and the road to take:
--   timer   a timer's handle collected while its text argument converts;
--   concat  a door's handle collected inside another door's __concat;
--   keeper  a plain handle that a finalizer brings back to life after its keeper went;
--   raise   finalizers that raise inside calls, then the state closes;
--   abandoned  a door that only an abandoned call still holds is read by a native and
--           converted by a call with defaults: it goes only before anything reads it;
--   left    a door that only an abandoned call still holds when the script ends, no call
--           coming after it on the thread: it goes when the state closes on the thread, or,
--           closed on another thread, when the thread ends (OutsideClient.c --closed-elsewhere).
--   alone   as "left" (the door without a component), and a timer that a handle owns: what the
--           main thread, the engine's, leaves when it ends alone while the process goes on
--           (OutsideClient.c --main-ends-before-close, --main-ends-after-close);
--   component  as "alone", the door carrying a destruction component (adding it calls out).
-- Each road runs to its end without a sanitizer report and prints "hostile client: ok".
local path, finalizers, road = ...
assert(path and finalizers and road, "usage: hostile_client.lua <library> <finalizers.lua> <road>")
dofile(finalizers)
-- A host may have opened the module into the state already (OutsideClient.c --opened-by-the-host).
if not Quenvarel then assert(package.loadlib(path, "luaopen_Quenvarel"))() end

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

-- A finalizer collects the door's own handle and raises inside a call on a second handle
-- of it, many protected calls deep: the abandoned call's reference is the door's last.
local function abandon(door, other)
  local key, collect = other.SetKey, getmetatable(door).__gc
  local fired = false
  local function action()
    if fired then return end
    fired = true
    collect(door)
    error("from a finalizer")
  end
  local function deep(n)
    if n == 0 then return pcall(key, other, 12345) end
    return pcall(deep, n - 1)
  end
  Arm(action, 50)
  deep(12)
  assert(fired)
end

function roads.abandoned()
  local longKey = string.rep("k", 300)
  -- A native that read the door before its text is pushed.
  local d1 = Quenvarel.VGateEntity_cl()
  d1:SetKey(longKey)
  local other1 = Quenvarel.VGateEntity_cl_Cast(d1)
  abandon(d1, other1)
  local text = tostring(other1)
  Disarm()
  assert(text == "VGateEntity_cl: '" .. longKey .. "' [0.00,0.00,0.00]", text)
  -- A call with defaults, whose object converts before its form is chosen.
  local d2 = Quenvarel.VGateEntity_cl()
  d2:AddComponentOfType("VDestructionComponent")
  local other2 = Quenvarel.VGateEntity_cl_Cast(d2)
  local find = other2.GetComponentOfType
  abandon(d2, other2)
  local ok, err = pcall(find, other2, "VDestructionComponent")
  Disarm()
  assert(not ok and err:find("Wrong arguments for overloaded function"), err)
  assert(swig_type(other1) == "nil" and swig_type(other2) == "nil")
end

function roads.left()
  local door = Quenvarel.VGateEntity_cl()
  door:SetKey("left behind")
  door:AddComponentOfType("VDestructionComponent")
  local other = Quenvarel.VGateEntity_cl_Cast(door)
  abandon(door, other)
  Disarm()
  -- Lua only from here on, and no handle collected before the state closes: no bound call or
  -- collection gives back what the abandoned call held.
  Left = {door, other}
  collectgarbage("stop")
  assert(swig_type(door) == "nil" and swig_type(other) == "VGateEntity_cl *")
end

local function LeftAlone(component)
  -- Made first: a later call at this depth would give back what the abandoned call left.
  Timer = Quenvarel.LogicTimer()
  Timer:SetUserString("handed over")
  local door = Quenvarel.VGateEntity_cl()
  door:SetKey("left behind")
  if component then assert(door:AddComponentOfType(component)) end
  local other = Quenvarel.VGateEntity_cl_Cast(door)
  abandon(door, other)
  Disarm()
  Left = {door, other}
  collectgarbage("stop")
  assert(swig_type(door) == "nil" and swig_type(other) == "VGateEntity_cl *")
end
function roads.alone() LeftAlone() end
function roads.component() LeftAlone("VDestructionComponent") end

assert(roads[road], "no road " .. road)()
print("hostile client: ok")
