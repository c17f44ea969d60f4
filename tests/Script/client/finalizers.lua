-- Finalizers written in Lua that run inside the module's calls, for the run-time's tests
-- (the GoogleTest programs and the outside clients load this file).
--
-- After Arm(action), every allocation check of the Lua state (a string pushed, a number
-- read as text, a new handle or table) runs exactly one finalizer of the script's own
-- proxies (newproxy(true) with a __gc), and that finalizer calls action(), until Disarm().
-- How: with the collector stopped, a thousand proxies are made and dropped, and one more,
-- the newest, which the collector finalizes first; the collector is then stepped by hand
-- until that one reports that the collection has reached its finalizers. One large string
-- then puts the collector in debt, so every later check steps it, and a step with the
-- step multiplier at 1 runs one finalizer. A finalizer that raises leaves the collector
-- paused (Lua does not restore its threshold): arm again for the next raise.
local hostile = nil
local function finalize()
  if hostile then hostile() end
end

function Arm(action, proxies)
  hostile = nil
  collectgarbage("collect")
  collectgarbage("stop")
  for i = 1, proxies or 1000 do
    getmetatable(newproxy(true)).__gc = finalize
  end
  local reached = false
  local first = newproxy(true)
  getmetatable(first).__gc = function() reached = true end
  first = nil
  local half = string.rep("x", 2 ^ 21)
  collectgarbage("setstepmul", 1)
  collectgarbage("restart")
  repeat
    collectgarbage("step", 0)
  until reached
  ArmDebt = half .. half
  hostile = action
end

function Disarm()
  hostile = nil
  ArmDebt = nil
  collectgarbage("setstepmul", 200)
  collectgarbage("restart")
  collectgarbage("collect")
end
