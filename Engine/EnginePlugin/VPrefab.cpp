#include "EnginePlugin/VPrefab.h"

#include <cmath>
#include <cstring>
#include <tinyxml.h>

#include "Base/VFileAccessManager.h"
#include "Base/VResourceSystem.h"
#include "Base/XMLHelper.h"
#include "EnginePlugin/VMadeInWorld.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VSimpleAnimationComponent.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"
#include "Vision/Renderer/VisLightSource_cl.h"
#include "Vision/Vision.h"

VPrefab::VPrefab(const char* szFileName, VResourceManager* pManager) : VManagedResource(pManager) {
  SetFilename(szFileName ? szFileName : "");
}

VPrefab::~VPrefab() = default;

namespace {
// Three numbers ("x,y,z") when the attribute is there; false for a bad value.
bool ReadVec3(TiXmlElement* e, const char* name, hkvVec3& v) {
  if (!e->Attribute(name)) return true;
  float f[3] = {};
  if (!XMLHelper::Exchange_Floats(e, name, f, 3, false)) return false;
  for (float x : f)
    if (!std::isfinite(x)) return false;
  v.set(f[0], f[1], f[2]);
  return true;
}
}  // namespace

bool VPrefab::ParseText(const char* szText, size_t iLength) {
  m_Objects.clear();
  TiXmlDocument doc;
  if (!XMLHelper::ParseDocument(doc, szText ? szText : "", szText ? iLength : 0, GetFilename())) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "Prefab") != 0) {
    Vision::Error.Warning("Prefab '%s': the root element is not Prefab", GetFilename());
    return false;
  }
  std::vector<ObjectDesc_t> objects;
  for (TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    ObjectDesc_t d;
    if (strcmp(e->Value(), "Entity") == 0) {
      d.m_eKind = ObjectDesc_t::ENTITY;
      d.m_sClass = e->Attribute("class") ? e->Attribute("class") : "VisBaseEntity_cl";
      d.m_sFile = e->Attribute("model");
      d.m_sKey = e->Attribute("key");
      d.m_sProperties = e->Attribute("properties");
      d.m_sAnimation = e->Attribute("animation");
    } else if (strcmp(e->Value(), "Light") == 0) {
      d.m_eKind = ObjectDesc_t::LIGHT;
      d.m_sKey = e->Attribute("key");
      const char* type = e->Attribute("type");
      if (!type || strcmp(type, "point") == 0) d.m_iLightType = VIS_LIGHT_POINT;
      else if (strcmp(type, "directed") == 0) d.m_iLightType = VIS_LIGHT_DIRECTED;
      else if (strcmp(type, "spot") == 0) d.m_iLightType = VIS_LIGHT_SPOTLIGHT;
      else {
        Vision::Error.Warning("Prefab '%s': a light of unknown type '%s'", GetFilename(), type);
        return false;
      }
      if (e->Attribute("radius") && (!XMLHelper::Exchange_Float(e, "radius", d.m_fRadius, false) || !std::isfinite(d.m_fRadius) || d.m_fRadius < 0.0f)) {
        Vision::Error.Warning("Prefab '%s': a light radius must be a number of 0 or more", GetFilename());
        return false;
      }
    } else if (strcmp(e->Value(), "Effect") == 0) {
      d.m_eKind = ObjectDesc_t::EFFECT;
      const char* file = e->Attribute("file");
      if (!file || !*file) {
        Vision::Error.Warning("Prefab '%s': an effect without a file", GetFilename());
        return false;
      }
      d.m_sFile = file;
    } else {
      continue;  // other elements are not ours
    }
    if (!ReadVec3(e, "pos", d.m_vPosition) || !ReadVec3(e, "orientation", d.m_vOrientation)) {
      Vision::Error.Warning("Prefab '%s': pos and orientation need three numbers", GetFilename());
      return false;
    }
    objects.push_back(d);
  }
  m_Objects.swap(objects);
  return true;
}

bool VPrefab::Reload() {
  std::vector<uint8_t> bytes;
  if (!VFileAccessManager::GetInstance().ReadAll(GetFilename(), bytes)) {
    Vision::Error.Warning("Prefab '%s' not found", GetFilename());
    return false;
  }
  return ParseText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool VPrefab::Unload() {
  m_Objects.clear();
  return true;
}

void VPrefabInstanceInfo::Record(const VPrefabInstances& made) {
  m_Instances.insert(m_Instances.end(), made.m_Objects.begin(), made.m_Objects.end());
  m_iInstanceCount += (int)made.m_Objects.size();
}

VPrefabInstances VPrefab::Instantiate(const VPrefabInstanceInfo& placement) {
  VPrefabInstances made;
  if (!IsLoaded()) return made;
  made.m_bInstantiated = true;
  // Read once, before the first object's InitFunction may take the placement away.
  const hkvVec3 instancePos = placement.m_vInstancePos;
  const hkvVec3 instanceEuler = placement.m_vInstanceEuler;
  // An entity's InitFunction may dispose of the parent (a whole scene with it): the parent
  // is held weakly and attached to only while it lives.
  const VWeakRef<VisObject3D_cl> parent(placement.m_pParentObject);
  hkvMat3 rotation;
  rotation.setFromEulerAngles(instanceEuler.z, instanceEuler.y, instanceEuler.x);
  // A copy: the objects' init may load further prefabs into the manager, or let go of this one.
  const std::vector<ObjectDesc_t> objects = m_Objects;
  // What is made is held from the moment it is made: a later call out that throws (a made
  // entity's InitFunction, a component joining, an effect file's load) takes it out of the
  // world before the exception goes on, so that nothing made is left recorded by nobody.
  VMadeInWorld hold;
  for (const ObjectDesc_t& d : objects) {
    const hkvVec3 pos = instancePos + rotation * d.m_vPosition;
    const hkvVec3 orientation = instanceEuler + d.m_vOrientation;
    VisObject3D_cl* object = nullptr;
    if (d.m_eKind == ObjectDesc_t::ENTITY) {
      // Null also for an entity that its InitFunction disposed of: it is skipped.
      VisBaseEntity_cl* entity = hold.Add(Vision::Game.CreateEntity(d.m_sClass, pos, orientation, d.m_sKey, d.m_sFile, d.m_sProperties));
      if (entity && !d.m_sAnimation.IsEmpty()) {
        // Held until the entity has it: a callee's exception as it joins lets go of it.
        const IVObjectComponentPtr animation = new VSimpleAnimationComponent(d.m_sAnimation);
        entity->AddComponent(animation);
      }
      object = entity;
    } else if (d.m_eKind == ObjectDesc_t::LIGHT) {
      VisLightSourcePtr light = new VisLightSource_cl((VisLightSourceType_e)d.m_iLightType);
      light->SetObjectKey(d.m_sKey);
      light->SetPosition(pos);
      light->SetOrientation(orientation);
      light->SetRadius(d.m_fRadius);
      Vision::Game.AddLightSource(hold.Add(light.GetPtr()));
      object = light;
    } else if (VisParticleEffectFile_cl* file = VisParticleGroupManager_cl::GlobalManager().LoadFromFile(d.m_sFile)) {
      object = hold.Add(file->CreateParticleEffectInstance(pos, orientation, 0, 0));
    }
    if (!object) continue;
    if (VisObject3D_cl* p = parent.Get()) object->AttachToParent(p);
  }
  made.m_Objects = hold.Hand();
  return made;
}

bool VPrefab::Instantiate(VPrefabInstanceInfo& info, bool bStoreInstances) {
  const VPrefabInstances made = Instantiate(info);
  if (bStoreInstances) info.Record(made);
  return made.m_bInstantiated;
}

VPrefabManager& VPrefabManager::GlobalManager() {
  static VPrefabManager s_manager;
  return s_manager;
}

VPrefabManager::VPrefabManager() : VResourceManager("PrefabManager") { VResourceSystem::RegisterManager(this); }

VPrefabManager::~VPrefabManager() { DeleteAllResources(); }

VPrefab* VPrefabManager::LoadPrefab(const char* szFileName) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return static_cast<VPrefab*>(LoadResource(szFileName));
}

VManagedResource* VPrefabManager::CreateResource(const char* szFileName) { return CreateLoaded<VPrefab>(szFileName); }
