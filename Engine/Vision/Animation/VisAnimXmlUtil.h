// Reading numbers and vectors from the attributes of the stand-in XML files.
#pragma once

#include "Base/hkvMath.h"

class TiXmlElement;

namespace VisAnimXmlUtil {
// Each returns false (and leaves the output alone) when the attribute is
// present but not a finite number list; a missing attribute keeps the default
// and returns true unless required.
bool ReadFloat(const TiXmlElement* e, const char* name, float& out, bool required = false);
bool ReadInt(const TiXmlElement* e, const char* name, int& out, bool required = false);
bool ReadVec3(const TiXmlElement* e, const char* name, hkvVec3& out, bool required = false);
// "x y z w"; normalised, a zero quaternion is refused.
bool ReadQuat(const TiXmlElement* e, const char* name, hkvQuat& out, bool required = false);
const char* Text(const TiXmlElement* e, const char* name);  // "" when missing
}  // namespace VisAnimXmlUtil
