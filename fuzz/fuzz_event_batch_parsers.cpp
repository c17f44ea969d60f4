// Reads arbitrary bytes as an event batch by both roads: in one pass over the bytes
// (VEventBatchParser::Scan) and through TinyXML (the engine's XML layer). Whenever the
// one-pass reader reads a text, TinyXML accepts it too and gives the same records (class,
// every stored field) and the same log lines; whenever it does not, it has read and
// logged nothing. Its learnt starts stay within their bounds, at most one look-up per
// element. The batch reader, which tries the one-pass reader first and hands what it
// leaves to TinyXML, always gives TinyXML's records and log lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Base/VBaseLog.h"
#include "EventObjects/VEventBatchParser.h"
#include "EventObjects/VEventBatchReader.h"
#include "Plugin/CDebugLog.h"
#include "Vision/Vision.h"

namespace {
std::vector<std::string>& Warnings() {
  static std::vector<std::string> s_warnings;
  return s_warnings;
}

// The XML layer's warnings and the log lines since the last call, without their level and time.
std::vector<std::string> TakeLog() {
  std::vector<std::string> lines;
  lines.swap(Warnings());
  for (const std::string& line : Vision::Error.GetSystemMessages()) {
    const size_t text = line.find(" :: ");
    lines.push_back(text == std::string::npos ? line : line.substr(text + 4));
  }
  Vision::Error.ClearRecords();
  return lines;
}

bool SameRecords(const VEventInfoTable& a, const VEventInfoTable& b) {
  if (a.size() != b.size()) return false;
  std::vector<uint8_t> imageA, imageB;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || strcmp(i->second->GetInfoClassName(), j->second->GetInfoClassName()) != 0) return false;
    imageA.clear();
    imageB.clear();
    i->second->WriteStored(imageA);
    j->second->WriteStored(imageB);
    if (imageA != imageB) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Log lines are compared: they are recorded, and emptied after every input.
  CDebugLog::GetInstance()->SetNormalLogLv(2);
  VBaseLog::SetHandler([](const char* text) { Warnings().push_back(text); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  TakeLog();

  VEventInfoTable tinyXml;
  const bool tinyXmlReads = VEventBatchReader::ParseText(text, size, tinyXml, "Fuzz", true);
  const std::vector<std::string> tinyXmlLog = TakeLog();

  VEventInfoTable scanned;
  VEventBatchParser::ScanCounts counts;
  const size_t length = strnlen(text, size);
  const VEventBatchParser::eResult scanResult = VEventBatchParser::Scan(text, length, scanned, "Fuzz", &counts);
  const std::vector<std::string> scanLog = TakeLog();
  if (scanResult == VEventBatchParser::RESULT_READ) {
    if (!tinyXmlReads || !SameRecords(tinyXml, scanned) || tinyXmlLog != scanLog) __builtin_trap();
  } else if (scanResult != VEventBatchParser::RESULT_UNSURE || !scanned.empty() || !scanLog.empty()) {
    __builtin_trap();
  }
  // Every look-up is for an element starting at its own "<".
  if (counts.m_iLearntTags > VEventBatchParser::kMaxLearntTags || counts.m_iLearntHeads > VEventBatchParser::kMaxLearntHeads ||
      counts.m_iLookups > (size_t)std::count(text, text + length, '<') ||
      counts.m_iSlotVisits > VEventBatchParser::kStartWindow * counts.m_iLookups ||
      counts.m_iByteCompares > VEventBatchParser::kStartWindow * counts.m_iLookups)
    __builtin_trap();

  // A NUL among the bytes: the one-pass reader is unsure of the whole text.
  if (memchr(text, 0, size)) {
    VEventInfoTable whole;
    if (VEventBatchParser::Scan(text, size, whole, "Fuzz") != VEventBatchParser::RESULT_UNSURE || !whole.empty() ||
        !TakeLog().empty())
      __builtin_trap();
  }

  VEventInfoTable reader;
  if (VEventBatchReader::ParseText(text, size, reader, "Fuzz") != tinyXmlReads || !SameRecords(tinyXml, reader) ||
      TakeLog() != tinyXmlLog)
    __builtin_trap();
  return 0;
}
