-- Added to the sample's level script (tests/host/ExitAtEveryPhase.cmake, APPEND): a finalizer
-- that calls the game's module (the scene manager's radial blur, which reads the options) as
-- the state closes.
ExitKeep = newproxy(true)
getmetatable(ExitKeep).__gc = function() Quenvarel.GetPlugInManager():ShowRadialBlur() end
