// A model's information document (docs/formats/materials.md): an XML document
// whose "materials" element lists one "material" element per surface name.
#pragma once

#include <memory>

#include "Base/VBase.h"

class TiXmlDocument;
class TiXmlElement;

class VBASE_IMPEXP VModelInfoXMLDocument {
 public:
  VModelInfoXMLDocument();
  ~VModelInfoXMLDocument();
  VModelInfoXMLDocument(const VModelInfoXMLDocument&) = delete;
  VModelInfoXMLDocument& operator=(const VModelInfoXMLDocument&) = delete;

  // Reads the file through the file layer; false when it is missing (quietly) or
  // malformed (with the engine's warning).
  bool LoadFile(const char* szPath);
  // Parses a text (the name is for the warning).
  bool Parse(const char* szText, size_t length, const char* szName);
  // The materials element under the root (made when bCreate and missing); null otherwise.
  TiXmlElement* GetMaterialsNode(bool bCreate);
  // The first material element of that surface name (exact); null when none.
  static TiXmlElement* GetMaterial(TiXmlElement* pMaterials, const char* szSurfaceName);

 private:
  std::unique_ptr<TiXmlDocument> m_pDoc;
};
