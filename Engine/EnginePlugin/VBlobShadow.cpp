/*
 * Registers the blob shadow as a creatable object component.
 */
#include "EnginePlugin/VBlobShadow.h"

V_IMPLEMENT_DYNCREATE(VBlobShadow, IVObjectComponent, nullptr)

VBlobShadow::~VBlobShadow() = default;
