/*
 * Defines the render loop interface's virtual destructor out of line.
 */
#include "Vision/Renderer/IVisRenderLoop_cl.h"

IVisRenderLoop_cl::~IVisRenderLoop_cl() = default;
