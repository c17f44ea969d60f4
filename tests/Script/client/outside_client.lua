-- Loads the library into a Lua that knows nothing of the engine and checks what any
-- client of the module relies on. The library path is the chunk's argument.
local path = ...
assert(path, "no library path given")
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
