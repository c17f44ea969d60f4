/*
 * Turns an action-data file into a list of animations that own their triggers. Reload passes the
 * file's text to LoadFromText, which builds the whole list aside and installs it only when every
 * part was read.
 */
#include "EnginePlugin/ActionData/VActionData.h"

#include <tinyxml.h>

#include <cstring>

#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimXmlUtil.h"
#include "Vision/Vision.h"

bool VActionData::Reload() {
  return VisAnimFileIO::LoadFile("Action data", GetFilename(),
                                 [this](const std::string& text, std::string* error) { return LoadFromText(text, error); });
}

// Destroys the animations and their triggers, so pointers got from GetAnimation or FindAnimation
// end here.
bool VActionData::Unload() {
  m_Animations.clear();
  return true;
}

bool VActionData::LoadFromText(const std::string& text, std::string* pError) {
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(text, doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "actiondata") != 0) {
    if (pError) *pError = "root element is not 'actiondata'";
    return false;
  }
  // Until the move at the end, an early return frees this list and leaves m_Animations as it was.
  std::vector<std::unique_ptr<VAnimationInfo>> anims;
  for (const TiXmlElement* a = root->FirstChildElement("animation"); a; a = a->NextSiblingElement("animation")) {
    auto info = std::make_unique<VAnimationInfo>();
    const char* name = a->Attribute("name");
    if (!name || !*name) {
      if (pError) *pError = "animation without a name";
      return false;
    }
    info->m_sAnimationName = name;
    if (!VisAnimXmlUtil::ReadInteger(a, "mode", info->m_iMode)) {
      if (pError) *pError = std::string("bad mode of ") + name;
      return false;
    }
    for (const TiXmlElement* t = a->FirstChildElement("trigger"); t; t = t->NextSiblingElement("trigger")) {
      ActionTrigger* trigger = ActionTrigger::CreateFromXml(t, pError);
      if (!trigger) return false;
      // The animation takes ownership of the raw pointer.
      info->AddTrigger(trigger);
    }
    anims.push_back(std::move(info));
  }
  // Replaces the earlier animations, which invalidates pointers into them.
  m_Animations = std::move(anims);
  SetLoaded(true);
  return true;
}

// Searches in file order, so of two animations with the same name the later one is reachable only
// by index.
VAnimationInfo* VActionData::FindAnimation(const char* name) const {
  if (!name) return nullptr;
  for (const auto& a : m_Animations)
    if (strcmp(a->m_sAnimationName.AsChar(), name) == 0) return a.get();
  return nullptr;
}
