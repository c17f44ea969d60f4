/*
 * Works on path text alone and never touches the file system. NameStart and ExtDot find where the
 * last component and its extension begin, and the extension and file name helpers build on them. A
 * null path or extension counts as empty throughout.
 */
#include "Base/VPathHelper.h"

#include <cctype>
#include <strings.h>
#include <vector>

namespace {
// Offset of the last component's first character.
size_t NameStart(const std::string& p) {
  size_t i = p.find_last_of("/\\");
  return i == std::string::npos ? 0 : i + 1;
}
// Offset of the extension's dot in the last component, npos when none.
size_t ExtDot(const std::string& p) {
  size_t start = NameStart(p);
  size_t dot = p.rfind('.');
  // A dot in a directory name does not count: in "a.b/c" the last dot is at 1 but the name starts
  // at 4, so there is no extension.
  if (dot == std::string::npos || dot < start) return std::string::npos;
  return dot;
}
const char* SkipDot(const char* ext) { return (ext && *ext == '.') ? ext + 1 : (ext ? ext : ""); }
}  // namespace

VString VPathHelper::GetExtension(const char* path) {
  std::string p = path ? path : "";
  size_t dot = ExtDot(p);
  return dot == std::string::npos ? VString() : VString(p.substr(dot + 1));
}

bool VPathHelper::HasExtension(const char* path, const char* ext) {
  // The second test makes an empty ext answer false, even for a path that has no extension.
  return strcasecmp(GetExtension(path).AsChar(), SkipDot(ext)) == 0 && *SkipDot(ext) != '\0';
}

VString VPathHelper::AddExtension(const char* path, const char* ext) {
  VString r(path ? path : "");
  const char* e = SkipDot(ext);
  // Only the same extension stops the append: "a.txt" with "model" becomes "a.txt.model".
  if (!*e || HasExtension(path, e)) return r;
  r += ".";
  r += e;
  return r;
}

VString VPathHelper::ReplaceExtension(const char* path, const char* ext) {
  std::string p = path ? path : "";
  size_t dot = ExtDot(p);
  if (dot != std::string::npos) p.resize(dot);
  const char* e = SkipDot(ext);
  if (*e) {
    p += '.';
    p += e;
  }
  return VString(p);
}

VString VPathHelper::GetFilename(const char* path) {
  std::string p = path ? path : "";
  return VString(p.substr(NameStart(p)));
}

VString VPathHelper::GetFilenameNoExt(const char* path) { return RemoveExtension(GetFilename(path)); }

VString VPathHelper::GetFileDir(const char* path) {
  std::string p = path ? path : "";
  size_t start = NameStart(p);
  if (start == 0) return VString();
  size_t end = start - 1;
  // Keep a lone root separator ("/x" -> "/").
  if (end == 0) return VString(p.substr(0, 1));
  return VString(p.substr(0, end));
}

VString VPathHelper::CombineDirAndFile(const char* dir, const char* file, bool bBackslash) {
  std::string d = dir ? dir : "";
  std::string f = file ? file : "";
  if (d.empty()) return VString(f);
  if (f.empty()) return VString(d);
  while (!d.empty() && IsSeparator(d.back()) && d.size() > 1) d.pop_back();
  size_t i = 0;
  while (i < f.size() && IsSeparator(f[i])) ++i;
  // After the trimming, d ends in a separator only when it is a lone root: "/" and "x" give "/x",
  // while "a//" and "/b" give "a/b".
  if (!IsSeparator(d.back())) d += bBackslash ? '\\' : '/';
  return VString(d + f.substr(i));
}

bool VPathHelper::NormalizePath(const char* path, VString& result) {
  std::string p = path ? path : "";
  for (char& c : p)
    if (c == '\\') c = '/';
  bool absolute = !p.empty() && p[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  // Each round takes the text up to the next separator; the last one sets i past the size, which
  // ends the loop. For "a\.\b\..\c", b is pushed and popped again, leaving "a/c". "a/.." succeeds
  // with an empty result.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (comp.empty() || comp == ".") {
      // skip
    } else if (comp == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  result = VString(out);
  return true;
}

bool VPathHelper::IsAbsolutePath(const char* path) {
  if (!path || !*path) return false;
  if (IsSeparator(path[0])) return true;
  // A letter and a colon are enough; what follows is not looked at.
  return isalpha((unsigned char)path[0]) && path[1] == ':';
}

bool VPathHelper::ComparePaths(const char* a, const char* b) {
  const char* pa = a ? a : "";
  const char* pb = b ? b : "";
  for (;;) {
    if (IsSeparator(*pa) && IsSeparator(*pb)) {
      while (IsSeparator(*pa)) ++pa;
      while (IsSeparator(*pb)) ++pb;
      continue;
    }
    // One side has ended, so they are equal only if both have. A trailing separator therefore
    // counts: "a/" differs from "a".
    if (!*pa || !*pb) return *pa == *pb;
    if (tolower((unsigned char)*pa) != tolower((unsigned char)*pb)) return false;
    ++pa;
    ++pb;
  }
}
