// The fields a clip kind stores, listed once for every way they travel: the XML
// file, the chunk file, the editor's comma record and the copy that Clone makes.
// A kind lists its fields in file order; each names its XML attribute, its first
// comma-record field and whether the chunk file carries it.
#pragma once

#include "Base/VString.h"
#include "Base/hkvMath.h"

class V_EXPORT CutSceneClipFields {
 public:
  // Whether the chunk file carries the field (the XML document and the record always do).
  enum Storage { XML_ONLY = 0, IN_CHUNK = 1 };
  // How a record spells a flag: only the text "True", or a decimal integer that is not 0.
  enum FlagForm { FLAG_TEXT_TRUE = 0, FLAG_NONZERO_NUMBER = 1 };

  virtual ~CutSceneClipFields() = default;
  virtual void Text(VString& value, const char* xml, int record, Storage storage) = 0;
  virtual void Number(float& value, const char* xml, int record, Storage storage) = 0;
  virtual void Flag(bool& value, const char* xml, int record, Storage storage, FlagForm form = FLAG_TEXT_TRUE) = 0;
  // Three floats; the record holds x, y, z in fields record to record + 2.
  virtual void Vector(hkvVec3& value, const char* xml, int record, Storage storage) = 0;
  // A colour; the record holds bytes 3, 2, 1 and 4 (alpha) as integers in fields
  // record to record + 3. No chunk file carries a colour.
  virtual void Colour(VColorRef& value, const char* xml, int record) = 0;
};
