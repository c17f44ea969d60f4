-- A level script (plain Lua, no debug library) whose finalizers nest until Lua's C-call
-- limit. Lua 5.1 takes an object off its list of pending finalizers before it calls the
-- object's __gc; when that call fails ("C stack overflow"), the finalizer is never run.
-- Each finalizer of the chain makes a door that its handle owns, and the finalizers
-- skipped are those of some of these handles. What they hold is given back when the state
-- closes, at the latest: the run leaves nothing behind (the sanitizer tree's leak check).
-- ROUNDS repeats the chain; one more bound call comes after the others.
local MAKE, ROUNDS = "gate", 5

function OnPlayerEnter(player, door, directing, actor)
  local function trigger()
    local depth = 0
    local function chain()
      depth = depth + 1
      if depth > 197 then return end
      local p = newproxy(true)
      getmetatable(p).__gc = function()
        if MAKE == "cast" then Quenvarel.VCinematicActor_cl_Cast(actor) else Quenvarel.VGateEntity_cl() end
        chain()
        collectgarbage("collect")
      end
    end
    chain()
    pcall(collectgarbage, "collect") -- nests the finalizers until the C stack overflows
    for _ = 1, 3 do pcall(collectgarbage, "collect") end
  end
  for _ = 1, ROUNDS do trigger() end
  Quenvarel.VGateEntity_cl() -- one more bound call after the others
  return true
end
