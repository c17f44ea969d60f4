-- Added to the sample's level script (tests/host/ExitAtEveryPhase.cmake, APPEND): every bound
-- function of the modules "Vision" and "Quenvarel" is called from a finalizer of its own,
-- which runs when the state closes. The functions are what the state holds of the modules,
-- each once: the module tables' functions (the constructors among them), the modules'
-- variables (their getters and setters) and every class's methods and attribute getters and
-- setters (the class metatables of the registry's "SWIG" table; a base's methods are filled
-- into its derived classes' tables).
--
-- A finalizer learns what its function takes from the function's own texts: a call without
-- arguments raises the prototypes of a function with forms ("Possible C/C++ prototypes are:"),
-- or the count of a function of one form ("expected 2..2 args"), whose kinds then come one by
-- one ("(arg 1), expected 'CMover *' got 'table'") from calls with a table in every place, which
-- fits no kind. It then calls every form with numbers (1 and 0), both booleans, a few texts,
-- and for objects whatever the closing state still gives (the scene manager and a colour of
-- the module: the handles the script held answer as null handles by then, and a new handle on
-- an engine object is refused) and nil. A call that is refused raises, and is caught.
--
-- When the state closes at the host's shut-down, the finalizer made first runs last and says
-- "level script: every one of the N bound functions was called from a finalizer as the state
-- closed". When the process ends with exit instead, the engine's script manager keeps its state
-- and no finalizer runs (docs/engine-core.md, "Process exit").
BoundCallsFromFinalizers = {}
do
  local registry = debug.getregistry()
  local functions, seen = {}, {}
  local function Add(name, fn)
    if type(fn) == "function" and not seen[fn] then
      seen[fn] = true
      functions[#functions + 1] = {name = name, fn = fn}
    end
  end
  local function SortedKeys(t)
    local keys = {}
    for k in pairs(t) do
      if type(k) == "string" then keys[#keys + 1] = k end
    end
    table.sort(keys)
    return keys
  end
  for _, moduleName in ipairs({"Vision", "Quenvarel"}) do
    local module = _G[moduleName]
    for _, k in ipairs(SortedKeys(module)) do Add(moduleName .. "." .. k, rawget(module, k)) end
    local mt = getmetatable(module)
    for _, part in ipairs({".get", ".set"}) do
      for _, k in ipairs(SortedKeys(mt[part])) do Add(moduleName .. part .. " " .. k, mt[part][k]) end
    end
  end
  for _, class in ipairs(SortedKeys(registry.SWIG)) do
    local mt = registry.SWIG[class]
    for _, part in ipairs({".fn", ".get", ".set"}) do
      for _, k in ipairs(SortedKeys(mt[part])) do Add(class .. part .. " " .. k, mt[part][k]) end
    end
  end

  local NUMBERS = {int = true, BOOL = true, SHORT = true, DWORD = true, UINT = true, BYTE = true, FLOAT = true,
                   float = true, double = true, long = true, short = true}
  local TEXTS = {"Particles\\HandGlow.xml", "B_Run", "Hand", ""}
  local NIL = {}
  -- The values tried for an argument of the declared type.
  local function Values(declared, objects)
    local base = declared:gsub("const", ""):gsub("[%*&]", ""):gsub("^%s+", ""):gsub("%s+$", "")
    if NUMBERS[base] or base:find("int") or base:find("^unsigned") or base:find("_e$") or base:find("^e%u")
      or base:find("^graphics") then
      return {1, 0}
    end
    if base == "bool" then return {true, false} end
    if base:find("char") then return TEXTS end
    if base == "void" then return {NIL} end
    local values = {}
    for _, o in ipairs(objects) do values[#values + 1] = o end
    if declared:find("%*") and not declared:find("&") then values[#values + 1] = NIL end
    if #values == 0 then values[1] = NIL end
    return values
  end
  -- The forms of a function: lists of declared types.
  local function Forms(fn, filler)
    local ok, message = pcall(fn)
    if ok then return {{}} end
    message = tostring(message)
    local forms = {}
    if message:find("Possible C/C%+%+ prototypes") then
      for args in message:gmatch("\n    [^\n(]*%(([^\n]*)%)") do
        local form = {}
        for a in args:gmatch("[^,]+") do form[#form + 1] = a end
        forms[#forms + 1] = form
      end
      return forms
    end
    local count = tonumber(message:match("expected (%d+)%.%.%d+ args"))
    if not count then return forms end
    local args, form = {}, {}
    for i = 1, count do args[i] = {} end
    for _ = 1, count + 1 do
      local fits, text = pcall(fn, unpack(args, 1, count))
      if fits then break end
      local i, declared = tostring(text):match("%(arg (%d+)%), expected '([^']*)' got")
      if not i then break end
      i = tonumber(i)
      form[i] = declared
      local v = Values(declared, {filler})[1]
      if v == NIL then v = nil end
      args[i] = v
    end
    for i = 1, count do form[i] = form[i] or "?" end
    forms[1] = form
    return forms
  end
  local MAX_CALLS_PER_FORM = 48
  local function CallEveryForm(fn)
    local objects = {}
    for _, get in ipairs({function() return Quenvarel.GetPlugInManager() end, function() return Quenvarel.V_RGBA_RED end}) do
      local ok, o = pcall(get)
      if ok and o ~= nil then objects[#objects + 1] = o end
    end
    local calls = 0
    for _, form in ipairs(Forms(fn, objects[1] or {})) do
      local lists, at = {}, {}
      for i, declared in ipairs(form) do
        lists[i] = Values(declared, objects)
        at[i] = 1
      end
      for _ = 1, MAX_CALLS_PER_FORM do
        local args = {}
        for i = 1, #form do
          local v = lists[i][at[i]]
          if v ~= NIL then args[i] = v end
        end
        pcall(fn, unpack(args, 1, #form))
        calls = calls + 1
        local k = #form
        while k >= 1 do
          at[k] = at[k] + 1
          if at[k] <= #lists[k] then break end
          at[k] = 1
          k = k - 1
        end
        if k < 1 then break end
      end
    end
    return calls
  end

  local state = {called = 0, calls = 0}
  -- Made first, so run last as the state closes (newest first).
  local summary = newproxy(true)
  getmetatable(summary).__gc = function()
    if state.called == #functions then
      HostPrint(string.format("every one of the %d bound functions was called from a finalizer as the state closed (%d calls)",
        #functions, state.calls))
    else
      HostPrint(string.format("only %d of the %d bound functions were called from a finalizer as the state closed", state.called,
        #functions))
    end
  end
  BoundCallsFromFinalizers[1] = summary
  for _, f in ipairs(functions) do
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      state.calls = state.calls + CallEveryForm(f.fn)
      state.called = state.called + 1
    end
    BoundCallsFromFinalizers[#BoundCallsFromFinalizers + 1] = p
  end
  HostPrint(string.format("%d bound functions, each to be called from a finalizer of its own", #functions))
end
