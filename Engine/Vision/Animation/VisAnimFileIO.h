// How the animation layer reaches its files: data paths in the game's form
// (backslashes, any case) are read through the engine's file layer.
#pragma once

#include <functional>
#include <string>

#include "Base/VBase.h"

class TiXmlDocument;

class VISION_APIFUNC VisAnimFileIO {
 public:
  // Adds a data directory that paths are looked up in (the file layer's data roots).
  static bool AddDataRoot(const char* diskDir);
  static void ClearDataRoots();
  static bool Exists(const char* path);
  static bool ReadText(const char* path, std::string& text);
  // Parses a whole XML text; false (with the parser's error text in *pError) on failure.
  static bool ParseXml(const std::string& text, TiXmlDocument& doc, std::string* pError = nullptr);
  // Reads and parses a file.
  static bool LoadXml(const char* path, TiXmlDocument& doc, std::string* pError = nullptr);
  // Reads a stand-in file and hands its text to parse (which fills the error
  // text on failure). False with an engine warning "<what> '<file>' not found"
  // or "<what> '<file>' is malformed: <error>" when it is missing or refused.
  static bool LoadFile(const char* what, const char* path, const std::function<bool(const std::string&, std::string*)>& parse);
  // The file name as the engine reports it: one leading "\" or "/" removed.
  static const char* StripLeadingSeparator(const char* path);
};
