/*
 * Turns a particle effect's XML into group descriptors and makes effect instances from them.
 * Reload reads the file's bytes and hands them to ParseText, which first empties the old
 * descriptors and box and then builds one descriptor per Group element, in file order; two local
 * helpers read the numbers and the emitter. One refused group refuses the whole file. Descriptors
 * are held by shared pointers, so whoever took one through GetSharedDescriptor keeps it after
 * Unload or a new parse has cleared the list.
 */
#include "EnginePlugin/VisParticleEffectFile_cl.h"

#include <cmath>
#include <cstring>
#include <tinyxml.h>

#include "Base/VBaseLog.h"
#include "Base/VFileAccessManager.h"
#include "Base/XMLHelper.h"
#include "EnginePlugin/VisParticleEffect_cl.h"
#include "EnginePlugin/VisParticleGroupManager_cl.h"

VisParticleEffectFile_cl::VisParticleEffectFile_cl(VResourceManager* pManager) : VManagedResource(pManager) {}

VisParticleEffectFile_cl::~VisParticleEffectFile_cl() = default;

VisParticleGroupDescriptor_cl* VisParticleEffectFile_cl::GetDescriptor(int i) const {
  return i >= 0 && i < GetDescriptorCount() ? m_Descriptors[(size_t)i].get() : nullptr;
}

std::shared_ptr<VisParticleGroupDescriptor_cl> VisParticleEffectFile_cl::GetSharedDescriptor(int i) const {
  return i >= 0 && i < GetDescriptorCount() ? m_Descriptors[(size_t)i] : nullptr;
}

// The returned pointer stays valid when later additions grow the list, because each descriptor is
// allocated on its own. Marking the file loaded lets CreateParticleEffectInstance accept a file
// built in code, without a Reload.
VisParticleGroupDescriptor_cl* VisParticleEffectFile_cl::AddDescriptor(const char* szName, const char* szEffectName, float fLifeTime) {
  m_Descriptors.push_back(std::make_shared<VisParticleGroupDescriptor_cl>());
  VisParticleGroupDescriptor_cl* d = m_Descriptors.back().get();
  d->m_sName = szName;
  d->m_sEffectName = szEffectName;
  d->m_fLifeTime = fLifeTime;
  SetLoaded(true);
  return d;
}

// The new effect goes straight to the global group manager and the caller gets what AddEffect
// answers; the file keeps no record of its instances.
VisParticleEffect_cl* VisParticleEffectFile_cl::CreateParticleEffectInstance(const hkvVec3& vPos, const hkvVec3& vOrientation,
                                                                             unsigned int uiRandomSeed, int iLOD) {
  if (!IsLoaded()) return nullptr;
  VisParticleEffect_cl* effect = new VisParticleEffect_cl(this, vPos, vOrientation, uiRandomSeed, iLOD);
  return VisParticleGroupManager_cl::GlobalManager().AddEffect(effect);
}

namespace {
// A missing attribute counts as success and leaves value as it was, which keeps the descriptor's
// default. The number is read into a local first, so value changes only when it parses and is
// finite.
bool ReadFloat(TiXmlElement* e, const char* name, float& value, const char* file) {
  if (!e->Attribute(name)) return true;
  float v = 0.0f;
  if (!XMLHelper::Exchange_Float(e, name, v, false) || !std::isfinite(v)) {
    VBaseLog::Warning("Particle effect '%s': attribute %s is not a number", file, name);
    return false;
  }
  value = v;
  return true;
}

// The emitter attributes of a group; false (with a warning) for an unknown type or
// a size that is not a finite number, is negative, or a cone angle above 180.
bool ReadEmitter(TiXmlElement* g, VisParticleGroupDescriptor_cl& d, const char* file) {
  if (const char* type = g->Attribute("emitter")) {
    // The order must match VIS_EMITTER_TYPE_e, because the index found is cast to it: "box" is
    // found at 2, which is EMITTER_TYPE_BOX.
    static const char* const kTypes[] = {"point", "sphere", "box", "cone"};
    int found = -1;
    for (int i = 0; i < 4; ++i)
      if (strcmp(type, kTypes[i]) == 0) found = i;
    if (found < 0) {
      VBaseLog::Warning("Particle effect '%s': unknown emitter '%s'", file, type);
      return false;
    }
    d.m_eEmitterType = (VIS_EMITTER_TYPE_e)found;
  }
  if (!ReadFloat(g, "emitterradius", d.m_fEmitterRadius, file) || !ReadFloat(g, "emitterangle", d.m_fEmitterConeAngle, file) ||
      !ReadFloat(g, "emitterlength", d.m_fEmitterConeLength, file))
    return false;
  float box[3] = {};
  if (g->Attribute("emitterbox")) {
    if (!XMLHelper::Exchange_Floats(g, "emitterbox", box, 3, false) || !hkvVec3(box[0], box[1], box[2]).isValid() || box[0] < 0.0f ||
        box[1] < 0.0f || box[2] < 0.0f) {
      VBaseLog::Warning("Particle effect '%s': emitterbox needs three sizes", file);
      return false;
    }
    d.m_vEmitterBoxSize = hkvVec3(box[0], box[1], box[2]);
  }
  // The ranges are tested after all reads and whatever the emitter type: a point emitter with an
  // emitterangle of 200 is refused too.
  if (d.m_fEmitterRadius < 0.0f || d.m_fEmitterConeLength < 0.0f || d.m_fEmitterConeAngle < 0.0f || d.m_fEmitterConeAngle > 180.0f) {
    VBaseLog::Warning("Particle effect '%s': an emitter size is out of range", file);
    return false;
  }
  return true;
}
}  // namespace

bool VisParticleEffectFile_cl::ParseText(const char* szText, size_t iLength) {
  m_Descriptors.clear();
  m_BoundingBox.setInvalid();
  TiXmlDocument doc;
  // Null text is parsed as an empty string of length 0. Reload may pass null, since an empty
  // vector's data() can be null.
  if (!XMLHelper::ParseDocument(doc, szText ? szText : "", szText ? iLength : 0, GetFilename())) return false;
  TiXmlElement* root = doc.RootElement();
  if (!root || strcmp(root->Value(), "ParticleEffect") != 0) {
    VBaseLog::Warning("Particle effect '%s': the root element is not ParticleEffect", GetFilename());
    return false;
  }
  float box[6] = {};
  if (root->Attribute("boundingbox")) {
    if (!XMLHelper::Exchange_Floats(root, "boundingbox", box, 6, false)) {
      VBaseLog::Warning("Particle effect '%s': boundingbox needs six numbers", GetFilename());
      return false;
    }
    m_BoundingBox = hkvAlignedBBox(hkvVec3(box[0], box[1], box[2]), hkvVec3(box[3], box[4], box[5]));
  }
  // A descriptor joins the list only after its whole group has passed. A failure also clears the
  // groups read before it: if the third of four is refused, the first two go as well.
  for (TiXmlElement* g = root->FirstChildElement("Group"); g; g = g->NextSiblingElement("Group")) {
    std::shared_ptr<VisParticleGroupDescriptor_cl> d = std::make_shared<VisParticleGroupDescriptor_cl>();
    XMLHelper::Exchange_VString(g, "name", d->m_sName, false);
    XMLHelper::Exchange_VString(g, "effect", d->m_sEffectName, false);
    if (!ReadFloat(g, "lifetime", d->m_fLifeTime, GetFilename()) || !ReadFloat(g, "fadestart", d->m_fFadeStart, GetFilename()) ||
        !ReadFloat(g, "fardistance", d->m_fFarDistance, GetFilename()) || !ReadFloat(g, "timing", d->m_fTiming, GetFilename()) ||
        !ReadFloat(g, "timingvariation", d->m_fTimingVariation, GetFilename()) || !ReadFloat(g, "size", d->m_fSize, GetFilename()) ||
        !ReadFloat(g, "timescale", d->m_fTimeScale, GetFilename())) {
      m_Descriptors.clear();
      return false;
    }
    if (!ReadEmitter(g, *d, GetFilename())) {
      m_Descriptors.clear();
      return false;
    }
    if (d->m_fTimeScale < 0.0f) {
      VBaseLog::Warning("Particle effect '%s': timescale is negative", GetFilename());
      m_Descriptors.clear();
      return false;
    }
    // The pair is read straight into the descriptor. A half-read pair does no harm, because on
    // failure the function returns and the descriptor is dropped.
    if (g->Attribute("layerscale") &&
        (!XMLHelper::Exchange_Floats(g, "layerscale", d->m_fLayerScale, 2, false) || !std::isfinite(d->m_fLayerScale[0]) ||
         !std::isfinite(d->m_fLayerScale[1]))) {
      VBaseLog::Warning("Particle effect '%s': layerscale needs two numbers", GetFilename());
      m_Descriptors.clear();
      return false;
    }
    XMLHelper::Exchange_Bool(g, "loop", d->m_bLoop, false);
    XMLHelper::Exchange_Bool(g, "visibilitydata", d->m_bHasVisibilityData, false);
    bool visible = true;
    XMLHelper::Exchange_Bool(g, "visible", visible, false);
    // The yes-or-no switch becomes a mask with all 32 bits set or none, so the group passes a test
    // against any bit or against no bit.
    d->m_iVisibleBitmask = visible ? 0xFFFFFFFFu : 0u;
    m_Descriptors.push_back(std::move(d));
  }
  return true;
}

bool VisParticleEffectFile_cl::Reload() {
  std::vector<uint8_t> bytes;
  if (!VFileAccessManager::GetInstance().ReadAll(GetFilename(), bytes)) {
    VBaseLog::Warning("Particle effect '%s' not found", GetFilename());
    return false;
  }
  return ParseText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool VisParticleEffectFile_cl::Unload() {
  m_Descriptors.clear();
  m_BoundingBox.setInvalid();
  return true;
}
