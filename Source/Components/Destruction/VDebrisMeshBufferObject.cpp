/*
 * Gives the class its destructor, which has nothing special to release.
 */
#include "Components/Destruction/VDebrisMeshBufferObject.h"

VDebrisMeshBufferObject::~VDebrisMeshBufferObject() = default;
