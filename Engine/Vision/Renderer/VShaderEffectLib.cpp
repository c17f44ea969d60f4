/*
 * Turns the XML text of a shader library into technique, pass, constant and sampler records, and
 * looks techniques up by name. ParseText walks the nested elements in document order into a local
 * list and moves it into m_Techniques only at the end. A failed parse therefore leaves the member
 * as it was, and FindTechnique sees only complete results.
 */
#include "Vision/Renderer/VShaderEffectLib.h"

#include <tinyxml.h>

#include "Base/XMLHelper.h"

bool VShaderEffectLib::ParseText(const char* text) {
  if (!text) return false;
  TiXmlDocument doc;
  XMLHelper::ParseText(doc, text);
  if (doc.Error()) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || std::string(root->Value()) != "ShaderLib") return false;
  std::vector<TechniqueDef_t> techniques;
  for (TiXmlElement* t = root->FirstChildElement("Technique"); t; t = t->NextSiblingElement("Technique")) {
    TechniqueDef_t td;
    if (const char* n = t->Attribute("name")) td.m_sName = n;
    for (TiXmlElement* p = t->FirstChildElement("Pass"); p; p = p->NextSiblingElement("Pass")) {
      PassDef_t pd;
      if (const char* n = p->Attribute("name")) pd.m_sName = n;
      if (const char* c = p->Attribute("class")) pd.m_sClassName = c;
      // Only the exact text "false" turns pixel constants off; a missing attribute or another
      // spelling leaves them on.
      if (const char* pc = p->Attribute("pixelConstants")) pd.m_bPixelConstants = std::string(pc) != "false";
      for (TiXmlElement* c = p->FirstChildElement("Constant"); c; c = c->NextSiblingElement("Constant")) {
        VShaderConstantTableEntry_t e;
        if (const char* n = c->Attribute("name")) e.m_sName = n;
        // A missing or non-integer attribute leaves these defaults in place: no register, one
        // element.
        int reg = -1, count = 1;
        c->QueryIntAttribute("register", &reg);
        c->QueryIntAttribute("count", &count);
        // Clamping to 1..256 turns a count of 0 into 1 and 1000 into 256, which bounds the
        // register product below.
        e.m_iElementCount = count < 1 ? 1 : (count > 256 ? 256 : count);
        e.m_eValueType = GetValueTypeFromName(c->Attribute("type"));
        // A register the buffers cannot hold (with all the constant's registers) is none.
        const int regs = GetRegisterCountFromValueType(e.m_eValueType) * e.m_iElementCount;
        // With 2 registers per element and 3 elements, regs is 6, so the highest start accepted is
        // VSHADER_MAX_REGISTERS - 6.
        e.m_iRegisterIndex = reg >= 0 && reg < VSHADER_MAX_REGISTERS && regs <= VSHADER_MAX_REGISTERS - reg ? reg : -1;
        const char* stage = c->Attribute("stage");
        (stage && vstricmp(stage, "vertex") == 0 ? pd.m_VertexConstants : pd.m_Constants).push_back(e);
      }
      int samplers = 0;
      for (TiXmlElement* s = p->FirstChildElement("Sampler"); s; s = s->NextSiblingElement("Sampler")) {
        ++samplers;
        const char* n = s->Attribute("name");
        // An unnamed sampler still takes an entry, so positions in the list match the sampler
        // order.
        pd.m_SamplerNames.emplace_back(n ? n : "");
      }
      pd.m_iSamplerCount = samplers;
      td.m_Passes.push_back(std::move(pd));
    }
    techniques.push_back(std::move(td));
  }
  m_Techniques = std::move(techniques);
  return true;
}

// The first match wins among duplicate names. The pointer refers into m_Techniques, so the next
// successful ParseText invalidates it.
const VShaderEffectLib::TechniqueDef_t* VShaderEffectLib::FindTechnique(const char* name) const {
  if (!name) return nullptr;
  for (const auto& t : m_Techniques)
    if (vstricmp(t.m_sName.c_str(), name) == 0) return &t;
  return nullptr;
}
