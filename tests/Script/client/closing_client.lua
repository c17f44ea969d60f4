-- Finalizers of a script that call the module while the Lua state closes, in a Lua that
-- knows nothing of the engine (the stock interpreter, or the C program on the C build of
-- Lua). A closing state finalizes what it has, newest first, and the Lua unloads the
-- libraries of its C modules with the finalizer of its own loader; a collection step that a
-- finalizer's allocation makes may run the finalizers that come next, that one included.
-- The chunk's arguments: the library path and the road to take:
--   timers   a finalizer newer than the module makes 2,000 timers and gives each a text,
--            with the collector running (the run-time's closer and the loader's finalizer
--            may run inside its calls);
--   unpaced  the same with 200,000 timers and the collector left as the closing state sets it;
--   older    a finalizer older than the module (made before the library was loaded, so it
--            runs after the run-time's closer) makes 1,000 vectors: each is refused, and
--            calls that make no new object answer;
--   bare     the library is loaded and the state closes;
--   engine   the older road on the engine's own module ("Vision", luaopen_Vision): the
--            path is the engine library's.
-- Each road prints its last line ("closing client: ... done") from where it ends.
local path, road = ...
assert(path and road, "usage: closing_client.lua <library> <road>")

local closing = "the Lua state is closing: no new objects"

-- At close the timers made before the run-time's closer ran are destroyed by it (their
-- handles answer as null handles from then on); a timer asked for after it is refused.
local function timers(count, restart)
  Keep = newproxy(true)
  getmetatable(Keep).__gc = function()
    if restart then collectgarbage("restart") end
    local made, refused = 0, nil
    for i = 1, count do
      local ok, t = pcall(Quenvarel.LogicTimer)
      if not ok then
        assert(t == "Error in new_LogicTimer, " .. closing, t)
        refused = i
        break
      end
      made = made + 1
      local set, err = pcall(t.SetUserString, t, "timer " .. i)
      assert(set or err == "Error in SetUserString (arg 1), expected 'LogicTimer *' got 'nil'", err)
    end
    print(("closing client: %s: %d timers made%s, done"):format(road, made, refused and ", then refused" or ""))
  end
end

-- Made before the library is loaded: its finalizer runs after the run-time's closer. Each
-- vector it asks for is refused; what makes no new object answers.
local function older(module, plainValues)
  Old = newproxy(true)
  getmetatable(Old).__gc = function()
    local refused = 0
    for i = 1, 1000 do
      local ok, err = pcall(_G[module].hkvVec3, i, 2, 3)
      assert(not ok and err == "Error in hkvVec3, " .. closing, err)
      refused = refused + 1
    end
    plainValues()
    print(("closing client: %s: %d vectors refused, plain values answer, done"):format(road, refused))
  end
end

local roads = {}
function roads.timers() timers(2000, true) end
function roads.unpaced() timers(200000, false) end
function roads.older()
  older("Quenvarel", function()
    local ok, err = pcall(Quenvarel.VGateEntity_cl)
    assert(not ok and err == "Error in new_VGateEntity_cl, " .. closing, err)
    -- A colour of the module's own, a cast of nil, a constant.
    assert(Quenvarel.V_RGBA_RED.r == 255 and Quenvarel.CMover_Cast(nil) == nil and Quenvarel.BS_MAX == 9)
  end)
end
function roads.bare() print("closing client: bare: done") end
function roads.engine()
  older("Vision", function() assert(swig_type(5) == "number" and swig_type(Vision.hkvVec3) == "function") end)
end

assert(roads[road], "no road " .. road)
-- The finalizers of the older roads are made before the library is loaded.
local before = road == "older" or road == "engine"
if before then roads[road]() end
if road == "engine" then
  assert(package.loadlib(path, "luaopen_Vision"))()
else
  assert(package.loadlib(path, "luaopen_Quenvarel"))()
end
if not before then roads[road]() end
