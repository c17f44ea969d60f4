-- Loads the library into a Lua that knows nothing of the engine and checks what any
-- client of the module relies on. The chunk's arguments: the library path, then the path
-- of the small library that makes userdata of its own (tests/Script/client/Imitation.c).
local path, imitationPath = ...
assert(path, "no library path given")
assert(imitationPath, "no imitation library given")
local imitation = assert(package.loadlib(imitationPath, "luaopen_imitation"))()
local open = assert(package.loadlib(path, "luaopen_Quenvarel"))
open()
assert(type(Quenvarel) == "table", "no module table")

-- constants
local constants = { TYPE_OBJ_NONE = -1, TYPE_OBJ_PLAYER = 1, TYPE_OBJ_INTERACTIVE = 12, COLLISION_LAYER_CUSTOM5 = 25,
                    eFT_FRIENDLY = 2, DISABLE = -1, COMPLETE = 1, BS_TRAIN_PAUSE = 8, BS_MAX = 9,
                    eScreenBlurAnimationType_AniLoop = 3, eScreenFocusingState_AniFull = 4 }
for name, value in pairs(constants) do
  assert(Quenvarel[name] == value, name .. " is " .. tostring(Quenvarel[name]))
end

-- error texts, raised with the message alone
local function message(f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, "no error")
  return err
end
local m = message(Quenvarel.CMover_Cast)
assert(m == "Error in CMover_Cast expected 1..1 args, got 0", m)
m = message(Quenvarel.CMover_Cast, 5)
assert(m == "Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'number'", m)
m = message(function() Quenvarel.V_RGBA_WHITE = 1 end)
assert(m == "This variable is immutable", m)

-- another library's userdata is no handle
assert(swig_type(io.stdout) == "userdata (unknown type)")
m = message(Quenvarel.CMover_Cast, io.stdout)
assert(m == "Error in CMover_Cast (arg 1), expected 'VTypedObject *' got 'userdata (unknown type)'", m)
m = message(function() return Quenvarel.hkvVec3(1, 2, 3):dot(io.stdout) end)
assert(m == "Error in hkvVec3_dot (arg 2), expected 'hkvVec3 *' got 'userdata (unknown type)'", m)

-- nor is any userdata the module did not make, whatever its bytes: an exact copy of a
-- handle (its bytes and its metatable), bytes that carry the handles' mark, a proxy
local g = Quenvarel.CGameObject()
g:SetName("real")
local v0 = Quenvarel.hkvVec3(1, 2, 3)
local unknown = "userdata (unknown type)"
local foreign = { imitation.copy(g), imitation.copy(v0), imitation.marked(64), imitation.marked(8), newproxy(true),
                  imitation.light(), io.stdout }
for i, u in ipairs(foreign) do
  assert(swig_type(u) == unknown, i)
  assert(select('#', swig_equals(u, g)) == 0, i)
  m = message(Quenvarel.CMover_Cast, u)
  assert(m == "Error in CMover_Cast (arg 1), expected 'VTypedObject *' got '" .. unknown .. "'", m)
  m = message(g.GetName, u)
  assert(m == "Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got '" .. unknown .. "'", m)
  m = message(v0.dot, v0, u)
  assert(m == "Error in hkvVec3_dot (arg 2), expected 'hkvVec3 *' got '" .. unknown .. "'", m)
end
local fakeG = foreign[1]
m = message(function() return fakeG:GetName() end)
assert(m == "Error in CGameObject_GetName (arg 1), expected 'CGameObject *' got '" .. unknown .. "'", m)
m = message(function() return fakeG.note end)
assert(m == "Error in CGameObject___index (arg 1), expected 'CGameObject *' got '" .. unknown .. "'", m)
m = message(tostring, fakeG)
assert(m == "Unable to convert self to CGameObject*", m)
getmetatable(fakeG).__gc(fakeG)
assert(g:GetName() == "real")
-- the collector finalizes the copies (they carry the class metatables): nothing is freed twice
foreign, fakeG = nil, nil
collectgarbage()
collectgarbage()
assert(g:GetName() == "real" and v0.z == 3)

-- the metamethods of the module table and of the class metatables check their arguments
local mt, gmt = getmetatable(Quenvarel), getmetatable(g)
-- each case: the function, the number of its arguments, the arguments, the message
local metaCases = {
  { mt.__newindex, 3, { 5, 'x', 1 }, "Error in __newindex (arg 1), expected 'table' got 'number'" },
  { mt.__index, 2, { nil, 'x' }, "Error in __index (arg 1), expected 'table' got 'nil'" },
  { mt.__newindex, 3, { io.stdout, 'x', 1 }, "Error in __newindex (arg 1), expected 'table' got '" .. unknown .. "'" },
  { gmt.__index, 2, { 5, 'GetName' }, "Error in __index (arg 1), expected 'CGameObject *' got 'number'" },
  { gmt.__newindex, 3, { {}, 'x', 1 }, "Error in __newindex (arg 1), expected 'CGameObject *' got 'table'" },
  { gmt.__newindex, 3, { imitation.copy(g), 'x', 1 }, "Error in CGameObject___newindex (arg 1), expected 'CGameObject *' got '" .. unknown .. "'" },
  { gmt.__index, 2, { v0, 'x' }, "Error in CGameObject___index (arg 1), expected 'CGameObject *' got 'hkvVec3 *'" },
  { gmt.__gc, 1, { 5 }, "Error in __gc (arg 1), expected 'CGameObject *' got 'number'" },
  { gmt.__gc, 1, { imitation.light() }, "Error in CGameObject___gc (arg 1), expected 'CGameObject *' got '" .. unknown .. "'" },
  { gmt.__tostring, 1, { 5 }, "Expected CGameObject* as parameter 1" },
  { gmt.__concat, 2, { {}, g }, "Expected CGameObject* as parameter -2" },
  { getmetatable(v0).__eq, 2, { 5, v0 }, "Error in __eq (arg 1), expected 'hkvVec3 *' got 'number'" },
  { getmetatable(v0).__eq, 2, { v0, imitation.copy(v0) }, "Error in hkvVec3___eq (arg 2), expected 'hkvVec3 *' got '" .. unknown .. "'" },
}
for i, case in ipairs(metaCases) do
  m = message(case[1], unpack(case[3], 1, case[2]))
  assert(m == case[4], i .. ": " .. tostring(m))
end
gmt.__gc(io.stdout)
gmt.__gc(imitation.marked(64))
assert(g:GetName() == "real")

-- an object collected by hand: its handle answers as nil does, a second collection frees nothing
local d = Quenvarel.VGateEntity_cl()
d:Open()
getmetatable(d).__gc(d)
assert(swig_type(d) == "nil")
m = message(d.Open, d)
assert(m == "Error in Open (arg 1), expected 'VGateEntity_cl *' got 'nil'", m)
getmetatable(d).__gc(d)
getmetatable(g).__gc(g)
m = message(g.GetName, g)
assert(m == "Error in GetName (arg 1), expected 'CGameObject *' got 'nil'", m)
d, g = nil, nil
collectgarbage()

-- handles work, errors raised in their wrappers leave nothing behind
local v = Quenvarel.hkvVec3(3, 4, 0)
assert(v:getLength() == 5)
assert(tostring(v) == "hkvVec3: [3.00,4.00,0.00]")
local c = Quenvarel.VColorRef(1, 2, 3)
c.note = "kept"
assert(c.note == "kept")
assert(Quenvarel.V_RGBA_RED.r == 255)
for i = 1, 2000 do
  pcall(Quenvarel.hkvVec3, "bad")
  pcall(v.setLength, v, "bad")
  pcall(function() return v .. {} end)
  pcall(function() local c = Quenvarel.VColorRef() c.r = -1 end)
end
collectgarbage()
print("outside client: ok")
