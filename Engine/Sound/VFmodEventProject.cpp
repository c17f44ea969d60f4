/*
 * Reads a sound project's XML into a flat list of event descriptions, a tree of groups that refers
 * to them by index, and a lower-case name index for lookups. LoadFromFile hands the text to
 * LoadFromText, which walks the top-level groups with the recursive ReadGroup. The three members
 * are replaced only after the whole text was read, so a failed load leaves them as they were.
 */
#include "Sound/VFmodEventProject.h"

#include <tinyxml.h>

#include <cstring>

#include <cctype>
#include "Sound/VFmodManager.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimXmlUtil.h"

bool VFmodEventProject::LoadFromFile(const char* path) {
  return VisAnimFileIO::LoadFile("Sound project", path, [this](const std::string& text, std::string* error) {
    return LoadFromText(text.c_str(), text.size(), error);
  });
}

bool VFmodEventProject::LoadFromText(const char* text, size_t length, std::string* pError) {
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(std::string(text ? text : "", text ? length : 0), doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "soundproject") != 0) {
    if (pError) *pError = "root element is not 'soundproject'";
    return false;
  }
  std::vector<VFmodEventDesc> events;
  std::vector<VFmodEventGroupDesc> tree;
  int groups = 0;
  for (const TiXmlElement* g = root->FirstChildElement("group"); g; g = g->NextSiblingElement("group")) {
    tree.emplace_back();
    if (!ReadGroup(g, std::string(), 1, groups, events, tree.back(), pError)) return false;
  }
  // Descriptions are handed out as pointers into m_Events, so loading again invalidates those
  // still held.
  m_Events = std::move(events);
  m_Groups = std::move(tree);
  m_Index.clear();
  // Names that differ only in case share a key: after Player/Swing, a later player/swing is
  // reached only by its index or GUID.
  for (size_t i = 0; i < m_Events.size(); ++i) m_Index.emplace(LowerCase(m_Events[i].m_sFullName), i);  // the first of a name wins
  return true;
}

// Appends the events of the subgroups before the group's own: group A with a subgroup B holding x,
// and an event y of its own, gives A/B/x index 0 and A/y index 1. The count in groups runs on over
// the whole file, while depth is 1 for a top-level group.
bool VFmodEventProject::ReadGroup(const TiXmlElement* group, const std::string& prefix, int depth, int& groups,
                                  std::vector<VFmodEventDesc>& out, VFmodEventGroupDesc& tree, std::string* pError) const {
  const char* ownName = VisAnimXmlUtil::Text(group, "name");
  // A slash inside a name would make the joined path ambiguous.
  if (!*ownName || strchr(ownName, '/')) {
    if (pError) *pError = std::string("bad group name '") + ownName + "'";
    return false;
  }
  // Checked before going deeper, which bounds the recursion: depth 16 passes, 17 fails.
  if (depth > MAX_GROUP_DEPTH || ++groups > MAX_GROUPS) {
    if (pError) *pError = std::string("too many or too deeply nested groups at '") + ownName + "'";
    return false;
  }
  tree.m_sName = ownName;
  const std::string path = prefix.empty() ? std::string(ownName) : prefix + "/" + ownName;
  const char* groupName = path.c_str();
  for (const TiXmlElement* g = group->FirstChildElement("group"); g; g = g->NextSiblingElement("group")) {
    tree.m_Subgroups.emplace_back();
    if (!ReadGroup(g, path, depth + 1, groups, out, tree.m_Subgroups.back(), pError)) return false;
  }
  for (const TiXmlElement* e = group->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
    VFmodEventDesc d;
    d.m_sGroup = groupName;
    d.m_sName = VisAnimXmlUtil::Text(e, "name");
    auto fail = [&](const char* what) {
      if (pError) *pError = std::string(what) + " of event '" + groupName + "/" + d.m_sName.AsChar() + "'";
      return false;
    };
    if (d.m_sName.IsEmpty() || strchr(d.m_sName, '/')) return fail("bad name");
    if (!VisAnimXmlUtil::ReadFloat(e, "length", d.m_fLength) || d.m_fLength < 0.0f) return fail("bad length");
    if (const char* loop = e->Attribute("loop")) {
      if (strcmp(loop, "true") != 0 && strcmp(loop, "false") != 0) return fail("bad loop");
      d.m_bLoop = strcmp(loop, "true") == 0;
    }
    if (const char* category = e->Attribute("category")) d.m_sCategory = category;
    if (const char* guid = e->Attribute("guid")) {
      if (!VFmodManager::ParseGUIDText(guid, d.m_Guid)) return fail("bad guid");
      d.m_bHasGuid = true;
    }
    for (const TiXmlElement* pe = e->FirstChildElement("parameter"); pe; pe = pe->NextSiblingElement("parameter")) {
      if ((int)d.m_Parameters.size() >= MAX_EVENT_PARAMETERS) return fail("too many parameters");
      VFmodEventParameterDesc p;
      p.m_sName = VisAnimXmlUtil::Text(pe, "name");
      if (p.m_sName.IsEmpty()) return fail("a parameter without a name");
      // A minimum equal to the maximum passes; the negated comparison also refuses NaN.
      if (!VisAnimXmlUtil::ReadFloat(pe, "min", p.m_fMin) || !VisAnimXmlUtil::ReadFloat(pe, "max", p.m_fMax) || !(p.m_fMin <= p.m_fMax))
        return fail("a bad parameter range");
      d.m_Parameters.push_back(std::move(p));
    }
    d.m_sFullName = d.m_sGroup + "/";
    d.m_sFullName += d.m_sName;
    // The index is taken before the push, so it is the place d is about to get.
    tree.m_Events.push_back((int)out.size());
    out.push_back(std::move(d));
  }
  return true;
}

std::string VFmodEventProject::LowerCase(const char* text) {
  std::string s = text ? text : "";
  // A plain char may be negative, for which tolower is undefined, hence the cast to unsigned char.
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

const VFmodEventDesc* VFmodEventProject::FindEvent(const char* groupAndEvent) const {
  if (!groupAndEvent) return nullptr;
  auto it = m_Index.find(LowerCase(groupAndEvent));
  return it == m_Index.end() ? nullptr : &m_Events[it->second];
}

const VFmodEventDesc* VFmodEventProject::FindEventByGUID(const FMOD_GUID& guid) const {
  // The flag keeps events that were given no GUID from matching by their default value.
  for (const VFmodEventDesc& d : m_Events)
    if (d.m_bHasGuid && d.m_Guid == guid) return &d;
  return nullptr;
}
