#include "Vision/Renderer/VisTextureManager_cl.h"

VisTextureManager_cl& VisTextureManager_cl::GetInstance() {
  static VisTextureManager_cl s;
  return s;
}

VisRenderableTexture_cl* VisTextureManager_cl::CreateRenderableTexture(const char* name, const VisRenderableTextureConfig_t& cfg) {
  if (cfg.m_iWidth <= 0 || cfg.m_iHeight <= 0) return nullptr;
  PurgeUnused();
  VisRenderableTexture_cl* t = new VisRenderableTexture_cl(name, cfg);
  m_Textures.push_back(t);
  return t;
}

int VisTextureManager_cl::GetLiveTextureCount() const {
  int n = 0;
  for (const auto& t : m_Textures) n += t->GetRefCount() > 1 ? 1 : 0;
  return n;
}

void VisTextureManager_cl::PurgeUnused() {
  std::erase_if(m_Textures, [](const VisRenderableTexturePtr& t) { return t->GetRefCount() <= 1; });
}
