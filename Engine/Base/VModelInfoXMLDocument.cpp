/*
 * Holds a TinyXML document filled from a file or from text in memory, and finds materials in it by
 * surface name. Elements handed out belong to the current document, so the next Parse, even a
 * failed one, leaves them dangling.
 */
#include "Base/VModelInfoXMLDocument.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"

VModelInfoXMLDocument::VModelInfoXMLDocument() : m_pDoc(new TiXmlDocument()) {}

VModelInfoXMLDocument::~VModelInfoXMLDocument() = default;

bool VModelInfoXMLDocument::LoadFile(const char* szPath) {
  std::string text;
  // When the file cannot be read, Parse is not reached and the earlier document stays.
  if (!szPath || !*szPath || !VFileAccessManager::GetInstance().ReadAll(szPath, text)) return false;
  return Parse(text.c_str(), text.size(), szPath);
}

bool VModelInfoXMLDocument::Parse(const char* szText, size_t length, const char* szName) {
  m_pDoc.reset(new TiXmlDocument());
  if (szText && XMLHelper::ParseDocument(*m_pDoc, szText, length, szName ? szName : "")) return true;
  m_pDoc.reset(new TiXmlDocument());  // nothing of a refused text stays
  return false;
}

TiXmlElement* VModelInfoXMLDocument::GetMaterialsNode(bool bCreate) {
  TiXmlElement* root = m_pDoc->RootElement();
  if (!root) {
    if (!bCreate) return nullptr;
    // InsertEndChild stores a copy of the temporary and returns that copy, so the pointer outlives
    // this statement.
    root = m_pDoc->InsertEndChild(TiXmlElement("root"))->ToElement();
  }
  TiXmlElement* materials = root->FirstChildElement("materials");
  if (!materials && bCreate) materials = root->InsertEndChild(TiXmlElement("materials"))->ToElement();
  return materials;
}

TiXmlElement* VModelInfoXMLDocument::GetMaterial(TiXmlElement* pMaterials, const char* szSurfaceName) {
  if (!pMaterials || !szSurfaceName) return nullptr;
  for (TiXmlElement* m = pMaterials->FirstChildElement("material"); m; m = m->NextSiblingElement("material")) {
    // A material without a name attribute yields null and is skipped; among duplicates the first
    // wins.
    const char* name = m->Attribute("name");
    if (name && std::strcmp(name, szSurfaceName) == 0) return m;
  }
  return nullptr;
}
