// Path helpers. Paths may be written the original platform's way (backslashes,
// any letter case); every helper accepts both separators. The extension is the
// text after the last '.' of the last path component, without the dot.
#pragma once

#include "Base/VString.h"

class VBASE_IMPEXP VPathHelper {
 public:
  static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

  // "a\b\c.Model" -> "Model"; "" when there is none.
  static VString GetExtension(const char* path);
  // Case-insensitive; ext with or without its dot.
  static bool HasExtension(const char* path, const char* ext);
  // Appends "." + ext unless the path already has that extension (case-insensitive).
  static VString AddExtension(const char* path, const char* ext);
  // Replaces the extension (or appends one); an empty ext removes it.
  static VString ReplaceExtension(const char* path, const char* ext);
  static VString RemoveExtension(const char* path) { return ReplaceExtension(path, ""); }

  // "a\b\c.model" -> "c.model"
  static VString GetFilename(const char* path);
  // "a\b\c.model" -> "c"
  static VString GetFilenameNoExt(const char* path);
  // "a\b\c.model" -> "a\b" (without the final separator); "" for a bare name.
  static VString GetFileDir(const char* path);

  // Joins with one separator ('\\' or '/'); either part may be empty.
  static VString CombineDirAndFile(const char* dir, const char* file, bool bBackslash = false);

  // Backslashes become slashes, repeated separators collapse, "." components go,
  // ".." removes the component before it. Returns false (result untouched) when a
  // ".." would climb above the start of a relative path or above "/".
  static bool NormalizePath(const char* path, VString& result);

  // Absolute on either platform: "/x", "\x", "C:\x", "C:/x", "\\server\x".
  static bool IsAbsolutePath(const char* path);

  // Case-insensitive comparison that treats '\\' and '/' alike and ignores repeated separators.
  static bool ComparePaths(const char* a, const char* b);
};
