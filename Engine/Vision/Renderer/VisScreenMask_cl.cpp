/*
 * Keeps a list of the living masks: construction appends a mask and the destructor takes it out,
 * so an index given to GetMask holds only until an earlier mask dies. RecordVisibleMasks walks
 * that list in creation order and hands the renderer eight floats for each mask it does not skip.
 */
#include "Vision/Renderer/VisScreenMask_cl.h"

#include <algorithm>
#include <vector>

#include "Base/VExitSafeStatic.h"

#include "Vision/Renderer/VisRenderer_cl.h"
#include "Vision/Renderer/VisTextureManager_cl.h"

namespace {
// Masks that static objects still hold at process exit leave the list as they go: it
// stays while it lists one.
VExitSafeStatic<std::vector<VisScreenMask_cl*>> g_LiveMasks([](const std::vector<VisScreenMask_cl*>& m) { return m.empty(); });
// Stands in when g_LiveMasks.Get() gives null, so readers see a count of 0 and an empty walk.
const std::vector<VisScreenMask_cl*> s_NoMasks;
const std::vector<VisScreenMask_cl*>& LiveMasks() {
  const auto* masks = g_LiveMasks.Get();
  return masks ? *masks : s_NoMasks;
}
}  // namespace

VisScreenMask_cl::VisScreenMask_cl() {
  if (auto* masks = g_LiveMasks.Get()) masks->push_back(this);
}

// The delegated constructor has finished before the load starts, so a throw from the load still
// runs the destructor, which unlists the mask.
VisScreenMask_cl::VisScreenMask_cl(const char* textureFile) : VisScreenMask_cl() {
  m_spTexture = VisTextureManager_cl::GetInstance().Load2DTexture(textureFile);
}

VisScreenMask_cl::~VisScreenMask_cl() {
  if (auto* masks = g_LiveMasks.Get()) std::erase(*masks, this);
}

int VisScreenMask_cl::GetMaskCount() { return (int)LiveMasks().size(); }

VisScreenMask_cl* VisScreenMask_cl::GetMask(int i) {
  const std::vector<VisScreenMask_cl*>& masks = LiveMasks();
  return i >= 0 && i < (int)masks.size() ? masks[(size_t)i] : nullptr;
}

void VisScreenMask_cl::RecordVisibleMasks() {
  for (VisScreenMask_cl* m : LiveMasks()) {
    if (!m->IsVisible() || m->m_spTechnique) continue;
    const VColorRef c = m->m_Color;
    const float v[8] = {m->m_fX, m->m_fY, m->m_fWidth, m->m_fHeight, (float)c.r, (float)c.g, (float)c.b, (float)c.a};
    VisRenderer_cl::GetInstance().Record("screenmask", m->m_spTexture ? m->m_spTexture->GetFilename() : "", v, 8);
  }
}
