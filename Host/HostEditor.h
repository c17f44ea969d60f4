// The level editor's part of the sample host (--editor): the loaded level saved as
// the editor saves it, a variant with a duplicate identifier refused with its
// message box, and the saved file read back and found equal to the level.
#pragma once

// Runs the editor's save on the scene manager's loaded objects; the objects keep the
// identifiers of their level afterwards. False on a failure (printed).
bool RunHostEditor(int iLevel);

// The camera path tester inside the editor (--editor): the engine switched to the
// editor playing the scene, a tester flies the main render context's camera along the
// scene's performance path looking at its look path, forwards and then backwards,
// printing its place; the editor is left again afterwards. False on a failure (printed).
bool RunHostCameraTester(float fFrameTime);
