// Object screenshots (--capture DIR): the player alone and the gate prop, each
// rendered by the library's render-target capture and written as a PNG file into DIR;
// the host prints their sizes and the colours of two pixels of each.
#pragma once

class CMover;

namespace HostCapture {
// False when a capture was not written or its file does not read back.
bool Run(const char* szDir, CMover* pPlayer);
}
