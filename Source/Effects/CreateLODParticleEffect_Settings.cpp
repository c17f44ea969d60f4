#include "Effects/CreateLODParticleEffect.h"

VLODParticleSettings GetLODParticleSettings() {
  // Until the graphics options and the main camera are wired in: quality row 0,
  // visibility 5000 (the option defaults), camera at the origin.
  return VLODParticleSettings();
}
