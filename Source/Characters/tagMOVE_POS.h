// A position on the ground plane that the host gives a character to move to.
#pragma once

struct tagMOVE_POS {
  float x = 0.0f;
  float y = 0.0f;
};
