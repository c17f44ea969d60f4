-- The game's module alone in the stock interpreter, opened as docs/lua-module.md shows:
-- a component put on a door is cast to its class.
-- lua5.1 -e "LIB='<path of libQuenvarel.so>'" cast_with_the_game_module_alone.lua
assert(package.loadlib(LIB, "luaopen_Quenvarel"))()
local M = Quenvarel
local door = M.VGateEntity_cl()
local component = door:AddComponentOfType("VDestructionComponent")
local ok, cast = pcall(M.VDestructionComponent_Cast, component)
print("cast of a component with the game's module alone: " .. (ok and cast ~= nil and "ok" or tostring(cast)))
os.exit(ok and cast ~= nil and 0 or 1)
