-- The close-order table: what a script's finalizer does with the module's handles while the
-- Lua state closes, against the run-time's closer. A row is a kind of handle, an act and a
-- place; this file makes the Lua of any row from those three words.
--
-- Kinds of handle (each made from a door the act makes with the door's constructor, so that
-- the row needs no scene, and every kind's making starts with a constructor):
--   owning     the door itself (the handle owns a reference-counted object)
--   keeper     a component put on the door, as a plain handle ("IVObjectComponent *": a keeper
--              gives its link back)
--   cast       a cast of the door (a class handle on an engine object: it holds the door's link)
--   component  a cast of a component put on the door (a class handle holding the component's link)
--   timer      a timer made by its constructor (the handle owns an object with a destructor)
--   mesh       the mesh of a model the door is given (a plain handle "VDynamicMesh *" that holds
--              a reference on a resource the mesh manager keeps: a keeper gives it back)
-- Acts of the finalizer:
--   make       makes a handle and keeps it to the end
--   collect    makes one, collects it by hand through a class's __gc, then runs a collection
--   drop       makes one, drops it and runs a collection
--   revive     makes one and a proxy whose finalizer brings it back to life in a global, drops
--              both, runs a collection and uses the handle brought back
--   raise      makes one and raises
--   nest       a chain of finalizers (the first few make one each) that nests collections until
--              Lua's limit of C calls: every finalizer Lua pops at that depth is skipped (at the
--              place "before", the closer's among them)
-- Places of the finalizer against the closer:
--   before     the finalizer is pending when the state begins to close, newer than the closer:
--              it runs before it
--   after      a finalizer that runs before the closer makes the act's finalizer, drops it and
--              runs a collection: the collection runs the closer, then queues the act after it
--   skipped    a chain of finalizers, pending when the state begins to close and newer than
--              the closer, nests collections until Lua's limit of C calls, and Lua skips every
--              finalizer it pops at that depth, the closer's among them; the chain's outermost
--              finalizer then makes the act's finalizer and runs a collection (the rows of one
--              run share the chain, and get a collection each)
-- The act's finalizer checks what it meets against the documented rule: until the closer has
-- run, a handle made is live; once it ran, none is (a constructor raises "the Lua state is
-- closing: no new objects", a cast of a null handle answers nil); a handle collected by hand,
-- or brought back to life after its own collection, answers as a null handle. It prints
-- "close order <kind> <act> <place>: <what it met>, done" as it ends, or
-- "close order <kind> <act> <place>: FAILED: <why>".
--
-- Two rows are the faults this table was made for: "keeper collect before" (the collection
-- queues the component's keeper after the closer, which had given back the keeper's record)
-- and "timer nest before" (Lua skips the closer, and what the timers own is never given back).
--
-- In a stock interpreter (the engine's library and the game's, as the engine's script manager
-- opens the engine's module first, then the row's three words, and the library that gives the
-- engine a data root with the model of the "mesh" rows, with that folder; the library checks
-- at the process's end that every mesh a handle held was given back):
--   lua5.1 close_order.lua <libVisionEngine.so> <libQuenvarel.so> <kind> <act> <place> <models library> <folder>
-- As the sample's level script: the global CLOSE_ORDER_ROWS lists the rows ("<kind> <act>
-- <place>") ahead of this file's text, and the rows are made when the player enters. The
-- engine's script manager runs the closer itself before it closes the state, so every place
-- finds the closer run there.
local args = { ... }
local host = rawget(_G, "HostPrint") ~= nil
if not host then
  assert(package.loadlib(args[1], "luaopen_Vision"))()
  assert(package.loadlib(args[2], "luaopen_Quenvarel"))()
  assert(package.loadlib(args[6], "luaopen_qv_close_order_models"))(args[7])
end
-- The model of the "mesh" rows: the sample's door, or the test model in the stock interpreter.
local model = host and "Models\\Door.model" or "Hero.model"
local M = Quenvarel
local say = host and HostPrint or print
local closingText = "the Lua state is closing: no new objects"

-- Kept until the state closes: every row's objects, and the handles finalizers bring back.
CloseOrderRows = {}
Revived = {}

-- A chain of finalizers that nests collections until Lua's limit of C calls (the first few
-- make a handle with the makers, in turn). Each link's collection runs the next link, down to
-- the limit, where every collection fails on the finalizer Lua pops and skips: the deepest
-- link's collections pop every finalizer still pending, then the links above it end at once.
-- The outermost nests through one more C call, so that the call that fails is the collector's
-- own call of a finalizer. `after` runs in the outermost once it is done.
local function chain(links, makers, after)
  local proxies, depth, count, drained = {}, 0, 0, false
  for i = 1, links do
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      depth = depth + 1
      if count < 8 and #makers > 0 then
        count = count + 1
        pcall(makers[count % #makers + 1])
      end
      for _ = 1, 400 do
        if drained then break end
        if depth == 1 then pcall(pcall, collectgarbage, "collect") else pcall(collectgarbage, "collect") end
      end
      drained = true
      depth = depth - 1
      if depth == 0 and after then
        local once = after
        after = nil
        once()
      end
    end
    proxies[i] = p
  end
  return proxies
end

-- The rows of the place "skipped": one chain skips the closer for all of them (a second chain
-- would find nothing left to skip), and its outermost finalizer then makes each row's act in
-- turn, each with a collection of its own.
local skipped = { makers = {}, arms = {} }

local function row(kind, act, place)
  local name = ("close order %s %s %s"):format(kind, act, place)
  local keep = {}
  CloseOrderRows[#CloseOrderRows + 1] = keep
  local gc = getmetatable(M.hkvVec3()).__gc
  local function component(door) return door:AddComponentOfType("VDestructionComponent") end
  -- Each answers the handle and what must live as long as it (the door of a cast or component).
  local makers = {
    owning = function() return M.VGateEntity_cl() end,
    keeper = function() local door = M.VGateEntity_cl() return component(door), door end,
    cast = function() local door = M.VGateEntity_cl() return M.VGateEntity_cl_Cast(door), door end,
    component = function() local door = M.VGateEntity_cl() return M.VDestructionComponent_Cast(component(door)), door end,
    timer = function() return M.LogicTimer() end,
    mesh = function() local door = M.VGateEntity_cl() door:SetMesh(model) return door:GetMesh(), door end,
  }
  local make = assert(makers[kind], "no kind " .. kind)
  -- Handles of the kind made before the state closes: what they hold is given back once.
  keep.owned = { make() }
  keep.owned[3], keep.owned[4] = make()

  local function fail(why) error(name .. ": FAILED: " .. why, 0) end
  -- Where the act's finalizer runs after the closer: in the sample host, whose script manager
  -- runs the closer before it closes the state, and after a collection that ran it.
  local closerRan = host or place == "after"
  -- Makes a handle and checks it against the rule: answers the handle (nil when none was
  -- made), what keeps it, and what happened.
  local function made()
    local ok, h, door = pcall(make)
    if closerRan then
      if ok then fail("a handle made after the closer ran: " .. swig_type(h)) end
      if not tostring(h):find(closingText, 1, true) then fail("the constructor raised " .. tostring(h)) end
      return nil, nil, "refused"
    end
    if not ok then fail("making a handle raised " .. tostring(h)) end
    if h == nil or swig_type(h) == "nil" then fail("no live handle made before the closer ran") end
    return h, door, "made"
  end

  local acts = {}
  function acts.make()
    local h, door, what = made()
    keep.made, keep.madeDoor = h, door
    return what
  end
  function acts.collect()
    local what;
    (function()
      local h, door
      h, door, what = made()
      if h then
        gc(h)
        if swig_type(h) ~= "nil" then fail("a handle collected by hand answers " .. swig_type(h)) end
      end
    end)()
    collectgarbage("collect")
    return what .. ", collected by hand"
  end
  function acts.drop()
    local what;
    (function() local _h, _door; _h, _door, what = made() end)()
    collectgarbage("collect")
    return what .. ", dropped"
  end
  function acts.revive()
    local what;
    (function()
      local h, door
      h, door, what = made()
      local p = newproxy(true)
      getmetatable(p).__gc = function() Revived[name] = h end
    end)()
    collectgarbage("collect")
    local r = Revived[name]
    if r ~= nil then
      -- Its own collection ran after the proxy's finalizer brought it back.
      if swig_type(r) ~= "nil" then fail("a handle brought back answers " .. swig_type(r)) end
      if not swig_equals(r, r) then fail("a handle brought back is not equal to itself") end
      -- A class's own text of a null handle raises "Unable to convert self to ...".
      local mt = getmetatable(r)
      if mt and mt.__tostring and pcall(tostring, r) then fail("tostring of a null handle answered") end
    end
    return what .. ", brought back"
  end
  function acts.raise()
    local _h, _door, what = made()
    return what .. ", raises"
  end

  -- The act's finalizer: one proxy, or the nesting chain.
  local function arm()
    if act == "nest" then
      return chain(300, { make }, function()
        -- Lua skipped the closer when the nesting was the first thing the state did as it closed.
        local ok, ran = pcall(function() return not pcall(M.LogicTimer) end)
        if not ok then say(name .. ": FAILED: the probe raised " .. tostring(ran))
        elseif ran ~= closerRan then say(("%s: FAILED: the closer %s"):format(name, ran and "ran" or "did not run"))
        else say(("%s: nested, the closer %s, done"):format(name, ran and "ran" or "skipped")) end
      end)
    end
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      local ok, what = pcall(assert(acts[act], "no act " .. act))
      if ok then say(("%s: %s, done"):format(name, what)) else say(tostring(what)) end
      if act == "raise" then error(name .. ": raised from a finalizer", 0) end
    end
    return { p }
  end

  if place == "before" then
    keep.act = arm()
  elseif place == "after" then
    local trigger = newproxy(true)
    getmetatable(trigger).__gc = function()
      (function() arm() end)()
      collectgarbage("collect")
    end
    keep.trigger = trigger
  elseif place == "skipped" then
    skipped.makers[#skipped.makers + 1] = make
    skipped.arms[#skipped.arms + 1] = arm
  else
    error("no place " .. place)
  end
end

local function main()
  if host then
    for _, r in ipairs(CLOSE_ORDER_ROWS) do
      local kind, act, place = r:match("^(%S+) (%S+) (%S+)$")
      row(kind, act, place)
    end
  else
    row(args[3], args[4], args[5])
  end
  if #skipped.arms > 0 then
    CloseOrderSkipper = chain(300, skipped.makers, function()
      for _, arm in ipairs(skipped.arms) do
        (function() arm() end)()
        pcall(collectgarbage, "collect")
      end
    end)
  end
end
if host then
  function OnPlayerEnter() main() return true end
else
  main()
  -- The rows' finalizers collect as the state closes: the interpreter closes it right after this
  -- chunk, so the chunk ends between two collection cycles, and nothing steps the collector
  -- into another before the close (docs/lua-module.md).
  collectgarbage("collect")
  collectgarbage("stop")
end
