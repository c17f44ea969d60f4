#include "Vision/Animation/VDynamicMesh.h"

#include <tinyxml.h>

#include <cstring>

#include "Vision/Animation/VMeshManager.h"
#include "Vision/Animation/VisAnimFileIO.h"
#include "Vision/Animation/VisAnimSequenceSet_cl.h"
#include "Vision/Animation/VisAnimSequenceSetManager_cl.h"
#include "Vision/Animation/VisAnimXmlUtil.h"
#include "Vision/Animation/VisSkeleton_cl.h"
#include "Vision/Vision.h"

using namespace VisAnimXmlUtil;

namespace {
bool Fail(std::string* pError, const std::string& text) {
  if (pError) *pError = text;
  return false;
}
}  // namespace

VDynamicMesh::VDynamicMesh(const char* fileName, VResourceManager* pManager) : VManagedResource(pManager) {
  SetFilename(fileName ? fileName : "");
}

VDynamicMesh::~VDynamicMesh() { SetSkeleton(nullptr); }

void VDynamicMesh::SetSkeleton(VisSkeleton_cl* skeleton) {
  if (skeleton) skeleton->AddRef();
  if (m_pSkeleton) m_pSkeleton->Release();
  m_pSkeleton = skeleton;
}

VDynamicMesh* VDynamicMesh::FindDynamicMesh(const char* fileName) { return VMeshManager::GlobalManager().FindDynamicMesh(fileName); }

VDynamicMesh* VDynamicMesh::LoadDynamicMesh(const char* fileName) { return VMeshManager::GlobalManager().LoadDynamicMesh(fileName); }

bool VDynamicMesh::Reload() {
  return VisAnimFileIO::LoadFile("Model file", GetFilename(),
                                 [this](const std::string& text, std::string* error) { return LoadFromText(text, error); });
}

bool VDynamicMesh::LoadFromText(const std::string& text, std::string* pError) {
  TiXmlDocument doc;
  if (!VisAnimFileIO::ParseXml(text, doc, pError)) return false;
  const TiXmlElement* root = doc.RootElement();
  if (strcmp(root->Value(), "model") != 0) return Fail(pError, "root element is not 'model'");
  VSmartPtr<VisSkeleton_cl> skeleton;
  if (const TiXmlElement* sk = root->FirstChildElement("skeleton")) {
    skeleton = new VisSkeleton_cl();
    for (const TiXmlElement* b = sk->FirstChildElement("bone"); b; b = b->NextSiblingElement("bone")) {
      const char* name = Text(b, "name");
      const char* parent = Text(b, "parent");
      int parentIndex = -1;
      if (*parent) {
        parentIndex = skeleton->GetBoneIndexByName(parent);
        if (parentIndex < 0) return Fail(pError, std::string("unknown parent bone '") + parent + "'");
      }
      hkvVec3 pos;
      hkvQuat rot;
      if (!ReadVec3(b, "pos", pos) || !ReadQuat(b, "rot", rot)) return Fail(pError, std::string("bad bind pose of '") + name + "'");
      if (strlen(name) > VisSkeleton_cl::MAX_BONE_NAME_LEN) return Fail(pError, std::string("bone name too long '") + name + "'");
      if (skeleton->AddBone(name, parentIndex, pos, rot) < 0) return Fail(pError, std::string("bad or repeated bone '") + name + "'");
    }
  }
  std::vector<VString> surfaces, effects, textures;
  for (const TiXmlElement* s = root->FirstChildElement("surface"); s; s = s->NextSiblingElement("surface")) {
    surfaces.push_back(Text(s, "name"));
    effects.push_back(Text(s, "effect"));
    textures.push_back(Text(s, "texture"));
  }
  hkvAlignedBBox bounds;
  if (const TiXmlElement* b = root->FirstChildElement("bounds")) {
    if (!ReadVec3(b, "min", bounds.m_vMin, true) || !ReadVec3(b, "max", bounds.m_vMax, true) || !bounds.isValid())
      return Fail(pError, "bad bounds");
  }
  std::vector<VString> sets;
  for (const TiXmlElement* s = root->FirstChildElement("sequenceset"); s; s = s->NextSiblingElement("sequenceset")) {
    if (!*Text(s, "file")) return Fail(pError, "sequenceset without a file");
    sets.push_back(Text(s, "file"));
  }
  SetSkeleton(skeleton.GetPtr());
  m_Surfaces = surfaces;
  m_SurfaceEffects = effects;
  m_SurfaceTextures = textures;
  m_BoundingBox = bounds;
  // The model's own sequence sets; one that does not load is left out (its warning written).
  for (const VString& file : sets)
    AddSequenceSet(VisAnimSequenceSetManager_cl::GlobalManager().LoadAnimSequenceSet(file));
  return true;
}

bool VDynamicMesh::ContainsSequenceSet(const VisAnimSequenceSet_cl* set) const {
  for (const auto& s : m_SequenceSets)
    if (s.GetPtr() == set) return true;
  return false;
}

void VDynamicMesh::AddSequenceSet(VisAnimSequenceSet_cl* set) {
  if (set && !ContainsSequenceSet(set)) m_SequenceSets.push_back(set);
}

VisAnimSequenceSet_cl* VDynamicMesh::GetSequenceSet(int i) const {
  return i >= 0 && i < GetSequenceSetCount() ? m_SequenceSets[(size_t)i].GetPtr() : nullptr;
}

void VDynamicMesh::ReleaseSequenceSets() {
  std::vector<VSmartPtr<VisAnimSequenceSet_cl>> gone;
  gone.swap(m_SequenceSets);  // released after the collection is empty
}
