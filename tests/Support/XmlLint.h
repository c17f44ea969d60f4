// Checks a text with the system's xmllint, when it is installed: every XML writer
// of the library must produce documents that other tools accept.
#pragma once

#include <string>

// True when xmllint can be run.
bool HaveXmllint();
// True when `xmllint --noout` accepts the text as a well-formed document; its
// complaint in *pMessage otherwise. Asks nothing (true) when xmllint is missing.
bool XmllintAccepts(const std::string& text, std::string* pMessage = nullptr);
