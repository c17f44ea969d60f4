/*
 * Appends arguments to a VScaleformCall_cl in the order of the calls, each as a kind tag with its
 * value as text; a wide string alone travels in m_wsValue.
 */
#include "Plugin/QuenvarelCallbackData.h"

#include <cstdio>

namespace {
VScaleformArg MakeArg(int kind, const char* text) {
  VScaleformArg a;
  a.m_iKind = kind;
  a.m_sValue = VString(text);  // made whole: gcc 12 mistakes an assignment of a short literal for an overlapping copy
  return a;
}
}  // namespace

void VScaleformCall_cl::AddFloat(float value) {
  char text[64];
  // Six decimals: 0.5f becomes "0.500000". The largest float needs 48 bytes with sign and
  // terminator.
  snprintf(text, sizeof(text), "%f", value);
  m_Args.push_back(MakeArg(VScaleformArg::KIND_FLOAT, text));
}

void VScaleformCall_cl::AddString(const char* value) { m_Args.push_back(MakeArg(VScaleformArg::KIND_STRING, value)); }

void VScaleformCall_cl::AddWString(const char16_t* value) {
  VScaleformArg a = MakeArg(VScaleformArg::KIND_WSTRING, "");
  // Null becomes an empty string, as std::u16string can't be assigned a null pointer.
  a.m_wsValue = value ? value : u"";
  m_Args.push_back(std::move(a));
}

void VScaleformCall_cl::AddBool(bool value) { m_Args.push_back(MakeArg(VScaleformArg::KIND_BOOL, value ? "1" : "0")); }

void VScaleformCall_cl::AddInt(int value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  m_Args.push_back(MakeArg(VScaleformArg::KIND_INT, text));
}
